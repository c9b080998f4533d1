/*
 * Keeps document states as strings: the current one, the earlier ones in m_Undo and the undone
 * ones in m_Redo, with the nearest step at the back of each. Undo and Redo move one state across
 * through m_Current, and a new commit drops the redo steps. m_StoredBytes must equal the sizes
 * held in both stacks, without the current state, so each move adjusts it before Trim compares it
 * with the limits.
 */
#include "lumo/editor/UndoHistory.h"

#include <utility>

namespace Lumo
{

void CUndoHistory::Reset(std::string state)
{
    m_Current = std::move(state);
    m_Undo.clear();
    m_Redo.clear();
    m_StoredBytes = 0;
    ++m_Changes;
}

bool CUndoHistory::Commit(std::string state)
{
    // An unchanged state adds no step and keeps the redo steps.
    if (state == m_Current)
        return false;
    for (const std::string& step : m_Redo)
        m_StoredBytes -= step.size();
    m_Redo.clear();
    m_StoredBytes += m_Current.size();
    m_Undo.push_back(std::exchange(m_Current, std::move(state)));
    ++m_Changes;
    Trim();
    return true;
}

std::optional<std::string> CUndoHistory::Undo()
{
    if (m_Undo.empty())
        return std::nullopt;
    std::string previous = std::move(m_Undo.back());
    m_Undo.pop_back();
    m_Redo.push_back(std::exchange(m_Current, std::move(previous)));
    // With A and B stored and C current, undo leaves A, makes B current and stores C for redo: the
    // count gains C and loses B.
    m_StoredBytes += m_Redo.back().size();
    m_StoredBytes -= m_Current.size();
    ++m_Changes;
    Trim();
    return m_Current;
}

std::optional<std::string> CUndoHistory::Redo()
{
    if (m_Redo.empty())
        return std::nullopt;
    std::string next = std::move(m_Redo.back());
    m_Redo.pop_back();
    m_Undo.push_back(std::exchange(m_Current, std::move(next)));
    m_StoredBytes += m_Undo.back().size();
    m_StoredBytes -= m_Current.size();
    ++m_Changes;
    Trim();
    return m_Current;
}

void CUndoHistory::Trim()
{
    // The oldest undo steps go first; the newest undo step stays.
    while (m_Undo.size() > 1 &&
           (m_Undo.size() + m_Redo.size() > m_MaxSteps || m_StoredBytes > m_MaxBytes))
    {
        m_StoredBytes -= m_Undo.front().size();
        m_Undo.pop_front();
    }
    // Redo steps beyond the bound go from the far end (the latest states).
    while (!m_Redo.empty() && (m_Undo.size() + m_Redo.size() > m_MaxSteps ||
                               (m_StoredBytes > m_MaxBytes && m_Redo.size() > 1)))
    {
        m_StoredBytes -= m_Redo.front().size();
        m_Redo.pop_front();
    }
}

} // namespace Lumo

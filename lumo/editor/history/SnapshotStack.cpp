/*
 * Keeps whole document states on two stacks around a current one. Commit, Undo and Redo move
 * strings between them and then call Trim, which enforces the limits. m_StoredBytes must follow
 * every move, as it is a running sum of both stacks and is not recounted.
 */
#include "lumo/editor/history/SnapshotStack.h"

#include <utility>

namespace Lumo
{

void CSnapshotStack::Reset(std::string state)
{
    m_Current = std::move(state);
    m_Undo.clear();
    m_Redo.clear();
    m_StoredBytes = 0;
    ++m_Changes;
}

bool CSnapshotStack::Commit(std::string state)
{
    if (state == m_Current)
        return false;
    // The sizes have to be subtracted while the redo steps still exist.
    for (const std::string& step : m_Redo)
        m_StoredBytes -= step.size();
    m_Redo.clear();
    m_StoredBytes += m_Current.size();
    m_Undo.push_back(std::exchange(m_Current, std::move(state)));
    ++m_Changes;
    Trim();
    return true;
}

std::optional<std::string> CSnapshotStack::Undo()
{
    return Step(m_Undo, m_Redo);
}

std::optional<std::string> CSnapshotStack::Redo()
{
    return Step(m_Redo, m_Undo);
}

std::optional<std::string> CSnapshotStack::Step(std::deque<std::string>& from,
                                                std::deque<std::string>& to)
{
    if (from.empty())
        return std::nullopt;
    std::string state = std::move(from.back());
    from.pop_back();
    // The old current state enters the sum and the new one leaves it: with 100 bytes stored, a
    // current state of 10 and a step of 30, the sum becomes 80.
    to.push_back(std::exchange(m_Current, std::move(state)));
    m_StoredBytes += to.back().size();
    m_StoredBytes -= m_Current.size();
    ++m_Changes;
    Trim();
    return m_Current;
}

void CSnapshotStack::Trim()
{
    // The oldest undo steps go first; the newest undo step stays.
    while (m_Undo.size() > 1 &&
           (m_Undo.size() + m_Redo.size() > m_MaxSteps || m_StoredBytes > m_MaxBytes))
    {
        // The size is taken off before the pop destroys the string.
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

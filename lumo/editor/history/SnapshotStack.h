#pragma once
// The editor's undo history: snapshots of the document in its own file form
// (the bytes a save writes), one per step. The current state is kept apart;
// committing a state that differs from it makes the current state an undo
// step and drops every redo step. Undo and redo move the current state
// between the two stacks and hand back the state to restore.
//
// Bound: at most kMaxSteps undo and redo steps together, and the oldest undo
// steps are dropped while all stored steps together take more than
// kMaxBytes; the newest undo step is always kept, so that a demo larger than
// the budget still undoes its last change. Nothing is kept across runs.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace Lumo
{

class CSnapshotStack
{
public:
    static constexpr std::size_t kMaxSteps = 200;
    static constexpr std::size_t kMaxBytes = 64u << 20;

    explicit CSnapshotStack(std::size_t maxSteps = kMaxSteps, std::size_t maxBytes = kMaxBytes)
        : m_MaxSteps(maxSteps), m_MaxBytes(maxBytes)
    {
    }

    // Forgets every step; the state becomes the current one.
    void Reset(std::string state);
    // A state after a change: false (nothing kept) when it equals the
    // current one; otherwise the current state becomes an undo step and the
    // redo steps go.
    bool Commit(std::string state);
    // The state changed without a step of its own (what playback changes
    // between the user's actions); the steps stay.
    void Rebase(std::string state) { m_Current = std::move(state); }
    // The state to restore, or none when there is no step.
    std::optional<std::string> Undo();
    std::optional<std::string> Redo();

    const std::string& GetCurrent() const { return m_Current; }
    // Grows with every reset, kept change, undo and redo, not with a rebase:
    // equal counts mean the user changed nothing in between.
    std::uint64_t GetChangeCount() const { return m_Changes; }
    std::size_t GetUndoCount() const { return m_Undo.size(); }
    std::size_t GetRedoCount() const { return m_Redo.size(); }
    // The bytes the stored steps take (the current state not counted).
    std::size_t GetStoredBytes() const { return m_StoredBytes; }

private:
    // Makes the newest state of `from` the current one; the current one
    // joins `to` (an undo: from the undo steps to the redo steps).
    std::optional<std::string> Step(std::deque<std::string>& from, std::deque<std::string>& to);
    void Trim();

    std::size_t m_MaxSteps;
    std::size_t m_MaxBytes;
    std::string m_Current;
    std::deque<std::string> m_Undo; // oldest first
    std::deque<std::string> m_Redo; // next redo last
    std::size_t m_StoredBytes = 0;
    std::uint64_t m_Changes = 0;
};

} // namespace Lumo

/*
 * Keeps the undo history as whole serialized documents and works out the unsaved mark by comparing
 * the stack's current bytes with m_Saved. Checkpoint commits a step, Absorb replaces the current
 * state in place, and Undo and Redo pass the state they reach to Restore, which patches effects or
 * reloads everything.
 */
#include "lumo/editor/history/EditHistory.h"

#include "lumo/document/Document.h"
#include "lumo/editor/history/EditedWindow.h"
#include "lumo/editor/history/EditorView.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/objects/Archive.h"

namespace Lumo
{

std::string SnapshotDocument(const CDocument& document)
{
    std::string bytes;
    Orka::Objects::CArchiveWriter out(bytes);
    document.WriteDemo(out);
    return bytes;
}

void CEditHistory::Start()
{
    m_Steps.Reset(SnapshotDocument(m_Document));
    m_Saved = m_Steps.GetCurrent();
    m_Modified = false;
}

bool CEditHistory::Checkpoint()
{
    const bool changed = m_Steps.Commit(SnapshotDocument(m_Document));
    m_Modified = m_Steps.GetCurrent() != m_Saved;
    return changed;
}

void CEditHistory::CheckpointInAction(bool& pushed)
{
    if (!pushed)
        pushed = Checkpoint();
    else
    {
        // The action already has its step, so the current state is replaced: a drag over ten
        // frames is still one undo.
        m_Steps.Rebase(SnapshotDocument(m_Document));
        m_Modified = m_Steps.GetCurrent() != m_Saved;
    }
}

void CEditHistory::Absorb()
{
    // m_Modified must still hold its old value in the test below; recomputed first, it would count
    // playback's changes as unsaved.
    m_Steps.Rebase(SnapshotDocument(m_Document));
    // Playback's changes are not the user's: a document without unsaved
    // changes stays so.
    if (!m_Modified)
        m_Saved = m_Steps.GetCurrent();
    m_Modified = m_Steps.GetCurrent() != m_Saved;
}

void CEditHistory::Loaded()
{
    // The step comes first because m_Saved is taken from the stack, which until then holds the
    // replaced demo.
    Checkpoint();
    m_Saved = m_Steps.GetCurrent();
    m_Modified = false;
}

void CEditHistory::Saved()
{
    Checkpoint();
    m_Saved = m_Steps.GetCurrent();
    m_Modified = false;
}

bool CEditHistory::Undo()
{
    return Step(true);
}

bool CEditHistory::Redo()
{
    return Step(false);
}

bool CEditHistory::Step(bool back)
{
    // A copy, since the step moves the stack's current state while Restore still needs the bytes
    // being left.
    const std::string from = m_Steps.GetCurrent();
    const auto state = back ? m_Steps.Undo() : m_Steps.Redo();
    if (!state)
        return false;
    Restore(from, *state);
    return true;
}

bool CEditHistory::RefreshModified()
{
    const bool modified = SnapshotDocument(m_Document) != m_Saved;
    const bool changed = modified != m_Modified;
    m_Modified = modified;
    return changed;
}

void CEditHistory::Restore(const std::string& from, const std::string& state)
{
    // Times, tracks and parameters of effects only: changed in place, and
    // the editor keeps every object it shows.
    if (m_Document.PatchEffects(from, state))
    {
        m_Window.GetGroupEditor()->GetPanel()->Layout();
        m_Window.SetParameterOwner(m_Window.GetParameterOwner());
    }
    else
    {
        // Captured before the load, while the window's pointers still match the document's
        // objects.
        const SEditorView view = CaptureView(m_Window);
        // A step is the document's own form: it reads back completely.
        m_Document.LoadDemo(state.data(), state.size());
        RestoreView(m_Window, view);
    }
    m_Window.RefreshTimes();
    m_Modified = m_Steps.GetCurrent() != m_Saved;
}

} // namespace Lumo

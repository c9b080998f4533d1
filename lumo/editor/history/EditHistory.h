#pragma once
// Undo and redo for the editor, and whether the document has unsaved
// changes. The document's file form (the bytes a save writes) is taken at
// the end of every user action (from a mouse button's press to its release,
// a command key); a changed document becomes one undo step. Keys typed into a
// text box are no action of their own, so a run of them is one step, ended
// by the next press or command. What changes between actions without typing
// is playback's doing (a clear-screen effect with random colours stores the
// colours it drew): it becomes part of the current state, not a step. Undo and redo read a step
// back into the document as a load does and then show what was shown before, by names and places
// (EditorView.h). See SnapshotStack.h for the bound.
//
// Unsaved changes: the user changed the document since the file was last
// saved or loaded (a new, never saved demo counts as saved); what playback
// changes does not count.

#include "lumo/editor/history/SnapshotStack.h"

#include <string>

namespace Lumo
{

class CDocument;
class IEditedWindow;

// The document's file form.
std::string SnapshotDocument(const CDocument& document);

class CEditHistory
{
public:
    CEditHistory(CDocument& document, IEditedWindow& window)
        : m_Document(document), m_Window(window)
    {
    }

    // The document as it is now starts the history and counts as saved.
    void Start();
    // Ends a user action: a changed document becomes an undo step and the
    // redo steps go. True when a step was made.
    bool Checkpoint();
    // Within a user action that spans frames: the first change makes the
    // action's step (pushed is set), later ones join that step.
    void CheckpointInAction(bool& pushed);
    // Starts a user action after none: what changed since the last one
    // becomes part of the current state, without a step, and of the saved
    // state too while there are no unsaved changes.
    void Absorb();
    // After a demo file was read into the document: the load is one step
    // (an undo brings back the demo it replaced) and the file is the saved
    // state.
    void Loaded();
    // After the document was saved: its state is the saved one.
    void Saved();
    // Steps back or forward from the state of the last action (end the
    // action in progress first); false when there is no step.
    bool Undo();
    bool Redo();

    // The document differs from the saved state, as of the last action (or
    // RefreshModified).
    bool IsModified() const { return m_Modified; }
    // Compares the document as it is now, typing included, with the saved
    // state; true when that changed whether it is modified.
    bool RefreshModified();

    const CSnapshotStack& GetSteps() const { return m_Steps; }

private:
    // An undo (back) or a redo.
    bool Step(bool back);
    // Makes the document the state, from the state `from` it is in.
    void Restore(const std::string& from, const std::string& state);

    CDocument& m_Document;
    IEditedWindow& m_Window;
    CSnapshotStack m_Steps;
    std::string m_Saved;
    bool m_Modified = false;
};

} // namespace Lumo

#pragma once
// The editor's editing commands, started by the command table: undo and redo
// (Ctrl+Z; Ctrl+Y and Ctrl+Shift+Z), copy, paste and duplicate of the
// selected effect boxes (Ctrl+C, Ctrl+V, Ctrl+D) through the clipboard,
// Delete on the selection, the question about unsaved changes before File >
// New Demo, File > Exit and loading (File > Load Demo, Ctrl+O), Effects >
// Create and the Delete buttons of the modifier pages. It also ends every
// user action for the undo history (see EditHistory.h).
//
// Asking about unsaved changes: only the editor with its window asks (a
// question it draws itself, Orka::Gui::Ask); the command goes on once the
// answer comes. Without a window (headless runs, tests) nothing is asked and
// nothing waits: Exit, New Demo and loading go ahead. A question that could
// not be shown (kQuestionNotShown) is asked in the title instead: the same
// command again, with nothing changed in between, discards.

#include "lumo/editor/history/EditHistory.h"
#include "lumo/editor/panels/PanelContext.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Orka::Shell
{
class CApplication;
}

namespace Lumo
{

class CDocument;
class IEditedWindow;

class CDocumentCommands : public IPanelCommands
{
public:
    CDocumentCommands(Orka::Shell::CApplication& app, CDocument& document, IEditedWindow& window);

    // The document in hand starts the history and counts as saved.
    void Start() { m_History.Start(); }

    // Around every routed message: a press starts an action and the release
    // ends it (press, drag and release are one step); command keys are
    // actions of their own; typed characters form one step, ended by the
    // next action, and refresh the unsaved-changes mark as they come.
    void BeforeMessage(std::uint32_t message, std::uint64_t key);
    void AfterMessage(std::uint32_t message, std::uint64_t key);

    // Around the demo's run in every editor frame: what the user changed
    // before it (a drag in progress) joins the action's step, and what the
    // run changes (a clear-screen effect stores the random colours it drew)
    // joins the current state without a step and is no unsaved change
    // (between actions, when the next one starts).
    void BeforeFrame();
    void AfterFrame();

    // The window's close button: true closes now (nothing to ask, or the
    // answer came at once); false keeps the editor open, and an answer that
    // comes later and allows it ends the editor then.
    bool OnCloseRequested();

    // Asks whether to save unsaved changes first (Save / Discard / Cancel)
    // and calls goOn once the answer allows it (saved, discarded, or nothing
    // to ask); Cancel or a failed save calls nothing.
    void ConfirmDiscard(std::function<void()> goOn);

    bool Undo();
    bool Redo();
    // Copies the selected effects to the clipboard; false with none selected.
    bool Copy();
    // Pastes effects from the clipboard at the play head of the shown group;
    // text that is not ours or is damaged is refused with a message and
    // changes nothing.
    bool Paste();
    // Copies of the selected effects right after them; the copies become
    // the selection.
    bool Duplicate();
    // Removes every selected effect from the shown group.
    bool DeleteSelection() override;
    // The Textures page's Delete: the selected modifier of the selected
    // texture (none selected, nothing).
    void DeleteTextureModifier();
    // The Modifiers page's Delete: the selected operate modifier.
    void DeleteOperateModifier();
    // True while the focused control takes the copy, paste, duplicate and
    // delete keys for itself (a text box, the timed-key plot).
    bool FocusOwnsEditKeys() const;
    // File > New Demo (after ConfirmDiscard).
    void NewDemo();
    // Effects > Create: the selected type at the play head on the first free
    // track, named by the name box (made unique).
    bool CreateEffectAtPlayHead();

    bool IsModified() const { return m_History.IsModified(); }
    CEditHistory& GetHistory() { return m_History; }
    // What an autosave writes: the document as of the last action, or as it
    // is now while typed keys are not yet a step. The mark grows with every
    // change of either.
    std::string AutosaveSnapshot() const;
    std::uint64_t GetChangeMark() const
    {
        return m_History.GetSteps().GetChangeCount() + m_TypedKeys;
    }

    // Called when the unsaved-changes mark may have changed.
    std::function<void()> m_OnModifiedChanged;

private:
    // An undo (back) or a redo, after ending the action in progress.
    bool Step(bool back);
    bool IsTyping() const;
    bool IsCommandKey(std::uint32_t message, std::uint64_t key) const;
    // What the unsaved-changes answer means: true to go on.
    bool DiscardAnswerAllows(int answer);
    // Ends what happened since the last action: typed keys are a step,
    // anything else (playback) joins the current state.
    void EndPending();
    void Notify();

    Orka::Shell::CApplication& m_App;
    CDocument& m_Document;
    IEditedWindow& m_Window;
    CEditHistory m_History;
    bool m_WasModified = false;
    // The title asked about unsaved changes in this state.
    bool m_DiscardAsked = false;
    std::uint64_t m_AskedChange = 0;
    // Keys were typed into a text box since the last action.
    bool m_Typed = false;
    // Every key typed into a text box so far.
    std::uint64_t m_TypedKeys = 0;
    // Between the start and the end of an action (a press and its release,
    // a command key).
    bool m_InAction = false;
    // The action in progress has made its step.
    bool m_ActionStep = false;
    // The action was an undo or redo that restored a step.
    bool m_Restored = false;
};

} // namespace Lumo

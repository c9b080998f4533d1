#pragma once
// The application of the player and the editor: plays the demo document
// through CMainPlayback (lumo/playback) at the demo time, and carries the
// editor.

#include "lumo/document/Document.h"
#include "lumo/editor/app/TitleNotices.h"
#include "lumo/editor/reload/LiveReload.h"
#include "lumo/editor/transport/LoopAndSpeed.h"
#include "lumo/editor/transport/Transport.h"
#include "lumo/playback/MainPlayback.h"
#include "orka/shell/Application.h"

#include <functional>
#include <memory>

namespace Orka::Pyre
{
class CScreenBatch;
}

namespace Lumo
{

class CCommandTable;
class CDocumentCommands;
class CSyncLink;
class CEditorWindow;
class CWorkKeeper;

class CLumo : public Orka::Shell::CApplication
{
public:
    // The player's exit code when "demo.dem" is missing or refused.
    static constexpr int kNoDemoExitCode = 1;

    CLumo();
    ~CLumo() override;

    // The frame: the playback's clears, the demo time (0 at the first
    // rendered frame), the end of the run with code 0 once the demo time is
    // past the length of "main", and otherwise "main" run at the demo time. With --editor the demo
    // time comes from the transport instead, and the end of "main" pauses
    // it there rather than ending the run.
    int OnFrameRender(double time) override;
    // Builds the editor's controls and loads "demo.dem"; with --editor also
    // starts keeping work (WorkKeeper.h: the session marker, the question
    // whether to restore an autosave, autosave).
    void OnCreateDevice() override;
    // The length of "main" (the demo ends after it).
    double GetPlayLength() const override;
    // The files the demo's music effects name, each once.
    std::vector<std::string> GetMusicFiles() const override;
    // "demo.dem", then every file its objects read and its music.
    std::vector<std::string> GetRunFiles() const override;
    // Follows a running demo build; with --editor also reloads the files
    // that changed on disk and shows a failed reload in the window title.
    int OnFrameUpdate(double time) override;

    // Presses and keys go through the command table (CommandTable.h),
    // selections and typed text to the editor window, by control id.
    void OnLButtonDown(int id, float x, float y) override;
    void OnSelect(int id, int index) override;
    void OnTextChanged(int id, std::string text) override;
    // Keys run the editor's commands; while no text box takes them they
    // also reach shader art's keyboard channel (ShaderKeys.h).
    void OnKeyDown(int key) override;
    void OnKeyUp(int key) override;
    // Every routed message ends or continues a user action (DocumentCommands.h).
    void OnBeforeMessage(std::uint32_t message, std::uint64_t wParam) override;
    void OnAfterMessage(std::uint32_t message, std::uint64_t wParam) override;
    // Over an effect box, the title shows its name, type, start and end.
    void OnAppMouseMove(float x, float y) override;
    // With unsaved changes, asks first (DocumentCommands.h); while a
    // question is shown, the window stays.
    bool OnCloseRequested() override;
    // The paused editor skips frames while nothing changed: no input, no
    // reloaded file, no worker's result and no change of the transport for
    // half a second (what comes a little later, a video frame decoded after
    // a seek, is drawn then). A playing demo or a sync link is never idle.
    bool SkipFrame(double time) override;
    // Something changed what the editor shows: the next frames are drawn.
    void WakeUp();

    // The current demo time in seconds, written by every frame.
    double m_DemoTime = 0.0;

    // The demo document: groups, effects and the named objects they use.
    CDocument m_Document;
    // What runs "main" every frame (lumo/playback).
    CMainPlayback m_Playback{m_Document};

    // Loads "demo.dem" from the working directory into the document.
    void LoadDemoDocument();
    // Builds the editor's controls.
    void BuildControls();
    // Draws the editor's controls over the demo (with --editor).
    void DrawControls();
    // [SECTION] transport (--editor only; the player ignores these)
    bool IsEditing() const { return GetRunOptions().editor; }
    // Pauses or resumes the demo clock, with the music.
    void TogglePause();
    // The next frame is at this demo time; effects and music follow.
    void SeekDemo(double time);
    // The loop's in or out point at the demo time, looping on or off.
    void MarkLoopIn();
    void MarkLoopOut();
    void ToggleLooping();
    // The next playback speed up or down; the music follows.
    void ChangeSpeed(bool faster);
    const CTransport& GetTransport() const { return m_Transport; }
    // [SECTION] sync with other engines: the editor as a sync editor
    // (server, "[ADDR:]PORT") or the player as a sync client (connect,
    // "[HOST:]PORT"); false with a reason when the address is refused.
    bool StartSync(const std::string& server, const std::string& connect, std::string& error);
    CSyncLink* GetSync() const { return m_Sync.get(); }
    const CLoopAndSpeed& GetLoopAndSpeed() const { return m_LoopAndSpeed; }

    // The editor window; null before the device is created.
    CEditorWindow* GetEditorWindow() const { return m_Window.get(); }
    // Undo, clipboard and the other editing commands; null before the controls.
    CDocumentCommands* GetEditCommands() const { return m_Edit.get(); }
    // Autosave and recovery; null before the device or without --editor.
    CWorkKeeper* GetWorkKeeper() const { return m_Work.get(); }
    // Starts keeping work for the demo file (OnCreateDevice does, for "demo.dem").
    void StartKeepingWork(const std::string& demoFile);
    // The batch the controls are drawn with (null before the first frame).
    const Orka::Pyre::CScreenBatch* GetControlsBatch() const { return m_Batch.get(); }
    Orka::Pyre::CScreenBatch* GetControlsBatch() { return m_Batch.get(); }

    // Shows a notice in the window title (an empty text takes it away).
    void ShowNotice(ENotice notice, std::string text);
    // The title again, with "*" in front while there are unsaved changes.
    void RefreshTitle();

private:
    // Draws the question shown (a modal CQuestionDialog) over the dimmed
    // controls.
    void DrawQuestion();
    // Records what draw draws into the batch (made on first use) and draws
    // it, in the fitted viewport.
    void DrawThroughBatch(std::unique_ptr<Orka::Pyre::CScreenBatch>& batch,
                          const std::function<void()>& draw);

    // Destroyed before the commands it reads.
    std::unique_ptr<CWorkKeeper> m_Work;
    // Destroyed before the window and the document they edit.
    std::unique_ptr<CDocumentCommands> m_Edit;
    // Destroyed before the document it edits.
    std::unique_ptr<CEditorWindow> m_Window;
    // The controls' drawing, collected and drawn at once.
    std::unique_ptr<Orka::Pyre::CScreenBatch> m_Batch;
    // The question's own batch, drawn after the dimming.
    std::unique_ptr<Orka::Pyre::CScreenBatch> m_QuestionBatch;
    // Destroyed before the commands it calls.
    std::unique_ptr<CCommandTable> m_Commands;
    // The transport's state on the controls: the play head, the loop, the
    // speed's label and the Play button's caption (written only here).
    void SyncTransportControls();
    void SyncPlayCaption();

    void UpdateLiveReload(double time);

    CTransport m_Transport;
    // Destroyed before the document it syncs.
    std::unique_ptr<CSyncLink> m_Sync;
    CLoopAndSpeed m_LoopAndSpeed;
    CLiveReload m_LiveReload{m_Document};
    CTitleNotices m_Notices;
    // The time of the last frame update, and when the key notice goes.
    double m_UpdateTime = 0.0;
    double m_KeyNoticeUntil = 0.0;
    // Frames are drawn at least until this time.
    double m_WakeUntil = 0.0;
    // The question or message drawn last (its control's serial; 0: none).
    std::uint64_t m_DrawnQuestion = 0;
    // Shows what a loop or speed key did until a moment has passed.
    void ShowKeyNotice(std::string text);
};

// The editor application; null when there is none.
CLumo* GetLumo();

} // namespace Lumo

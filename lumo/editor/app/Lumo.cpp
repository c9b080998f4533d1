/*
 * Ties the demo and its editor together in one application object: it builds the window, the
 * editing commands and the command table, loads the demo, and then drives everything once a frame.
 * A frame turns framework time into demo time, corrects it for the loop and the end of the demo,
 * runs the demo at that time and, in the editor, draws the controls over it. Pauses, seeks and
 * speed changes go to the transport first and then to the music of the main group, so both follow
 * one clock. Input handlers pass presses, keys and text on to the command table or the window,
 * whichever is responsible. Messages from the different sources are kept as separate notices and
 * composed into the window title.
 */
#include "lumo/editor/app/Lumo.h"

#include "lumo/editor/app/CommandTable.h"
#include "lumo/editor/app/EditorWindow.h"
#include "lumo/editor/app/WorkKeeper.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/curves/TimedCurvePlot.h"
#include "lumo/editor/history/DocumentCommands.h"
#include "lumo/editor/reload/LiveReload.h"
#include "lumo/editor/timeline/EffectBoxDrag.h"
#include "lumo/editor/timeline/EffectBoxLabel.h"
#include "lumo/editor/timeline/EffectControl.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/editor/transport/MusicFollow.h"
#include "lumo/effects/ShaderKeys.h"
#include "lumo/sync/SyncLink.h"
#include "orka/gui/Controls.h"
#include "orka/gui/Focus.h"
#include "orka/gui/Keys.h"
#include "orka/gui/MessageRouter.h"
#include "orka/gui/QuestionDialog.h"
#include "orka/pyre/FrameClock.h"
#include "orka/pyre/ScreenBatch.h"
#include "orka/pyre/device/Device.h"
#include "orka/pyre/device/ScreenStateGuard.h"

namespace Lumo
{
namespace
{
// Set by the constructor to the newest instance; null before the first one exists and after that
// instance is destroyed.
CLumo* g_Lumo = nullptr;
}

CLumo* GetLumo()
{
    return g_Lumo;
}

CLumo::CLumo()
{
    g_Lumo = this;
}

CLumo::~CLumo()
{
    ShaderKeys().Clear();
    SetScreenBatch(nullptr);
    // Users go before what they use: the work keeper refers to the editing commands, the command
    // table to the commands and the window, and the commands to the window.
    m_Work.reset();
    m_Commands.reset();
    m_Edit.reset();
    m_Window.reset();
    // A newer instance may have registered itself since; its pointer must stay.
    if (g_Lumo == this)
        g_Lumo = nullptr;
}

void CLumo::OnCreateDevice()
{
    // The window becomes the document's editor when it is built, so it has to exist before the
    // load reports its result and its objects. Keeping work starts last, on the document that was
    // loaded.
    BuildControls();
    LoadDemoDocument();
    if (IsEditing() && GetRunOptions().keepWork)
        StartKeepingWork("demo.dem");
}

void CLumo::StartKeepingWork(const std::string& demoFile)
{
    // A running keeper is dropped first, so without commands or a window m_Work simply stays null.
    // The other methods test it before use.
    m_Work.reset();
    if (!m_Edit || !m_Window)
        return;
    m_Document.m_KeptVersions = GetRunOptions().keptVersions;
    // Clears what an earlier keeper left in the title; the new one reports through the hooks
    // below.
    ShowNotice(ENotice::Work, {});
    CWorkKeeper::SHooks hooks;
    hooks.notice = [this](const std::string& text) { ShowNotice(ENotice::Work, text); };
    hooks.exit = [this] { RequestExit(0); };
    hooks.restored = [this] { RefreshTitle(); };
    m_Work = std::make_unique<CWorkKeeper>(m_Document, *m_Edit, std::move(hooks));
    m_Work->Start(demoFile, GetRunOptions().autosaveSeconds);
}

int CLumo::OnFrameRender(double time)
{
    using namespace Orka::Pyre::Device;
    IDevice* device = GetDevice();
    if (device == nullptr)
        return 0;

    // The order of the steps matters: the clock is settled first (loop, then end of demo), because
    // the demo, the play head, the autosave and the sync link below all have to see the same
    // m_DemoTime.
    m_Playback.BeginFrame(*device, GetFullViewport(), GetFittedViewport());

    double length = 0.0;
    const bool hasMain = m_Playback.GetMainLength(length);
    // The demo clock: the transport turns the framework time into the demo
    // time, from 0 at the first frame (only the editor pauses or moves it).
    // Where the last frame was, or where a seek since then put the clock: a
    // seek past the loop's out point is not looped back.
    const double previous = m_Transport.GetDemoTime();
    m_DemoTime = m_Transport.Advance(time);
    if (IsEditing())
    {
        const double looped = m_LoopAndSpeed.Follow(previous, m_DemoTime);
        if (looped != m_DemoTime)
        {
            // A loop jump is a full seek, so the effects and the music move with the clock.
            // Advance is called again with the same framework time to read the demo time from the
            // new position.
            SeekDemo(looped);
            m_DemoTime = m_Transport.Advance(time);
        }
    }
    // The editor, and a player synced to one, stay open at the end of the
    // demo: the clock holds there.
    if ((IsEditing() || m_Sync) && hasMain && length < m_DemoTime)
    {
        // With a length of 60 and a clock at 60.02, the clock is put back to 60 and paused. The
        // comparison is strict, so a clock standing exactly at 60 does not come here again. The
        // pause is toggled only while running, since a toggle would otherwise start a paused demo.
        m_Transport.Seek(length);
        m_DemoTime = m_Transport.Advance(time);
        if (!m_Transport.IsPaused())
            TogglePause();
    }
    // Videos follow the demo time, and so the transport; the objects of the
    // demo get it from RunDemo.
    Orka::Pyre::SetFrameClock({m_DemoTime, GetRunOptions().fps > 0.0});

    if (!IsEditing() && hasMain && length < m_DemoTime)
    {
        // A player without a sync link ends here, before the demo is run at a time past its end.
        RequestExit(0);
        return 0;
    }
    if (IsEditing() && m_Edit)
        m_Edit->BeforeFrame();
    m_Playback.Run(m_DemoTime);
    ShaderKeys().EndFrame();
    if (IsEditing() && m_Edit)
        m_Edit->AfterFrame();
    if (m_Work)
        m_Work->Update();
    if (IsEditing())
    {
        // While paused, the music is told so on each frame after the demo ran, not only at the
        // moment of the toggle.
        if (m_Transport.IsPaused())
            if (CGroup* main = m_Document.FindGroup(kMainGroupName))
                FollowMusicPause(*main, true, m_DemoTime);
        SyncTransportControls();
        DrawControls();
    }
    if (m_Sync)
        m_Sync->Update(m_DemoTime, m_Transport.IsPaused());
    return 0;
}

double CLumo::GetPlayLength() const
{
    // Gives 0 when the demo has no main length, so a caller cannot tell that case from a main
    // group of length 0.
    double length = 0.0;
    return m_Playback.GetMainLength(length) ? length : 0.0;
}

std::vector<std::string> CLumo::GetMusicFiles() const
{
    // Files keep the order in which groups and effects first name them, each once: effects playing
    // a, b and a again give a, b.
    std::vector<std::string> files;
    for (const auto& group : m_Document.GetDemo().GetGroups())
        for (const IEffect* effect : group->m_Effects)
            if (effect != nullptr && effect->PlaysMusic())
                if (std::string file = effect->GetMusicFile();
                    std::find(files.begin(), files.end(), file) == files.end())
                    files.push_back(std::move(file));
    return files;
}

std::vector<std::string> CLumo::GetRunFiles() const
{
    // Joins the demo file, the files live reload knows as used, and the music, in that order. Only
    // the music list is free of duplicates by itself; a file named by two of the sources appears
    // twice.
    std::vector<std::string> files{"demo.dem"};
    for (std::string& file : m_LiveReload.UsedFiles())
        files.push_back(std::move(file));
    for (std::string& file : GetMusicFiles())
        files.push_back(std::move(file));
    return files;
}

int CLumo::OnFrameUpdate(double time)
{
    // Stored before anything else, because WakeUp and ShowKeyNotice count their deadlines from it.
    m_UpdateTime = time;
    if (!m_Notices.Get(ENotice::Key).empty() && time >= m_KeyNoticeUntil)
        ShowNotice(ENotice::Key, {});
    if (m_Window && m_Window->Update())
        WakeUp();
    if (IsEditing())
        UpdateLiveReload(time);
    return 0;
}

bool CLumo::SkipFrame(double time)
{
    // True means that nothing needs drawing. Only an unsynced, paused editor can skip; a running
    // clock or a sync partner needs every frame.
    if (!IsEditing() || m_Sync || !m_Transport.IsPaused() || !m_Window)
        return false;
    // The update runs before the decision, since a finished reload or tempo detection calls WakeUp
    // and so changes the answer below.
    OnFrameUpdate(time);
    // A question or message that opened or closed is drawn; one left waiting
    // is not drawn again and again (its keys and clicks are input, drawn).
    const Orka::Gui::CControl* modal = Orka::Gui::GetModalControl();
    // Zero stands for no dialog. A dialog with serial 7 wakes the drawing once when it opens (7
    // against 0), lets it rest while it waits (7 against 7), and wakes it again when it closes (0
    // against 7).
    if (const std::uint64_t shown = modal != nullptr ? modal->GetSerial() : 0;
        shown != m_DrawnQuestion)
    {
        m_DrawnQuestion = shown;
        WakeUp();
    }
    if (time < m_WakeUntil || m_Window->GetGroupEditor()->GetPanel()->m_Waveform.HasResult())
        return false;
    // What a frame does besides drawing: the autosave keeps its interval.
    if (m_Work)
        m_Work->Update();
    return true;
}

void CLumo::WakeUp()
{
    constexpr double kSettleSeconds = 0.5;
    // Frames are drawn until half a second after the last update: an update at 12.0 keeps drawing
    // while the time is below 12.5. Further calls move the deadline and do not add up.
    m_WakeUntil = m_UpdateTime + kSettleSeconds;
}

void CLumo::UpdateLiveReload(double time)
{
    if (m_LiveReload.Update(time))
        WakeUp();
    // A failed reload stays in the title until that file loads again; the
    // notices come back after a title someone else set.
    ShowNotice(ENotice::Reload, m_LiveReload.GetProblem());
}

void CLumo::ShowNotice(ENotice notice, std::string text)
{
    m_Notices.Set(notice, std::move(text));
    RefreshTitle();
}

void CLumo::RefreshTitle()
{
    m_Notices.SetModified(m_Edit && m_Edit->IsModified());
    const std::string title = m_Notices.Compose(GetWindowTitle());
    // The editor comes here on every update through the reload notice, so the title is set only
    // when the composed text differs from it.
    if (title != GetWindowTitle())
        SetWindowTitle(title);
}

void CLumo::OnLButtonDown(int id, float x, float y)
{
    if (m_Commands)
        m_Commands->OnButton(id, x, y);
}

void CLumo::OnSelect(int id, int index)
{
    // The controls may report while the window's constructor is still running. m_Window is null
    // until that returns, so such events are dropped here.
    if (m_Window)
        m_Window->OnSelect(id, index);
}

void CLumo::OnTextChanged(int id, std::string text)
{
    if (m_Window)
        m_Window->OnTextChanged(id, text);
}

void CLumo::OnKeyDown(int key)
{
    // Keys typed into a text box are text and must not reach the shaders. With no focus at all the
    // cast gives null, which counts as not typing. Releases are passed on without this test, or a
    // key held while the focus moves into a text box would stay down.
    if (IsEditing() &&
        dynamic_cast<const Orka::Gui::Controls::CTextBox*>(Orka::Gui::GetFocusControl()) == nullptr)
        ShaderKeys().Follow(key, true);
    if (m_Commands)
        m_Commands->OnKey(key);
}

void CLumo::OnKeyUp(int key)
{
    // Whatever has the focus now, a key let go is up.
    ShaderKeys().Follow(key, false);
}

void CLumo::OnBeforeMessage(std::uint32_t message, std::uint64_t wParam)
{
    // Input may change what is shown, so it ends the rest of a paused editor before the message is
    // handled.
    WakeUp();
    if (m_Edit)
        m_Edit->BeforeMessage(message, wParam);
}

void CLumo::OnAfterMessage(std::uint32_t message, std::uint64_t wParam)
{
    if (m_Edit)
        m_Edit->AfterMessage(message, wParam);
}

void CLumo::OnAppMouseMove(float x, float y)
{
    if (!m_Window)
        return;
    std::string hover;
    const CGroupEditorPanel* panel = m_Window->GetGroupEditor()->GetPanel();
    // The last box under the pointer (drawn on top); its text made once.
    const CEffectControl* hovered = nullptr;
    if (m_Window->GetGroupEditor()->IsVisible() && panel->Contains(x, y))
        for (const Orka::Gui::CControl* child : panel->GetChildren())
            if (child->Contains(x, y))
                if (const auto* box = dynamic_cast<const CEffectControl*>(child);
                    box != nullptr && box->m_Effect != nullptr)
                    hovered = box;
    if (hovered != nullptr)
        hover = EffectHoverText(*hovered->m_Effect);
    // The text is empty when no box is under the pointer, which clears the notice. Comparing first
    // keeps moves within one box from rebuilding the title.
    if (hover != m_Notices.Get(ENotice::Hover))
        ShowNotice(ENotice::Hover, std::move(hover));
}

bool CLumo::OnCloseRequested()
{
    // The question shown is answered first.
    if (Orka::Gui::GetModalControl() != nullptr)
        return false;
    // The player, or an editor without its commands yet, closes at once; otherwise the editing
    // commands decide.
    return !m_Edit || !IsEditing() || m_Edit->OnCloseRequested();
}

void CLumo::LoadDemoDocument()
{
    // The player has nothing to play without its demo: the refusal (already
    // reported) ends the run before its first frame, so that a farm job
    // fails. The editor starts empty instead; that is how a demo is begun.
    if (m_Document.LoadDemo("demo.dem") != ELoadResult::Complete && !IsEditing())
        RequestExit(kNoDemoExitCode);
    // BuildControls already started the commands, but before the demo was loaded; they start again
    // from the document as it is now.
    if (m_Edit)
        m_Edit->Start();
}

void CLumo::BuildControls()
{
    // The old objects go completely, users first, before new ones are made. Assigning the new
    // window directly would build it while the old one was still the document's editor.
    m_Work.reset();
    m_Commands.reset();
    m_Edit.reset();
    m_Window.reset();
    m_Window = std::make_unique<CEditorWindow>(*this, m_Document);
    m_Window->m_OnNotice = [this](const std::string& text) { ShowNotice(ENotice::Command, text); };
    m_Edit = std::make_unique<CDocumentCommands>(*this, m_Document, *m_Window);
    m_Edit->m_OnModifiedChanged = [this] { RefreshTitle(); };
    // The panels are built with the window, before the commands exist, and receive them only here.
    m_Window->SetPanelCommands(m_Edit.get());
    m_Commands = std::make_unique<CCommandTable>(*this, *m_Window, *m_Edit);
    // The callbacks look up the members when they run, so a work keeper or sync link started later
    // is found, and a missing one is skipped.
    m_Window->m_OnLoaded = [this]
    {
        m_Edit->GetHistory().Loaded();
        if (m_Work)
            m_Work->DemoFileChanged(m_Window->GetLoadName(), CWorkKeeper::EChange::Loaded);
    };
    m_Window->m_OnSaved = [this]
    {
        m_Edit->GetHistory().Saved();
        if (m_Work)
            m_Work->DemoFileChanged(m_Window->GetSaveName(), CWorkKeeper::EChange::SavedAs);
        if (m_Sync)
            m_Sync->Saved();
    };
    m_Edit->Start();
    m_Window->GetGroupEditor()->m_OnSeek = [this](double time)
    {
        if (IsEditing())
            SeekDemo(time);
    };
}

// [SECTION] transport

void CLumo::TogglePause()
{
    WakeUp();
    m_Transport.TogglePause();
    // The caption and the music both read the state after the toggle.
    SyncPlayCaption();
    if (CGroup* main = m_Document.FindGroup(kMainGroupName))
        FollowMusicPause(*main, m_Transport.IsPaused(), m_Transport.GetDemoTime());
}

bool CLumo::StartSync(const std::string& server, const std::string& connect, std::string& error)
{
    SSyncHost host;
    host.seek = [this](double seconds) { SeekDemo(seconds); };
    host.togglePause = [this] { TogglePause(); };
    host.isPaused = [this] { return m_Transport.IsPaused(); };
    host.save = [this] { return m_Document.SaveDemo("demo.dem"); };
    // An empty server name means connecting to another editor's session instead of serving one. On
    // failure the link is null and error is left to the callee; on success the clock also holds at
    // the end of the demo in a player.
    m_Sync = server.empty() ? CSyncLink::Connect(m_Document, connect, std::move(host), error)
                            : CSyncLink::Serve(m_Document, server, std::move(host), error);
    return m_Sync != nullptr;
}

void CLumo::SeekDemo(double time)
{
    WakeUp();
    if (m_Sync)
        m_Sync->PlayHeadMoved();
    // The old time has to be read before the seek, as ending effects needs both ends of the jump.
    // The new time is read back from the transport instead of using the argument, so effects and
    // music get the position the clock really took.
    const double from = m_Transport.GetDemoTime();
    m_Transport.Seek(time);
    if (CGroup* main = m_Document.FindGroup(kMainGroupName))
    {
        EndEffectsForSeek(*main, from, m_Transport.GetDemoTime());
        FollowMusicSeek(*main, m_Transport.GetDemoTime(), m_Transport.IsPaused());
    }
}

void CLumo::MarkLoopIn()
{
    m_LoopAndSpeed.SetIn(m_Transport.GetDemoTime());
    ShowKeyNotice("I: loop in at " + FormatTimeText(m_LoopAndSpeed.GetIn()) + " s");
}

void CLumo::MarkLoopOut()
{
    m_LoopAndSpeed.SetOut(m_Transport.GetDemoTime());
    ShowKeyNotice("O: loop out at " + FormatTimeText(m_LoopAndSpeed.GetOut()) + " s");
}

void CLumo::ToggleLooping()
{
    // The notice describes the state after the toggle: "off", "on", or "on" with a hint when
    // looping is chosen but the marks do not form an active loop.
    m_LoopAndSpeed.ToggleLooping();
    ShowKeyNotice(std::string("L: loop ") + (m_LoopAndSpeed.IsLooping() ? "on" : "off") +
                  (m_LoopAndSpeed.IsLooping() && !m_LoopAndSpeed.IsActive()
                       ? " (set an out point after the in point with I and O)"
                       : ""));
}

void CLumo::ChangeSpeed(bool faster)
{
    if (faster)
        m_LoopAndSpeed.Faster();
    else
        m_LoopAndSpeed.Slower();
    // The speed is changed first, so the label, the transport and the music below all get the new
    // value.
    ShowKeyNotice(std::string(faster ? "]" : "[") + ": speed " + m_LoopAndSpeed.SpeedLabel());
    m_Transport.SetSpeed(m_LoopAndSpeed.GetSpeed());
    if (CGroup* main = m_Document.FindGroup(kMainGroupName))
        FollowMusicSpeed(*main, m_LoopAndSpeed.GetSpeed());
}

void CLumo::SyncPlayCaption()
{
    // The button offers what a press does: "Pause" while the demo plays.
    if (m_Window)
        m_Window->SetPlayCaption(m_Transport.IsPaused() ? "Play" : "Pause");
}

void CLumo::ShowKeyNotice(std::string text)
{
    // A key typed where a text box was meant acts at once: the title says
    // what it did, for two seconds.
    constexpr double kKeyNoticeSeconds = 2.0;
    // A key at update time 10.0 is shown until the first update at 12.0 or later, where
    // OnFrameUpdate clears it. Another key before that replaces the text and starts the two
    // seconds anew.
    m_KeyNoticeUntil = m_UpdateTime + kKeyNoticeSeconds;
    ShowNotice(ENotice::Key, std::move(text));
}

void CLumo::SyncTransportControls()
{
    if (!m_Window)
        return;
    SyncPlayCaption();
    CGroupEditorPanel* panel = m_Window->GetGroupEditor()->GetPanel();
    // Both play heads get the time this frame ran at, so they match the picture even after a loop
    // jump or a hold at the end.
    panel->m_PlayHeadTime = m_DemoTime;
    m_Window->GetCurveEditor()->GetTimedPlot()->m_PlayHeadTime = m_DemoTime;
    panel->m_LoopIn = m_LoopAndSpeed.GetIn();
    panel->m_LoopOut = m_LoopAndSpeed.GetOut();
    panel->m_Looping = m_LoopAndSpeed.IsLooping();
    panel->m_SpeedLabel = m_LoopAndSpeed.GetSpeed() == 1.0 ? "" : m_LoopAndSpeed.SpeedLabel();
}

void CLumo::DrawControls()
{
    using namespace Orka::Pyre::Device;
    IDevice* device = GetDevice();
    if (!m_Window || device == nullptr)
        return;
    // The controls lie in the fitted 4:3 area, whatever the demo left set.
    device->SetViewport(GetFittedViewport());
    DrawThroughBatch(m_Batch, [this] { m_Window->Draw(); });
    // The question has its own batch, flushed after that of the controls, and so lies on top of
    // them.
    DrawQuestion();
}

void CLumo::DrawThroughBatch(std::unique_ptr<Orka::Pyre::CScreenBatch>& batch,
                             const std::function<void()>& draw)
{
    using namespace Orka::Pyre::Device;
    // Made on first use and kept for later frames. The device is used unchecked here, so callers
    // make sure that there is one.
    if (!batch)
        batch = std::make_unique<Orka::Pyre::CScreenBatch>(*GetDevice(), GetFont());
    batch->SetFont(GetFont());
    const TViewport& viewport = GetFittedViewport();
    // Begin takes edges, not a size: a viewport at X 160 with width 960 gives left 160 and right
    // 1120.
    batch->Begin({static_cast<std::int32_t>(viewport.X), static_cast<std::int32_t>(viewport.Y),
                  static_cast<std::int32_t>(viewport.X + viewport.Width),
                  static_cast<std::int32_t>(viewport.Y + viewport.Height)});
    // The batch is the current one only while draw runs, so drawing code elsewhere does not add to
    // it; its contents reach the device with the flush.
    SetScreenBatch(batch.get());
    draw();
    SetScreenBatch(nullptr);
    batch->Flush();
}

void CLumo::DrawQuestion()
{
    using namespace Orka::Pyre::Device;
    auto* dialog = dynamic_cast<Orka::Gui::CQuestionDialog*>(Orka::Gui::GetModalControl());
    // The title says a question waits (for whoever looks at the title only).
    if (std::string asking = dialog != nullptr
                                 ? QuestionNotice(dialog->GetCaption(), dialog->GetQuestionText())
                                 : "";
        asking != m_Notices.Get(ENotice::Question))
        ShowNotice(ENotice::Question, std::move(asking));
    IDevice* device = GetDevice();
    if (dialog == nullptr || device == nullptr)
        return;
    {
        // The editor dimmed under the question: half-transparent black.
        CScreenStateGuard guard(*device);
        device->SetRenderState(ERenderState::ZEnable, 0);
        device->SetRenderState(ERenderState::AlphaBlendEnable, 1);
        device->SetRenderState(ERenderState::SrcBlend, std::uint32_t(EBlend::SrcAlpha));
        device->SetRenderState(ERenderState::DestBlend, std::uint32_t(EBlend::InvSrcAlpha));
        device->SetTexture(0, nullptr);
        SetSceneTexture(nullptr);
        // The alpha 0x90 is 144 of 255, so about 44 percent of the picture's brightness remains.
        DrawQuad({0.0f, 1.0f, 0.0f, 1.0f}, 0x90000000);
    }
    // Outside the guard's scope, so the dialog is drawn with the render states from before the
    // dimming.
    DrawThroughBatch(m_QuestionBatch, [dialog] { dialog->Draw(); });
}

} // namespace Lumo

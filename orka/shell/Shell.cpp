#include "orka/shell/Shell.h"

#include "orka/audio/MusicStart.h"
#include "orka/audio/MusicStream.h"
#include "orka/gui/DrawnQuestions.h"
#include "orka/gui/SdlInput.h"
#include "orka/media/AudioDecoder.h"
#include "orka/media/RunIdentity.h"
#include "orka/output/FramePipeline.h"
#include "orka/output/FrameWriter.h"
#include "orka/output/Progress.h"
#include "orka/output/RecordingSink.h"
#include "orka/pyre/FrameClock.h"
#include "orka/pyre/PyreResource.h"
#include "orka/pyre/VideoTexture.h"
#include "orka/pyre/device/GlDevice.h"
#include "orka/shell/Application.h"
#include "orka/shell/Clock.h"
#include "orka/shell/GLWindow.h"
#include "orka/shell/StopSignal.h"
#include "orka/system/MessageBox.h"
#include "orka/system/PrintableText.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orka::Shell
{

using Orka::Gui::CSdlInput;
using Orka::Output::CFramePipeline;
using Orka::Output::CFrameWriter;
using Orka::Output::CProgress;
using Orka::Output::IFrameSink;

void ShellDeviceCreated(CApplication& app)
{
    app.OnCreateDevice();
}

void ShellDeviceReset(CApplication& app)
{
    Orka::Pyre::RestoreAllResources();
    app.Orka::Pyre::CPyre::OnRestoreDevice();
    app.OnResetDevice();
}

void ShellDeviceLost(CApplication& app)
{
    Orka::Pyre::LoseAllResources();
    app.OnLostDevice();
    app.Orka::Pyre::CPyre::OnLostDevice();
}

void ShellDeviceDestroyed(CApplication& /*app*/)
{
    Orka::Pyre::DestroyAllResources();
}

int ShellFrameRender(CApplication& app, Orka::Pyre::Device::IDevice& device, double time)
{
    using namespace Orka::Pyre::Device;
    device.Clear(kClearTarget | kClearZBuffer, 0x000000FF, 1.0f);
    app.OnFrameUpdate(time);
    if (!device.BeginScene())
        return -1;
    app.OnFrameRender(time);
    return device.EndScene() ? 0 : -1;
}

namespace
{

void PrintLine(const std::string& text)
{
    std::fputs(Orka::PrintableText(text).c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Frames a fixed-step run is expected to render: those at k / fps up to the
// play length (the first past it ends the run), or the frame limit.
std::uint64_t ExpectedFrames(double fps, std::uint64_t limit, double playLength)
{
    std::uint64_t frames = 0;
    if (fps > 0.0 && playLength > 0.0)
        frames = static_cast<std::uint64_t>(std::floor(playLength * fps + 1e-9)) + 1;
    if (limit != 0 && (frames == 0 || limit < frames))
        frames = limit;
    return frames;
}

// Installs a music start listener, whether silent music is taken by name
// (CMusicStream::SetSilentByName) and whether video players start when first
// used (CVideoTexture::SetStartOnFirstUse), for one scope.
class CMusicStartGuard
{
public:
    CMusicStartGuard(Orka::Audio::MusicStartListener listener, bool silentByName,
                     bool videoOnFirstUse)
        : m_Previous(Orka::Audio::SetMusicStartListener(std::move(listener))),
          m_PreviousByName(Orka::Audio::CMusicStream::SetSilentByName(silentByName)),
          m_PreviousVideo(Orka::Pyre::CVideoTexture::SetStartOnFirstUse(videoOnFirstUse))
    {
    }
    ~CMusicStartGuard() { Restore(); }
    void Restore()
    {
        if (m_Active)
        {
            Orka::Audio::SetMusicStartListener(std::move(m_Previous));
            Orka::Audio::CMusicStream::SetSilentByName(m_PreviousByName);
            Orka::Pyre::CVideoTexture::SetStartOnFirstUse(m_PreviousVideo);
        }
        m_Active = false;
    }
    CMusicStartGuard(const CMusicStartGuard&) = delete;
    CMusicStartGuard& operator=(const CMusicStartGuard&) = delete;

private:
    Orka::Audio::MusicStartListener m_Previous;
    bool m_PreviousByName;
    bool m_PreviousVideo;
    bool m_Active = true;
};

bool IsAltEnter(const SDL_Event& e)
{
    return e.type == SDL_KEYDOWN && e.key.repeat == 0 &&
           (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
           (e.key.keysym.mod & KMOD_ALT) != 0;
}

} // namespace

// One run of the frame loop, in the order CApplication::Run takes it: set-up,
// the replay up to a range's first frame, one iteration after the other,
// tear-down. The members are declared in the order the run makes them, so
// that they go in the reverse order (the device before the window).
class CFrameLoop
{
public:
    CFrameLoop(CApplication& app, bool fullScreen) : m_App(app), m_FullScreen(fullScreen) {}

    // Opens the window, the device, the frame sinks and the clock and starts
    // the device; 0, or the exit code when something cannot be opened.
    int SetUp();
    // Renders the frames before a range as a whole run would, without showing
    // or writing them; false when the run ends there.
    bool ReplayToRangeStart();
    // Reads the window's events, then renders, writes and shows one frame;
    // false when the run ends.
    bool RunIteration();
    // False when the run cannot go on after its set-up (the application
    // asked to exit, or a recording's music cannot be read).
    bool CanRun() const { return m_Result == 0 && !m_App.m_ExitRequested; }
    // Finishes the output, reports the run and releases the device; the exit
    // code.
    int TearDown();

private:
    int OpenWindowAndDevice();
    int OpenSinks(std::vector<std::unique_ptr<IFrameSink>>& sinks);
    void StartRun(std::vector<std::unique_ptr<IFrameSink>> sinks);
    // Whether every music file the application names can be read; says
    // which cannot.
    bool CanRecordMusic();
    // False when the window asks to end the run.
    bool ReadEvents();
    // The application may be asked to skip this frame: an interactive
    // window on the wall clock, no frames written or counted and no event
    // read since the last frame.
    bool MaySkipFrame() const;
    // The back buffer and the title follow the window.
    void FollowWindow();
    // One frame of the application at the clock's time (frame 0 starts the
    // demo's clock); its time.
    double RenderFrame();
    void ResetDevice(std::uint32_t width, std::uint32_t height);

    CApplication& m_App;
    const bool m_FullScreen;
    TGLWindowOptions m_WindowOptions;
    std::unique_ptr<CGLWindow> m_Window;
    std::unique_ptr<Orka::Pyre::Device::IDevice> m_Device;
    std::uint32_t m_BackBufferWidth = 0, m_BackBufferHeight = 0;
    Orka::Media::CVideoRecorder* m_Recorder = nullptr;
    std::uint64_t m_Frames = 0;
    std::optional<CMusicStartGuard> m_Music;
    std::unique_ptr<IClock> m_Clock;
    std::unique_ptr<Orka::Gui::CDrawnMessages> m_Messages;
    std::unique_ptr<Orka::Gui::CDrawnQuestions> m_Questions;
    bool m_WritesFrames = false;
    std::optional<CFramePipeline> m_Pipeline;
    std::optional<CStopSignal> m_StopSignal;
    std::optional<CProgress> m_Progress;
    std::uint64_t m_RangeFirst = 0;
    bool m_MusicOnly = false;
    std::optional<CSdlInput> m_Input;
    std::string m_ShownTitle;
    bool m_IsFullScreen = false;
    // ReadEvents read at least one event.
    bool m_SawEvents = false;
    int m_Result = 0;
    int m_StoppedBy = 0;
};

int CFrameLoop::SetUp()
{
    m_App.m_ExitRequested = false;
    m_App.m_ExitCode = 0;
    if (const int failed = OpenWindowAndDevice(); failed != 0)
        return failed;
    std::vector<std::unique_ptr<IFrameSink>> sinks;
    if (const int failed = OpenSinks(sinks); failed != 0)
        return failed;
    StartRun(std::move(sinks));
    return 0;
}

int CFrameLoop::OpenWindowAndDevice()
{
    using namespace Orka::Pyre::Device;
    const SRunOptions& options = m_App.m_RunOptions;
    // Without a display variable there is nothing to probe; with one, SDL must
    // also find a real driver behind it.
    const bool displaySet =
        std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!options.headless && (!displaySet || !CGLWindow::IsDisplayAvailable()))
    {
        PrintLine("pyre: no display to open a window on (DISPLAY and WAYLAND_DISPLAY unset or "
                  "unusable); run with --headless to render without one");
        return 3;
    }

    const bool fullScreen = m_FullScreen;
    TGLWindowOptions& windowOptions = m_WindowOptions;
    windowOptions.Title = m_App.m_WindowTitle;
    windowOptions.Width = options.width != 0 ? options.width : (fullScreen ? 1024 : 640);
    windowOptions.Height = options.height != 0 ? options.height : (fullScreen ? 768 : 480);
    windowOptions.FullScreen = fullScreen && !options.headless;
    windowOptions.HideCursor = fullScreen && !options.editor;
    windowOptions.Headless = options.headless;
    windowOptions.Resizable = !fullScreen;
    m_Window = std::make_unique<CGLWindow>(windowOptions);
    if (!m_Window->IsOpen())
    {
        PrintLine("pyre: cannot open the window: " + m_Window->GetError());
        return 1;
    }

    TGlDeviceOptions deviceOptions;
    deviceOptions.BackBufferWidth = m_Window->GetDrawableWidth();
    deviceOptions.BackBufferHeight = m_Window->GetDrawableHeight();
    m_BackBufferWidth = deviceOptions.BackBufferWidth;
    m_BackBufferHeight = deviceOptions.BackBufferHeight;
    m_Device = CreateGlDevice(deviceOptions);
    if (!m_Device)
    {
        PrintLine("pyre: cannot create the graphics device (OpenGL 3.3 core is needed)");
        return 1;
    }
    return 0;
}

int CFrameLoop::OpenSinks(std::vector<std::unique_ptr<IFrameSink>>& sinks)
{
    const SRunOptions& options = m_App.m_RunOptions;
    if (!options.pngDirectory.empty())
    {
        auto writer = std::make_unique<CFrameWriter>(options.pngDirectory);
        std::string error;
        if (!writer->Prepare(&error))
        {
            PrintLine("pyre: " + error);
            return 1;
        }
        sinks.push_back(std::move(writer));
    }
    // Recording needs the fixed-step clock: frame k is at k / fps in the video.
    const bool recording = !options.recordPath.empty() || !options.musicPath.empty();
    if (recording && options.fps <= 0.0)
        m_App.m_RunOptions.fps = 30.0;
    if (recording)
    {
        auto video = std::make_unique<Orka::Output::CRecordingSink>();
        Orka::Media::TRecordOptions record;
        record.Path = options.recordPath.empty() ? options.musicPath : options.recordPath;
        record.MusicOnly = !options.musicPath.empty();
        record.Width = m_BackBufferWidth;
        record.Height = m_BackBufferHeight;
        record.Fps = options.fps;
        record.Crf = options.crf;
        record.AllowMissingMusic = options.allowMissingMusic;
        // A range is one chunk of a longer video: its frames only, from 0, and
        // no sound (the join adds the music once for the whole demo).
        if (options.rangeEnd != 0)
        {
            record.FirstFrame = options.rangeFirst;
            record.EndFrame = options.rangeEnd;
            record.VideoOnly = true;
        }
        std::string error;
        if (!video->Recorder().Open(record, error))
        {
            PrintLine("pyre: " + error);
            return 1;
        }
        m_Recorder = &video->Recorder();
        sinks.push_back(std::move(video));
    }
    return 0;
}

void CFrameLoop::StartRun(std::vector<std::unique_ptr<IFrameSink>> sinks)
{
    const SRunOptions& options = m_App.m_RunOptions;
    const double fps = options.fps;
    const bool silentByName = m_Recorder == nullptr && m_Window->IsHeadless();
    // The music the demo starts goes into the recording from the frame it
    // starts in. A headless run that records nothing hears no music: its
    // streams keep their positions without opening the files to decode. A
    // headless run starts a video when it first draws it; one shown live,
    // as the demo loads.
    m_Music.emplace(m_Recorder
                        ? Orka::Audio::MusicStartListener(
                              [recorder = m_Recorder, this](const std::string& file, double at)
                              { recorder->AddMusic(file, at, m_Frames); })
                        : Orka::Audio::MusicStartListener(),
                    silentByName, m_Window->IsHeadless());

    if (fps > 0.0)
        m_Clock = std::make_unique<CFixedStepClock>(fps);
    else
        m_Clock = std::make_unique<CWallClock>();

    // What the demo loads plays from demo time 0 (video textures), on the
    // run's clock; from the first frame on, the application's demo clock
    // sets the frame clock.
    Orka::Pyre::SetFrameClock({0.0, fps > 0.0});
    m_App.SetDevice(m_Device.get());
    // Questions (unsaved changes, restoring an autosave) are drawn in the
    // window by the application, from its start on; headless, nobody is
    // asked and nothing waits.
    if (!m_Window->IsHeadless())
        m_Questions = std::make_unique<Orka::Gui::CDrawnQuestions>(m_App.m_ModifierKeys);
    ShellDeviceCreated(m_App);
    ShellDeviceReset(m_App);
    // Heard music starts with the first frame (the demo is loaded now), from
    // which a real-time clock runs: what decoding needs is loaded before that
    // frame, not in it.
    if (!silentByName && fps <= 0.0 && !m_App.GetMusicFiles().empty())
    {
        std::string unloaded; // said when the music is opened
        Orka::Media::CAudioDecoder::LoadLibraries(unloaded);
    }
    // From the first frame on, the editor draws message boxes over its
    // window, as it draws its questions. What start-up reports (a missing
    // "demo.dem", for one) goes to standard error instead, so that a player
    // started without its demo still shows its first frame; the player, which
    // draws no controls, writes its messages there too. No desktop box is
    // shown: its helper process would outlive a killed editor on the screen.
    if (!m_Window->IsHeadless() && options.editor)
        m_Messages = std::make_unique<Orka::Gui::CDrawnMessages>();

    m_WritesFrames = !sinks.empty();
    if (m_WritesFrames)
        // The music alone reads no frame: nothing is drawn off the back buffer.
        m_Pipeline.emplace(*m_Device, std::move(sinks),
                           m_Window->IsHeadless() && options.musicPath.empty());
    m_StopSignal.emplace();
    m_Progress.emplace(m_Window->IsHeadless());
    m_RangeFirst = options.rangeEnd != 0 ? options.rangeFirst : 0;
    // The music alone: every frame of the run is replayed, none drawn.
    m_MusicOnly = !options.musicPath.empty();
    if (m_MusicOnly)
        m_RangeFirst = std::numeric_limits<std::uint64_t>::max();
    const double playLength = m_App.GetPlayLength();
    const std::uint64_t wholeRun = ExpectedFrames(fps, options.frames, playLength);
    if (m_Recorder)
        m_Recorder->SetDemoFrames(ExpectedFrames(fps, 0, playLength));
    // The chunks of one run carry one identity: the join refuses a chunk of
    // another demo, of changed files or of other settings.
    if (m_Recorder && (options.rangeEnd != 0 || !options.musicPath.empty()))
        m_Recorder->SetRunIdentity(Orka::Media::RunIdentity(
            fmt::format("fps {:.17g} size {}x{} crf {} frames {}", fps, m_BackBufferWidth,
                        m_BackBufferHeight, options.crf, wholeRun),
            m_App.GetRunFiles()));
    if (options.rangeEnd != 0)
    {
        const std::uint64_t end =
            wholeRun != 0 ? std::min(wholeRun, options.rangeEnd) : options.rangeEnd;
        m_Progress->SetExpected(end > m_RangeFirst ? end - m_RangeFirst : 0, 0.0);
    }
    else
        m_Progress->SetExpected(wholeRun, playLength);
    m_Input.emplace();
    m_ShownTitle = m_App.m_WindowTitle;
    m_IsFullScreen = m_WindowOptions.FullScreen;
    if (m_Recorder && !options.allowMissingMusic && !CanRecordMusic())
        m_Result = 1;
}

bool CFrameLoop::CanRecordMusic()
{
    // A recording whose music cannot be read would be silent, or silent in
    // parts: it stops before the first frame instead, naming the file.
    for (const std::string& file : m_App.GetMusicFiles())
    {
        Orka::Media::CAudioDecoder decoder;
        std::string reason;
        if (!decoder.Open(file, reason))
        {
            m_Progress->Done(fmt::format("pyre: cannot record the music {}: {} "
                                         "(--allow-missing-music records without it)",
                                         file, reason));
            return false;
        }
    }
    return true;
}

double CFrameLoop::RenderFrame()
{
    // The run's time: 0 at the first frame (both clocks start there).
    const double time = m_Clock->Now();
    ShellFrameRender(m_App, *m_Device, time);
    return time;
}

void CFrameLoop::ResetDevice(std::uint32_t width, std::uint32_t height)
{
    ShellDeviceLost(m_App);
    m_Device->ResetBackBuffer(width, height);
    ShellDeviceReset(m_App);
}

bool CFrameLoop::ReplayToRangeStart()
{
    if (m_RangeFirst == 0)
        return true;
    // The frames before a range run as in a whole run (effects, modifiers,
    // random numbers, music starts and render-target textures in the same
    // order) but leave the back buffer alone and are neither shown nor written.
    m_Device->SetBackBufferDrawsSkipped(true);
    while (m_Frames < m_RangeFirst)
    {
        RenderFrame();
        if (m_App.m_ExitRequested)
            break;
        m_Device->FinishFrame(2);
        ++m_Frames;
        m_Clock->Advance();
        m_StoppedBy = CStopSignal::Received();
        if (m_StoppedBy != 0)
            break;
    }
    m_Device->SetBackBufferDrawsSkipped(false);
    if (m_MusicOnly)
    {
        // Music cut short by a stop would lack the later starts: none is kept.
        if (m_StoppedBy != 0 && m_Result == 0)
            m_Result = 128 + m_StoppedBy;
        m_RangeFirst = m_Frames;
        return false; // the run's end: nothing is rendered after it
    }
    if (m_App.m_ExitRequested && m_Frames < m_RangeFirst)
    {
        m_Progress->Done(
            fmt::format("pyre: --range starts at frame {}, after the demo's last frame ({})",
                        m_RangeFirst, m_Frames == 0 ? 0 : m_Frames - 1));
        m_App.m_ExitRequested = false;
        m_Result = 2;
    }
    return m_Result == 0 && m_StoppedBy == 0;
}

bool CFrameLoop::MaySkipFrame() const
{
    const SRunOptions& options = m_App.m_RunOptions;
    return !m_SawEvents && !m_Window->IsHeadless() && !m_WritesFrames && options.fps <= 0.0 &&
           options.frames == 0 && options.rangeEnd == 0;
}

bool CFrameLoop::ReadEvents()
{
    const SRunOptions& options = m_App.m_RunOptions;
    CGLWindow& window = *m_Window;
    bool running = true;
    SDL_Event event;
    m_SawEvents = false;
    while (SDL_PollEvent(&event))
    {
        m_SawEvents = true;
        if (event.type == SDL_QUIT)
        {
            if (m_App.OnCloseRequested())
                running = false;
        }
        else if (event.type == SDL_WINDOWEVENT &&
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        {
            // The back buffer follows once the events are read.
        }
        else if (IsAltEnter(event) && !window.IsHeadless())
        {
            m_IsFullScreen = !m_IsFullScreen;
            window.SetFullScreen(m_IsFullScreen);
            window.SetCursorVisible(!m_IsFullScreen || options.editor);
            ResetDevice(window.GetDrawableWidth(), window.GetDrawableHeight());
        }
        // The editor keeps Escape for itself: quitting would drop unsaved work.
        else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE &&
                 !options.editor)
            running = false;
        else
        {
            int windowW = 0, windowH = 0;
            if (!window.IsHeadless())
                SDL_GetWindowSize(window.GetSdlWindow(), &windowW, &windowH);
            if (windowW > 0 && windowH > 0)
                m_Input->SetPixelScale(float(window.GetDrawableWidth()) / float(windowW),
                                       float(window.GetDrawableHeight()) / float(windowH));
            m_Input->Route(m_App, event);
        }
    }
    return running;
}

void CFrameLoop::FollowWindow()
{
    // The back buffer has the window's size after every resize and
    // full-screen switch, also when no event told of the change.
    if (!m_Window->IsHeadless())
    {
        const std::uint32_t w = m_Window->GetDrawableWidth();
        const std::uint32_t h = m_Window->GetDrawableHeight();
        const Orka::Pyre::Device::TSurfaceDesc current = m_Device->GetBackBufferDesc();
        if (w != 0 && h != 0 && (w != current.Width || h != current.Height))
            ResetDevice(w, h);
    }
    if (m_App.m_WindowTitle != m_ShownTitle)
    {
        m_ShownTitle = m_App.m_WindowTitle;
        m_Window->SetTitle(m_ShownTitle);
    }
}

bool CFrameLoop::RunIteration()
{
    const SRunOptions& options = m_App.m_RunOptions;
    const bool running = ReadEvents();
    FollowWindow();
    if (!running)
        return false;
    if (MaySkipFrame() && m_App.SkipFrame(m_Clock->Now()))
    {
        // Nothing new to show: wait for input rather than draw the same
        // picture again.
        constexpr int kIdleWaitMilliseconds = 50;
        SDL_WaitEventTimeout(nullptr, kIdleWaitMilliseconds);
        m_StoppedBy = CStopSignal::Received();
        return m_StoppedBy == 0;
    }

    const double time = RenderFrame();
    if (m_App.m_ExitRequested)
        return false;
    if (m_Pipeline && !m_Pipeline->Capture(m_Frames, time))
    {
        m_Result = 1;
        return false;
    }
    m_Device->SubmitPendingWork();
    m_Window->SwapBuffers();
    // Nothing else throttles a headless run: keep the driver at most two
    // frames behind, so memory stays flat and a rendered frame is drawn.
    m_Device->FinishFrame(2);
    ++m_Frames;
    m_Progress->Frame(m_Frames - m_RangeFirst, time);
    m_Clock->Advance();
    if (options.frames != 0 && m_Frames >= options.frames)
        return false;
    if (options.rangeEnd != 0 && m_Frames >= options.rangeEnd)
        return false;
    // A stop request ends the run here, between frames, with the output
    // finished as far as it got.
    m_StoppedBy = CStopSignal::Received();
    return m_StoppedBy == 0;
}

int CFrameLoop::TearDown()
{
    const SRunOptions& options = m_App.m_RunOptions;
    CProgress& progress = *m_Progress;
    // Frames of the range (or the run) rendered; none when a stop came
    // before the range began.
    const std::uint64_t rendered = m_Frames > m_RangeFirst ? m_Frames - m_RangeFirst : 0;
    // A run that ends with a failure leaves no half-written output.
    const bool failed = m_Result != 0 || (m_App.m_ExitRequested && m_App.m_ExitCode != 0);
    if (m_Pipeline && !m_Pipeline->Finish(!failed))
    {
        progress.Done("pyre: " + m_Pipeline->GetError());
        m_Result = 1;
    }
    else if (m_StoppedBy != 0)
        progress.Done(fmt::format("pyre: stopped by {} after {} frames",
                                  CStopSignal::Name(m_StoppedBy), rendered));
    if (!failed)
    {
        if (m_Pipeline)
            for (const std::string& line : m_Pipeline->Summaries())
                progress.Done("pyre: " + line);
        else if (!m_WritesFrames && m_Window->IsHeadless() && !options.countFrames)
            progress.Done(fmt::format(
                "pyre: {} frames rendered headless; none written (use --png DIR or --record FILE)",
                rendered));
    }
    m_Music->Restore(); // the recorder goes with the pipeline
    m_Pipeline.reset();
    m_Messages.reset();
    m_Questions.reset();

    int code = m_App.m_ExitRequested ? m_App.m_ExitCode : 0;
    if (m_Result != 0)
        code = m_Result;
    else if (m_StoppedBy != 0)
        code = 128 + m_StoppedBy;
    // Every output is finished and closed: what is left only frees memory.
    if (m_App.m_ExitAfterHeadlessRun && m_Window->IsHeadless() && !options.editor)
    {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    ShellDeviceLost(m_App);
    ShellDeviceDestroyed(m_App);
    m_App.SetDevice(nullptr);
    m_Device.reset();
    return code;
}

int CApplication::Run(bool fullScreen)
{
    CFrameLoop loop(*this, fullScreen);
    if (const int failed = loop.SetUp(); failed != 0)
        return failed;
    // An exit asked for while the application was set up (its files cannot
    // be read) ends the run before the first frame.
    if (loop.CanRun())
    {
        if (m_RunOptions.countFrames)
        {
            std::printf("%llu\n", static_cast<unsigned long long>(
                                      ExpectedFrames(m_RunOptions.fps, 0, GetPlayLength())));
            std::fflush(stdout);
        }
        else if (loop.ReplayToRangeStart())
            while (loop.RunIteration())
            {
            }
    }
    return loop.TearDown();
}

} // namespace Orka::Shell

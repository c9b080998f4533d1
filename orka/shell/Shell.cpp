#include "orka/shell/Shell.h"

#include "orka/audio/MusicStart.h"
#include "orka/gui/SdlInput.h"
#include "orka/output/FramePipeline.h"
#include "orka/output/FrameWriter.h"
#include "orka/output/Progress.h"
#include "orka/output/RecordingSink.h"
#include "orka/pyre/FrameClock.h"
#include "orka/pyre/PyreResource.h"
#include "orka/pyre/device/GlDevice.h"
#include "orka/shell/Application.h"
#include "orka/shell/Clock.h"
#include "orka/shell/GLWindow.h"
#include "orka/shell/StopSignal.h"
#include "orka/system/MessageBox.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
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
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Shows message boxes as dialogs over the window while it exists.
class CDialogBoxes
{
public:
    explicit CDialogBoxes(SDL_Window* window)
        : m_Previous(Orka::SetMessageBoxHandler(
              [window](std::string_view caption, std::string_view text)
              {
                  const std::string c(caption), t(text);
                  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c.c_str(), t.c_str(),
                                               window) != 0)
                      std::fprintf(stderr, "%s\n", t.c_str());
              })),
          m_PreviousQuestion(
              Orka::SetQuestionHandler([window](std::string_view caption, std::string_view text,
                                                const std::vector<std::string>& buttons)
                                       { return AskWithDialog(window, caption, text, buttons); }))
    {
    }
    ~CDialogBoxes()
    {
        Orka::SetMessageBoxHandler(std::move(m_Previous));
        Orka::SetQuestionHandler(std::move(m_PreviousQuestion));
    }
    CDialogBoxes(const CDialogBoxes&) = delete;
    CDialogBoxes& operator=(const CDialogBoxes&) = delete;

private:
    // A modal dialog with the buttons left to right (Return presses the
    // first, Escape the last); the index of the one pressed. Closed without
    // a choice, the answer is the last button (the one that changes
    // nothing); kQuestionNotShown when the dialog could not be shown.
    static int AskWithDialog(SDL_Window* window, std::string_view caption, std::string_view text,
                             const std::vector<std::string>& buttons)
    {
        const std::string c(caption), t(text);
        std::vector<SDL_MessageBoxButtonData> data;
        for (std::size_t i = 0; i < buttons.size(); ++i)
        {
            Uint32 flags = 0;
            if (i == 0)
                flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            else if (i + 1 == buttons.size())
                flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            data.push_back({flags, static_cast<int>(i), buttons[i].c_str()});
        }
        const SDL_MessageBoxData box{
            SDL_MESSAGEBOX_WARNING,        window,      c.c_str(), t.c_str(),
            static_cast<int>(data.size()), data.data(), nullptr};
        int chosen = -1;
        if (SDL_ShowMessageBox(&box, &chosen) != 0)
        {
            std::fprintf(stderr, "%s: the question cannot be shown: %s\n", c.c_str(),
                         SDL_GetError());
            return Orka::kQuestionNotShown;
        }
        return chosen >= 0 ? chosen : static_cast<int>(buttons.size()) - 1;
    }

    Orka::MessageBoxHandler m_Previous;
    Orka::QuestionHandler m_PreviousQuestion;
};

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

// Installs a music start listener for one scope.
class CMusicStartGuard
{
public:
    explicit CMusicStartGuard(Orka::Audio::MusicStartListener listener)
        : m_Previous(Orka::Audio::SetMusicStartListener(std::move(listener)))
    {
    }
    ~CMusicStartGuard() { Restore(); }
    void Restore()
    {
        if (m_Active)
            Orka::Audio::SetMusicStartListener(std::move(m_Previous));
        m_Active = false;
    }
    CMusicStartGuard(const CMusicStartGuard&) = delete;
    CMusicStartGuard& operator=(const CMusicStartGuard&) = delete;

private:
    Orka::Audio::MusicStartListener m_Previous;
    bool m_Active = true;
};

bool IsAltEnter(const SDL_Event& e)
{
    return e.type == SDL_KEYDOWN && e.key.repeat == 0 &&
           (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
           (e.key.keysym.mod & KMOD_ALT) != 0;
}

} // namespace

int CApplication::Run(bool fullScreen)
{
    using namespace Orka::Pyre::Device;
    const SRunOptions& options = m_RunOptions;
    m_ExitRequested = false;
    m_ExitCode = 0;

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

    TGLWindowOptions windowOptions;
    windowOptions.Title = m_WindowTitle;
    windowOptions.Width = options.width != 0 ? options.width : (fullScreen ? 1024 : 640);
    windowOptions.Height = options.height != 0 ? options.height : (fullScreen ? 768 : 480);
    windowOptions.FullScreen = fullScreen && !options.headless;
    windowOptions.HideCursor = fullScreen && !options.editor;
    windowOptions.Headless = options.headless;
    windowOptions.Resizable = !fullScreen;
    CGLWindow window(windowOptions);
    if (!window.IsOpen())
    {
        PrintLine("pyre: cannot open the window: " + window.GetError());
        return 1;
    }

    TGlDeviceOptions deviceOptions;
    deviceOptions.BackBufferWidth = window.GetDrawableWidth();
    deviceOptions.BackBufferHeight = window.GetDrawableHeight();
    std::unique_ptr<IDevice> device = CreateGlDevice(deviceOptions);
    if (!device)
    {
        PrintLine("pyre: cannot create the graphics device (OpenGL 3.3 core is needed)");
        return 1;
    }

    std::vector<std::unique_ptr<IFrameSink>> sinks;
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
    if (!options.recordPath.empty() && options.fps <= 0.0)
        m_RunOptions.fps = 30.0;
    const double fps = options.fps;
    Orka::Media::CVideoRecorder* recorder = nullptr;
    if (!options.recordPath.empty())
    {
        auto video = std::make_unique<Orka::Output::CRecordingSink>();
        Orka::Media::TRecordOptions record;
        record.Path = options.recordPath;
        record.Width = deviceOptions.BackBufferWidth;
        record.Height = deviceOptions.BackBufferHeight;
        record.Fps = fps;
        record.Crf = options.crf;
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
        recorder = &video->Recorder();
        sinks.push_back(std::move(video));
    }
    // The music the demo starts goes into the recording from the frame it
    // starts in.
    std::uint64_t frames = 0;
    CMusicStartGuard music(recorder ? Orka::Audio::MusicStartListener(
                                          [recorder, &frames](const std::string& file, double at)
                                          { recorder->AddMusic(file, at, frames); })
                                    : Orka::Audio::MusicStartListener());

    std::unique_ptr<IClock> clock;
    if (fps > 0.0)
        clock = std::make_unique<CFixedStepClock>(fps);
    else
        clock = std::make_unique<CWallClock>();

    // What the demo loads plays from demo time 0 (video textures), on the
    // run's clock.
    const bool fixedStep = fps > 0.0;
    Orka::Pyre::SetFrameClock({0.0, fixedStep});
    SetDevice(device.get());
    ShellDeviceCreated(*this);
    ShellDeviceReset(*this);
    // From the first frame on, message boxes are dialogs over the window. What
    // start-up reports (a missing "demo.dem", for one) goes to standard error
    // instead, so that a player started without its demo still shows its
    // first frame rather than wait on a dialog nobody may be there to close.
    std::unique_ptr<CDialogBoxes> dialogs;
    if (!window.IsHeadless())
        dialogs = std::make_unique<CDialogBoxes>(window.GetSdlWindow());

    auto resetDevice = [&](std::uint32_t width, std::uint32_t height)
    {
        ShellDeviceLost(*this);
        device->ResetBackBuffer(width, height);
        ShellDeviceReset(*this);
    };

    const bool writesFrames = !sinks.empty();
    std::optional<CFramePipeline> pipeline;
    if (writesFrames)
        pipeline.emplace(*device, std::move(sinks));
    CStopSignal stopSignal;
    CProgress progress(window.IsHeadless());
    const std::uint64_t rangeFirst = options.rangeEnd != 0 ? options.rangeFirst : 0;
    const std::uint64_t wholeRun = ExpectedFrames(fps, options.frames, GetPlayLength());
    if (recorder)
        recorder->SetDemoFrames(ExpectedFrames(fps, 0, GetPlayLength()));
    if (options.rangeEnd != 0)
    {
        const std::uint64_t end =
            wholeRun != 0 ? std::min(wholeRun, options.rangeEnd) : options.rangeEnd;
        progress.SetExpected(end > rangeFirst ? end - rangeFirst : 0, 0.0);
    }
    else
        progress.SetExpected(wholeRun, GetPlayLength());
    double firstTime = 0.0;
    // One frame of the application at the clock's time (frame 0 starts the
    // demo's clock); its time.
    const auto renderFrame = [&]
    {
        const double time = clock->Now();
        if (frames == 0)
            firstTime = time;
        Orka::Pyre::SetFrameClock({time - firstTime, fixedStep});
        ShellFrameRender(*this, *device, time);
        return time;
    };
    CSdlInput input;
    std::string shownTitle = m_WindowTitle;
    bool running = true;
    bool isFullScreen = windowOptions.FullScreen;
    int result = 0;
    int stoppedBy = 0;
    if (options.countFrames)
    {
        std::printf("%llu\n",
                    static_cast<unsigned long long>(ExpectedFrames(fps, 0, GetPlayLength())));
        std::fflush(stdout);
        running = false;
    }
    // The frames before a range run as in a whole run (effects, modifiers,
    // random numbers, music starts and render-target textures in the same
    // order) but leave the back buffer alone and are neither shown nor written.
    if (rangeFirst > 0 && running)
    {
        device->SetBackBufferDrawsSkipped(true);
        while (frames < rangeFirst)
        {
            renderFrame();
            if (m_ExitRequested)
                break;
            device->FinishFrame(2);
            ++frames;
            clock->Advance();
            stoppedBy = CStopSignal::Received();
            if (stoppedBy != 0)
                break;
        }
        device->SetBackBufferDrawsSkipped(false);
        if (m_ExitRequested && frames < rangeFirst)
        {
            progress.Done(
                fmt::format("pyre: --range starts at frame {}, after the demo's last frame ({})",
                            rangeFirst, frames == 0 ? 0 : frames - 1));
            m_ExitRequested = false;
            result = 2;
        }
        if (result != 0 || stoppedBy != 0)
            running = false;
    }
    while (running)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
            if (event.type == SDL_QUIT)
            {
                if (OnCloseRequested())
                    running = false;
            }
            else if (event.type == SDL_WINDOWEVENT &&
                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            {
                // The back buffer follows below, once the events are read.
            }
            else if (IsAltEnter(event) && !window.IsHeadless())
            {
                isFullScreen = !isFullScreen;
                window.SetFullScreen(isFullScreen);
                window.SetCursorVisible(!isFullScreen || options.editor);
                resetDevice(window.GetDrawableWidth(), window.GetDrawableHeight());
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
                    input.SetPixelScale(float(window.GetDrawableWidth()) / float(windowW),
                                        float(window.GetDrawableHeight()) / float(windowH));
                input.Route(*this, event);
            }
        }
        // The back buffer has the window's size after every resize and
        // full-screen switch, also when no event told of the change.
        if (!window.IsHeadless())
        {
            const std::uint32_t w = window.GetDrawableWidth();
            const std::uint32_t h = window.GetDrawableHeight();
            const TSurfaceDesc current = device->GetBackBufferDesc();
            if (w != 0 && h != 0 && (w != current.Width || h != current.Height))
                resetDevice(w, h);
        }
        if (m_WindowTitle != shownTitle)
        {
            shownTitle = m_WindowTitle;
            window.SetTitle(shownTitle);
        }
        if (!running)
            break;

        const double time = renderFrame();
        if (m_ExitRequested)
            break;
        if (pipeline && !pipeline->Capture(frames, time))
        {
            result = 1;
            break;
        }
        window.SwapBuffers();
        // Nothing else throttles a headless run: keep the driver at most two
        // frames behind, so memory stays flat and a rendered frame is drawn.
        device->FinishFrame(2);
        ++frames;
        progress.Frame(frames - rangeFirst, time - firstTime);
        clock->Advance();
        if (options.frames != 0 && frames >= options.frames)
            break;
        if (options.rangeEnd != 0 && frames >= options.rangeEnd)
            break;
        // A stop request ends the run here, between frames, with the output
        // finished as far as it got.
        stoppedBy = CStopSignal::Received();
        if (stoppedBy != 0)
            break;
    }

    // Frames of the range (or the run) rendered; none when a stop came
    // before the range began.
    const std::uint64_t rendered = frames > rangeFirst ? frames - rangeFirst : 0;
    if (pipeline && !pipeline->Finish(result == 0))
    {
        progress.Done("pyre: " + pipeline->GetError());
        result = 1;
    }
    else if (stoppedBy != 0)
        progress.Done(fmt::format("pyre: stopped by {} after {} frames",
                                  CStopSignal::Name(stoppedBy), rendered));
    if (pipeline && result == 0)
        for (const std::string& line : pipeline->Summaries())
            progress.Done("pyre: " + line);
    else if (!writesFrames && window.IsHeadless() && !options.countFrames && result == 0)
        progress.Done(fmt::format(
            "pyre: {} frames rendered headless; none written (use --png DIR or --record FILE)",
            rendered));
    music.Restore(); // the recorder goes with the pipeline
    pipeline.reset();

    ShellDeviceLost(*this);
    ShellDeviceDestroyed(*this);
    SetDevice(nullptr);
    device.reset();
    if (result != 0)
        return result;
    if (stoppedBy != 0)
        return 128 + stoppedBy;
    return m_ExitRequested ? m_ExitCode : 0;
}

} // namespace Orka::Shell

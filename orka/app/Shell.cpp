/*
 * Runs the application from opening the window to tearing it down. Run opens a window and an
 * OpenGL device, announces the device to the application through the Shell functions, then repeats
 * a loop of events, one rendered frame, an optional PNG copy and a clock step. The device goes
 * through created and reset at the start, lost and reset around a size change, and lost and
 * destroyed at the end. Failed setup returns early, before the application hears of a device.
 */
#include "orka/app/Shell.h"

#include "orka/app/Application.h"
#include "orka/app/Clock.h"
#include "orka/app/FrameWriter.h"
#include "orka/app/GLWindow.h"
#include "orka/app/SdlInput.h"
#include "orka/pyre/FrameClock.h"
#include "orka/pyre/PyreResource.h"
#include "orka/pyre/device/GlDevice.h"
#include "orka/system/MessageBox.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

namespace Orka::App
{

void ShellDeviceCreated(CApplication& app)
{
    app.OnCreateDevice();
}

// Resources come back first, so both hooks run with them restored. The qualified call runs the
// CPyre version itself, without virtual dispatch, ahead of the application's own hook;
// ShellDeviceLost calls that pair in the opposite order.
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

// Returns 0 for a finished scene and -1 when the scene cannot begin or end. The frame clock is set
// first, so OnFrameUpdate and OnFrameRender both work with this frame's time. The update runs
// before BeginScene and therefore happens even if the scene then fails to begin.
int ShellFrameRender(CApplication& app, Orka::Pyre::Device::IDevice& device, double time)
{
    using namespace Orka::Pyre::Device;
    Orka::Pyre::SetFrameClock({time, app.GetRunOptions().fps > 0.0});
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
    // Installing the handler hands back the previous one, kept for the destructor to restore. The
    // handler holds the raw window pointer, so this object must go before the window does.
    explicit CDialogBoxes(SDL_Window* window)
        : m_Previous(Orka::SetMessageBoxHandler(
              [window](std::string_view caption, std::string_view text)
              {
                  // SDL needs null-terminated strings, which a string_view does not promise, hence
                  // the copies.
                  const std::string c(caption), t(text);
                  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c.c_str(), t.c_str(),
                                               window) != 0)
                      std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
              }))
    {
    }
    ~CDialogBoxes() { Orka::SetMessageBoxHandler(std::move(m_Previous)); }
    CDialogBoxes(const CDialogBoxes&) = delete;
    CDialogBoxes& operator=(const CDialogBoxes&) = delete;

private:
    Orka::MessageBoxHandler m_Previous;
};

// Reports a long headless render on standard error about once a second.
class CProgress
{
public:
    explicit CProgress(bool enabled) : m_Enabled(enabled), m_Last(Clock::now()) {}

    void Frame(std::uint64_t frames, std::uint64_t written, double time)
    {
        if (!m_Enabled)
            return;
        const auto now = Clock::now();
        if (now - m_Last < std::chrono::seconds(1))
            return;
        // Restarting from now, not from the last line plus one second, gives one line after a
        // five-second frame instead of a burst of five.
        m_Last = now;
        PrintLine(fmt::format("pyre: {} frames rendered, {} written, demo time {:.2f} s", frames,
                              written, time));
    }

private:
    using Clock = std::chrono::steady_clock;
    bool m_Enabled;
    Clock::time_point m_Last;
};

// Key repeats are ignored, so holding the keys down toggles the mode once rather than back and
// forth.
bool IsAltEnter(const SDL_Event& e)
{
    return e.type == SDL_KEYDOWN && e.key.repeat == 0 &&
           (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
           (e.key.keysym.mod & KMOD_ALT) != 0;
}

} // namespace

// Returns 3 without a usable display, 1 when setup or writing a PNG fails, and 0 after a normal
// end. If the application asked to exit, its own exit code is returned instead.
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
    // Zero means the default, for each dimension on its own: a windowed run with width 800 and
    // height 0 opens at 800x480.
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
    // The back buffer follows the drawable size in pixels, which on a high-density display can
    // exceed the window size.
    deviceOptions.BackBufferWidth = window.GetDrawableWidth();
    deviceOptions.BackBufferHeight = window.GetDrawableHeight();
    std::unique_ptr<IDevice> device = CreateGlDevice(deviceOptions);
    if (!device)
    {
        PrintLine("pyre: cannot create the graphics device (OpenGL 3.3 core is needed)");
        return 1;
    }

    std::unique_ptr<CFrameWriter> writer;
    if (!options.pngDirectory.empty())
    {
        writer = std::make_unique<CFrameWriter>(options.pngDirectory);
        std::string error;
        if (!writer->Prepare(&error))
        {
            PrintLine("pyre: " + error);
            return 1;
        }
    }

    // A positive fps selects the fixed-step clock, the same test ShellFrameRender passes on with
    // the frame clock; zero or less selects the wall clock.
    std::unique_ptr<IClock> clock;
    if (options.fps > 0.0)
        clock = std::make_unique<CFixedStepClock>(options.fps);
    else
        clock = std::make_unique<CWallClock>();

    // The device is made current before the first hook runs and stays so until the last one has
    // finished.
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

    // The back buffer is resized only between lost and reset, so resources are released before it
    // changes and restored after. The application must expect this pair while events are being
    // handled, at any point between two frames.
    auto resetDevice = [&](std::uint32_t width, std::uint32_t height)
    {
        ShellDeviceLost(*this);
        device->ResetBackBuffer(width, height);
        ShellDeviceReset(*this);
    };

    CProgress progress(window.IsHeadless());
    CSdlInput input;
    std::string shownTitle = m_WindowTitle;
    std::uint64_t frames = 0;
    bool running = true;
    bool isFullScreen = windowOptions.FullScreen;
    int result = 0;
    std::string writeError;
    std::vector<std::uint8_t> rgb;
    while (running)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
            // The order of these tests matters: a key that toggles full screen or quits is used up
            // here and never reaches the application's input.
            if (event.type == SDL_QUIT)
                running = false;
            else if (event.type == SDL_WINDOWEVENT &&
                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            {
                const std::uint32_t w = window.GetDrawableWidth();
                const std::uint32_t h = window.GetDrawableHeight();
                const TSurfaceDesc current = device->GetBackBufferDesc();
                // A zero size, as a minimised window may report, keeps the old buffer. An
                // unchanged size is skipped too, which spares a second reset when the size event
                // following Alt+Enter arrives after the buffer was already adjusted.
                if (w != 0 && h != 0 && (w != current.Width || h != current.Height))
                    resetDevice(w, h);
            }
            else if (IsAltEnter(event) && !window.IsHeadless())
            {
                isFullScreen = !isFullScreen;
                window.SetFullScreen(isFullScreen);
                window.SetCursorVisible(!isFullScreen);
                resetDevice(window.GetDrawableWidth(), window.GetDrawableHeight());
            }
            // The editor keeps Escape for itself: quitting would drop unsaved work.
            else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE &&
                     !options.editor)
                running = false;
            else
            {
                // The scale is refreshed before each routed event, because the ratio can change as
                // the window moves between displays. A window 800 wide with 1600 drawable pixels
                // gives 2.0.
                int windowW = 0, windowH = 0;
                if (!window.IsHeadless())
                    SDL_GetWindowSize(window.GetSdlWindow(), &windowW, &windowH);
                if (windowW > 0 && windowH > 0)
                    input.SetPixelScale(float(window.GetDrawableWidth()) / float(windowW),
                                        float(window.GetDrawableHeight()) / float(windowH));
                input.Route(*this, event);
            }
        }
        if (m_WindowTitle != shownTitle)
        {
            shownTitle = m_WindowTitle;
            window.SetTitle(shownTitle);
        }
        if (!running)
            break;

        const double time = clock->Now();
        ShellFrameRender(*this, *device, time);
        // The check comes straight after rendering, so the frame in which the application asks to
        // exit is neither written, shown nor counted.
        if (m_ExitRequested)
            break;
        if (writer)
        {
            // Unbinds whatever target the frame left set, so that the back buffer is what gets
            // read. This must precede SwapBuffers, after which the back buffer's contents are
            // undefined.
            device->SetRenderTarget(nullptr);
            const TImage image = device->ReadPixels();
            // The picture is the colour; the back buffer's alpha is not part of it.
            rgb.resize(static_cast<std::size_t>(image.Width) * image.Height * 3);
            // Copies three of every four bytes: pixel 2 goes from source bytes 8 to 10 into bytes
            // 6 to 8, and byte 11 is skipped. The second condition ends the copy if the image
            // holds fewer bytes than its size implies.
            for (std::size_t i = 0, n = rgb.size() / 3; i < n && i * 4 + 2 < image.Rgba.size(); ++i)
            {
                rgb[i * 3 + 0] = image.Rgba[i * 4 + 0];
                rgb[i * 3 + 1] = image.Rgba[i * 4 + 1];
                rgb[i * 3 + 2] = image.Rgba[i * 4 + 2];
            }
            if (!writer->WriteFrame(image.Width, image.Height, 3, rgb.data(), &writeError))
            {
                PrintLine("pyre: " + writeError);
                result = 1;
                break;
            }
        }
        window.SwapBuffers();
        ++frames;
        progress.Frame(frames, writer ? writer->GetFramesWritten() : 0, time);
        clock->Advance();
        // Zero means no limit. The count was raised above, so a limit of 10 ends the loop right
        // after the tenth frame.
        if (options.frames != 0 && frames >= options.frames)
            break;
    }

    if (writer)
        PrintLine(fmt::format("pyre: {} frames written to {}", writer->GetFramesWritten(),
                              std::filesystem::absolute(writer->GetDirectory()).string()));
    else if (window.IsHeadless())
        PrintLine(
            fmt::format("pyre: {} frames rendered headless; none written (use --png DIR)", frames));

    // Resources are lost and destroyed while the device is still current, and the device is
    // deleted while the window, a local declared before it, still exists.
    ShellDeviceLost(*this);
    ShellDeviceDestroyed(*this);
    SetDevice(nullptr);
    device.reset();
    return m_ExitRequested ? m_ExitCode : result;
}

} // namespace Orka::App

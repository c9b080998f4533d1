#pragma once
// The application base: the engine core plus the input handler, with the
// virtual operations the shell calls on device and frame events. Exactly one
// is current: the most recently constructed.

#include "orka/gui/InputTarget.h"
#include "orka/pyre/Pyre.h"
#include "orka/shell/RunOptions.h"

#include <string>
#include <vector>

namespace Orka::Shell
{

class CFrameLoop;

class CApplication : public Orka::Pyre::CPyre, public Orka::Gui::CInputTarget
{
public:
    CApplication();
    ~CApplication() override;

    // Every frame: OnFrameUpdate, then OnFrameRender inside a scene. Time is the
    // framework clock in seconds (Clock.h), from which the application's demo
    // clock derives its demo time. The results are statuses; 0 is success.
    virtual int OnFrameRender(double /*time*/) { return 0; }
    virtual int OnFrameUpdate(double /*time*/) { return 0; }
    // After every creation of the device (before its first reset).
    virtual void OnCreateDevice() {}
    // After every resource's lost hook, before the engine's own.
    virtual void OnLostDevice() {}
    // After every resource's restore hook and after the engine's viewports are set.
    virtual void OnResetDevice() {}
    void PointerToViewport(std::uint32_t packed, float& x, float& y) const override
    {
        // Always relative to the fitted viewport: windowed or full screen,
        // the controls lie in it.
        MouseToViewport(packed, true, x, y);
    }
    // How long the application plays by its own clock, in seconds, when it
    // ends by itself; 0 when it does not say. Sizes a render's progress.
    virtual double GetPlayLength() const { return 0.0; }
    // The music files the run may play (relative to the working directory),
    // known once the device was created: a recording checks them before its
    // first frame.
    virtual std::vector<std::string> GetMusicFiles() const { return {}; }
    // Every file the run reads (the demo and what it names), known once the
    // device was created: a chunk's run identity is made from them.
    virtual std::vector<std::string> GetRunFiles() const { return {}; }
    // The window's close button was pressed: true lets the frame loop end,
    // false keeps the application running (it asked and was told to stay).
    virtual bool OnCloseRequested() { return true; }
    // Asked before a frame of an interactive window when no event came in
    // since the last one (never for runs that write or count frames, headless
    // runs or a fixed-step clock): true skips the frame, the application
    // having done at that time what it does every frame besides drawing; the
    // loop then waits for an event, at most a twentieth of a second. An idle
    // application so costs next to nothing.
    virtual bool SkipFrame(double /*time*/) { return false; }

    // Opens the window (or the offscreen context) and the device and runs the
    // frame loop until the window closes, the frame limit is reached or an
    // exit is requested. Full screen is 1024x768 without cursor; otherwise a
    // 640x480 window. Returns the process exit code: the requested one, 0 when
    // the loop simply ended, non-zero when the window or device could not be
    // made.
    int Run(bool fullScreen);
    // A headless run of a program that ends when Run returns: once every
    // output is finished and closed, the process exits at once with Run's
    // code, leaving the device, the window and the application to the
    // system (their tear-down only frees what the exit frees anyway).
    void SetExitAfterHeadlessRun(bool exit) { m_ExitAfterHeadlessRun = exit; }

    void SetRunOptions(const SRunOptions& options) { m_RunOptions = options; }
    const SRunOptions& GetRunOptions() const { return m_RunOptions; }

    // Ends the frame loop after the current frame, which is then neither
    // written nor shown; Run returns code.
    void RequestExit(int code);
    bool IsExitRequested() const { return m_ExitRequested; }
    int GetExitCode() const { return m_ExitCode; }

    // The window's title; the shell shows a change before the next frame.
    void SetWindowTitle(const std::string& title) { m_WindowTitle = title; }
    const std::string& GetWindowTitle() const { return m_WindowTitle; }

private:
    // Run's frame loop resets the exit request and fixes the recording's fps.
    friend class CFrameLoop;

    SRunOptions m_RunOptions;

    bool m_ExitAfterHeadlessRun = false;
    std::string m_WindowTitle = "Pyre 2005 Window";
    bool m_ExitRequested = false;
    int m_ExitCode = 0;
};

// The current application; null when there is none.
CApplication* GetApplication();

} // namespace Orka::Shell

#pragma once
// The application base: the engine core plus the input handler, with the
// virtual operations the shell calls on device and frame events. Exactly one
// is current: the most recently constructed.

#include "orka/app/Handler.h"
#include "orka/app/RunOptions.h"
#include "orka/pyre/Pyre.h"

#include <string>

namespace Orka::App
{

class CControl;

class CApplication : public Orka::Pyre::CPyre, public CHandler
{
public:
    CApplication();
    ~CApplication() override;

    // Every frame: OnFrameUpdate, then OnFrameRender inside a scene. Time is the
    // framework clock in seconds. The results are statuses; 0 is success.
    virtual int OnFrameRender(double /*time*/) { return 0; }
    virtual int OnFrameUpdate(double /*time*/) { return 0; }
    // After every creation of the device (before its first reset).
    virtual void OnCreateDevice() {}
    // Gives the keyboard focus to control (or to none).
    virtual void SetFocusControl(CControl* control);
    // After every resource's lost hook, before the engine's own.
    virtual void OnLostDevice() {}
    // After every resource's restore hook and after the engine's viewports are set.
    virtual void OnResetDevice() {}
    virtual void OnAppLButtonDown(float /*x*/, float /*y*/) {}
    virtual void OnAppLButtonUp(float /*x*/, float /*y*/) {}
    virtual void OnAppRButtonDown(float /*x*/, float /*y*/) {}
    virtual void OnAppRButtonUp(float /*x*/, float /*y*/) {}
    virtual void OnAppMouseMove(float /*x*/, float /*y*/) {}

    // Opens the window (or the offscreen context) and the device and runs the
    // frame loop until the window closes, the frame limit is reached or an
    // exit is requested. Full screen is 1024x768 without cursor; otherwise a
    // 640x480 window. Returns the process exit code: the requested one, 0 when
    // the loop simply ended, non-zero when the window or device could not be
    // made.
    int Run(bool fullScreen);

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

    // The last pointer position, in fractions of the fitted viewport.
    float m_MouseX = 0.0f;
    float m_MouseY = 0.0f;

private:
    SRunOptions m_RunOptions;
    std::string m_WindowTitle = "Pyre 2005 Window";
    bool m_ExitRequested = false;
    int m_ExitCode = 0;
};

// The current application; null when there is none.
CApplication* GetApplication();

} // namespace Orka::App

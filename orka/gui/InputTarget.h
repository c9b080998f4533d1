#pragma once
// What the message router delivers to besides the controls: the handler's
// key notifications, the application's own mouse operations, the keyboard
// focus, the last pointer position and the modifier keys held. The shell's
// application is one; the GUI toolkit knows it only through this interface.

#include "orka/gui/Handler.h"
#include "orka/gui/ModifierKeys.h"

#include <cstdint>

namespace Orka::Gui
{

class CControl;

class CInputTarget : public CHandler
{
public:
    // Gives the keyboard focus to control (or to none).
    virtual void SetFocusControl(CControl* control);
    virtual void OnAppLButtonDown(float /*x*/, float /*y*/) {}
    virtual void OnAppLButtonUp(float /*x*/, float /*y*/) {}
    virtual void OnAppRButtonDown(float /*x*/, float /*y*/) {}
    virtual void OnAppRButtonUp(float /*x*/, float /*y*/) {}
    virtual void OnAppMouseMove(float /*x*/, float /*y*/) {}
    // Around every routed message, before any control sees it and after the
    // last one did: the application can mark where one user action ends.
    virtual void OnBeforeMessage(std::uint32_t /*message*/, std::uint64_t /*wParam*/) {}
    virtual void OnAfterMessage(std::uint32_t /*message*/, std::uint64_t /*wParam*/) {}
    // Maps a packed back-buffer pixel position to fractions of the fitted
    // viewport the controls lie in.
    virtual void PointerToViewport(std::uint32_t packed, float& x, float& y) const = 0;

    // The last pointer position, in fractions of the fitted viewport.
    float m_MouseX = 0.0f;
    float m_MouseY = 0.0f;
    // Ctrl, Shift and Alt, as the routed key messages left them.
    CModifierKeys m_ModifierKeys;
};

} // namespace Orka::Gui

#pragma once
// The notification interface of the GUI: controls call it with the integer tag
// the handler registered with; the application also receives the raw keys.
// Positions are fractions of the fitted 4:3 viewport.

#include <string>

namespace Orka::Gui
{

class CHandler
{
public:
    virtual ~CHandler() = default;

    virtual void OnLButtonDown(int /*tag*/, float /*x*/, float /*y*/) {}
    virtual void OnLButtonUp(int /*tag*/, float /*x*/, float /*y*/) {}
    virtual void OnRButtonDown(int /*tag*/, float /*x*/, float /*y*/) {}
    virtual void OnMouseMove(int /*tag*/, float /*x*/, float /*y*/) {}
    virtual void OnSelect(int /*tag*/, int /*index*/) {}
    // Kept for the notification order; no control calls it.
    virtual void OnNotify(int /*tag*/, int /*value*/) {}
    virtual void OnKeyDown(int /*key*/) {}
    virtual void OnKeyUp(int /*key*/) {}
    virtual void OnTextChanged(int /*tag*/, std::string /*text*/) {}
    virtual void OnValueChanged(int /*tag*/, double* /*value*/) {}
};

} // namespace Orka::Gui

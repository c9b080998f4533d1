#pragma once
// The control base of the GUI: a rectangle in fractions of the fitted 4:3
// viewport with a background texture, owned children, a visibility flag, a
// mouse-capture flag and the handlers it notifies (each with its tag).
//
// Every live control is in one process-wide list in construction order; the
// message router walks it. The constructor enters a control, the destructor
// takes it out, destroys its children and clears the focus if it held it.
// Textures are not owned and must outlive the control.

#include "orka/pyre/Rect.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orka::Pyre
{
class CTexture;
}

namespace Orka::Gui
{

class CHandler;
using Orka::Pyre::TRect;

class CControl
{
public:
    explicit CControl(const TRect& placement);
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    // Destroys the control (and its children) and frees it.
    virtual void Delete();
    // Frame (yellow when focused), background (the texture, or white), then
    // the children in insertion order. The scene texture stays the control's.
    virtual void Draw();
    // Tell every handler, in registration order, with its tag.
    virtual void OnLButtonDown(float x, float y);
    virtual void OnLButtonUp(float x, float y);
    // Removes the control's content; nothing in the base.
    virtual void Clear() {}
    virtual void NotifyValue(double* value);
    // Tells the handlers (OnSelect), then stores index as the selection.
    virtual void SetSelection(int index);
    virtual void OnMouseMove(float x, float y);
    virtual void OnRButtonDown(float x, float y);
    virtual void OnRButtonUp(float /*x*/, float /*y*/) {}
    virtual void OnKeyDown(int /*key*/) {}
    virtual void OnKeyUp(int /*key*/) {}
    virtual void OnChar(int /*c*/) {}
    // The texture's device events, then each child's.
    virtual void OnLostDevice();
    virtual void OnRestoreDevice();

    void AddHandler(CHandler* handler, int tag) { m_Handlers.emplace_back(handler, tag); }
    // The child takes this control's visibility (and passes it down) and is
    // owned from now on.
    void AddChild(CControl* child);
    // Sets the flag on the control and all its descendants.
    void SetVisible(bool visible);
    // The caption or text (buttons and text boxes); empty in the base.
    virtual std::string GetText() const { return {}; }

    // True when the point lies inside the placement: left and top edges
    // included, right and bottom edges excluded.
    bool Contains(float x, float y) const;
    // True when the point lies on one of the descendants (depth first).
    bool HitsDescendant(float x, float y) const;

    bool IsVisible() const { return m_Visible; }
    bool HasCapture() const { return m_Capture; }
    void SetCapture(bool capture) { m_Capture = capture; }
    int GetSelection() const { return m_Selection; }
    CControl* GetParent() const { return m_Parent; }
    const std::vector<CControl*>& GetChildren() const { return m_Children; }
    const std::vector<std::pair<CHandler*, int>>& GetHandlers() const { return m_Handlers; }
    // Unique for the process; tells a control apart from a later one at the
    // same address.
    std::uint64_t GetSerial() const { return m_Serial; }

    Orka::Pyre::CTexture* m_Texture = nullptr;
    std::string m_Name;
    TRect m_Placement;

protected:
    // Deletes every child and empties the list.
    void DeleteChildren();

    int m_Selection = -1;
    bool m_Visible = true;
    bool m_Capture = false;
    std::vector<std::pair<CHandler*, int>> m_Handlers;
    std::vector<CControl*> m_Children;
    CControl* m_Parent = nullptr;

private:
    std::uint64_t m_Serial;
};

// Every live control in construction order.
const std::vector<CControl*>& GetControlList();
// True when the control with this serial is still alive at this address.
bool IsLiveControl(const CControl* control, std::uint64_t serial);
// How many controls were destroyed so far: while it stays the same, every
// control seen alive is alive still.
std::uint64_t GetDestroyedControlCount();

// Inset of the frame and of the background inside a placement: a square
// on screen is w wide and w * 4/3 high in viewport fractions.
TRect Inset(const TRect& r, float dx, float dy);
inline constexpr float kFrameInsetX = 0.001f;
inline constexpr float kFrameInsetY = 0.0013333333f;
inline constexpr float kBackgroundInsetX = 0.005f;
inline constexpr float kBackgroundInsetY = 0.006666667f;

} // namespace Orka::Gui

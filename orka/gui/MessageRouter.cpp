#include "orka/gui/MessageRouter.h"

#include "orka/gui/Control.h"
#include "orka/gui/Cursor.h"
#include "orka/gui/Focus.h"
#include "orka/gui/InputTarget.h"

#include <utility>
#include <vector>

namespace Orka::Gui
{
namespace
{

CControl* g_Modal = nullptr;
std::uint64_t g_ModalSerial = 0;

// The modal control, while it lives.
CControl* LiveModal()
{
    if (g_Modal != nullptr && !IsLiveControl(g_Modal, g_ModalSerial))
        g_Modal = nullptr;
    return g_Modal;
}

// Only the modal control hears the message.
void RouteToModal(CInputTarget& app, CControl& modal, std::uint32_t message, std::uint64_t wParam,
                  std::int64_t lParam)
{
    const int key = static_cast<int>(wParam);
    switch (message)
    {
    case kWmKeyDown:
        modal.OnKeyDown(key);
        break;
    case kWmKeyUp:
        modal.OnKeyUp(key);
        break;
    case kWmChar:
        modal.OnChar(key);
        break;
    case kWmMouseMove:
        app.PointerToViewport(static_cast<std::uint32_t>(lParam), app.m_MouseX, app.m_MouseY);
        RequestCursor(ECursor::Arrow);
        modal.OnMouseMove(app.m_MouseX, app.m_MouseY);
        break;
    case kWmLButtonDown:
        modal.OnLButtonDown(app.m_MouseX, app.m_MouseY);
        break;
    case kWmLButtonUp:
        modal.OnLButtonUp(app.m_MouseX, app.m_MouseY);
        break;
    default:
        break;
    }
}

// Walks the controls in construction order. Handlers may create or destroy
// controls meanwhile: the walk covers the controls alive when it began and
// skips those destroyed since; visibility and capture are read as each
// control's turn comes.
template <typename Deliver>
void Dispatch(CInputTarget& app, float x, float y, bool focus, Deliver deliver)
{
    std::vector<std::pair<CControl*, std::uint64_t>> walk;
    walk.reserve(GetControlList().size());
    for (CControl* control : GetControlList())
        walk.emplace_back(control, control->GetSerial());
    // Looked up only once a handler destroyed some control: a walk over
    // thousands of effect boxes stays linear.
    const std::uint64_t destroyed = GetDestroyedControlCount();
    for (const auto& [control, serial] : walk)
    {
        if ((GetDestroyedControlCount() != destroyed && !IsLiveControl(control, serial)) ||
            !control->IsVisible())
            continue;
        if (!control->HasCapture() && !control->Contains(x, y))
            continue;
        if (focus)
            app.SetFocusControl(control);
        deliver(*control);
    }
}

} // namespace

void SetModalControl(CControl* control)
{
    g_Modal = control;
    g_ModalSerial = control != nullptr ? control->GetSerial() : 0;
}

CControl* GetModalControl()
{
    return LiveModal();
}

bool RouteMessage(CInputTarget& app, std::uint32_t message, std::uint64_t wParam,
                  std::int64_t lParam)
{
    const int key = static_cast<int>(wParam);
    const float x = app.m_MouseX;
    const float y = app.m_MouseY;
    // Also under a modal control: a key released meanwhile is not held after.
    if (message == kWmKeyDown || message == kWmKeyUp)
        app.m_ModifierKeys.Follow(key, message == kWmKeyDown);
    if (CControl* modal = LiveModal())
    {
        RouteToModal(app, *modal, message, wParam, lParam);
        return true;
    }
    app.OnBeforeMessage(message, wParam);
    switch (message)
    {
    case kWmKeyDown:
        if (CControl* focus = GetFocusControl())
            focus->OnKeyDown(key);
        app.OnKeyDown(key);
        break;
    case kWmKeyUp:
        if (CControl* focus = GetFocusControl())
            focus->OnKeyUp(key);
        app.OnKeyUp(key);
        break;
    case kWmChar:
        if (CControl* focus = GetFocusControl())
            focus->OnChar(key);
        break;
    case kWmMouseMove:
        app.PointerToViewport(static_cast<std::uint32_t>(lParam), app.m_MouseX, app.m_MouseY);
        // The arrow, unless a control under the pointer asks for another shape.
        RequestCursor(ECursor::Arrow);
        Dispatch(app, app.m_MouseX, app.m_MouseY, false,
                 [&](CControl& c) { c.OnMouseMove(app.m_MouseX, app.m_MouseY); });
        app.OnAppMouseMove(app.m_MouseX, app.m_MouseY);
        break;
    case kWmLButtonDown:
        Dispatch(app, x, y, true, [&](CControl& c) { c.OnLButtonDown(x, y); });
        app.OnAppLButtonDown(x, y);
        break;
    case kWmLButtonUp:
        Dispatch(app, x, y, false, [&](CControl& c) { c.OnLButtonUp(x, y); });
        app.OnAppLButtonUp(x, y);
        break;
    case kWmRButtonDown:
        Dispatch(app, x, y, false, [&](CControl& c) { c.OnRButtonDown(x, y); });
        app.OnAppRButtonDown(x, y);
        break;
    case kWmRButtonUp:
        Dispatch(app, x, y, false, [&](CControl& c) { c.OnRButtonUp(x, y); });
        app.OnAppRButtonUp(x, y);
        break;
    default:
        break;
    }
    app.OnAfterMessage(message, wParam);
    return true;
}

} // namespace Orka::Gui

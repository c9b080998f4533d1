#pragma once
// The message router: hands window messages to the controls and the
// application. Keys go to the focused control and then to the application;
// characters only to the focused control; mouse events to every visible
// control under the pointer (or holding the capture), in construction order,
// and then to the application's own mouse operations. A left press makes each
// control it reaches the focused one just before it is told, so the last one
// ends focused; a press on no control leaves the focus alone.

#include <cstdint>

namespace Orka::Gui
{

class CControl;
class CInputTarget;

// Window message numbers.
inline constexpr std::uint32_t kWmKeyDown = 256;
inline constexpr std::uint32_t kWmKeyUp = 257;
inline constexpr std::uint32_t kWmChar = 258;
inline constexpr std::uint32_t kWmMouseMove = 512;
inline constexpr std::uint32_t kWmLButtonDown = 513;
inline constexpr std::uint32_t kWmLButtonUp = 514;
inline constexpr std::uint32_t kWmRButtonDown = 516;
inline constexpr std::uint32_t kWmRButtonUp = 517;

// A pointer position packed as a mouse message carries it: x in the low 16
// bits, y in the high 16 bits, both signed.
inline std::uint32_t PackMousePosition(int x, int y)
{
    return (static_cast<std::uint32_t>(y & 0xFFFF) << 16) | static_cast<std::uint32_t>(x & 0xFFFF);
}

// The modal control (a question waiting for its answer): while one is set,
// keys, characters and mouse buttons go to it alone, and neither the other
// controls nor the application hear of them (no user action starts); mouse
// moves still update the pointer position. Null: none.
void SetModalControl(CControl* control);
CControl* GetModalControl();

// Routes one message. A key message first updates the application's
// modifier keys (ModifierKeys.h). Mouse moves map lParam to fractions of the fitted
// viewport and store them as the application's last pointer position, and
// ask for the arrow cursor before the controls hear of them (Cursor.h);
// button messages use that stored position. Other messages are ignored.
// Always true: default processing may continue.
bool RouteMessage(CInputTarget& app, std::uint32_t message, std::uint64_t wParam,
                  std::int64_t lParam);

} // namespace Orka::Gui

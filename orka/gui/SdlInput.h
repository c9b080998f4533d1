#pragma once
// Turns SDL input events into the window messages the router takes: key
// presses into the key numbers of Keys.h (letters their capitals), typed
// text into one character message per UTF-8 byte (a text box appends the
// bytes, so it stays UTF-8), and the pointer into packed back-buffer pixel
// positions. Backspace also types character 8, as on the original platform;
// Enter and Tab type nothing, so they never end up in a file name.

#include "orka/gui/SystemCursors.h"

#include <cstdint>
#include <vector>

union SDL_Event;

namespace Orka::Gui
{

class CInputTarget;

struct SWindowMessage
{
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;

    friend bool operator==(const SWindowMessage&, const SWindowMessage&) = default;
};

// The key number (Keys.h) of an SDL key code; Key::None for a key without one.
int VirtualKeyFromSdl(std::int32_t sdlKey);

class CSdlInput
{
public:
    // Window coordinates times these factors are back-buffer pixels (they
    // differ on high-density displays and scaled full-screen modes).
    void SetPixelScale(float x, float y)
    {
        m_ScaleX = x;
        m_ScaleY = y;
    }

    // The messages the event stands for (none for other events). A button
    // event at a place the last move did not report is preceded by a move
    // there, because button messages use the last moved-to position.
    std::vector<SWindowMessage> Translate(const SDL_Event& event);

    // Translates the event and routes every message to the application;
    // after a move, shows the cursor the controls under the pointer asked for.
    void Route(CInputTarget& app, const SDL_Event& event);

private:
    std::uint32_t Pack(std::int32_t x, std::int32_t y) const;

    float m_ScaleX = 1.0f;
    float m_ScaleY = 1.0f;
    bool m_HasPosition = false;
    std::uint32_t m_LastPosition = 0;
    CSystemCursors m_Cursors;
};

} // namespace Orka::Gui

/*
 * Feeds the message router from SDL. Route runs one event through Translate and hands the
 * resulting messages to RouteMessage in the order they were built. The packed pointer position is
 * kept between events, so a button event can tell whether it needs a move in front of it. Key
 * numbers come from a stateless mapping that returns 0 for keys it does not cover, and such keys
 * produce no message.
 */
#include "orka/gui/SdlInput.h"

#include "orka/gui/MessageRouter.h"

#include <SDL2/SDL.h>
#include <cmath>

namespace Orka::Gui
{

int VirtualKeyFromSdl(std::int32_t sdlKey)
{
    // The range tests rely on SDL numbering these keys consecutively: SDLK_c is two past SDLK_a
    // and gives 'A' + 2 = 67.
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z)
        return 'A' + (sdlKey - SDLK_a);
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9)
        return '0' + (sdlKey - SDLK_0);
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return 112 + (sdlKey - SDLK_F1);
    // SDL places keypad 0 after keypad 9, so it cannot join this range and has its own case below.
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9)
        return 97 + (sdlKey - SDLK_KP_1);
    switch (sdlKey)
    {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 17;
    case SDLK_LALT:
    case SDLK_RALT:
        return 18;
    case SDLK_PAUSE:
        return 19;
    case SDLK_CAPSLOCK:
        return 20;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_SPACE:
        return 32;
    case SDLK_PAGEUP:
        return 33;
    case SDLK_PAGEDOWN:
        return 34;
    case SDLK_END:
        return 35;
    case SDLK_HOME:
        return 36;
    case SDLK_LEFT:
        return 37;
    case SDLK_UP:
        return 38;
    case SDLK_RIGHT:
        return 39;
    case SDLK_DOWN:
        return 40;
    case SDLK_INSERT:
        return 45;
    case SDLK_DELETE:
        return 46;
    case SDLK_KP_0:
        return 96;
    case SDLK_KP_MULTIPLY:
        return 106;
    case SDLK_KP_PLUS:
        return 107;
    case SDLK_KP_MINUS:
        return 109;
    case SDLK_KP_PERIOD:
        return 110;
    case SDLK_KP_DIVIDE:
        return 111;
    case SDLK_SEMICOLON:
        return 186;
    case SDLK_EQUALS:
        return 187;
    case SDLK_COMMA:
        return 188;
    case SDLK_MINUS:
        return 189;
    case SDLK_PERIOD:
        return 190;
    case SDLK_SLASH:
        return 191;
    case SDLK_BACKQUOTE:
        return 192;
    case SDLK_LEFTBRACKET:
        return 219;
    case SDLK_BACKSLASH:
        return 220;
    case SDLK_RIGHTBRACKET:
        return 221;
    case SDLK_QUOTE:
        return 222;
    default:
        return 0;
    }
}

std::uint32_t CSdlInput::Pack(std::int32_t x, std::int32_t y) const
{
    // Scaling comes before rounding, and halves round away from zero: x = 101 at scale 1.5 is
    // 151.5 and packs as 152.
    return PackMousePosition(static_cast<int>(std::lround(static_cast<float>(x) * m_ScaleX)),
                             static_cast<int>(std::lround(static_cast<float>(y) * m_ScaleY)));
}

std::vector<SWindowMessage> CSdlInput::Translate(const SDL_Event& event)
{
    std::vector<SWindowMessage> out;
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const int key = VirtualKeyFromSdl(event.key.keysym.sym);
        if (key == 0)
            break;
        out.push_back({event.type == SDL_KEYDOWN ? kWmKeyDown : kWmKeyUp,
                       static_cast<std::uint64_t>(key), 0});
        // SDL reports backspace as a key but not as text input, so the character is added here,
        // after its key-down.
        if (event.type == SDL_KEYDOWN && key == 8)
            out.push_back({kWmChar, 8, 0});
        break;
    }
    case SDL_TEXTINPUT:
        // The cast to unsigned char keeps bytes above 127 positive where char is signed; "é"
        // arrives as 195 and then 169.
        for (const char* c = event.text.text; *c != '\0'; ++c)
            out.push_back({kWmChar, static_cast<unsigned char>(*c), 0});
        break;
    case SDL_MOUSEMOTION:
        m_LastPosition = Pack(event.motion.x, event.motion.y);
        m_HasPosition = true;
        out.push_back({kWmMouseMove, 0, m_LastPosition});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        std::uint32_t message = 0;
        if (event.button.button == SDL_BUTTON_LEFT)
            message = down ? kWmLButtonDown : kWmLButtonUp;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            message = down ? kWmRButtonDown : kWmRButtonUp;
        else
            break;
        const std::uint32_t position = Pack(event.button.x, event.button.y);
        // Position 0 is also a real place, the top left corner, so the flag and not the value
        // tells whether a position is known. Storing the new one means a release at the same spot
        // adds no second move.
        if (!m_HasPosition || position != m_LastPosition)
        {
            m_LastPosition = position;
            m_HasPosition = true;
            out.push_back({kWmMouseMove, 0, position});
        }
        out.push_back({message, 0, position});
        break;
    }
    default:
        break;
    }
    return out;
}

void CSdlInput::Route(CInputTarget& app, const SDL_Event& event)
{
    // The cursor waits until the loop is done, because each routed move first resets the request
    // to the arrow and the controls then change it. Events without a move leave the shown cursor
    // alone.
    bool moved = false;
    for (const SWindowMessage& m : Translate(event))
    {
        RouteMessage(app, m.message, m.wParam, m.lParam);
        moved = moved || m.message == kWmMouseMove;
    }
    if (moved)
        m_Cursors.Show(GetRequestedCursor());
}

} // namespace Orka::Gui

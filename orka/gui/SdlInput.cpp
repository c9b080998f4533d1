/*
 * Translates SDL events into window messages and delivers them. Translate builds the list for one
 * event, with key numbers from VirtualKeyFromSdl and scaled positions from Pack; Route sends that
 * list in order, then updates the cursor at most once. The last packed position is kept between
 * events, which tells Translate whether a button event needs a move ahead of it.
 */
#include "orka/gui/SdlInput.h"

#include "orka/gui/Keys.h"
#include "orka/gui/MessageRouter.h"

#include <SDL2/SDL.h>
#include <cmath>

namespace Orka::Gui
{

int VirtualKeyFromSdl(std::int32_t sdlKey)
{
    // SDL's letter codes are the lowercase ASCII values, so an offset is enough: SDLK_d is 3 past
    // SDLK_a and gives 'D'.
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z)
        return 'A' + (sdlKey - SDLK_a);
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9)
        return '0' + (sdlKey - SDLK_0);
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return Key::F1 + (sdlKey - SDLK_F1);
    // SDL numbers the keypad 1 to 9 and puts 0 after 9, so 0 has its own case below. SDLK_KP_3
    // gives Numpad0 + 1 + 2.
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9)
        return Key::Numpad0 + 1 + (sdlKey - SDLK_KP_1);
    switch (sdlKey)
    {
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    // Left and right modifiers share one number, so receivers cannot tell the sides apart.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return Key::Control;
    case SDLK_LALT:
    case SDLK_RALT:
        return Key::Alt;
    case SDLK_PAUSE:
        return Key::Pause;
    case SDLK_CAPSLOCK:
        return Key::CapsLock;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_END:
        return Key::End;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_UP:
        return Key::Up;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_INSERT:
        return Key::Insert;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_KP_0:
        return Key::Numpad0;
    case SDLK_KP_MULTIPLY:
        return Key::NumpadMultiply;
    case SDLK_KP_PLUS:
        return Key::NumpadPlus;
    case SDLK_KP_MINUS:
        return Key::NumpadMinus;
    case SDLK_KP_PERIOD:
        return Key::NumpadPeriod;
    case SDLK_KP_DIVIDE:
        return Key::NumpadDivide;
    case SDLK_SEMICOLON:
        return Key::Semicolon;
    case SDLK_EQUALS:
        return Key::Equals;
    case SDLK_COMMA:
        return Key::Comma;
    case SDLK_MINUS:
        return Key::Minus;
    case SDLK_PERIOD:
        return Key::Period;
    case SDLK_SLASH:
        return Key::Slash;
    case SDLK_BACKQUOTE:
        return Key::Backquote;
    case SDLK_LEFTBRACKET:
        return Key::LeftBracket;
    case SDLK_BACKSLASH:
        return Key::Backslash;
    case SDLK_RIGHTBRACKET:
        return Key::RightBracket;
    case SDLK_QUOTE:
        return Key::Quote;
    default:
        return Key::None;
    }
}

std::uint32_t CSdlInput::Pack(std::int32_t x, std::int32_t y) const
{
    // Rounded after scaling, not truncated: x = 101 at a scale of 1.5 is 151.5 and becomes 152.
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
        // A key without a number sends no key message; text it types still arrives through
        // SDL_TEXTINPUT.
        if (key == Key::None)
            break;
        // SDL repeats SDL_KEYDOWN while a key is held, and each repeat is passed on as another
        // press.
        out.push_back({event.type == SDL_KEYDOWN ? kWmKeyDown : kWmKeyUp,
                       static_cast<std::uint64_t>(key), 0});
        // SDL reports Backspace as a key, not as text input, so its character is added here, after
        // the press and on each repeat.
        if (event.type == SDL_KEYDOWN && key == Key::Backspace)
            out.push_back({kWmChar, '\b', 0});
        break;
    }
    case SDL_TEXTINPUT:
        // The cast keeps bytes above 127 positive where char is signed: C3 A9 goes out as 0xC3 and
        // 0xA9, not sign-extended to 64 bits.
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
        // Until a first position is known, m_LastPosition is just its initial zero, so the flag
        // forces a move. After a move to (10, 10), a press at (12, 10) sends move then press; a
        // release there sends only the release.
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
    bool moved = false;
    for (const SWindowMessage& m : Translate(event))
    {
        RouteMessage(app, m.message, m.wParam, m.lParam);
        moved = moved || m.message == kWmMouseMove;
    }
    // Asked for after the whole list is routed, so the controls have already handled the move.
    if (moved)
        m_Cursors.Show(GetRequestedCursor());
}

} // namespace Orka::Gui

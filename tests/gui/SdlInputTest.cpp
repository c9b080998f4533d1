// SDL input becomes the window messages the router takes, and pointer pixels
// become fractions of the fitted 4:3 viewport.

#include "orka/gui/SdlInput.h"

#include "orka/gui/Controls.h"
#include "orka/gui/Focus.h"
#include "orka/gui/Keys.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/GlTestContext.h"

#include <SDL2/SDL.h>
#include <cstring>
#include <gtest/gtest.h>

using namespace Orka::Gui;

namespace
{

// Only the event type and the key code are set. Everything else stays zero, so the translation has
// to work without a scan code or modifier flags.
SDL_Event KeyEvent(SDL_Keycode key, bool down = true)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}

// The position is in window pixels, before any pixel scale is applied.
SDL_Event Button(Uint8 button, int x, int y, bool down = true)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Motion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

} // namespace

TEST(SdlInput, KeysBecomeVirtualKeyNumbers)
{
    // Letters change case, as SDL's key codes are lowercase while virtual keys are uppercase. Both
    // Control keys become one, function keys are counted up from F1, and a key without a
    // counterpart gives None.
    struct
    {
        SDL_Keycode sdl;
        int vk;
    } cases[] = {{SDLK_DELETE, Key::Delete},
                 {SDLK_BACKSPACE, Key::Backspace},
                 {SDLK_a, 'A'},
                 {SDLK_s, 'S'},
                 {SDLK_0, '0'},
                 {SDLK_F5, Key::F1 + 4},
                 {SDLK_LCTRL, Key::Control},
                 {SDLK_RCTRL, Key::Control},
                 {SDLK_LEFT, Key::Left},
                 {SDLK_KP_5, Key::Numpad0 + 5},
                 {SDLK_PERIOD, Key::Period},
                 {SDLK_UNKNOWN, Key::None}};
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromSdl(c.sdl), c.vk) << c.sdl;

    CSdlInput input;
    EXPECT_EQ(input.Translate(KeyEvent(SDLK_DELETE)),
              (std::vector<SWindowMessage>{{kWmKeyDown, Key::Delete, 0}}));
    EXPECT_EQ(input.Translate(KeyEvent(SDLK_DELETE, false)),
              (std::vector<SWindowMessage>{{kWmKeyUp, Key::Delete, 0}}));
    // SDL sends no text event for Backspace, so its character message has to be made from the key
    // press; Delete gets none.
    EXPECT_EQ(input.Translate(KeyEvent(SDLK_BACKSPACE)),
              (std::vector<SWindowMessage>{{kWmKeyDown, Key::Backspace, 0}, {kWmChar, '\b', 0}}));
    EXPECT_EQ(input.Translate(KeyEvent(SDLK_RETURN)),
              (std::vector<SWindowMessage>{{kWmKeyDown, Key::Enter, 0}}))
        << "Enter types no character";
}

TEST(SdlInput, TypedTextBecomesOneCharacterPerByteAndATextBoxKeepsTheUtf8)
{
    // Focus is global and this test has no fixture to reset it.
    SetFocusControlGlobal(nullptr);
    PyreTest::CRecordingApp app;
    Controls::CTextBox box({0.0f, 1.0f, 0.0f, 1.0f});
    // Drops the text a new box starts with, so that the comparisons below see just what was typed.
    box.m_Text.clear();
    SetFocusControlGlobal(&box);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "a\xC3\xA9");
    CSdlInput input;
    // Three bytes, one for "a" and two for the accented letter, give three messages. Translate
    // only returns them; the box changes when Route delivers them.
    EXPECT_EQ(input.Translate(e).size(), 3u);
    input.Route(app, e);
    EXPECT_EQ(box.m_Text, "a\xC3\xA9");
    // One Backspace must remove both bytes of the accented letter. Taking a single byte would
    // leave half a character behind the "a".
    input.Route(app, KeyEvent(SDLK_BACKSPACE));
    EXPECT_EQ(box.m_Text, "a");
}

TEST(SdlInput, ButtonsUseTheLastMovedToPositionAndAMovePrecedesANewPlace)
{
    CSdlInput input;
    input.SetPixelScale(2.0f, 2.0f);
    EXPECT_EQ(input.Translate(Motion(10, 20)),
              (std::vector<SWindowMessage>{{kWmMouseMove, 0, PackMousePosition(20, 40)}}));
    // The pointer is already at this place, so no move is put in front of the button message.
    EXPECT_EQ(input.Translate(Button(SDL_BUTTON_LEFT, 10, 20)),
              (std::vector<SWindowMessage>{{kWmLButtonDown, 0, PackMousePosition(20, 40)}}));
    // One pixel to the right, scaled from 11 to 22, is a new place: the move comes first, so the
    // button message finds the pointer there.
    EXPECT_EQ(input.Translate(Button(SDL_BUTTON_RIGHT, 11, 20, false)),
              (std::vector<SWindowMessage>{{kWmMouseMove, 0, PackMousePosition(22, 40)},
                                           {kWmRButtonUp, 0, PackMousePosition(22, 40)}}));
    EXPECT_TRUE(input.Translate(Button(SDL_BUTTON_MIDDLE, 11, 20)).empty());
}

TEST(SdlInput, PointerPixelsMapToTheFittedViewport)
{
    // 640x640: the 4:3 area is 640x480 at y 80.
    PyreTest::CGlTestContext gl(640, 640);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    PyreTest::CRecordingApp app;
    app.SetDevice(gl.Device());
    // The qualified name calls CPyre's own version directly, without virtual dispatch.
    app.Orka::Pyre::CPyre::OnRestoreDevice();
    CSdlInput input;
    // 320 / 640 is 0.5 across, and pixel row 80 is the top edge of the fitted area, so (80 - 80) /
    // 480 is 0.
    input.Route(app, Motion(320, 80));
    EXPECT_FLOAT_EQ(app.m_MouseX, 0.5f);
    EXPECT_FLOAT_EQ(app.m_MouseY, 0.0f);
    // Places outside the area are not clamped: -64 / 640 is -0.1 and (608 - 80) / 480 is 1.1.
    input.Route(app, Motion(-64, 560 + 48));
    EXPECT_FLOAT_EQ(app.m_MouseX, -0.1f);
    EXPECT_FLOAT_EQ(app.m_MouseY, 1.1f);
    // The application lets go of the device while the context that owns it still exists.
    app.SetDevice(nullptr);
}

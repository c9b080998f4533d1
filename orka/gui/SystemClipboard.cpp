/*
 * Wraps SDL's clipboard behind one check of the running video driver.
 */
#include "orka/gui/SystemClipboard.h"

#include <SDL2/SDL.h>

namespace Orka::Gui
{

bool HasSystemClipboard()
{
    // The null test must precede the std::string, which cannot be built from null.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetCurrentVideoDriver() != nullptr &&
           std::string(SDL_GetCurrentVideoDriver()) != "offscreen";
}

void SetSystemClipboardText(const std::string& text)
{
    if (HasSystemClipboard())
        SDL_SetClipboardText(text.c_str());
}

std::string GetSystemClipboardText()
{
    if (!HasSystemClipboard())
        return {};
    char* text = SDL_GetClipboardText();
    std::string result = text != nullptr ? text : "";
    // SDL allocated the text, so it is freed once copied.
    SDL_free(text);
    return result;
}

} // namespace Orka::Gui

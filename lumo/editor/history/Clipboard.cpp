#include "lumo/editor/history/Clipboard.h"

#include <SDL2/SDL.h>

namespace Lumo
{
namespace
{
std::string& LocalClipboard()
{
    static std::string text;
    return text;
}

bool HasSystemClipboard()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetCurrentVideoDriver() != nullptr &&
           std::string(SDL_GetCurrentVideoDriver()) != "offscreen";
}
} // namespace

void SetClipboardText(const std::string& text)
{
    LocalClipboard() = text;
    if (HasSystemClipboard())
        SDL_SetClipboardText(text.c_str());
}

std::string GetClipboardText()
{
    if (!HasSystemClipboard())
        return LocalClipboard();
    char* text = SDL_GetClipboardText();
    std::string result = text != nullptr ? text : "";
    SDL_free(text);
    return result;
}

} // namespace Lumo

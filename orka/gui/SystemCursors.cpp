/*
 * Creates SDL cursors lazily, one slot per shape indexed by the enumerator's value, and frees them
 * on destruction. Show remembers the last shape it set and returns early when asked for it again.
 */
#include "orka/gui/SystemCursors.h"

#include <SDL2/SDL.h>

namespace Orka::Gui
{
namespace
{
SDL_SystemCursor SdlShape(ECursor cursor)
{
    switch (cursor)
    {
    case ECursor::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case ECursor::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case ECursor::Arrow:
        break;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}
} // namespace

CSystemCursors::~CSystemCursors()
{
    for (SDL_Cursor* cursor : m_Cursors)
        if (cursor != nullptr)
            SDL_FreeCursor(cursor);
}

void CSystemCursors::Show(ECursor cursor)
{
    if (m_HasShown && cursor == m_Shown)
        return;
    const auto index = static_cast<std::size_t>(cursor);
    if (!m_Tried[index])
    {
        // Marked before the attempt, so a shape the driver cannot create is not tried again on
        // later calls.
        m_Tried[index] = true;
        m_Cursors[index] = SDL_CreateSystemCursor(SdlShape(cursor));
    }
    if (m_Cursors[index] == nullptr)
        return;
    SDL_SetCursor(m_Cursors[index]);
    m_HasShown = true;
    m_Shown = cursor;
}

SDL_Cursor* CSystemCursors::Get(ECursor cursor) const
{
    return m_Cursors[static_cast<std::size_t>(cursor)];
}

} // namespace Orka::Gui

#pragma once
// Shows a cursor shape (Cursor.h) as SDL's system cursor of that kind. Each
// kind is made on first use and kept; the cursor is set only when the shape
// changes. Where the video driver has no cursors (offscreen, dummy) nothing
// is shown.

#include "orka/gui/Cursor.h"

#include <array>

struct SDL_Cursor;

namespace Orka::Gui
{

class CSystemCursors
{
public:
    CSystemCursors() = default;
    ~CSystemCursors();
    CSystemCursors(const CSystemCursors&) = delete;
    CSystemCursors& operator=(const CSystemCursors&) = delete;

    // Sets SDL's cursor to the system cursor of this shape.
    void Show(ECursor cursor);
    // The SDL cursor made for a shape; null before it was shown or where
    // the driver has none.
    SDL_Cursor* Get(ECursor cursor) const;

private:
    static constexpr std::size_t kShapes = 3;
    std::array<SDL_Cursor*, kShapes> m_Cursors{};
    std::array<bool, kShapes> m_Tried{};
    bool m_HasShown = false;
    ECursor m_Shown = ECursor::Arrow;
};

} // namespace Orka::Gui

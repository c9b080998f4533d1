/*
 * Turns key presses and releases into three held flags; a repeated press just sets its flag again.
 */
#include "orka/gui/ModifierKeys.h"

#include "orka/gui/Keys.h"

namespace Orka::Gui
{

void CModifierKeys::Follow(int key, bool down)
{
    switch (key)
    {
    case Key::Control:
        m_Control = down;
        break;
    case Key::Shift:
        m_Shift = down;
        break;
    case Key::Alt:
        m_Alt = down;
        break;
    default:
        break;
    }
}

} // namespace Orka::Gui

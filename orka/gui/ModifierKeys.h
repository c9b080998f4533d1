#pragma once
// Which of Ctrl, Shift and Alt are held: each from its press to its
// release, as the key messages tell. The message router follows every key
// message into its target's state before anyone hears of the message, so
// controls and the application read the same state, the key itself
// included.

namespace Orka::Gui
{

class CModifierKeys
{
public:
    // A press (down) or release of the key; keys other than the three
    // change nothing.
    void Follow(int key, bool down);

    bool IsControlHeld() const { return m_Control; }
    bool IsShiftHeld() const { return m_Shift; }
    bool IsAltHeld() const { return m_Alt; }

private:
    bool m_Control = false;
    bool m_Shift = false;
    bool m_Alt = false;
};

} // namespace Orka::Gui

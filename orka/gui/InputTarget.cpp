/*
 * Passes focus changes on to the global focus setter unchanged.
 */
#include "orka/gui/InputTarget.h"

#include "orka/gui/Focus.h"

namespace Orka::Gui
{

void CInputTarget::SetFocusControl(CControl* control)
{
    SetFocusControlGlobal(control);
}

} // namespace Orka::Gui

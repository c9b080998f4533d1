#pragma once
// The process-wide keyboard focus: the control that receives the keys.

namespace Orka::Gui
{

class CControl;

CControl* GetFocusControl();
void SetFocusControlGlobal(CControl* control);

} // namespace Orka::Gui

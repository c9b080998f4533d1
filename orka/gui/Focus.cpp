/*
 * Keeps a non-owning pointer to the focused control, null for none.
 */
#include "orka/gui/Focus.h"

namespace Orka::Gui
{
namespace
{
CControl* g_Focus = nullptr;
}

CControl* GetFocusControl()
{
    return g_Focus;
}

void SetFocusControlGlobal(CControl* control)
{
    g_Focus = control;
}

} // namespace Orka::Gui

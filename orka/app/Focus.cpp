/*
 * Holds one process-wide focus pointer, null at first, without owning it.
 */
#include "orka/app/Focus.h"

namespace Orka::App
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

} // namespace Orka::App

/*
 * Keeps the last requested pointer shape, the arrow until someone asks.
 */
#include "orka/gui/Cursor.h"

namespace Orka::Gui
{
namespace
{
ECursor g_Requested = ECursor::Arrow;
}

void RequestCursor(ECursor cursor)
{
    g_Requested = cursor;
}

ECursor GetRequestedCursor()
{
    return g_Requested;
}

} // namespace Orka::Gui

/*
 * Keeps one process-wide frame clock, copied in and out whole.
 */
#include "orka/pyre/FrameClock.h"

namespace Orka::Pyre
{

namespace
{
SFrameClock g_Clock;
}

void SetFrameClock(const SFrameClock& clock)
{
    g_Clock = clock;
}

SFrameClock GetFrameClock()
{
    return g_Clock;
}

} // namespace Orka::Pyre

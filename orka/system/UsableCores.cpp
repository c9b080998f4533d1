/*
 * Takes the core count from the affinity mask, else from the hardware, and passes it to the
 * rasteriser through the environment.
 */
#include "orka/system/UsableCores.h"

#include <cstdlib>
#include <sched.h>
#include <string>
#include <thread>

namespace Orka
{

unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return unsigned(count);
    }
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

void SizeRasteriserThreads()
{
    const std::string cores = std::to_string(UsableCores());
    ::setenv("LP_NUM_THREADS", cores.c_str(), 0);
}

} // namespace Orka

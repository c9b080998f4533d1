#pragma once
// How many cores this process may run on: the CPUs of its affinity mask
// (what taskset, cgroups' cpusets and job schedulers hand out), not the
// machine's count. Threads sized from it share the machine with the other
// processes on it instead of each taking every core.

namespace Orka
{

// At least 1.
unsigned UsableCores();

// Tells the software rasteriser to use UsableCores() threads, unless
// LP_NUM_THREADS is already set; before the GL driver is loaded.
void SizeRasteriserThreads();

} // namespace Orka

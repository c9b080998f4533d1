/*
 * Holds one process-wide flag, off at start, that decides whether Trace writes its line or returns
 * without touching standard output.
 */
#include "orka/system/Trace.h"

#include <cstdio>

namespace Orka
{
namespace
{
bool g_TraceEnabled = false;
}

void SetTraceEnabled(bool enabled)
{
    g_TraceEnabled = enabled;
}

bool IsTraceEnabled()
{
    return g_TraceEnabled;
}

void Trace(std::string_view text)
{
    if (!g_TraceEnabled)
        return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace Orka

/*
 * Hands debug text to a single process-wide sink; text is dropped until SetDebugSink installs one,
 * and the previous sink is handed back to the caller.
 */
#include "orka/system/DebugOutput.h"

#include "orka/system/PrintableText.h"

#include <cstdio>
#include <utility>

namespace Orka
{
namespace
{
DebugSink& CurrentSink()
{
    // Built on first use, so constructors of static objects elsewhere can already write.
    static DebugSink sink;
    return sink;
}
} // namespace

void DebugOutput(std::string_view text)
{
    if (const DebugSink& sink = CurrentSink())
        sink(text);
}

DebugSink SetDebugSink(DebugSink sink)
{
    return std::exchange(CurrentSink(), std::move(sink));
}

DebugSink StandardErrorSink()
{
    return [](std::string_view text)
    {
        const std::string printable = PrintableText(text);
        std::fwrite(printable.data(), 1, printable.size(), stderr);
        std::fflush(stderr);
    };
}

} // namespace Orka

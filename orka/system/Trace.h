#pragma once
// The archive trace channel: "RD ..." lines on standard output, written only
// when tracing is switched on (--trace).

#include <string_view>

namespace Orka
{

void SetTraceEnabled(bool enabled);
bool IsTraceEnabled();

// Writes text, then one further line feed, then flushes standard output.
void Trace(std::string_view text);

} // namespace Orka

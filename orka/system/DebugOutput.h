#pragma once
// The debug output channel: one function every part of the system writes its
// lifecycle traces and internal errors to. Silent by default; the player
// prints it to standard error with --debug, tests install a capturing sink.

#include <functional>
#include <string_view>

namespace Orka
{

using DebugSink = std::function<void(std::string_view)>;

// Writes text to the current sink exactly as given (no line feed is added).
void DebugOutput(std::string_view text);

// Replaces the sink; an empty function makes the channel silent again.
// Returns the previous sink so that callers can restore it.
DebugSink SetDebugSink(DebugSink sink);

// A sink that writes to standard error.
DebugSink StandardErrorSink();

} // namespace Orka

#pragma once
// --detect-bpm: prints the tempo of a music file, for scripts.

#include <string>

namespace PyreApp
{

// Prints the tempo as "120.00 BPM" (the number first on the line) on standard
// output and returns 0; a file that cannot be read or has no audio or beat
// gives one line "file: reason" on standard error and returns 1.
int PrintTempo(const std::string& file);

} // namespace PyreApp

#pragma once
// --export-tracks: writes the timed-key curves of the working directory's
// demo file as track files, for a demo that syncs through track files.

#include <string>

namespace PyreApp
{

// Loads "demo.dem" and writes one BASE_NAME.track per track of its timed
// curves. A demo that cannot be read completely, or a file that cannot be
// written, stops with one line "file: reason" on standard error. Returns the
// exit code: 0, or 1 on failure. The creatable types must be registered.
int ExportDemoTracks(const std::string& base);

} // namespace PyreApp

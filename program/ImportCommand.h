#pragma once
// --import: adds imports to the demo file of the working directory and saves
// it, so that a script can build a demo without the editor.

#include <string>
#include <vector>

namespace PyreApp
{

// Loads "demo.dem" (a new demo when there is none), imports every file in
// order (shader-art sources and model files by their extension, else scene
// files) and saves the demo atomically. A file that cannot be imported stops with one line
// "file: reason" on standard error and leaves the demo file as it was.
// A model's animation starts at animationStart seconds of demo time (its
// keys shifted there). Returns the exit code: 0, or 1 on failure. The
// creatable types must be registered.
int ImportIntoDemo(const std::vector<std::string>& files, double animationStart = 0.0);

} // namespace PyreApp

#pragma once
// How the shell runs: window or offscreen context, back-buffer size, clock,
// frame limit and frame output. Filled from the command line.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orka::Shell
{

struct SRunOptions
{
    // A 640x480 window with the cursor instead of full screen 1024x768.
    bool windowed = false;
    // No window and no display: an offscreen GL context.
    bool headless = false;
    // Also draw the editor's controls over the demo (windowed unless fullscreen).
    bool editor = false;
    // Full screen even with the editor.
    bool fullscreen = false;
    // Back-buffer size; 0 means the mode's default (1024x768, or 640x480 windowed).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Fixed-step clock at this many frames per second; 0 means the wall clock.
    double fps = 0.0;
    // Stop after this many rendered frames (exit 0); 0 means no limit.
    std::uint64_t frames = 0;
    // Write every rendered frame as PNG into this folder; empty means none.
    std::string pngDirectory;
    // Record the frames and the music into this video file; empty means none.
    // Recording runs on the fixed-step clock (30 frames per second when fps is 0).
    std::string recordPath;
    // Encode only the music of the whole fixed-step run into this .mp4, for
    // the join of the run's chunks (every frame is replayed without drawing);
    // empty means none.
    std::string musicPath;
    // Render only frames rangeFirst to rangeEnd - 1 of the fixed-step run
    // (rangeEnd 0: no range). The frames before are replayed without their
    // pictures; numbers, times and file names stay those of the whole run.
    std::uint64_t rangeFirst = 0;
    std::uint64_t rangeEnd = 0;
    // Print the number of frames of the fixed-step run on standard output
    // and end without rendering.
    bool countFrames = false;
    // Record even when music the demo plays cannot be read (silent where
    // it would play); otherwise such a recording stops before its first frame.
    bool allowMissingMusic = false;
    // Quality of the recorded video (lower is better); negative: the default.
    int crf = -1;
    // The editor keeps work beside the demo file (a session marker,
    // autosaves, earlier versions on save). The command line turns it on;
    // programs that drive the editor themselves (tests) leave it off.
    bool keepWork = false;
    // The editor's autosave interval in seconds; 0 turns autosave off.
    double autosaveSeconds = 60.0;
    // How many earlier versions of a demo file the editor's saves keep.
    std::size_t keptVersions = 20;
};

} // namespace Orka::Shell

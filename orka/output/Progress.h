#pragma once
// Progress of a long render on standard error: frame, demo time, frames per
// second and the expected time left. On a terminal it is one line updated in
// place; otherwise a plain line about every second. The last line says where
// the output went.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Orka::Output
{

class CProgress
{
public:
    // Reports nothing when disabled (a window shows the progress itself).
    // Whether out is a terminal decides between an updated line and lines.
    CProgress(bool enabled, std::FILE* out = stderr);

    // What the run is expected to cover: a number of frames (0: unknown) or
    // a length of demo time in seconds (0: unknown); frames win.
    void SetExpected(std::uint64_t frames, double seconds);
    // After each frame: frames rendered so far and the demo time of the last.
    void Frame(std::uint64_t frames, double demoTime);
    // Ends the updated line and prints text as the last line.
    void Done(const std::string& text);

    // The line for the given state, as Frame prints it.
    std::string Line(std::uint64_t frames, double demoTime, double elapsedSeconds) const;

private:
    using Clock = std::chrono::steady_clock;
    bool m_Enabled;
    bool m_Terminal;
    std::FILE* m_Out;
    std::uint64_t m_ExpectedFrames = 0;
    double m_ExpectedSeconds = 0.0;
    Clock::time_point m_Start;
    Clock::time_point m_Last;
    bool m_LineOpen = false;
};

} // namespace Orka::Output

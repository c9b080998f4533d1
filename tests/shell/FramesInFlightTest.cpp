// A long headless run on the wall clock keeps its memory flat: the driver is
// never more than a couple of frames behind, however fast frames are asked for.

#include "lumo/editor/app/Lumo.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/WorkingDirectory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace
{

// A field of /proc/self/status in kilobytes (VmRSS, VmHWM); -1 when absent.
long StatusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Starts a new peak: VmHWM falls back to the current resident size.
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// The peak resident memory of a headless wall-clock run of the sample demo.
long PeakOfRun(std::uint64_t frames)
{
    EXPECT_TRUE(ResetPeak());
    Orka::Shell::SRunOptions options;
    options.headless = true;
    options.width = 320;
    options.height = 240;
    options.frames = frames;
    Lumo::CLumo lumo;
    lumo.SetRunOptions(options);
    EXPECT_EQ(lumo.Run(true), 0);
    return StatusKilobytes("VmHWM");
}

} // namespace

TEST(FramesInFlight, ThousandsOfWallClockFramesKeepMemoryFlat)
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed memory in quarantine (256 MB), which
    // hides the driver's queue behind its own growth.
    GTEST_SKIP() << "resident memory is not meaningful under the address sanitizer";
#endif
    [[maybe_unused]] const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::CMessageCapture messages;
    PyreTest::CInDirectory in(PyreTest::SampleDemoDirectory());
    // The first frames load the demo and the driver: that is the baseline.
    const long first = PeakOfRun(100);
    const long whole = PeakOfRun(3000);
    ASSERT_GT(first, 0);
    // Unthrottled, the driver queued a few hundred kilobytes per frame.
    EXPECT_LT(whole - first, 48 * 1024) << "peak " << whole << " kB after " << first << " kB";
}

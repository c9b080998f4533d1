// The sample demo, which uses a tempo and a timed-key curve (the helix of
// particles widens on every beat), renders the same pixels under --fps
// before and after a load and save, and the save gives back its bytes.

#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Three frames a second up to 45 s, through the particles' section (37-45 s):
// on beats and between them.
constexpr int kFrames = 136;

PyreTest::TPlayerRun Render(const fs::path& dir)
{
    return PyreTest::RunPlayer({"-C", dir.string(), "--headless", "--fps", "3", "--frames",
                                std::to_string(kFrames), "--size", "96x72", "--png",
                                (dir / "frames").string()});
}

} // namespace

TEST(BeatSyncRender, TheSampleRendersTheSameAfterALoadAndSave)
{
    PyreTest::CTempDir original("pyre-beats-a");
    PyreTest::CTempDir resaved("pyre-beats-b");
    PyreTest::CopySampleDemo(original.Path());
    PyreTest::CopySampleDemo(resaved.Path());
    {
        const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
        PyreTest::CInDirectory in(resaved.Path());
        PyreTest::CDebugCapture quiet;
        Lumo::CDocument document;
        ASSERT_EQ(document.LoadDemo("demo.dem"), Lumo::ELoadResult::Complete);
        ASSERT_TRUE(document.GetTempo().HasBpm());
        ASSERT_NE(document.FindTimedCurve("kick"), nullptr);
        ASSERT_TRUE(document.SaveDemo("demo.dem"));
    }
    EXPECT_TRUE(ReadBytes(original / "demo.dem") == ReadBytes(resaved / "demo.dem"));

    const PyreTest::TPlayerRun a = Render(original.Path());
    const PyreTest::TPlayerRun b = Render(resaved.Path());
    ASSERT_TRUE(a.exited && a.exitCode == 0) << a.errors;
    ASSERT_TRUE(b.exited && b.exitCode == 0) << b.errors;
    for (int i = 0; i < kFrames; ++i)
    {
        const std::string name =
            "frame-" + std::string(5 - std::to_string(i).size(), '0') + std::to_string(i) + ".png";
        SCOPED_TRACE(name);
        const std::string before = ReadBytes(original / "frames" / name);
        ASSERT_FALSE(before.empty());
        EXPECT_TRUE(before == ReadBytes(resaved / "frames" / name));
    }
}

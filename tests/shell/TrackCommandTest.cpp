// --export-tracks and --import-tracks run as a user would: the real player
// writes a demo's timed curves as track files and reads them into another
// demo, which it saves; a refused file gives one line and changes nothing.

#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/document/TrackFile.h"
#include "tests/support/Capture.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

TEST(TrackCommand, ExportThenImportGivesTheSameKeys)
{
    PyreTest::CDebugCapture quiet;
    PyreTest::CTempDir from("pyre-export"), into("pyre-import");
    std::vector<Lumo::STimedKey> keys;
    {
        Lumo::CDocument doc;
        Lumo::STempo tempo;
        tempo.bpm = 120;
        tempo.rowsPerBeat = 4;
        doc.SetTempo(tempo);
        Lumo::CTimedCurve* fade = doc.CreateTimedCurve("fade");
        fade->AddKey({0.0, {1, 0, 0}, Lumo::ETimedKind::Smooth});
        fade->AddKey({1.5, {0, 0, 0}, Lumo::ETimedKind::Step});
        keys = fade->GetKeys();
        ASSERT_TRUE(doc.SaveDemo(from / "demo.dem"));
        ASSERT_TRUE(doc.SaveDemo(into / "demo.dem")); // the same tempo, no curves
        doc.NewDemo();
        doc.SetTempo(tempo);
        ASSERT_TRUE(doc.SaveDemo(into / "demo.dem"));
    }
    PyreTest::TPlayerRun run =
        PyreTest::RunPlayer({"-C", from.Path().string(), "--export-tracks", "sync"});
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.errors;
    ASSERT_TRUE(fs::is_regular_file(from / "sync_fade.track"));
    fs::copy_file(from / "sync_fade.track", into / "sync_fade.track");

    run = PyreTest::RunPlayer({"-C", into.Path().string(), "--import-tracks", "sync"});
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.errors;
    {
        Lumo::CDocument doc;
        ASSERT_EQ(doc.LoadDemo(into / "demo.dem"), Lumo::ELoadResult::Complete);
        ASSERT_NE(doc.FindTimedCurve("fade"), nullptr);
        EXPECT_EQ(doc.FindTimedCurve("fade")->GetKeys(), keys);
    }

    // A damaged track file: one line naming it, the demo as it was.
    const std::string saved = Slurp(into / "demo.dem");
    std::ofstream(into / "sync_bad.track", std::ios::binary) << std::string("\x02\0\0\0", 4);
    run = PyreTest::RunPlayer({"-C", into.Path().string(), "--import-tracks", "sync"});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "sync_bad.track: a count of 2 keys does not match the file's 4 bytes\n");
    EXPECT_EQ(Slurp(into / "demo.dem"), saved);
}

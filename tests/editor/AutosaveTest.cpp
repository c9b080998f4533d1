// Autosave and the session marker: the worker writes a copy only when the
// document changed and the interval passed, thins the folder, reports a
// failed write (a full disk) once per try and tries again later; the marker
// tells this process, a running editor and one that ended apart.

#include "lumo/editor/history/Autosave.h"

#include "lumo/editor/history/SessionMarker.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

using namespace Lumo;
namespace fs = std::filesystem;

namespace
{

std::string Content(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Starts an autosave when due and waits for its outcome.
std::optional<CAutosave::SOutcome> Offer(CAutosave& autosave, CAutosave::Steady::time_point now,
                                         std::uint64_t mark, const std::string& bytes)
{
    if (!autosave.IsDue(now, mark))
        return std::nullopt;
    autosave.Start(bytes, mark, now);
    autosave.Wait();
    return autosave.TakeOutcome();
}

} // namespace

TEST(Autosave, WritesChangesOncePerIntervalAndRetriesAfterAFailure)
{
    PyreTest::CTempDir dir("pyre-autosave");
    const fs::path demo = dir / "demo.dem";
    CAutosave autosave;
    autosave.SetInterval(60.0);
    const auto t0 = CAutosave::Steady::now();
    autosave.SetDemoFile(demo, t0);
    using std::chrono::seconds;

    EXPECT_FALSE(Offer(autosave, t0 + seconds(61), 0, "saved")) << "no change since the save";
    EXPECT_FALSE(Offer(autosave, t0 + seconds(30), 1, "one")) << "before the interval";
    auto outcome = Offer(autosave, t0 + seconds(61), 1, "one");
    ASSERT_TRUE(outcome && outcome->written) << (outcome ? outcome->error : "not due");
    EXPECT_EQ(outcome->path.parent_path(), dir.Path() / ".pyre" / "autosave");
    EXPECT_EQ(Content(outcome->path), "one");
    EXPECT_FALSE(Offer(autosave, t0 + seconds(200), 1, "one")) << "nothing new";

    {
        // A full disk: the write fails with the system's reason, nothing
        // half-written stays, and the next interval tries again.
        PyreTest::CFileSizeLimit full(4);
        outcome = Offer(autosave, t0 + seconds(200), 2, "two, longer than the disk has room for");
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->written);
        EXPECT_NE(outcome->error.find("too large"), std::string::npos) << outcome->error;
        EXPECT_FALSE(Offer(autosave, t0 + seconds(230), 2, "two")) << "not before the interval";
    }
    outcome = Offer(autosave, t0 + seconds(261), 2, "two");
    ASSERT_TRUE(outcome && outcome->written);
    EXPECT_EQ(ListKeptCopies(AutosaveFolder(demo), demo).size(), 2u);
    for (const fs::directory_entry& entry : fs::directory_iterator(AutosaveFolder(demo)))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file stayed";

    autosave.SetInterval(0.0);
    EXPECT_FALSE(autosave.IsDue(t0 + seconds(1000), 3)) << "0 turns autosave off";
}

TEST(Autosave, OldCopiesAreThinnedAsNewOnesAreWritten)
{
    PyreTest::CTempDir dir("pyre-autosave");
    const fs::path demo = dir / "demo.dem";
    const Clock::time_point now = Clock::now();
    std::string error;
    // Thirty from the last hours and a month-old one.
    for (int i = 0; i < 30; ++i)
        WriteKeptCopy(AutosaveFolder(demo), demo, "old", now - std::chrono::minutes(10 * i + 1),
                      error);
    WriteKeptCopy(AutosaveFolder(demo), demo, "ancient", now - std::chrono::days(30), error);
    const CAutosave::SOutcome outcome = WriteAutosave(demo, "new", now);
    ASSERT_TRUE(outcome.written) << outcome.error;
    const std::vector<SKeptCopy> left = ListKeptCopies(AutosaveFolder(demo), demo);
    // The newest ten (the new one and nine), then one for each older hour.
    EXPECT_GE(left.size(), 11u);
    EXPECT_LE(left.size(), 16u);
    EXPECT_EQ(left.back().path, outcome.path);
    EXPECT_GT(left.front().time, now - std::chrono::days(1)) << "the month-old one is gone";
}

TEST(SessionMarker, OursARunningEditorsAndAnEndedOne)
{
    PyreTest::CTempDir dir("pyre-marker");
    const fs::path demo = dir / "demo.dem";
    EXPECT_EQ(CheckSessionMarker(demo).state, EMarkerState::None);
    std::string error;
    ASSERT_TRUE(WriteSessionMarker(demo, error)) << error;
    EXPECT_EQ(CheckSessionMarker(demo).state, EMarkerState::Ours);

    // A marker written by another process, while it runs and after it ended.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::string e;
        const bool written = WriteSessionMarker(demo, e);
        char byte = written ? 1 : 0;
        [[maybe_unused]] const auto n = write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    const SMarkerCheck running = CheckSessionMarker(demo);
    EXPECT_EQ(running.state, EMarkerState::Running);
    EXPECT_EQ(running.owner.pid, child);
    RemoveSessionMarker(demo);
    EXPECT_TRUE(fs::exists(SessionMarkerPath(demo))) << "only our own marker is removed";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(CheckSessionMarker(demo).state, EMarkerState::Ended);
    close(ready[0]);
    close(ready[1]);

    ASSERT_TRUE(WriteSessionMarker(demo, error));
    RemoveSessionMarker(demo);
    EXPECT_FALSE(fs::exists(SessionMarkerPath(demo)));
    std::ofstream(SessionMarkerPath(demo)) << "not a marker";
    EXPECT_EQ(CheckSessionMarker(demo).state, EMarkerState::None);
}

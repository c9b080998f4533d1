// The work kept beside a demo file: which autosaves thinning keeps, the
// earlier versions every save keeps (the newest N, none for equal bytes, a
// save that goes on when the version cannot be written), and copy names
// that sort by time and fit the folder's limit on name length.

#include "lumo/document/WorkFolder.h"

#include "lumo/document/Document.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using namespace Lumo;
namespace fs = std::filesystem;

namespace
{

std::string Content(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Clock::time_point At(int day, int hour, int minute = 0)
{
    // 2027-01-01 00:00 UTC is 1798761600.
    return Clock::time_point(
        std::chrono::seconds(1798761600LL + day * 86400LL + hour * 3600LL + minute * 60LL));
}

} // namespace

TEST(WorkFolder, ThinningKeepsTheNewestTenThenHourlyForADayThenDailyForAWeek)
{
    const Clock::time_point now = At(10, 12);
    struct SCase
    {
        const char* what;
        std::vector<Clock::time_point> times; // oldest first
        std::vector<bool> keep;
    };
    std::vector<Clock::time_point> minutes;
    for (int i = 0; i < 12; ++i)
        minutes.push_back(At(10, 11, i * 4)); // 12 in the last hour
    std::vector<bool> newestTen(12, true);
    newestTen[0] = newestTen[1] = false; // same hour as the kept ones
    const SCase cases[] = {
        {"few", {At(10, 11), At(10, 12)}, {true, true}},
        {"twelve within one hour", minutes, newestTen},
        {"hourly within the day: the newest of each hour",
         [&]
         {
             std::vector<Clock::time_point> t{At(9, 20, 10), At(9, 20, 50), At(9, 21, 5)};
             for (int i = 0; i < 10; ++i)
                 t.push_back(At(10, 11, i));
             return t;
         }(),
         [&]
         {
             std::vector<bool> k{false, true, true};
             k.insert(k.end(), 10, true);
             return k;
         }()},
        {"daily within the week, nothing older",
         [&]
         {
             std::vector<Clock::time_point> t{At(1, 3), At(4, 1), At(4, 2), At(5, 7)};
             for (int i = 0; i < 10; ++i)
                 t.push_back(At(10, 11, i));
             return t;
         }(),
         [&]
         {
             std::vector<bool> k{false, false, true, true};
             k.insert(k.end(), 10, true);
             return k;
         }()},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ThinCopies(c.times, now), c.keep) << c.what;
    // Thinning again keeps what it kept.
    std::vector<Clock::time_point> kept;
    for (std::size_t i = 0; i < cases[3].times.size(); ++i)
        if (cases[3].keep[i])
            kept.push_back(cases[3].times[i]);
    EXPECT_EQ(ThinCopies(kept, now), std::vector<bool>(kept.size(), true));
}

TEST(WorkFolder, CopiesSortByTimeAndAreListedPerDemo)
{
    PyreTest::CTempDir dir("pyre-work");
    const fs::path demo = dir / "my.demo.dem";
    const fs::path folder = AutosaveFolder(demo);
    EXPECT_EQ(folder, dir.Path() / ".pyre" / "autosave");
    std::string error;
    // Written out of order, and two in the same millisecond.
    for (const Clock::time_point t : {At(2, 5), At(1, 23), At(2, 5)})
        ASSERT_FALSE(WriteKeptCopy(folder, demo, "x", t, error).empty()) << error;
    ASSERT_FALSE(WriteKeptCopy(folder, dir / "my.dem", "other demo", At(3, 0), error).empty());
    std::ofstream(folder / "my.demo.notastamp.dem") << "stray";
    const std::vector<SKeptCopy> copies = ListKeptCopies(folder, demo);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].path.filename(), "my.demo.20270102T230000.000Z.dem");
    EXPECT_EQ(copies[0].time, At(1, 23));
    EXPECT_EQ(copies[2].time, At(2, 5) + std::chrono::milliseconds(1));
    EXPECT_EQ(ListKeptCopies(folder, dir / "my.dem").size(), 1u);
}

TEST(WorkFolder, LongNamesAreShortenedToFitTheFolder)
{
    PyreTest::CTempDir dir("pyre-work");
    // 250 bytes of two-byte characters: the copy's name must still fit.
    std::string stem;
    while (stem.size() < 250)
        stem += "\xC3\xA9";
    const fs::path demo = dir / (stem + ".dem");
    std::string error;
    const fs::path copy = WriteKeptCopy(AutosaveFolder(demo), demo, "bytes", At(0, 0), error);
    ASSERT_FALSE(copy.empty()) << error;
    EXPECT_LE(copy.filename().string().size(), NameLimit(dir.Path()));
    EXPECT_EQ(CopyStem(demo, 255).size() % 2, 0u) << "whole characters only";
    EXPECT_EQ(ListKeptCopies(AutosaveFolder(demo), demo).size(), 1u);
}

TEST(WorkFolder, EverySaveKeepsTheFileItReplaces)
{
    PyreTest::CTempDir dir("pyre-work");
    PyreTest::CMessageCapture messages;
    const fs::path demo = dir / "demo.dem";
    CDocument document;
    document.m_KeptVersions = 3;
    ASSERT_TRUE(document.SaveDemo(demo));
    EXPECT_FALSE(fs::exists(VersionsFolder(demo))) << "nothing was replaced";
    std::vector<std::string> saved{Content(demo)};
    for (int i = 0; i < 5; ++i)
    {
        document.CreateGroup("g" + std::to_string(i));
        ASSERT_TRUE(document.SaveDemo(demo));
        saved.push_back(Content(demo));
    }
    const std::vector<SKeptCopy> versions = ListKeptCopies(VersionsFolder(demo), demo);
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(Content(versions.back().path), saved[4])
        << "the newest: the file the last save replaced";
    EXPECT_EQ(Content(versions.front().path), saved[2]);
    // Saving the same bytes again keeps no copy of them.
    ASSERT_TRUE(document.SaveDemo(demo));
    EXPECT_EQ(ListKeptCopies(VersionsFolder(demo), demo).size(), 3u);
    EXPECT_TRUE(messages.Messages().empty());

    // A version that cannot be written (".pyre" is a file here) is a
    // warning; the save itself goes through.
    PyreTest::CTempDir other("pyre-work");
    const fs::path blocked = other / "demo.dem";
    ASSERT_TRUE(document.SaveDemo(blocked));
    std::ofstream(other / ".pyre") << "in the way";
    document.CreateGroup("late");
    EXPECT_TRUE(document.SaveDemo(blocked));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "warning");
    EXPECT_NE(messages.Messages()[0].text.find("could not be kept"), std::string::npos);
    CDocument reread;
    ASSERT_EQ(reread.LoadDemo(blocked), ELoadResult::Complete);
    EXPECT_NE(reread.FindGroup("late"), nullptr);

    // Without kept versions (the player's and tools' saves) nothing is kept.
    PyreTest::CTempDir plain("pyre-work");
    CDocument tool;
    ASSERT_TRUE(tool.SaveDemo(plain / "demo.dem"));
    tool.CreateGroup("x");
    ASSERT_TRUE(tool.SaveDemo(plain / "demo.dem"));
    EXPECT_FALSE(fs::exists(plain / ".pyre"));
}

// Replacing a file atomically: the old content or the whole new one, links
// and permission bits kept, nothing else in the folder touched, and the
// system's reason when it fails.

#include "orka/system/AtomicFile.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

std::string Content(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t EntriesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(AtomicFile, ReplacesTheFileAndKeepsItsPermissionBits)
{
    PyreTest::CTempDir dir;
    const std::string path = (dir / "demo.dem").string();
    std::string error;
    ASSERT_TRUE(Orka::WriteFileAtomically(path, "first", error)) << error;
    EXPECT_EQ(Content(path), "first");

    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(Orka::WriteFileAtomically(path, "second", error)) << error;
    EXPECT_EQ(Content(path), "second");
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u); // no temporary file left
}

TEST(AtomicFile, ReplacesWhatALinkPointsToAndTouchesNothingElse)
{
    PyreTest::CTempDir dir;
    fs::create_directory(dir / "data");
    const fs::path target = dir / "data" / "real.dem";
    const fs::path link = dir / "demo.dem";
    std::ofstream(target) << "old";
    fs::create_symlink("data/real.dem", link);
    // Names a careless writer would use for its temporary file: a link to a
    // file that must survive, and a plain file.
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, dir / "demo.dem.tmp");
    std::ofstream(dir / "data" / "real.dem.tmp") << "mine";

    std::string error;
    ASSERT_TRUE(Orka::WriteFileAtomically(link.string(), "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Content(target), "new");
    EXPECT_EQ(Content(victim), "keep");
    EXPECT_TRUE(fs::is_symlink(dir / "demo.dem.tmp"));
    EXPECT_EQ(Content(dir / "data" / "real.dem.tmp"), "mine");
    EXPECT_EQ(EntriesIn(dir / "data"), 2u);
}

TEST(AtomicFile, AFailedWriteKeepsThePreviousFileAndSaysWhy)
{
    PyreTest::CTempDir dir;
    const std::string path = (dir / "demo.dem").string();
    std::string error;
    ASSERT_TRUE(Orka::WriteFileAtomically(path, "previous", error)) << error;

    bool written = true;
    {
        PyreTest::CFileSizeLimit full(4);
        written = Orka::WriteFileAtomically(path, std::string(1000, 'x'), error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(Content(path), "previous");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    // A folder that does not exist, and a folder in place of the file.
    EXPECT_FALSE(Orka::WriteFileAtomically((dir / "none" / "demo.dem").string(), "x", error));
    EXPECT_EQ(error, "No such file or directory");
    fs::create_directory(dir / "folder.dem");
    EXPECT_FALSE(Orka::WriteFileAtomically((dir / "folder.dem").string(), "x", error));
    EXPECT_EQ(error, "not a file");
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

} // namespace

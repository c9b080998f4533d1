// Replacing a file atomically: the old content or the whole new one, links
// and permission bits kept, nothing else in the folder touched, the longest
// names, the process's umask never changed, and the system's reason when it
// fails (a folder that cannot be flushed after the rename is only a warning).

#include "orka/system/AtomicFile.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// The temporary name must not make a valid name too long.
TEST(AtomicFile, SavesUnderTheLongestNamesTheFolderAllows)
{
    PyreTest::CTempDir dir;
    for (const std::size_t length : {254u, 255u})
    {
        const std::string path = (dir / std::string(length, 'd')).string();
        std::string error;
        EXPECT_TRUE(Orka::WriteFileAtomically(path, "first", error)) << length << ": " << error;
        EXPECT_TRUE(Orka::WriteFileAtomically(path, "second", error)) << length << ": " << error;
        EXPECT_EQ(Content(path), "second");
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// Saving new files never changes the umask under another thread's feet: a
// file that thread creates meanwhile always gets the bits the umask allows.
TEST(AtomicFile, NewFilesTakeTheUmaskWithoutChangingIt)
{
    PyreTest::CTempDir dir;
    const mode_t previous = ::umask(022);
    std::atomic<bool> saving{true};
    std::atomic<int> widened{0};
    std::thread other(
        [&]
        {
            const std::string probe = (dir / "other").string();
            while (saving)
            {
                const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                struct stat info
                {
                };
                if (fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 0777) != 0644)
                    ++widened;
                if (fd >= 0)
                    ::close(fd);
                ::unlink(probe.c_str());
            }
        });
    bool saved = true;
    for (int i = 0; i < 200 && saved; ++i)
    {
        std::string error;
        saved = Orka::WriteFileAtomically((dir / ("new" + std::to_string(i))).string(), "x", error);
    }
    saving = false;
    other.join();
    struct stat info
    {
    };
    ::stat((dir / "new0").c_str(), &info);
    ::umask(previous);
    EXPECT_TRUE(saved);
    EXPECT_EQ(widened, 0) << "files made while saving had the umask 0";
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A folder that can be written to but not opened (mode 0300): the rename
// replaces the file, only the folder's flush fails. Run as an ordinary user
// in a child process, since an administrator opens any folder.
TEST(AtomicFile, AFolderThatCannotBeFlushedAfterTheRenameIsAWarning)
{
    PyreTest::CTempDir dir;
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    const std::string path = (folder / "demo.dem").string();
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && ::chown(folder.c_str(), kNobody, kNobody) != 0)
        GTEST_SKIP() << "cannot hand the folder to an ordinary user";
    ::chmod(dir.Path().c_str(), 0711);
    ::chmod(folder.c_str(), 0300);

    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(77);
        std::string error, warning;
        const bool saved = Orka::WriteFileAtomically(path, "new", error, &warning);
        ::_exit(!saved ? 1 : warning.find("Permission denied") == std::string::npos ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as failed, 2: no warning";
    EXPECT_EQ(Content(path), "new");
    EXPECT_EQ(EntriesIn(folder), 1u);
}

} // namespace

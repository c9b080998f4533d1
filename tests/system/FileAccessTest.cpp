// Checked file access: only regular files are read, limits are enforced as
// data arrives, and each load error reaches standard error once.

#include "orka/system/FileAccess.h"

#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

TEST(FileAccessTest, RefusesWhatIsNotARegularFile)
{
    PyreTest::CTempDir dir;
    const std::string folder = (dir / "demo.dem").string();
    ::mkdir(folder.c_str(), 0755);
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that did not
    // refuse it could hang here; /dev/zero, below, never reaches an end.
    const std::string fifo = (dir / "pipe.dem").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    struct SCase
    {
        std::string path;
        std::string reason;
    };
    for (const SCase& c :
         {SCase{folder, "not a file"}, SCase{fifo, "not a file"}, SCase{"/dev/zero", "not a file"},
          SCase{(dir / "missing.dem").string(), "file doesn't exist"}})
    {
        SCOPED_TRACE(c.path);
        // An empty optional means the file is accepted; "ok" then makes a wrong acceptance show up
        // as a mismatch.
        EXPECT_EQ(Orka::CheckRegularFile(c.path).value_or("ok"), c.reason);
        std::vector<char> bytes;
        std::string error;
        EXPECT_FALSE(Orka::ReadRegularFile(c.path, 1024, bytes, error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(FileAccessTest, ReadsWholeFilesAndRefusesOnesOverTheLimit)
{
    PyreTest::CTempDir dir;
    const std::string path = (dir / "data.bin").string();
    // The 200000 bytes fit the first limit (1048576) but not the second (102400). The single 'y'
    // far inside exposes data that is lost or shifted.
    std::string content(200000, 'x');
    content[123457] = 'y';
    std::ofstream(path, std::ios::binary) << content;

    std::vector<char> bytes;
    std::string error;
    ASSERT_TRUE(Orka::ReadRegularFile(path, 1 << 20, bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);

    EXPECT_FALSE(Orka::ReadRegularFile(path, 100 << 10, bytes, error));
    EXPECT_EQ(error, "larger than the limit of 100 KiB");
    // The buffer still held the 200000 bytes of the successful read, so a refused read must clear
    // it.
    EXPECT_TRUE(bytes.empty());

    // A sparse giant is refused from its size, before anything is read.
    const std::string sparse = (dir / "sparse.bin").string();
    const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extends the file to 1 TiB without writing data; the shift needs the long long, as 40 bits
    // overflow an int.
    ASSERT_EQ(::ftruncate(fd, 1ll << 40), 0);
    ::close(fd);
    EXPECT_FALSE(Orka::ReadRegularFile(sparse, Orka::DemoFileLimit, bytes, error));
    EXPECT_EQ(error, "larger than the limit of 256 MiB");
}

TEST(FileAccessTest, ReportsEachLoadErrorOnce)
{
    std::string lines;
    // The lambda captures nothing and reaches the string through the context pointer.
    Orka::SetLoadErrorSink([](std::string_view line, void* context)
                           { static_cast<std::string*>(context)->append(line); },
                           &lines);
    Orka::ReportLoadError("scene.qsx", "not a file");
    // Repeats both name and reason, so it adds no second line.
    Orka::ReportLoadError("scene.qsx", "not a file");
    Orka::ReportLoadError("checker.png", "file doesn't exist");
    // Removes the sink before the string it points to goes out of scope.
    Orka::SetLoadErrorSink(nullptr, nullptr);
    EXPECT_EQ(lines, "scene.qsx: not a file\nchecker.png: file doesn't exist\n");
}

} // namespace

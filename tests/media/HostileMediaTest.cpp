// Hostile files a demo can name and outputs a user can ask for, through the
// real player: playlists that would open devices, FIFOs or files outside the
// demo, video bombs, files that open but hold no picture, and links or FIFOs
// planted where the recorder writes. Each run ends on its own within its
// time and memory limits, and every refusal is one line naming the file.

#include "orka/media/MediaWriter.h"
#include "tests/support/OutputReadBack.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The whole player, any hostile file included, stays below this.
constexpr std::uint64_t kPeakLimit = 300ull << 20;

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// [SECTION] a picture bomb: a PNG of width x height black RGB pixels
// (768 MB for 16000 x 16000) in a few megabytes, as one deflate block of
// back-references.

class CBitWriter
{
public:
    // A Huffman code, most significant bit first.
    void Code(unsigned code, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            Bit((code >> i) & 1u);
    }
    // A plain value, least significant bit first.
    void Value(unsigned value, int bits)
    {
        for (int i = 0; i < bits; ++i)
            Bit((value >> i) & 1u);
    }
    std::string Bytes()
    {
        if (m_Used)
            m_Out.push_back(static_cast<char>(m_Byte));
        m_Used = 0;
        m_Byte = 0;
        return m_Out;
    }

private:
    void Bit(unsigned bit)
    {
        m_Byte |= bit << m_Used;
        if (++m_Used == 8)
        {
            m_Out.push_back(static_cast<char>(m_Byte));
            m_Used = 0;
            m_Byte = 0;
        }
    }
    std::string m_Out;
    unsigned m_Byte = 0;
    int m_Used = 0;
};

void Put32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PngChunk(std::string& png, const char* type, const std::string& data)
{
    Put32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    png += body;
    Put32(png, libdeflate_crc32(0, body.data(), body.size()));
}

std::string BlackPng(std::uint32_t width, std::uint32_t height)
{
    // Every row is a filter byte and the pixels: all zero.
    const std::uint64_t total = std::uint64_t(height) * (1 + 3ull * width);
    CBitWriter deflate;
    deflate.Value(1, 1);   // the last block
    deflate.Value(1, 2);   // fixed codes
    deflate.Code(0x30, 8); // literal 0
    std::uint64_t left = total - 1;
    for (; left >= 258; left -= 258)
    {
        deflate.Code(0xC5, 8); // length 258
        deflate.Code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        deflate.Code(0x30, 8);
    deflate.Code(0, 7); // end of block
    std::string zlib = "\x78\x01";
    zlib += deflate.Bytes();
    Put32(zlib, static_cast<std::uint32_t>((total % 65521) << 16 | 1)); // Adler-32 of zeros

    std::string header;
    Put32(header, width);
    Put32(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    std::string png = "\x89PNG\r\n\x1a\n";
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", zlib);
    PngChunk(png, "IEND", "");
    return png;
}

// [SECTION] the player on a copy of the sample demo with one file replaced

class HostileMedia : public ::testing::Test
{
protected:
    void SetUp() override { PyreTest::CopySampleDemo(m_Demo); }

    // Two frames of the demo.
    PyreTest::TPlayerRun Play(std::vector<std::string> more = {}, const char* size = "160x120")
    {
        more.insert(more.begin(), {"--frames", "2"});
        return Run(std::move(more), size);
    }

    // Two frames that open the file: the music is opened to be recorded (a
    // headless run that records nothing does not decode it), the clip when
    // it is first drawn, at 17.5 s.
    PyreTest::TPlayerRun PlayUsing(const std::string& file)
    {
        if (file == "clip.mkv")
            return Run({"--range", "525:527"});
        return Play({"--record", (m_Dir / "out.mp4").string(), "--allow-missing-music"});
    }

    PyreTest::TPlayerRun Run(std::vector<std::string> more, const char* size = "160x120")
    {
        std::vector<std::string> arguments{"-C", m_Demo.string(), "--headless", "--fps",
                                           "30", "--size",        size};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return PyreTest::RunPlayer(arguments, m_Limits);
    }

    // The run ended by itself, in time and within memory, and said `line`
    // (which starts with the file's name) once.
    void ExpectRefusedOnce(const PyreTest::TPlayerRun& run, const std::string& line)
    {
        EXPECT_EQ(run.killedFor, "") << run.errors;
        EXPECT_TRUE(run.exited && run.exitCode == 0) << run.errors;
        EXPECT_EQ(Count(run.errors, line), 1u) << run.errors;
        EXPECT_EQ(Count(run.errors, line.substr(0, line.find(':') + 1)), 1u) << run.errors;
        if (!PyreTest::kAddressSanitizer)
        {
            EXPECT_LT(run.peakBytes, kPeakLimit) << (run.peakBytes >> 20) << " MiB";
        }
    }

    PyreTest::CTempDir m_Dir{"pyre-hostile"};
    fs::path m_Demo = m_Dir / "demo";
    // Well above what any case needs, far below what the faults cost (the
    // address sanitizer's shadow memory needs more).
    PyreTest::TPlayerLimits m_Limits{std::chrono::seconds(120),
                                     PyreTest::kAddressSanitizer ? 3ull << 30 : 768ull << 20};
};

} // namespace

TEST_F(HostileMedia, PlaylistsAreRefusedUnopened)
{
    // What the playlists name: a device, a FIFO nobody writes to, and a
    // playable clip outside the demo's folder.
    fs::create_symlink("/dev/zero", m_Demo / "zero.mp3");
    ASSERT_EQ(::mkfifo((m_Demo / "fifo.ts").c_str(), 0600), 0);
    fs::create_directory(m_Dir / "outside");
    fs::copy_file(m_Demo / "clip.mkv", m_Dir / "outside" / "secret.mkv");
    const std::string hls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n"
                            "#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10.0,\n";
    const struct
    {
        const char* file;
        std::string content;
        const char* container;
    } cases[] = {
        {"mp3.mp3", "ffconcat version 1.0\nfile zero.mp3\n", "concat"},
        {"mp3.mp3", "ffconcat version 1.0\nfile fifo.ts\n", "concat"},
        {"mp3.mp3", hls + "fifo.ts\n#EXT-X-ENDLIST\n", "hls"},
        {"clip.mkv", hls + "fifo.ts\n#EXT-X-ENDLIST\n", "hls"},
        {"clip.mkv", hls + (m_Dir / "outside" / "secret.mkv").string() + "\n#EXT-X-ENDLIST\n",
         "hls"},
    };
    const std::string music = ReadBytes(m_Demo / "mp3.mp3");
    const std::string clip = ReadBytes(m_Demo / "clip.mkv");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        WriteBytes(m_Demo / "mp3.mp3", music);
        WriteBytes(m_Demo / "clip.mkv", clip);
        WriteBytes(m_Demo / c.file, c.content);
        ExpectRefusedOnce(PlayUsing(c.file),
                          std::string(c.file) + ": unsupported container: " + c.container);
    }
}

TEST_F(HostileMedia, TextGivenAsMediaIsSaidToBeTextUnderItsOwnName)
{
    // Taken by its name alone, text reached a demuxer, whose "invalid
    // argument" said nothing of what the file is.
    const struct
    {
        const char* file;
        const char* content;
        const char* reason;
    } cases[] = {
        {"mp3.mp3", "#EXTM3U\n#EXTINF:123,Song\nsong.mp3\n",
         "a text file, not audio or video (a playlist: name one of the files it lists)"},
        {"mp3.mp3", "notes about the music\n", "a text file, not audio or video"},
        {"clip.mkv", "song.mp3\r\nother.mp3\r\n", "a text file, not audio or video"},
    };
    const std::string music = ReadBytes(m_Demo / "mp3.mp3");
    const std::string clip = ReadBytes(m_Demo / "clip.mkv");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        WriteBytes(m_Demo / "mp3.mp3", music);
        WriteBytes(m_Demo / "clip.mkv", clip);
        WriteBytes(m_Demo / c.file, c.content);
        ExpectRefusedOnce(PlayUsing(c.file), std::string(c.file) + ": " + c.reason);
    }
}

// The sizes a file states are checked before a frame is decoded, and no
// decoder makes a picture over the limit whatever the file states. A video
// at the limit plays.
TEST_F(HostileMedia, VideoBombsAreRefusedBeforeTheyCostMemory)
{
    const std::string huge = BlackPng(16000, 16000);
    ASSERT_LT(huge.size(), 6u << 20);
    const std::string clip = ReadBytes(m_Demo / "clip.mkv");
    const std::string music = ReadBytes(m_Demo / "mp3.mp3");
    const fs::path bomb = m_Dir / "bomb.mkv";
    const struct
    {
        const char* file;
        std::string png;
        int width, height; // as the container states them
        const char* says;
    } cases[] = {
        {"clip.mkv", huge, 16000, 16000,
         "video of 16000x16000 pixels is larger than the limit of 1920x1080 pixels"},
        {"clip.mkv", BlackPng(4096, 4096), 4096, 4096,
         "video of 4096x4096 pixels is larger than the limit"},
        // The container understates the picture: the decoder refuses it.
        {"clip.mkv", huge, 320, 240, "no usable picture size"},
        // As music, the picture is capped while the file is examined.
        {"mp3.mp3", huge, 16000, 16000, "no audio stream"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.file << " stating " << c.width << "x" << c.height);
        std::string error;
        ASSERT_TRUE(Orka::Media::WritePngVideo(bomb.string(), c.png, c.width, c.height, error))
            << error;
        WriteBytes(m_Demo / "mp3.mp3", music);
        WriteBytes(m_Demo / "clip.mkv", clip);
        fs::copy_file(bomb, m_Demo / c.file, fs::copy_options::overwrite_existing);
        ExpectRefusedOnce(PlayUsing(c.file), std::string(c.file) + ": " + c.says);
    }

    // 1920 x 1080 is played, within the same memory.
    WriteBytes(m_Demo / "mp3.mp3", music);
    std::string error;
    ASSERT_TRUE(Orka::Media::WriteVideoFile(
        (m_Demo / "clip.mkv").string(), 1920, 1080, 10, 3,
        [](int k, std::uint8_t* rgb) { std::fill_n(rgb, 1920 * 1080 * 3, std::uint8_t(40 * k)); },
        error))
        << error;
    const PyreTest::TPlayerRun run = PlayUsing("clip.mkv");
    EXPECT_TRUE(run.exited && run.exitCode == 0) << run.errors;
    EXPECT_EQ(Count(run.errors, "clip.mkv"), 0u) << run.errors;
    if (!PyreTest::kAddressSanitizer)
    {
        EXPECT_LT(run.peakBytes, kPeakLimit) << (run.peakBytes >> 20) << " MiB";
    }
}

TEST_F(HostileMedia, AVideoThatOpensButHasNoPictureIsReportedOnce)
{
    WriteBytes(m_Demo / "clip.mkv", ReadBytes(m_Demo / "clip.mkv").substr(0, 1000));
    ExpectRefusedOnce(PlayUsing("clip.mkv"), "clip.mkv: no picture could be decoded");
}

// [SECTION] the recorder's output

// Names a careless writer would use for its temporary files, planted: a link
// to a file that must survive and a FIFO nobody reads.
TEST_F(HostileMedia, OutputsNeverFollowWhatIsPlantedAtATemporaryName)
{
    const fs::path out = m_Dir / "out";
    const fs::path frames = out / "frames";
    fs::create_directories(frames);
    WriteBytes(out / "victim.txt", "keep");
    fs::create_symlink("victim.txt", out / "link.mp4.part");
    ASSERT_EQ(::mkfifo((out / "fifo.mp4.part").c_str(), 0600), 0);
    fs::create_symlink("../victim.txt", frames / "frame-00000.png.part");
    ASSERT_EQ(::mkfifo((frames / "frame-00001.png.part").c_str(), 0600), 0);
    for (const char* name : {"link.mp4", "fifo.mp4"})
    {
        SCOPED_TRACE(name);
        const PyreTest::TPlayerRun run =
            Play({"--record", (out / name).string(), "--png", frames.string()});
        EXPECT_EQ(run.killedFor, "") << run.errors;
        EXPECT_TRUE(run.exited && run.exitCode == 0) << run.errors;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / name)));
        const auto streams = PyreTest::ProbeMedia(out / name);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].packets, 2);
    }
    for (const char* frame : {"frame-00000.png", "frame-00001.png"})
    {
        PyreTest::TPngImage image;
        EXPECT_TRUE(PyreTest::ReadPng(frames / frame, image)) << frame;
    }
    EXPECT_EQ(ReadBytes(out / "victim.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(out / "link.mp4.part"));
    EXPECT_TRUE(fs::is_fifo(out / "fifo.mp4.part"));
    EXPECT_TRUE(fs::is_symlink(frames / "frame-00000.png.part"));
    EXPECT_TRUE(fs::is_fifo(frames / "frame-00001.png.part"));
    // No temporary file left.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 6);
    EXPECT_EQ(std::distance(fs::directory_iterator(frames), {}), 4);
}

TEST_F(HostileMedia, AnOddRecordingSizeIsEvenedAndSaidOnce)
{
    const fs::path video = m_Dir / "odd.mp4";
    const PyreTest::TPlayerRun run = Play({"--record", video.string()}, "641x479");
    EXPECT_TRUE(run.exited && run.exitCode == 0) << run.errors;
    EXPECT_EQ(Count(run.errors, video.string() + ": recorded at 640x478, not 641x479"), 1u)
        << run.errors;
    const auto streams = PyreTest::ProbeMedia(video);
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(streams[0].width, 640);
    EXPECT_EQ(streams[0].height, 478);
}

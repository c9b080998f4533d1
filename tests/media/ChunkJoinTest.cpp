// Joining the chunks of a ranged recording: chunk descriptions read back as
// written and refused when damaged; the join copies the chunks' frames in
// range order, adds one sound track for the whole run, and refuses missing,
// short, truncated, overlapping and foreign chunks with nothing written.

#include "orka/media/ChunkJoin.h"

#include "orka/media/AudioDecoder.h"
#include "orka/media/ChunkInfo.h"
#include "orka/media/MediaWriter.h"
#include "orka/media/VideoRecorder.h"
#include "tests/support/OutputReadBack.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace Orka::Media;
namespace fs = std::filesystem;

namespace
{

constexpr int kRate = OutputRate;
constexpr double kFps = 10.0;
constexpr std::uint64_t kDemoFrames = 40;
constexpr std::uint32_t kW = 32, kH = 24;

// Frame k is one flat grey, so that the joined video shows which frame is where.
std::vector<std::uint8_t> Picture(std::uint64_t k)
{
    std::vector<std::uint8_t> rgba(std::size_t(kW) * kH * 4, 255);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = std::uint8_t(k * 6);
    return rgba;
}

class ChunkJoin : public ::testing::Test
{
protected:
    PyreTest::CTempDir m_Dir{"pyre-join"};
    fs::path m_Music;
    int m_Chunks = 0;
    std::string m_Run = "0123456789abcdef";

    void SetUp() override
    {
        m_Music = m_Dir / "music.wav";
        std::vector<std::int16_t> tone(std::size_t(6 * kRate) * 2);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = std::int16_t(8000.0 * std::sin(double(i / 2) * 0.05));
        std::string error;
        ASSERT_TRUE(WriteAudioFile(m_Music.string(), tone.data(), 6 * kRate, error)) << error;
    }

    // A recording of this run's frame size and rate into path.
    static TRecordOptions Options(const fs::path& path)
    {
        TRecordOptions options;
        options.Path = path.string();
        options.Width = kW;
        options.Height = kH;
        options.Fps = kFps;
        return options;
    }

    // Opens recorder as part of the 40-frame run of identity run.
    static void Open(CVideoRecorder& recorder, const TRecordOptions& options,
                     const std::string& run)
    {
        std::string error;
        EXPECT_TRUE(recorder.Open(options, error)) << error;
        recorder.SetDemoFrames(kDemoFrames);
        recorder.SetRunIdentity(run);
    }

    // Records frames first..end-1 (up to `written` of them) as a chunk of a
    // 40-frame run (of identity m_Run) whose music starts at frame 5, under
    // the names given (the music file's own by default).
    fs::path Chunk(std::uint64_t first, std::uint64_t end, std::uint64_t written = ~0ull,
                   const std::vector<std::string>& musicNames = {})
    {
        const fs::path path =
            m_Dir / ("chunk-" + std::to_string(m_Chunks++) + "-" + std::to_string(first) + ".mp4");
        TRecordOptions options = Options(path);
        options.VideoOnly = true;
        options.FirstFrame = first;
        options.EndFrame = end;
        CVideoRecorder recorder;
        Open(recorder, options, m_Run);
        std::string error;
        // Every chunk replays the run from its start, so every chunk sees the start.
        for (const std::string& name :
             musicNames.empty() ? std::vector<std::string>{m_Music.string()} : musicNames)
            recorder.AddMusic(name, 0.5, 5);
        const std::uint64_t last =
            std::min({end, kDemoFrames, first + std::min<std::uint64_t>(written, end - first)});
        for (std::uint64_t k = first; k < last; ++k)
        {
            const std::vector<std::uint8_t> rgba = Picture(k);
            EXPECT_TRUE(recorder.Write(k, rgba.data(), kW, kH, error)) << error;
        }
        EXPECT_TRUE(recorder.Finish(true, error)) << error;
        return path;
    }

    // The run's music alone (--record-music), of run `run`, with the start
    // at frame 5 unless none.
    fs::path Music(const std::string& run, bool start = true)
    {
        const fs::path path = m_Dir / ("music-" + std::to_string(m_Chunks++) + ".mp4");
        TRecordOptions options = Options(path);
        options.MusicOnly = true;
        CVideoRecorder recorder;
        Open(recorder, options, run);
        std::string error;
        if (start)
            recorder.AddMusic(m_Music.string(), 0.5, 5);
        EXPECT_TRUE(recorder.Finish(true, error)) << error;
        return path;
    }

    // Every sample of a file's sound, left and right.
    static std::vector<std::int16_t> Sound(const fs::path& path)
    {
        CAudioDecoder decoder;
        std::string error;
        EXPECT_TRUE(decoder.Open(path.string(), error)) << error;
        std::vector<std::int16_t> all, piece(2 * 4096);
        for (std::size_t got; (got = decoder.Read(piece.data(), 4096)) > 0;)
            all.insert(all.end(), piece.begin(), piece.begin() + std::ptrdiff_t(2 * got));
        return all;
    }

    // Joins, expecting a refusal whose message holds `says`; no output is left.
    void ExpectRefused(const std::vector<fs::path>& chunks, const std::string& says)
    {
        const fs::path out = m_Dir / "joined.mp4";
        std::vector<std::string> paths;
        for (const fs::path& c : chunks)
            paths.push_back(c.string());
        std::string error;
        EXPECT_FALSE(JoinChunks(out.string(), paths, error));
        EXPECT_NE(error.find(says), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out));
    }
};

} // namespace

TEST(ChunkInfo, ReadsBackWhatItWritesAndRefusesDamage)
{
    TChunkInfo info;
    info.First = 120;
    info.End = 180;
    info.Frames = 60;
    info.DemoFrames = 1651;
    info.Fps = 30000.0 / 1001.0;
    info.Run = std::string(64, 'e');
    info.Music = {{"mp3.mp3", 0.0, 3}, {"odd name\nwith 2 lines ", 1.25, 140}};
    const std::string text = FormatChunkInfo(info);
    TChunkInfo read;
    std::string error;
    ASSERT_TRUE(ParseChunkInfo(text, read, error)) << error;
    EXPECT_EQ(read.First, 120u);
    EXPECT_EQ(read.End, 180u);
    EXPECT_EQ(read.Frames, 60u);
    EXPECT_EQ(read.DemoFrames, 1651u);
    EXPECT_EQ(read.Fps, info.Fps);
    EXPECT_EQ(read.Run, info.Run);
    EXPECT_EQ(read.Music, info.Music);

    const std::string damaged[] = {
        "",
        "something else",
        text.substr(0, text.size() / 2),
        text.substr(0, text.size() - 3),
        "pyre-chunk 1\nfirst 5\nend 5\nframes 0\ndemo 10\nfps 30\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 9\ndemo 10\nfps 30\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps -30\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps 30\nmusic 1 0 999999 x\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps 30\nmusic 1 nan 1 x\n",
        std::string(kMaxChunkInfoBytes + 1, 'x'),
        // Fields out of their bounds: each would cost without limit.
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps 1e-9\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps 1e9\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps inf\n",
        "pyre-chunk 1\nfirst 0\nend 18446744073709551615\nframes 5\ndemo 10\nfps 30\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 18446744073709551615\nfps 30\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps 30\nmusic 1 1e300 1 x\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps 30\nmusic 9e18 0 1 x\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps 30\nrun \x1b[2J\n",
        "pyre-chunk 1\nfirst 0\nend 5\nframes 5\ndemo 10\nfps 30\nrun " + std::string(129, 'a') +
            "\n",
    };
    for (const std::string& bad : damaged)
        EXPECT_FALSE(ParseChunkInfo(bad, read, error)) << bad.substr(0, 80);
}

TEST_F(ChunkJoin, JoinsChunksInRangeOrderWithOneSoundTrackForTheWholeRun)
{
    // Given out of order; the last range reaches past the run's end.
    const std::vector<fs::path> chunks = {Chunk(30, 45), Chunk(0, 10), Chunk(10, 30)};
    const fs::path out = m_Dir / "joined.mp4";
    std::string error, summary;
    ASSERT_TRUE(JoinChunks(out.string(),
                           {chunks[0].string(), chunks[1].string(), chunks[2].string()}, error,
                           &summary))
        << error;
    EXPECT_NE(summary.find("40 frames"), std::string::npos) << summary;

    const std::vector<PyreTest::TMediaStream> streams = PyreTest::ProbeMedia(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].type, "video");
    EXPECT_EQ(streams[0].packets, 40);
    EXPECT_EQ(streams[1].codec, "aac");

    const std::vector<std::vector<std::uint8_t>> frames = PyreTest::DecodeVideoFrames(out);
    ASSERT_EQ(frames.size(), 40u);
    for (std::size_t k = 0; k < frames.size(); ++k)
        EXPECT_NEAR(frames[k][3 * (kW * kH / 2)], int(k * 6), 4) << "frame " << k;

    // Four seconds of sound (within a frame); silent before frame 5.
    CAudioDecoder decoder;
    ASSERT_TRUE(decoder.Open(out.string(), error)) << error;
    std::vector<std::int16_t> sound(std::size_t(8 * kRate) * 2);
    const auto got = std::int64_t(decoder.Read(sound.data(), 8 * kRate));
    EXPECT_NEAR(double(got), 4.0 * kRate, kRate / kFps);
    double before = 0.0, after = 0.0;
    for (int i = 0; i < kRate / 4; ++i)
        before = std::max(before, std::abs(double(sound[2 * i])));
    for (int i = kRate; i < 2 * kRate; ++i)
        after = std::max(after, std::abs(double(sound[2 * i])));
    EXPECT_LT(before, 100.0);
    EXPECT_GT(after, 4000.0);
}

TEST_F(ChunkJoin, MoreChunksThanFilesMayBeOpenAtOnceJoin)
{
    // Forty one-frame chunks, with room for sixteen more open files than now.
    std::vector<std::string> paths;
    for (std::uint64_t k = 0; k < kDemoFrames; ++k)
        paths.push_back(Chunk(k, k + 1).string());
    const auto open =
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = rlim_t(open + 16);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const fs::path out = m_Dir / "joined.mp4";
    std::string error, summary;
    const bool joined = JoinChunks(out.string(), paths, error, &summary);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(joined) << error;
    EXPECT_NE(summary.find("40 frames"), std::string::npos) << summary;
    EXPECT_EQ(PyreTest::DecodeVideoFrames(out).size(), 40u);
}

TEST_F(ChunkJoin, RefusesMissingShortTruncatedOverlappingAndForeignChunks)
{
    const fs::path a = Chunk(0, 20), b = Chunk(20, 40);
    ExpectRefused({a}, "frames 20 to 39 are missing");
    ExpectRefused({b}, "frames 0 to 19 are missing");
    ExpectRefused({a, b, m_Dir / "nowhere.mp4"}, "nowhere.mp4");

    const fs::path overlap = Chunk(10, 30);
    ExpectRefused({a, overlap, b}, "overlaps");

    const fs::path shortChunk = Chunk(20, 40, 7);
    ExpectRefused({a, shortChunk}, "short chunk: 7 of the 20 frames");

    // Cut in the middle: the index at the front still promises every frame.
    const fs::path cut = m_Dir / "cut.mp4";
    fs::copy_file(b, cut);
    fs::resize_file(cut, fs::file_size(b) * 2 / 3);
    ExpectRefused({a, cut}, "cut.mp4");

    // A whole recording with sound, not a chunk.
    const fs::path whole = m_Dir / "whole.mp4";
    {
        CVideoRecorder recorder;
        TRecordOptions options;
        options.Path = whole.string();
        options.Width = kW;
        options.Height = kH;
        options.Fps = kFps;
        std::string error;
        ASSERT_TRUE(recorder.Open(options, error)) << error;
        const std::vector<std::uint8_t> rgba = Picture(0);
        ASSERT_TRUE(recorder.Write(0, rgba.data(), kW, kH, error)) << error;
        ASSERT_TRUE(recorder.Finish(true, error)) << error;
    }
    ExpectRefused({whole}, "not a chunk of a ranged recording");
    ExpectRefused({a, b, a}, "overlaps");
}

// Music the chunks started that cannot be read would leave the joined video
// silent: the join is refused, naming the file, unless that is allowed.
TEST_F(ChunkJoin, MusicThatCannotBeReadRefusesTheJoinUnlessAllowed)
{
    const fs::path a = Chunk(0, 20), b = Chunk(20, 40);
    fs::remove(m_Music);
    ExpectRefused({a, b}, "cannot read the music " + m_Music.string());

    const fs::path out = m_Dir / "joined.mp4";
    std::string error;
    TJoinOptions allowed;
    allowed.AllowMissingMusic = true;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(JoinChunks(out.string(), {a.string(), b.string()}, error, nullptr, allowed))
        << error;
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(m_Music.string()), std::string::npos) << printed;
    EXPECT_EQ(PyreTest::DecodeVideoFrames(out).size(), 40u);
}

// Chunks of another run (another demo, changed files, other settings) are
// refused, naming both; so is a chunk without an identity among others.
TEST_F(ChunkJoin, ChunksOfAnotherRunAreRefusedNamingThem)
{
    const fs::path a = Chunk(0, 20);
    m_Run = "fedcba9876543210";
    const fs::path other = Chunk(20, 40);
    ExpectRefused({a, other}, other.string() + ": from another run than " + a.string());
    m_Run.clear();
    ExpectRefused({a, Chunk(20, 40)}, "from another run");
}

// One file started under many spellings is one file: each start replaces
// the one before (one decoder, the sound of one track), and so many
// spellings neither exceed the music-file limit nor add up.
TEST_F(ChunkJoin, OneFileUnderManySpellingsIsMixedOnce)
{
    std::vector<std::string> names;
    std::string dots;
    for (std::size_t k = 0; k < 4 * CMusicTrack::kMaxFiles; ++k, dots += "./")
        names.push_back((m_Dir.Path() / dots).string() + m_Music.filename().string());
    const fs::path a = Chunk(0, 20, ~0ull, names), b = Chunk(20, 40, ~0ull, names);
    const fs::path out = m_Dir / "joined.mp4";
    std::string error;
    ASSERT_TRUE(JoinChunks(out.string(), {a.string(), b.string()}, error)) << error;
    CAudioDecoder decoder;
    ASSERT_TRUE(decoder.Open(out.string(), error)) << error;
    std::vector<std::int16_t> sound(std::size_t(4 * kRate) * 2);
    sound.resize(decoder.Read(sound.data(), 4 * kRate) * 2);
    double loudest = 0.0;
    for (std::int16_t s : sound)
        loudest = std::max(loudest, std::abs(double(s)));
    EXPECT_GT(loudest, 6000.0);
    EXPECT_LT(loudest, 10000.0) << "the tone's level is 8000: more than one track played";
    fs::remove(out);

    // As many different files as the limit allows play; one more is refused.
    std::vector<std::string> files;
    for (std::size_t k = 0; k <= CMusicTrack::kMaxFiles; ++k)
    {
        files.push_back((m_Dir / ("music-" + std::to_string(k) + ".wav")).string());
        fs::copy_file(m_Music, files.back());
    }
    const fs::path c = Chunk(0, 20, ~0ull, files), d = Chunk(20, 40, ~0ull, files);
    ExpectRefused({c, d}, "more than 64 music files at once");
}

TEST(ChunkRecording, OnlyIntoMp4)
{
    PyreTest::CTempDir dir("pyre-chunk");
    CVideoRecorder recorder;
    TRecordOptions options;
    options.Path = (dir / "chunk.mkv").string();
    options.Width = kW;
    options.Height = kH;
    options.VideoOnly = true;
    options.EndFrame = 10;
    std::string error;
    EXPECT_FALSE(recorder.Open(options, error));
    EXPECT_NE(error.find(".mp4"), std::string::npos) << error;
}

// The run's music recorded beside the chunks is copied into the join: the
// same pictures and the same sound as a join that encodes the music itself.
// Music of another run, or without a start the chunks saw, or a second music
// file, refuses the join.
TEST_F(ChunkJoin, MusicRecordedBesideTheChunksIsCopiedAsTheJoinWouldEncodeIt)
{
    const std::vector<fs::path> chunks = {Chunk(0, 20), Chunk(20, 40)};
    const fs::path music = Music(m_Run);
    const fs::path encoded = m_Dir / "encoded.mp4", copied = m_Dir / "copied.mp4";
    std::string error, summary;
    ASSERT_TRUE(JoinChunks(encoded.string(), {chunks[0].string(), chunks[1].string()}, error))
        << error;
    ASSERT_TRUE(JoinChunks(
        copied.string(), {chunks[1].string(), music.string(), chunks[0].string()}, error, &summary))
        << error;
    EXPECT_NE(summary.find("40 frames"), std::string::npos) << summary;
    const std::vector<PyreTest::TMediaStream> streams = PyreTest::ProbeMedia(copied);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].packets, 40);
    EXPECT_EQ(streams[1].codec, "aac");
    EXPECT_EQ(PyreTest::DecodeVideoFrames(copied), PyreTest::DecodeVideoFrames(encoded));
    const std::vector<std::int16_t> sound = Sound(copied);
    EXPECT_GT(sound.size(), std::size_t(3 * kRate) * 2);
    EXPECT_TRUE(sound == Sound(encoded));

    ExpectRefused({chunks[0], chunks[1], Music("fedcba9876543210")}, "the music of another run");
    ExpectRefused({chunks[0], chunks[1], Music(m_Run, false)}, "lacks the music start at frame 5");
    ExpectRefused({chunks[0], music, chunks[1], Music(m_Run)}, "a second music file");
    ExpectRefused({music}, "only music");
}

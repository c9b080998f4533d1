// Recording to video: the file read back with FFmpeg has the frames rendered,
// the music from the position and the frame it started at, audio and video of
// the same length; outputs that cannot be written fail cleanly.

#include "orka/audio/MusicStart.h"
#include "orka/media/AudioDecoder.h"
#include "orka/media/MediaWriter.h"
#include "orka/media/VideoRecorder.h"
#include "orka/shell/Application.h"
#include "tests/support/OutputReadBack.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace Orka::Shell;
using namespace Orka::Media;
namespace fs = std::filesystem;

namespace
{

constexpr int kRate = Orka::Media::OutputRate;

// A rising tone (200 Hz climbing 100 Hz a second), so that every position
// in the file sounds different; the right channel at half the level.
double Chirp(int sample)
{
    const double t = static_cast<double>(sample) / kRate;
    return 12000.0 * std::sin(2.0 * M_PI * (200.0 * t + 50.0 * t * t));
}

std::vector<std::int16_t> ChirpSamples(int frames)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        samples[2 * i] = static_cast<std::int16_t>(Chirp(i));
        samples[2 * i + 1] = static_cast<std::int16_t>(Chirp(i) / 2);
    }
    return samples;
}

// Renders a fixed number of frames; the music starts at one of them, as the
// music effect's first run does.
class CMusicApp : public CApplication
{
public:
    CMusicApp(int frames, int musicFrame, std::string file, double seek)
        : m_Frames(frames), m_MusicFrame(musicFrame), m_File(std::move(file)), m_Seek(seek)
    {
    }
    int OnFrameRender(double /*time*/) override
    {
        if (m_Frame == m_MusicFrame)
            Orka::Audio::NotifyMusicStart(m_File, m_Seek);
        if (m_Frame == m_Frames)
            RequestExit(0);
        ++m_Frame;
        return 0;
    }
    std::vector<std::string> GetMusicFiles() const override { return m_Named; }

    // The files the application says it may play before it starts.
    std::vector<std::string> m_Named;
    int Rendered() const { return m_Frame; }

private:
    int m_Frames;
    int m_MusicFrame;
    std::string m_File;
    double m_Seek;
    int m_Frame = 0;
};

// Root mean square of the left channel over [first, first + count).
double Rms(const std::vector<std::int16_t>& stereo, int first, int count)
{
    double sum = 0.0;
    for (int i = first; i < first + count; ++i)
        sum += double(stereo[2 * i]) * stereo[2 * i];
    return std::sqrt(sum / count);
}

class Record : public ::testing::Test
{
protected:
    PyreTest::CTempDir m_Dir{"pyre-record"};

    static SRunOptions Options(const fs::path& video)
    {
        SRunOptions options;
        options.headless = true;
        options.width = 64;
        options.height = 48;
        options.fps = 30;
        options.recordPath = video.string();
        return options;
    }
};

} // namespace

TEST_F(Record, VideoHasTheFramesAndTheMusicFromWhereItStarted)
{
    const fs::path music = m_Dir / "music.wav";
    std::string error;
    const std::vector<std::int16_t> samples = ChirpSamples(4 * kRate);
    ASSERT_TRUE(Orka::Media::WriteAudioFile(music.string(), samples.data(), 4 * kRate, error))
        << error;

    // 30 frames (one second); at frame 6 (0.2 s) the music starts at 1.5 s.
    // PNG frames come from the same read-back.
    const fs::path video = m_Dir / "demo.mp4";
    SRunOptions options = Options(video);
    options.pngDirectory = (m_Dir / "frames").string();
    CMusicApp app(30, 6, music.string(), 1.5);
    app.SetRunOptions(options);
    ASSERT_EQ(app.Run(true), 0);
    EXPECT_FALSE(fs::exists(video.string() + ".part"));
    EXPECT_TRUE(fs::exists(m_Dir / "frames/frame-00029.png"));
    EXPECT_FALSE(fs::exists(m_Dir / "frames/frame-00030.png"));

    const std::vector<PyreTest::TMediaStream> streams = PyreTest::ProbeMedia(video);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].type, "video");
    EXPECT_EQ(streams[0].codec, Orka::Media::CVideoRecorder::Mp4VideoCodecName());
    EXPECT_EQ(streams[0].packets, 30);
    EXPECT_EQ(streams[1].type, "audio");
    EXPECT_EQ(streams[1].codec, "aac");

    Orka::Media::CAudioDecoder decoder;
    ASSERT_TRUE(decoder.Open(video.string(), error)) << error;
    std::vector<std::int16_t> sound(2 * 2 * kRate);
    const int got = static_cast<int>(decoder.Read(sound.data(), 2 * kRate));
    // As long as the video, within one frame.
    EXPECT_NEAR(got, kRate, kRate / 30);
    ASSERT_GT(got, kRate / 2);

    // Silence until frame 6, then the music from 1.5 s on. (The coder smears
    // the abrupt start a little: the comparison starts a little later.)
    const int start = 6 * kRate / 30;
    EXPECT_LT(Rms(sound, 0, start - 1024), 30.0);
    const int from = start + 1024, count = 4096;
    double error2 = 0.0, wrong2 = 0.0;
    for (int i = from; i < from + count; ++i)
    {
        const double expected = Chirp(int(1.5 * kRate) + i - start);
        const double elsewhere = Chirp(int(1.4 * kRate) + i - start);
        error2 += (sound[2 * i] - expected) * (sound[2 * i] - expected);
        wrong2 += (sound[2 * i] - elsewhere) * (sound[2 * i] - elsewhere);
    }
    const double signal = Rms(sound, from, count);
    EXPECT_GT(signal, 5000.0);
    EXPECT_LT(std::sqrt(error2 / count), 0.1 * signal);
    EXPECT_GT(std::sqrt(wrong2 / count), 0.5 * signal);
}

// A recording whose music cannot be read would be silent: it stops, naming
// the file, before its first frame when the application names the file, and
// at the music's start otherwise; the recording is then gone. Allowed, the
// recording is made, saying once that the music is missing.
TEST_F(Record, MusicThatCannotBeReadStopsTheRecordingUnlessAllowed)
{
    const std::string missing = (m_Dir / "gone.mp3").string();
    const fs::path video = m_Dir / "demo.mp4";
    const auto count = [](const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    const struct
    {
        bool named, allowed;
        int code, rendered; // -1: the frames in flight decide
        const char* says;
    } cases[] = {
        {true, false, 1, 0, "pyre: cannot record the music "},
        {false, false, 1, -1, "cannot read the music "},
        {true, true, 0, 6, "pyre: cannot read the music "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "named " << c.named << ", allowed " << c.allowed);
        CMusicApp app(5, 3, missing, 0.0);
        if (c.named)
            app.m_Named = {missing};
        SRunOptions options = Options(video);
        options.allowMissingMusic = c.allowed;
        app.SetRunOptions(options);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(app.Run(true), c.code);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (c.rendered >= 0)
        {
            EXPECT_EQ(app.Rendered(), c.rendered);
        }
        EXPECT_EQ(count(printed, c.says + missing), 1u) << printed;
        EXPECT_EQ(fs::exists(video), c.code == 0);
    }
}

TEST_F(Record, AnOutputThatCannotBeWrittenFailsWithAMessageAndNoFile)
{
    fs::create_directories(m_Dir.Path());
    const fs::path paths[] = {m_Dir / "missing" / "demo.mp4", m_Dir / "demo.unknown"};
    for (const fs::path& path : paths)
    {
        CMusicApp app(3, -1, "", 0.0);
        app.SetRunOptions(Options(path));
        ::testing::internal::CaptureStderr();
        EXPECT_NE(app.Run(true), 0) << path;
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("cannot record to " + path.string()), std::string::npos) << printed;
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path.string() + ".part"));
    }
}

// Frames handed over in the driver's order (B, G, R, A; bottom row first) are
// recorded as the same file as those frames in R, G, B, A top row first; odd
// sides lose the same column and row either way.
TEST_F(Record, FramesInTheDriversOrderAreRecordedTheSame)
{
    constexpr std::uint32_t kW = 33, kH = 25;
    std::vector<std::uint8_t> rgba(std::size_t(kW) * kH * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = std::uint8_t(i * 7 + i / 97);
    std::vector<std::uint8_t> bgra(rgba.size());
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x)
        {
            const std::uint8_t* from = &rgba[(y * kW + x) * 4];
            std::uint8_t* to = &bgra[((kH - 1 - y) * kW + x) * 4];
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    std::string files[2];
    for (int driver = 0; driver < 2; ++driver)
    {
        const fs::path path = m_Dir / (driver ? "driver.mp4" : "rgba.mp4");
        fs::create_directories(m_Dir.Path());
        CVideoRecorder recorder;
        TRecordOptions options;
        options.Path = path.string();
        options.Width = kW;
        options.Height = kH;
        std::string error;
        ASSERT_TRUE(recorder.Open(options, error)) << error;
        for (std::uint64_t k = 0; k < 3; ++k)
            ASSERT_TRUE(driver ? recorder.Write(k, bgra.data(), kW, kH, error, {true, true})
                               : recorder.Write(k, rgba.data(), kW, kH, error))
                << error;
        ASSERT_TRUE(recorder.Finish(true, error)) << error;
        std::ifstream in(path, std::ios::binary);
        files[driver].assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_FALSE(files[0].empty());
    EXPECT_TRUE(files[0] == files[1]);
}

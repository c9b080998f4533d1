/*
 * Tests the music stream without a sound card: some cases run in silent mode, where only the clock
 * moves, and the device cases let SDL write its output to a file that is compared with the source
 * samples. The fixture writes a three-second WAV and records each start the stream reports, so a
 * case can check both what was played and what was announced. Positions are bytes of 16-bit
 * stereo, four to a frame. The output mode must be set before InitialiseOutput, and the output is
 * shut down before the mode is reset.
 */
#include "orka/audio/MusicStream.h"

#include "orka/audio/AudioOutput.h"
#include "orka/media/MediaWriter.h"
#include "tests/audio/Samples.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace Orka::Audio;

class MusicStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The argument counts frames while the vector holds two values for each, hence the
        // division by two when the file is written.
        m_Samples = PyreTest::RampSamples(3 * 44100);
        m_File = (m_Dir / "ramp.wav").string();
        std::string error;
        ASSERT_TRUE(
            Orka::Media::WriteAudioFile(m_File, m_Samples.data(), m_Samples.size() / 2, error))
            << error;
        // The listener captures this, so TearDown must put the previous one back before the
        // fixture is destroyed.
        m_Previous = SetMusicStartListener([this](const std::string& file, double seconds)
                                           { m_Starts.emplace_back(file, seconds); });
    }
    void TearDown() override
    {
        SetMusicStartListener(std::move(m_Previous));
        // Also covers a test that a failed ASSERT left before its own shutdown.
        ShutdownOutput();
        SetOutputMode(EOutputMode::Auto);
    }

    PyreTest::CTempDir m_Dir{"pyre-music"};
    std::vector<std::int16_t> m_Samples;
    std::string m_File;
    std::vector<std::pair<std::string, double>> m_Starts;
    MusicStartListener m_Previous;
};

TEST(MusicStreamConversion, SecondsToBytesAndBack)
{
    struct SCase
    {
        double seconds;
        std::int64_t bytes;
    };
    // One second is 44100 frames of 4 bytes, 176400. Partial frames are dropped: 2.0001 s is
    // 88204.41 frames and gives 88204 * 4, and 0.99 of a frame gives 0. Negative times clamp to 0.
    for (const SCase& c :
         {SCase{0.0, 0}, SCase{1.0, 176400}, SCase{0.5, 88200}, SCase{2.0001, 88204 * 4},
          SCase{1.0 / 44100.0 * 0.99, 0}, SCase{-3.0, 0}, SCase{600.0, 600ll * 176400}})
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(CMusicStream::SecondsToBytes(c.seconds), c.bytes);
    }
    EXPECT_DOUBLE_EQ(CMusicStream::BytesToSeconds(176400), 1.0);
    // 88203 bytes are 22050.75 frames; the fraction is dropped, leaving 22050 frames or half a
    // second.
    EXPECT_DOUBLE_EQ(CMusicStream::BytesToSeconds(88200 + 3), 0.5); // within a frame
}

// Headless: no device, said once; the stream still keeps its position and
// tells the listener every start.
TEST_F(MusicStreamTest, HeadlessRunsSilentlyAndKeepsItsPosition)
{
    SetOutputMode(EOutputMode::Silent);
    PyreTest::CDebugCapture debug;
    EXPECT_TRUE(InitialiseOutput());
    // The second call must succeed too without repeating the message, which the exact text
    // comparison below checks.
    EXPECT_TRUE(InitialiseOutput());
    EXPECT_EQ(debug.Text(),
              "Audio: headless run, no audio output; music keeps its position silently\n");
    EXPECT_FALSE(HasOutputDevice());

    CMusicStream stream;
    std::string error;
    ASSERT_TRUE(stream.Open(m_File, error)) << error;
    EXPECT_FALSE(stream.IsAudible());
    EXPECT_NEAR(stream.DurationSeconds(), 3.0, 1e-3);
    // Seeking a stopped stream only stores the position; the start is reported by Play, with the
    // 1.25 s set here.
    EXPECT_TRUE(stream.SetPosition(CMusicStream::SecondsToBytes(1.25)));
    EXPECT_TRUE(m_Starts.empty()); // not playing yet
    stream.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stream.Pause();
    const double paused = stream.GetPositionSeconds();
    EXPECT_GT(paused, 1.25);
    // The upper bound is far above the 30 ms slept, so a slow machine does not fail the test.
    EXPECT_LT(paused, 2.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stream.GetPositionSeconds(), paused);
    stream.Play();
    // A seek while playing counts as a new start, so both calls here add an entry without another
    // Play.
    stream.SetPositionSeconds(2.0);
    stream.SetPositionSeconds(10.0); // the clock stops at the end of the file
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LE(stream.GetPositionSeconds(), 10.0);

    // The resumed start must equal the paused position exactly, and the last entry carries the
    // requested 10.0 although the file lasts 3 s.
    const std::vector<std::pair<std::string, double>> expected = {
        {m_File, 1.25}, {m_File, paused}, {m_File, 2.0}, {m_File, 10.0}};
    EXPECT_EQ(m_Starts, expected);
}

// Through SDL's "disk" audio driver: the samples the device receives after a
// seek are the file's samples from that frame on, with nothing skipped.
TEST_F(MusicStreamTest, DeviceReceivesTheFilesSamplesFromTheSeekPosition)
{
    // SDL reads these variables when its audio starts, so they are set before InitialiseOutput.
    const std::string raw = (m_Dir / "device.raw").string();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    SetOutputMode(EOutputMode::Device);
    ASSERT_TRUE(InitialiseOutput());
    ASSERT_TRUE(HasOutputDevice());

    CMusicStream stream;
    std::string error;
    ASSERT_TRUE(stream.Open(m_File, error)) << error;
    EXPECT_TRUE(stream.IsAudible());
    const std::int64_t start = 54321;
    // 54321 * 4 + 2 is 217286, which has to land on byte 217284, the start of frame 54321.
    stream.SetPosition(start * 4 + 2); // rounded down to the frame
    stream.Play();
    // The deadline only ends the wait if the position stalls; the check on played below then fails
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stream.GetPosition() < (start + 20000) * 4 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Pausing first makes the position stand still, so the count taken next matches what was
    // played.
    stream.Pause();
    const std::int64_t played = stream.GetPosition() / 4 - start;
    // Closing the device ends the writing, so the raw file is complete before it is read back.
    ShutdownOutput();
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_GE(played, 20000);

    std::ifstream in(raw, std::ios::binary);
    std::vector<std::int16_t> delivered;
    std::int16_t pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof pair))
        delivered.insert(delivered.end(), pair, pair + 2);
    // Silence while the decoder fills its buffer, then the file from start on.
    std::size_t first = 0;
    // Steps by whole frames and looks at the left value only, so the frame at the seek position
    // must have a nonzero left sample for the comparison to line up.
    while (first < delivered.size() && delivered[first] == 0)
        first += 2;
    // The file may hold more than the counted frames; only the first played ones are compared.
    ASSERT_GE(delivered.size() - first, static_cast<std::size_t>(played) * 2);
    const std::vector<std::int16_t> heard(delivered.begin() + first,
                                          delivered.begin() + first + played * 2);
    const std::vector<std::int16_t> expected(m_Samples.begin() + start * 2,
                                             m_Samples.begin() + (start + played) * 2);
    EXPECT_EQ(heard, expected);
    ASSERT_EQ(m_Starts.size(), 1u);
    EXPECT_EQ(m_Starts[0].second, start / 44100.0);
}

// At twice the speed the device receives every second frame of the file,
// and the position counts the file's frames, twice as many as were played.
TEST_F(MusicStreamTest, AtTwiceTheSpeedEverySecondFrameIsPlayed)
{
    const std::string raw = (m_Dir / "fast.raw").string();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    SetOutputMode(EOutputMode::Device);
    ASSERT_TRUE(InitialiseOutput());

    CMusicStream stream;
    stream.SetRate(2.0); // before Open: kept
    std::string error;
    ASSERT_TRUE(stream.Open(m_File, error)) << error;
    EXPECT_EQ(stream.GetRate(), 2.0);
    const std::int64_t start = 1000;
    stream.SetPosition(start * 4);
    stream.Play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for 20000 frames of the file, which at this rate are about 10000 delivered ones.
    while (stream.GetPosition() < (start + 20000) * 4 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stream.Pause();
    const std::int64_t taken = stream.GetPosition() / 4 - start;
    ShutdownOutput();
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_GE(taken, 20000);

    std::ifstream in(raw, std::ios::binary);
    std::vector<std::int16_t> delivered;
    std::int16_t pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof pair))
        delivered.insert(delivered.end(), pair, pair + 2);
    std::size_t first = 0;
    while (first < delivered.size() && delivered[first] == 0)
        first += 2;
    // The position counts file frames, so half of them reached the device; an odd count rounds
    // down.
    const std::size_t played = static_cast<std::size_t>(taken / 2);
    ASSERT_GE(delivered.size() - first, played * 2);
    // Checks a sample of the frames. For i = 97 the source is frame 1000 + 194 = 1194, whose left
    // value is at index 2388.
    for (std::size_t i = 0; i < played; i += 97)
    {
        SCOPED_TRACE(i);
        const std::size_t source = (static_cast<std::size_t>(start) + 2 * i) * 2;
        ASSERT_EQ(delivered[first + 2 * i], m_Samples[source]);
        ASSERT_EQ(delivered[first + 2 * i + 1], m_Samples[source + 1]);
    }
}

TEST_F(MusicStreamTest, AFileThatCannotBeDecodedLeavesTheStreamClosed)
{
    SetOutputMode(EOutputMode::Silent);
    InitialiseOutput();
    CMusicStream stream;
    std::string error;
    ASSERT_TRUE(stream.Open(m_File, error));
    // Opening over a stream that is already open: the failure must also close the earlier file,
    // not leave it playable.
    EXPECT_FALSE(stream.Open((m_Dir / "missing.ogg").string(), error));
    EXPECT_EQ(error, "file doesn't exist");
    EXPECT_FALSE(stream.IsOpen());
    // On a closed stream Play reports no start, a seek is refused and the position reads 0.
    stream.Play();
    EXPECT_FALSE(stream.SetPosition(4000));
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_TRUE(m_Starts.empty());
}

// Taken by name (nothing hears or records the music), a silent stream refuses
// what its name and first bytes tell, and plays, without its length, what
// only a decoder could refuse.
TEST_F(MusicStreamTest, TakenByNameASilentStreamChecksOnlyTheFile)
{
    SetOutputMode(EOutputMode::Silent);
    InitialiseOutput();
    // The switch is static and outlives this test, and TearDown does not reset it. The loop uses
    // EXPECT rather than ASSERT so that the restoring call at the end is reached even after a
    // failed case.
    const bool before = CMusicStream::SetSilentByName(true);
    std::ofstream(m_Dir / "empty.mp3").close();
    std::ofstream(m_Dir / "list.m3u") << "#EXTM3U\nsong.mp3\n";
    std::ofstream(m_Dir / "noise.mp3", std::ios::binary) << std::string("\x01\x02\x03\x04", 4);
    struct SCase
    {
        std::string file;
        const char* error; // "" when it opens
    };
    const SCase cases[] = {
        {m_File, ""},
        {(m_Dir / "noise.mp3").string(), ""},
        {(m_Dir / "missing.ogg").string(), "file doesn't exist"},
        {m_Dir.Path().string(), "not a file"},
        {(m_Dir / "empty.mp3").string(), "empty file"},
        {(m_Dir / "list.m3u").string(),
         "a text file, not audio or video (a playlist: name one of the files it lists)"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        CMusicStream stream;
        std::string error;
        // An empty expected text stands for success, so one table field decides both the result
        // and the message, which must stay empty when the file opens.
        EXPECT_EQ(stream.Open(c.file, error), *c.error == '\0');
        EXPECT_EQ(error, c.error);
        if (!stream.IsOpen())
            continue;
        // Holds even for the valid three-second WAV, since its length is not looked up in this
        // mode.
        EXPECT_EQ(stream.DurationSeconds(), 0.0);
        stream.Play();
        EXPECT_TRUE(stream.SetPositionSeconds(10.0)); // past the end: the length is unknown
        EXPECT_GE(stream.GetPositionSeconds(), 10.0);
    }
    CMusicStream::SetSilentByName(before);
}

} // namespace

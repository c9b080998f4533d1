#include "orka/media/AudioDecoder.h"

#include "orka/media/MediaWriter.h"
#include "tests/audio/Samples.h"
#include "tests/support/TempDir.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

using Orka::Media::CAudioDecoder;

// A 440 Hz tone, left and right in opposite phase.
std::vector<std::int16_t> ToneSamples(int frames)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        const double v = 12000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0);
        samples[2 * i] = static_cast<std::int16_t>(v);
        samples[2 * i + 1] = static_cast<std::int16_t>(-v);
    }
    return samples;
}

// Binds socket to 127.0.0.1:port (0: any free port); returns the port, or -1.
int BindLoopback(int socket, int port = 0)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

std::vector<std::int16_t> ReadAll(CAudioDecoder& decoder)
{
    std::vector<std::int16_t> all;
    std::int16_t chunk[2 * 1000];
    while (std::size_t n = decoder.Read(chunk, 1000))
        all.insert(all.end(), chunk, chunk + n * 2);
    return all;
}

class AudioDecoderTest : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const std::vector<std::int16_t>& samples)
    {
        const std::string path = (m_Dir / name).string();
        std::string error;
        EXPECT_TRUE(Orka::Media::WriteAudioFile(path, samples.data(), samples.size() / 2, error))
            << name << ": " << error;
        return path;
    }

    PyreTest::CTempDir m_Dir{"pyre-audio"};
};

TEST_F(AudioDecoderTest, WavSamplesArriveUnchangedAndSeeksAreExact)
{
    const auto samples = PyreTest::RampSamples(3 * 44100);
    CAudioDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(Write("ramp.wav", samples), error)) << error;
    EXPECT_NEAR(decoder.DurationSeconds(), 3.0, 1e-3);
    EXPECT_EQ(ReadAll(decoder), samples);
    EXPECT_EQ(decoder.PositionFrame(), 3 * 44100);

    for (std::int64_t frame : {100000, 12345, 0, 3 * 44100 - 1})
    {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(decoder.SeekFrame(frame));
        std::int16_t got[2];
        ASSERT_EQ(decoder.Read(got, 1), 1u);
        EXPECT_EQ(got[0], samples[2 * frame]);
        EXPECT_EQ(got[1], samples[2 * frame + 1]);
    }
    EXPECT_FALSE(decoder.SeekFrame(10 * 44100));
    std::int16_t got[2];
    EXPECT_EQ(decoder.Read(got, 1), 0u);
}

// Every format decodes to the tone's length at 44100 Hz stereo (Opus is
// resampled from 48 kHz both ways), keeps the channels apart, and a seek lands
// on the very sample a linear decode delivers at that frame.
TEST_F(AudioDecoderTest, EveryFormatDecodesAndSeeksToTheLinearDecodesSample)
{
    const int frames = 2 * 44100;
    const auto tone = ToneSamples(frames);
    for (const char* name : {"tone.mp3", "tone.ogg", "tone.opus", "tone.flac", "tone.wav"})
    {
        SCOPED_TRACE(name);
        CAudioDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(Write(name, tone), error)) << error;
        const auto all = ReadAll(decoder);
        EXPECT_NEAR(static_cast<double>(all.size() / 2), frames, 0.03 * frames);
        double sumLeft = 0.0, sumMixed = 0.0;
        for (std::size_t i = 0; i + 1 < all.size(); i += 2)
        {
            sumLeft += std::abs(all[i]);
            sumMixed += std::abs(all[i] + all[i + 1]);
        }
        EXPECT_GT(sumLeft / (all.size() / 2), 5000.0); // the tone is there
        EXPECT_LT(sumMixed, 0.05 * sumLeft);           // and in opposite phase

        for (std::int64_t frame : {60000, 777, 30001})
        {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(decoder.SeekFrame(frame));
            std::int16_t got[8];
            ASSERT_EQ(decoder.Read(got, 4), 4u);
            EXPECT_EQ(
                std::vector<std::int16_t>(got, got + 8),
                std::vector<std::int16_t>(all.begin() + 2 * frame, all.begin() + 2 * frame + 8));
        }
    }
}

// Damaged files and names that are not local files give a reason and no
// decoder; no connection is made and no other protocol runs.
// A 16-bit WAV file at any rate with any number of channels: a 50 Hz tone
// in every channel.
std::string WavAt(int rate, int samples, int channels = 1)
{
    std::string bytes;
    const auto put = [&](std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes += char((value >> (8 * i)) & 0xFF);
    };
    bytes += "RIFF";
    const auto block = 2u * std::uint32_t(channels);
    put(36 + block * std::uint32_t(samples), 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(std::uint32_t(channels), 2);
    put(std::uint32_t(rate), 4);
    put(std::uint32_t(rate) * block, 4);
    put(block, 2);
    put(16, 2);
    bytes += "data";
    put(block * std::uint32_t(samples), 4);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            put(std::uint16_t(std::int16_t(10000.0 * std::sin(2.0 * M_PI * 50.0 * i / rate))), 2);
    return bytes;
}

// Rates below music's are refused when opened (a 1 Hz file of 8 KB was
// stretched into gigabytes); from 8000 Hz on, a file is resampled piece by
// piece into the same tone.
TEST_F(AudioDecoderTest, RatesBelowMusicsAreRefusedAndLowRatesResampleInPieces)
{
    for (const int rate : {1, 100, 7999})
    {
        SCOPED_TRACE(rate);
        const std::string path = (m_Dir / "low.wav").string();
        std::ofstream(path, std::ios::binary) << WavAt(rate, 4000);
        CAudioDecoder decoder;
        std::string error;
        EXPECT_FALSE(decoder.Open(path, error));
        EXPECT_NE(error.find("sample rate of " + std::to_string(rate) + " Hz"), std::string::npos)
            << error;
    }
    for (const int rate : {8000, 11025, 96000})
    {
        SCOPED_TRACE(rate);
        const std::string path = (m_Dir / "ok.wav").string();
        std::ofstream(path, std::ios::binary) << WavAt(rate, 3 * rate);
        CAudioDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(path, error)) << error;
        const std::vector<std::int16_t> all = ReadAll(decoder);
        EXPECT_NEAR(double(all.size() / 2), 3.0 * 44100, 64);
        // The same tone throughout, at the level mono is spread to stereo at.
        double level = 0.0, wrong = 0.0;
        for (std::size_t i = 1000; i + 1000 < all.size() / 2; ++i)
            level = std::max(level, std::abs(double(all[2 * i])));
        EXPECT_GT(level, 6000.0);
        for (std::size_t i = 1000; i + 1000 < all.size() / 2; ++i)
            wrong = std::max(wrong, std::abs(all[2 * i] - level * std::sin(2.0 * M_PI * 50.0 *
                                                                           double(i) / 44100.0)));
        EXPECT_LT(wrong, 0.03 * level);
    }
}

// A file whose channels cannot be mixed to stereo is refused when opened
// (64 channels played silent, and recorded silent, without a word).
TEST_F(AudioDecoderTest, ChannelsThatCannotBeMixedToStereoAreRefused)
{
    const std::string path = (m_Dir / "channels.wav").string();
    std::ofstream(path, std::ios::binary) << WavAt(44100, 4410, 64);
    CAudioDecoder decoder;
    std::string error;
    EXPECT_FALSE(decoder.Open(path, error));
    EXPECT_EQ(error, "cannot mix its 64 channels to stereo");

    std::ofstream(path, std::ios::binary) << WavAt(44100, 4410, 6);
    ASSERT_TRUE(decoder.Open(path, error)) << error;
    EXPECT_NEAR(double(ReadAll(decoder).size() / 2), 4410.0, 64.0);
}

TEST_F(AudioDecoderTest, RefusesDamagedFilesAndNonLocalNames)
{
    const std::string mp3 = Write("good.mp3", ToneSamples(44100));
    std::ifstream in(mp3, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto writeBytes = [&](const std::string& name, const std::string& content)
    {
        std::ofstream((m_Dir / name).string(), std::ios::binary) << content;
        return (m_Dir / name).string();
    };
    std::filesystem::create_directory(m_Dir / "folder.mp3");
    const std::vector<std::string> refused = {
        writeBytes("empty.mp3", ""),
        writeBytes("text.mp3", std::string(4000, 'x')),
        writeBytes("header.mp3", bytes.substr(0, 40)),
        (m_Dir / "folder.mp3").string(),
        (m_Dir / "missing.mp3").string(),
        "http://127.0.0.1:9/music.mp3",
        "pipe:0",
        "concat:" + mp3 + "|" + mp3,
    };
    for (const std::string& path : refused)
    {
        SCOPED_TRACE(path);
        CAudioDecoder decoder;
        std::string error;
        EXPECT_FALSE(decoder.Open(path, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(decoder.IsOpen());
    }

    // Files that name network addresses: FFmpeg may follow them only to
    // local files, so nothing connects to the listening TCP socket (a
    // playlist) and no UDP port is taken (a session description).
    const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int tcpPort = BindLoopback(tcp);
    ASSERT_EQ(::listen(tcp, 4), 0);
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int udpPort = BindLoopback(udp);
    ::close(udp); // free again: whoever binds it next shows
    const std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n"
                                 "#EXTINF:10.0,\nhttp://127.0.0.1:" +
                                 std::to_string(tcpPort) + "/music.mp3\n#EXT-X-ENDLIST\n";
    const std::string session = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=x\r\nc=IN IP4 "
                                "127.0.0.1\r\nt=0 0\r\nm=audio " +
                                std::to_string(udpPort) + " RTP/AVP 0\r\n";
    for (const auto& [name, content] : {std::pair{"list.m3u8", playlist}, {"live.sdp", session}})
    {
        SCOPED_TRACE(name);
        CAudioDecoder decoder;
        std::string error;
        const bool opened = decoder.Open(writeBytes(name, content), error);
        std::int16_t got[2];
        EXPECT_TRUE(!opened || decoder.Read(got, 1) == 0);
        EXPECT_LT(::accept(tcp, nullptr, nullptr), 0) << "a connection was made";
        const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
        EXPECT_EQ(BindLoopback(probe, udpPort), udpPort) << "the UDP port was taken";
        ::close(probe);
    }
    ::close(tcp);

    // A file cut in the middle plays what it has.
    CAudioDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(writeBytes("cut.mp3", bytes.substr(0, bytes.size() / 2)), error));
    const auto all = ReadAll(decoder);
    EXPECT_GT(all.size() / 2, 44100u / 4);
    EXPECT_LT(all.size() / 2, 44100u);
}

} // namespace

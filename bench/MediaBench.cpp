// Music and video decoding against the limits of this machine, measured in
// the same run:
//   - decoding a 60-second stereo mp3 to 16-bit PCM at 44100 Hz, in seconds
//     of audio per second of CPU ("x_realtime"; goal: at least 100), beside a
//     plain read of the same file;
//   - a 640x480 video texture's frame on the render thread (the newest frame
//     copied and uploaded when the texture is used) beside a plain upload of
//     a texture of the same size, alternately so that a change of machine
//     load affects both; "ratio" is video / plain of the median times (goal:
//     at most 2). Between frames the render thread waits as long as the rest
//     of a 30 fps frame would take, while the player decodes the next frame
//     on its own thread, as in a demo;
//   - the player's decoding alone (decode and convert, frames per second),
//     which must stay above the video's 30 frames per second.

#include "bench/Median.h"
#include "orka/media/AudioDecoder.h"
#include "orka/media/MediaWriter.h"
#include "orka/media/VideoPlayer.h"
#include "orka/pyre/FrameClock.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/TextureMap.h"
#include "orka/pyre/VideoTexture.h"
#include "tests/support/GlEngine.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <epoxy/gl.h>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

using namespace Orka::Pyre;
using namespace Orka::Pyre::Device;
using namespace Orka::Media;

namespace
{

constexpr double kMusicSeconds = 60.0;
constexpr int kVideoWidth = 640;
constexpr int kVideoHeight = 480;
constexpr int kVideoFps = 30;
constexpr int kVideoFrames = 90;

// The files, made once per run in a temporary folder.
struct SFiles
{
    PyreTest::CTempDir dir{"pyre-media-bench"};
    std::string mp3 = (dir / "music.mp3").string();
    std::string video = (dir / "clip.mkv").string();
    std::string error;

    SFiles()
    {
        const int frames = static_cast<int>(kMusicSeconds * 44100);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / 44100.0;
            samples[2 * i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 220 * t));
            samples[2 * i + 1] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 330 * t));
        }
        if (!Orka::Media::WriteAudioFile(mp3, samples.data(), samples.size() / 2, error, 128000))
            return;
        Orka::Media::WriteVideoFile(
            video, kVideoWidth, kVideoHeight, kVideoFps, kVideoFrames,
            [](int k, std::uint8_t* rgb)
            {
                for (int y = 0; y < kVideoHeight; ++y)
                    for (int x = 0; x < kVideoWidth; ++x)
                    {
                        std::uint8_t* p = rgb + (std::size_t(y) * kVideoWidth + x) * 3;
                        p[0] = static_cast<std::uint8_t>(x + k * 4);
                        p[1] = static_cast<std::uint8_t>(y - k * 2);
                        p[2] = static_cast<std::uint8_t>((x ^ y) + k);
                    }
            },
            error);
    }
};

SFiles& Files()
{
    static SFiles files;
    return files;
}

void BM_Mp3Decode(benchmark::State& state)
{
    if (!Files().error.empty())
    {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    std::vector<std::int16_t> chunk(2 * 4096);
    std::size_t frames = 0;
    for (auto _ : state)
    {
        Orka::Media::CAudioDecoder decoder;
        std::string error;
        if (!decoder.Open(Files().mp3, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        while (std::size_t n = decoder.Read(chunk.data(), 4096))
            frames += n;
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsRate);
}

void BM_Mp3PlainRead(benchmark::State& state)
{
    std::vector<char> bytes;
    for (auto _ : state)
    {
        std::ifstream in(Files().mp3, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

using PyreBench::Median;

void BM_PairedVideoFrame(benchmark::State& state)
{
    PyreTest::CGlTestContext gl(64, 48);
    if (!gl.Ok() || !Files().error.empty())
    {
        state.SkipWithError(gl.Ok() ? Files().error.c_str() : gl.Error().c_str());
        return;
    }
    CPyre pyre;
    PyreTest::StartEngine(pyre, gl);

    // The plain side: a texture of the same size, its texels rewritten and uploaded.
    TexturePtr plain = gl.Device()->CreateTexture(kVideoWidth, kVideoHeight, EFormat::X8R8G8B8);
    std::vector<std::uint8_t> texels(std::size_t(kVideoWidth) * kVideoHeight * 4, 0x80);
    auto plainFrame = [&](int k)
    {
        TLockedRect locked;
        if (plain->LockRect(locked, kLockDiscard))
        {
            texels[0] = static_cast<std::uint8_t>(k);
            std::memcpy(locked.pBits, texels.data(), texels.size());
            plain->UnlockRect();
        }
        glFinish();
    };

    // The video side: the fixed-step clock moves one video frame per
    // iteration; the texture is used, so the frame is decoded and uploaded.
    SetFrameClock({0.0, true});
    std::unique_ptr<CTexture> video(LoadTextureByName(Files().video));
    video->OnRestoreDevice();
    if (!video->GetDeviceTexture())
    {
        state.SkipWithError("the video texture did not start");
        return;
    }
    int frame = 0;
    double clock = 0.0;
    auto videoFrame = [&]
    {
        clock += 1.0 / kVideoFps;
        SetFrameClock({clock, true});
        benchmark::DoNotOptimize(video->GetDeviceTexture().get());
        glFinish();
    };

    using Clock = std::chrono::steady_clock;
    std::vector<double> plainTimes, videoTimes;
    for (auto _ : state)
    {
        if (++frame >= kVideoFrames - 1)
        {
            // The clip ended: start it again, outside the timing.
            state.PauseTiming();
            frame = 0;
            clock = 0.0;
            SetFrameClock({clock, true});
            video->OnLostDevice();
            video->OnRestoreDevice();
            video->GetDeviceTexture();
            state.ResumeTiming();
        }
        // The rest of the frame, during which the player works ahead.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kVideoFps));
        state.ResumeTiming();
        const auto t0 = Clock::now();
        plainFrame(frame);
        const auto t1 = Clock::now();
        videoFrame();
        const auto t2 = Clock::now();
        plainTimes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        videoTimes.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double plainMedian = Median(plainTimes), videoMedian = Median(videoTimes);
    state.counters["plain_ms"] = plainMedian;
    state.counters["video_ms"] = videoMedian;
    state.counters["ratio"] = plainMedian > 0.0 ? videoMedian / plainMedian : 0.0;
    video.reset();
    SetFrameClock({});
}

// Decoding as fast as the player can: every frame asked for at once.
void BM_VideoDecode(benchmark::State& state)
{
    if (!Files().error.empty())
    {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    std::vector<std::uint8_t> texels(std::size_t(kVideoWidth) * kVideoHeight * 4);
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        CVideoPlayer player;
        std::string error;
        if (!player.Open(Files().video, false, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        player.Start(0.0);
        for (int k = 0; k < kVideoFrames; ++k)
            if (player.HasNewFrame((k + 0.5) / kVideoFps, true))
                player.CopyNewestFrame(texels.data(), std::size_t(kVideoWidth) * 4), ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Mp3Decode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Mp3PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedVideoFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_VideoDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

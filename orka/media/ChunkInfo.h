#pragma once
// What a recorded chunk says about itself, stored in its file's metadata: the
// range of the whole run it was asked for, the frames it holds, the frames of
// the whole run and the music the demo started up to its end. The join of
// chunks checks them against each other and mixes the music from them.

#include "orka/media/MusicTrack.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orka::Media
{

// The metadata key that holds the text.
inline constexpr const char* kChunkMetadataKey = "pyre_chunk";
// The largest text read back, and the most music starts in it.
inline constexpr std::size_t kMaxChunkInfoBytes = 1 << 20;
inline constexpr std::size_t kMaxChunkMusicStarts = 10000;
// What a description may say: the frame rates the player records at, frame
// numbers of runs up to a year at 30 per second, music positions up to 100
// days, and a run identity of up to 128 hexadecimal digits.
inline constexpr double kMinChunkFps = 0.001;
inline constexpr double kMaxChunkFps = 100000.0;
inline constexpr std::uint64_t kMaxChunkFrame = 1'000'000'000;
inline constexpr double kMaxChunkMusicSeconds = 100.0 * 86400.0;
inline constexpr std::size_t kMaxRunIdentity = 128;

struct TChunkInfo
{
    // Frames First to End - 1 were asked for; Frames were written (fewer
    // when the demo ends inside the range or the render stopped).
    std::uint64_t First = 0;
    std::uint64_t End = 0;
    std::uint64_t Frames = 0;
    // Frames of the whole run, and its frame rate.
    std::uint64_t DemoFrames = 0;
    double Fps = 0.0;
    // The identity of the run (RunIdentity.h): the chunks of one run share
    // it. Empty for chunks recorded without one.
    std::string Run;
    std::vector<TMusicStart> Music;

    // The frames a complete chunk of this range holds.
    std::uint64_t ExpectedFrames() const
    {
        const std::uint64_t end = End < DemoFrames ? End : DemoFrames;
        return end > First ? end - First : 0;
    }
};

std::string FormatChunkInfo(const TChunkInfo& info);
// False with a reason ("not a chunk of a ranged recording", "bad line 3")
// when text is not what FormatChunkInfo makes.
bool ParseChunkInfo(const std::string& text, TChunkInfo& info, std::string& error);

} // namespace Orka::Media

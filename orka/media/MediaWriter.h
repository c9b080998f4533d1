#pragma once
// Writes audio and video files with FFmpeg's encoders, for the content our own
// tools make (the sample demo's music and video clip, test fixtures). The
// container follows the file's extension; the file appears complete or not at
// all (written under a temporary name, then renamed).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Orka::Media
{

// Encodes interleaved 16-bit stereo samples at 44100 Hz. The extension picks
// the format: ".mp3", ".wav", ".flac", ".ogg" (Vorbis), ".opus" and the
// others FFmpeg knows, each with its usual codec (resampled when the codec
// needs another rate, as Opus does), at bitRate bits per second where the
// codec has one. Both writers ask FFmpeg for bit-exact output (no version
// strings, no random identifiers), so one FFmpeg build writes the same bytes
// on every run.
bool WriteAudioFile(const std::string& path, const std::int16_t* samples, std::size_t frames,
                    std::string& error, int bitRate = 192000);

// Draws frame `index` into rgb: width·height pixels of R, G, B bytes, top row first.
using VideoFrameFunction = std::function<void(int index, std::uint8_t* rgb)>;

// Encodes frames frames of width × height at fps frames per second: MPEG-4
// part 2 in ".avi", ".mkv", ".mp4", ".mov" and the like; ".webm" with VP8/VP9.
bool WriteVideoFile(const std::string& path, int width, int height, int fps, int frames,
                    const VideoFrameFunction& draw, std::string& error);

// One picture already coded as PNG (png: the file's bytes) in a Matroska
// file whose header states width x height, which need not be the picture's
// own size: a fixture for what readers do with files that lie.
bool WritePngVideo(const std::string& path, const std::string& png, int width, int height,
                   std::string& error);

} // namespace Orka::Media

#pragma once
// The sample demo's soundtrack and video clip, made from code and encoded by
// FFmpeg: "mp3.mp3", a synthesised track at 120 beats per minute (a kick on
// every beat, hats between, a bass line and an arpeggio over four chords),
// and "clip.mkv", a short plasma whose rings burst on the same beat. The
// demo plays the music from its start; the twisted mesh pulses on the beat
// and shows the clip at the end of its section.
// Called by the sample generator (SampleDemo.cpp).

#include <cstdint>
#include <string>
#include <vector>

namespace Lumo
{
class CDocument;
}

namespace PyreSample
{

inline constexpr double kBeatSeconds = 0.5;  // 120 beats per minute
inline constexpr double kMusicLength = 60.0; // seconds of music
inline constexpr double kVideoStart = 17.5;  // the twisted mesh shows the clip
inline constexpr int kClipWidth = 160;
inline constexpr int kClipHeight = 120;
inline constexpr int kClipFps = 24; // a beat every 12 frames
inline constexpr int kClipFrames = 72;

// The encoded files. FFmpeg writes them the same on every run of one build,
// but not necessarily across builds, so they are checked by decoding them
// rather than byte for byte.
std::vector<std::string> MediaSampleFiles();

// The music as interleaved 16-bit stereo samples at 44100 Hz.
std::vector<std::int16_t> SynthesiseMusic();
// Frame k of the clip, kClipWidth x kClipHeight RGB bytes, top row first.
void DrawClipFrame(int k, std::uint8_t* rgb);

// Writes "mp3.mp3" and "clip.mkv" into the working directory.
bool WriteMediaFiles(std::string* error);

// Adds the music effect, the clip texture and the beat to the document; the
// twisted mesh (mesh "twister", effect "shade") must exist.
bool AddMusicAndVideo(Lumo::CDocument& document, std::string* error);

} // namespace PyreSample

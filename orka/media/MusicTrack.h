#pragma once
// The demo's music as one encoded audio stream of a media file: the music
// starts the demo made (file, position in the file, frame) are mixed into
// 44100 Hz stereo and encoded as AAC (or the container's usual codec) so that
// the sound of frame k lies at k / fps seconds. The recorder and the join of
// recorded chunks both go through it, so both make the same sound.

#include "orka/media/MediaOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;

namespace Orka::Media
{

// A music stream started playing File from StreamSeconds during frame Frame.
struct TMusicStart
{
    std::string File;
    double StreamSeconds = 0.0;
    std::uint64_t Frame = 0;

    bool operator==(const TMusicStart&) const = default;
};

class CMusicTrack
{
public:
    // The most music files mixed at once: each holds a decoder open.
    static constexpr std::size_t kMaxFiles = 64;
    // Samples mixed and encoded in one piece, whatever the frame rate.
    static constexpr std::int64_t kMixPiece = 1 << 16;

    explicit CMusicTrack(double fps);
    ~CMusicTrack();
    CMusicTrack(const CMusicTrack&) = delete;
    CMusicTrack& operator=(const CMusicTrack&) = delete;

    // Adds the audio stream to output (before it starts); false with a reason.
    bool Open(CMediaOutput& output, std::string& error);
    // From its frame on, start's file plays from its position; a later start
    // of the same file (by its normalised name: "./a.mp3" is "a.mp3")
    // replaces the earlier one. A file that cannot be read, or one more than
    // kMaxFiles, is false with "cannot read the music FILE: reason" and
    // leaves that start silent.
    bool Start(const TMusicStart& start, std::string& error);
    // Mixes and encodes the sound up to the start of frame `frame`.
    bool EncodeUpTo(std::uint64_t frame, std::string& error);
    // After the last frame: encodes what is left of the mix.
    bool Flush(std::string& error);
    // The encoder's name ("aac"); "no audio" before Open.
    std::string GetCodecName() const;

private:
    struct TState;
    std::unique_ptr<TState> m;
};

// What a recording or a join does with music it cannot read: fail, or, when
// allowed, leave it silent and say so once per file on standard error.
class CMissingMusic
{
public:
    explicit CMissingMusic(bool allowed) : m_Allowed(allowed) {}
    // Starts start on track; false with the reason only when a file that
    // cannot be read is not allowed.
    bool Start(CMusicTrack& track, const TMusicStart& start, std::string& error);

private:
    bool m_Allowed;
    std::vector<std::string> m_Told;
};

} // namespace Orka::Media

#pragma once
// Decodes an audio file (any format FFmpeg reads: mp3, ogg/vorbis, opus, wav,
// flac, ...) into interleaved signed 16-bit stereo at 44100 Hz, the one format
// the music stream plays and the recorder mixes.
//
// Only local regular files are opened: the name goes to FFmpeg as a "file:"
// URL with "file" as the only allowed protocol, so a name taken from a demo
// file can never open a network connection or run another protocol.
//
// Positions are counted in output sample frames from the start of the decoded
// stream, exactly as a linear decode delivers them: a seek decodes forward to
// the frame (reopening the file to go backwards), so a position lands on the
// same sample whatever the container's seeking precision.
//
// Not thread-safe: one thread at a time uses a decoder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Orka::Media
{

inline constexpr int OutputRate = 44100;
inline constexpr int OutputChannels = 2;
// Bytes of one output sample frame (16-bit samples, two channels).
inline constexpr int OutputFrameBytes = OutputChannels * 2;
// The sample rates read: below 8000 Hz is no music (a 1 Hz file would be
// stretched 44100 times).
inline constexpr int MinSampleRate = 8000;
inline constexpr int MaxSampleRate = 1'000'000;

class CAudioDecoder
{
public:
    CAudioDecoder();
    ~CAudioDecoder();
    CAudioDecoder(const CAudioDecoder&) = delete;
    CAudioDecoder& operator=(const CAudioDecoder&) = delete;

    // Opens a local regular file and positions at its first sample. On failure
    // returns false, leaves the decoder closed and sets error to a short
    // reason ("file doesn't exist", "no audio stream", "invalid data ...",
    // a sample rate below MinSampleRate).
    bool Open(const std::string& path, std::string& error);
    // Loads the decoding libraries now rather than at the first Open (for a
    // caller whose first Open must not wait). False with the reason.
    static bool LoadLibraries(std::string& error);
    void Close();
    bool IsOpen() const;
    const std::string& Path() const { return m_Path; }

    // Moves to an exact output sample frame (negative frames mean 0). False
    // when nothing is open, or when the stream ends before the frame (the
    // decoder then stands at the end).
    bool SeekFrame(std::int64_t frame);
    // The output sample frame the next Read starts at.
    std::int64_t PositionFrame() const { return m_Position; }

    // Writes up to frames sample frames (frames * OutputChannels samples) to
    // out; returns how many were produced, 0 at the end of the stream. Damaged
    // packets inside a stream are skipped.
    std::size_t Read(std::int16_t* out, std::size_t frames);

    // Length from the container, 0 when unknown.
    double DurationSeconds() const;

private:
    struct SState;
    bool DecodeMore();
    // Checks the decoded frame and builds the resampler for its format;
    // false for a frame that cannot be used.
    bool PrepareResampler();
    // Converts the next slice of the decoded frame into pending.
    bool ConvertSlice();

    std::unique_ptr<SState> m_State;
    std::string m_Path;
    std::int64_t m_Position = 0;
};

} // namespace Orka::Media

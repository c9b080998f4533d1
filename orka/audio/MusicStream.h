#pragma once
// A music stream: one audio file played through the audio output, with the
// operations the music effect and the editor's transport rely on: open, play
// or resume, pause, seconds to bytes and back, get and set the position.
//
// Positions are byte offsets into the decoded stream (16-bit stereo at
// 44100 Hz, so 4 bytes per sample frame) and are exact to the sample: the
// position is the number of frames the output has taken since the last
// positioning. Decoding runs ahead on the stream's own thread into a ring
// buffer; the audio callback only copies from it. Without an audio device
// (headless, or none could be opened) the stream runs silent on a clock of
// its own and decodes nothing, keeping its position; in a run where nothing
// hears or records the music it does not even open the file with the decoder
// (SetSilentByName).
//
// Every start of playback from a position (Play, or SetPosition while
// playing) is told to the music start listener (MusicStart.h).
//
// All member functions are called on one thread (the render thread).

#include "orka/audio/MusicStart.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Orka::Audio
{

class CMusicStream
{
public:
    CMusicStream();
    ~CMusicStream();
    CMusicStream(const CMusicStream&) = delete;
    CMusicStream& operator=(const CMusicStream&) = delete;

    // Opens a local audio file, stopped at position 0 (an open stream is
    // closed first). False with a short reason when the file cannot be
    // decoded; the stream is then closed.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const;
    // The file as it was opened; empty when closed.
    const std::string& FileName() const { return m_FileName; }

    // Starts or resumes playback from the current position.
    void Play();
    void Pause();
    bool IsPlaying() const { return m_Playing; }
    // True when the stream plays through an audio device (false when silent).
    bool IsAudible() const;

    // floor(seconds · 44100) frames of 4 bytes (negative seconds give 0);
    // and back.
    static std::int64_t SecondsToBytes(double seconds);
    static double BytesToSeconds(std::int64_t bytes);

    // The playback position in bytes; 0 when closed.
    std::int64_t GetPosition() const;
    // Moves playback to a byte position (rounded down to a sample frame).
    // False when closed.
    bool SetPosition(std::int64_t bytes);
    double GetPositionSeconds() const { return BytesToSeconds(GetPosition()); }
    bool SetPositionSeconds(double seconds) { return SetPosition(SecondsToBytes(seconds)); }

    // Length from the file, 0 when unknown or closed.
    double DurationSeconds() const { return m_Duration; }

    // Whether a stream that opens without an audio device takes its file by
    // name: Open checks only that the file is there, is not empty and is not
    // text (a playlist), and no decoder reads it (its length is then
    // unknown). For runs in which nothing hears or records the music (a
    // headless run that records nothing), so that the media libraries are
    // not loaded for a stream nobody hears. Off by default; returns the
    // previous setting.
    static bool SetSilentByName(bool byName);

    // Playback speed: the music advances `rate` seconds per second (0.25 to
    // 4; the pitch changes with it). Kept across Open; 1 by default.
    void SetRate(double rate);
    double GetRate() const { return m_Rate; }

private:
    class CPlayer;
    class CClock;

    std::string m_FileName;
    double m_Duration = 0.0;
    bool m_Playing = false;
    double m_Rate = 1.0;
    std::unique_ptr<CPlayer> m_Player; // with an audio device
    std::unique_ptr<CClock> m_Clock;   // without one
};

} // namespace Orka::Audio

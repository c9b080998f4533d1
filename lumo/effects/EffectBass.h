#pragma once
// Plays the demo's soundtrack: the audio file named by "FileName" is opened
// and played when the effect starts, and the first frame any music effect
// runs puts the music at that effect's local time. That one seek ties the
// music to the demo's timeline once; from then on the music runs on its own
// clock, and neither another music effect, a looping group nor the effect's
// end moves or stops it. The effect draws nothing.

#include "lumo/document/Effect.h"
#include "orka/audio/MusicStream.h"
#include "orka/patterns/RegisteredName.h"

#include <string>

namespace Lumo
{

class CEffectBass : public CEffect<CEffectBass>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectBass");

    // The file played when "FileName" cannot be opened: the demos' default.
    static constexpr const char* DefaultFileName = "mp3.mp3";

    // Parameters: "FileName" ("mp3.mp3"), then "v1" to "v4" and "c1" to "c4"
    // (0.0), stored and saved but not used.
    CEffectBass();

    // Nothing: the audio output starts with the first music played.
    void OnCreate() override;
    // Initialises the audio output the first time (a failure writes "Can't
    // initialize device\n" and the music then runs silent), opens
    // "FileName" (falling back to "mp3.mp3" when it cannot be opened; each
    // failure is reported once, and the file given is the load problem)
    // and plays or resumes it.
    void OnStart() override;
    // The one-time seek of the process to the local time t.
    void Run(double t) override;
    // "<FileName>: <reason>" while the file last started could not be opened
    // (with the fallback played instead, if it was); empty once it opened.
    std::string GetLoadProblem() const override { return m_LoadProblem; }

    // The stream the effect plays (for the editor's transport).
    Orka::Audio::CMusicStream& GetStream() { return m_Stream; }

    // Music: "FileName", played through GetStream; repositioning clears the
    // one-time seek.
    bool PlaysMusic() const override { return true; }
    std::string GetMusicFile() const override { return GetValue<std::string>("FileName"); }
    Orka::Audio::CMusicStream* GetMusicStream() override { return &m_Stream; }
    void RepositionMusic() override { ClearPositioned(); }

    // Whether some music effect has done the one-time seek; clearing it lets
    // the next music effect that runs seek again (a fresh playback).
    static bool IsPositioned() { return s_Positioned; }
    static void ClearPositioned() { s_Positioned = false; }

private:
    // Opens the file for the stream; the reason goes to error and, once per
    // file, to standard error.
    bool OpenStream(const std::string& file, std::string& error);

    Orka::Audio::CMusicStream m_Stream;
    // The "FileName" the stream was opened for (it may play the fallback).
    std::string m_OpenedFor;
    std::string m_LoadProblem;
    static inline bool s_Positioned = false;
};

} // namespace Lumo

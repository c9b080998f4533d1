#pragma once
// The music's waveform under the timeline's tracks: the first music effect
// of the shown group gives the file and where the music starts (its start
// time; the music plays on from there), and the waveform of each file is
// computed once, on a worker thread, while the editor goes on drawing.

#include "orka/audio/Waveform.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <string>

namespace Orka::Pyre
{
class CPyre;
}

namespace Lumo
{

class CGroup;
class IEffect;
class CGroupEditorPanel;

class CWaveformStrip
{
public:
    ~CWaveformStrip();

    // Starts computing the file's waveform unless it is the file asked for
    // last; takes a finished computation's result.
    void Request(const std::string& path);
    // The waveform of the file asked for, once computed (else null).
    const Orka::Audio::SWaveform* Get() const;
    bool IsComputing() const { return m_Pending.valid(); }
    // A computation finished and waits to be taken by the next Draw.
    bool HasResult() const
    {
        return m_Pending.valid() &&
               m_Pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Why the last computation failed; empty if it did not.
    const std::string& GetError() const { return m_Error; }

    // Asks for the shown group's music and draws its waveform across the
    // tracks, the music's start at its effect's start.
    void Draw(Orka::Pyre::CPyre& pyre, const CGroupEditorPanel& panel);
    // The group's first music effect (null for none), looked up again only
    // when the group's list of effects changed.
    const IEffect* FindMusic(const CGroup& group);

private:
    struct SResult
    {
        Orka::Audio::SWaveform waveform;
        std::string error;
        bool ok = false;
    };
    void Collect();

    const CGroup* m_MusicGroup = nullptr;
    std::uint64_t m_MusicGeneration = 0;
    const IEffect* m_Music = nullptr;
    std::string m_Path;
    std::future<SResult> m_Pending;
    Orka::Audio::SWaveform m_Waveform;
    bool m_Ready = false;
    std::string m_Error;
};

// Slices per second the strip computes.
inline constexpr double kWaveformSlicesPerSecond = 100.0;

} // namespace Lumo

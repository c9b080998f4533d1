#include "lumo/editor/MusicFollow.h"

#include "lumo/document/Group.h"
#include "lumo/effects/EffectBass.h"

#include <vector>

namespace Lumo
{

namespace
{

std::vector<CEffectBass*> MusicEffects(CGroup& main)
{
    std::vector<CEffectBass*> music;
    for (IEffect* effect : main.m_Effects)
        if (auto* bass = dynamic_cast<CEffectBass*>(effect))
            music.push_back(bass);
    return music;
}

// The music heard at a demo time: that of the latest music effect started
// by then (the music runs on past the effect's window), or none.
CEffectBass* MusicAt(const std::vector<CEffectBass*>& music, double demoTime)
{
    CEffectBass* heard = nullptr;
    for (CEffectBass* bass : music)
        if (bass->m_Start <= demoTime && (heard == nullptr || bass->m_Start >= heard->m_Start))
            heard = bass;
    return heard;
}

} // namespace

void FollowMusicPause(CGroup& main, bool paused, double demoTime)
{
    if (!paused)
    {
        // Resuming puts the music back in step, whatever it did meanwhile.
        FollowMusicSeek(main, demoTime, false);
        return;
    }
    for (CEffectBass* bass : MusicEffects(main))
        bass->GetStream().Pause();
}

void FollowMusicSeek(CGroup& main, double demoTime, bool paused)
{
    const std::vector<CEffectBass*> music = MusicEffects(main);
    CEffectBass* heard = MusicAt(music, demoTime);
    for (CEffectBass* bass : music)
    {
        Orka::Audio::CMusicStream& stream = bass->GetStream();
        if (bass != heard)
        {
            // Silent until its effect starts it again, from its beginning.
            stream.Pause();
            stream.SetPositionSeconds(0.0);
            continue;
        }
        if (!stream.IsOpen())
        {
            // Never started: its first run opens the stream and positions it.
            CEffectBass::ClearPositioned();
            continue;
        }
        stream.SetPositionSeconds(demoTime - bass->m_Start);
        // An effect the seek (re)enters plays its stream itself when it starts.
        const bool startsNextFrame =
            !bass->m_Running && bass->m_Start <= demoTime && demoTime <= bass->m_End;
        if (paused || startsNextFrame)
            stream.Pause();
        else
            stream.Play();
    }
}

} // namespace Lumo

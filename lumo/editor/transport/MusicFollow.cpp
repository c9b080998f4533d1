#include "lumo/editor/transport/MusicFollow.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/effects/EffectDrawGroup.h"
#include "orka/audio/MusicStream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace Lumo
{

namespace
{

constexpr double Never = std::numeric_limits<double>::infinity();

// Where playback takes each music effect it reaches from "main".
struct SMusic
{
    double firstStart = Never; // demo time it first starts
    bool activeNow = false;    // its window contains its group's time at the demo time
};

class CMusicWalk
{
public:
    // The effects of a group whose time 0 falls at demo time `offset` and
    // that gets as far as group time `reach` in its first pass; groupTime is
    // the group's time at the walk's demo time (NaN when it does not run
    // then). Every pass of a looped group starts over at 0, so the first
    // pass reaches whatever any pass does.
    void Visit(const CGroup& group, double offset, double reach, double groupTime)
    {
        for (IEffect* effect : group.m_Effects)
        {
            m_All.push_back(effect);
            if (effect->m_Start > reach)
                continue;
            const double start = offset + effect->m_Start;
            const bool active = effect->m_Start <= groupTime && groupTime <= effect->m_End;
            if (effect->PlaysMusic())
            {
                SMusic& music = m_Music[effect];
                music.firstStart = std::min(music.firstStart, start);
                music.activeNow = music.activeNow || active;
                continue;
            }
            auto* drawGroup = dynamic_cast<CEffectDrawGroup*>(effect);
            // A group-drawing effect does not enter its group again while it
            // plays it (a group that leads back to it).
            if (drawGroup == nullptr ||
                std::find(m_Path.begin(), m_Path.end(), drawGroup) != m_Path.end())
                continue;
            const CGroup* drawn = drawGroup->FindDrawnGroup();
            if (drawn == nullptr)
                continue;
            // Group times stay below a positive length (the loop period).
            double drawnReach = std::min<double>(effect->m_End, reach) - effect->m_Start;
            if (drawn->m_Length > 0.0)
                drawnReach = std::min(drawnReach, std::nextafter(drawn->m_Length, 0.0));
            const double drawnTime =
                active ? CEffectDrawGroup::LoopTime(groupTime - effect->m_Start, drawn->m_Length)
                       : std::nan("");
            m_Path.push_back(drawGroup);
            Visit(*drawn, start, drawnReach, drawnTime);
            m_Path.pop_back();
        }
    }

    // Every music effect of the walk and of the document's groups (one that
    // no longer lies on the way may still be playing).
    std::vector<IEffect*> AllMusic() const
    {
        std::vector<IEffect*> effects = m_All;
        if (const CDocument* document = GetDocument())
            for (const auto& group : document->GetDemo().GetGroups())
                effects.insert(effects.end(), group->m_Effects.begin(), group->m_Effects.end());
        std::vector<IEffect*> music;
        for (IEffect* effect : effects)
            if (effect->PlaysMusic())
                if (std::find(music.begin(), music.end(), effect) == music.end())
                    music.push_back(effect);
        return music;
    }

    const SMusic* Find(IEffect* effect) const
    {
        const auto it = m_Music.find(effect);
        return it != m_Music.end() ? &it->second : nullptr;
    }

private:
    std::map<IEffect*, SMusic> m_Music;
    std::vector<IEffect*> m_All;
    std::vector<const CEffectDrawGroup*> m_Path;
};

CMusicWalk Walk(const CGroup& main, double demoTime)
{
    CMusicWalk walk;
    walk.Visit(main, 0.0, Never, demoTime);
    return walk;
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
    for (IEffect* music : Walk(main, demoTime).AllMusic())
        music->GetMusicStream()->Pause();
}

void FollowMusicSeek(CGroup& main, double demoTime, bool paused)
{
    const CMusicWalk walk = Walk(main, demoTime);
    for (IEffect* effect : walk.AllMusic())
    {
        Orka::Audio::CMusicStream& stream = *effect->GetMusicStream();
        const SMusic* music = walk.Find(effect);
        if (music == nullptr || music->firstStart > demoTime)
        {
            // Silent until its effect starts it again, from its beginning.
            stream.Pause();
            stream.SetPositionSeconds(0.0);
            continue;
        }
        if (!stream.IsOpen())
        {
            // Never started: its first run opens the stream and positions it.
            effect->RepositionMusic();
            continue;
        }
        stream.SetPositionSeconds(demoTime - music->firstStart);
        // An effect the seek (re)enters plays its stream itself when it starts.
        const bool startsNextFrame = !effect->m_Running && music->activeNow;
        if (paused || startsNextFrame)
            stream.Pause();
        else
            stream.Play();
    }
}

void FollowMusicSpeed(CGroup& main, double speed)
{
    for (IEffect* music : Walk(main, 0.0).AllMusic())
        music->GetMusicStream()->SetRate(speed);
}

} // namespace Lumo

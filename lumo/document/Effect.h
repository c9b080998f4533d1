#pragma once
// Effects: timed visual elements of a demo. An effect is a parameter set with
// a time window [start, end], a layer (0 to 7, layer 0 runs first) and a fixed
// set of lifecycle hooks. Every live effect is a device resource and receives
// the device events, whether or not it is in any group.
//
// Lifecycle: constructed by registered name -> OnCreate, OnRestoreDevice (by
// its creator) -> Update every frame while its group time is in its window
// (OnStart once, then Run with the local time) -> Delete (OnLostDevice,
// OnDestroy, then destruction).
//
// Music: an effect that plays music says so with PlaysMusic and then names
// the audio file it plays (GetMusicFile: the editor draws its waveform and
// detects its tempo from it) and hands out the stream it plays it through
// (GetMusicStream): the editor pauses, seeks and speeds the stream to follow
// the demo clock, the music's time 0 at the effect's start. Files an effect
// reads (and reads again on a change) are named through CModifier.

#include "lumo/document/Modifier.h"
#include "lumo/document/Texture.h"
#include "lumo/document/WindowTime.h"
#include "orka/patterns/AutoRegisteredFactory.h"
#include "orka/pyre/PyreResource.h"
#include "orka/system/DebugOutput.h"

#include <cstdint>
#include <string>

namespace Orka::Audio
{
class CMusicStream;
}

namespace Lumo
{

class IEffect : public Orka::Pyre::CPyreResource,
                public CModifier,
                public virtual Orka::Patterns::IAutoRegisteredFactory<IEffect>
{
public:
    IEffect() = default;
    ~IEffect() override = default;

    // Device events. The defaults write their name to the debug output; a
    // concrete effect that overrides a hook replaces the line.
    void OnRestoreDevice() override;
    void OnLostDevice() override;
    void OnDestroyDevice() override {}

    // Ends the effect's life: OnLostDevice, OnDestroy, then destruction. The
    // caller must have removed it from every list that refers to it.
    virtual void Delete() = 0;
    // Every frame while active; t is the local time, seconds since start.
    virtual void Run(double t);
    // After all active effects of a group pass ran; time is the group time.
    virtual void PostRun(double time);
    virtual void OnStart();
    virtual void OnEnd();
    virtual void OnCreate();
    virtual void OnDestroy();
    virtual void OnCreateFirstInstance();
    virtual void OnDestroyLastInstance();

    // With stop: OnEnd if running (and no longer running). Otherwise OnStart
    // the first time, then Run(time - start).
    void Update(double time, bool stop);

    // Music (see the header comment). None here: PlaysMusic false, no file,
    // no stream. For one that plays music the stream is never null.
    virtual bool PlaysMusic() const { return false; }
    virtual std::string GetMusicFile() const { return {}; }
    virtual Orka::Audio::CMusicStream* GetMusicStream() { return nullptr; }
    // The next frame a music effect runs it puts its music at its local time
    // again, as at the start of playback (the editor asks for it after a seek
    // that reached music whose stream is not open yet).
    virtual void RepositionMusic() {}

    std::string m_Name;
    // Writing either moves the window: cached group schedules notice it.
    CWindowTime m_Start = 0.0;
    CWindowTime m_End = 0.0;
    std::int32_t m_Layer = 0;
    bool m_Running = false;
    // Made with every effect (and so named "tex" and a number); not used by it.
    CTexture m_Texture;
};

// The per-type base of every concrete effect C: C -> CEffect<C> ->
// CAutoRegisteredFactory<IEffect, C> -> IEffect. Counts the live instances
// of C and provides Delete.
template <typename C> class CEffect : public Orka::Patterns::CAutoRegisteredFactory<IEffect, C>
{
public:
    CEffect()
    {
        if (s_InstanceCount++ == 0)
            Orka::DebugOutput("OnCreateFirstInstance()\n");
    }
    ~CEffect() override
    {
        if (--s_InstanceCount == 0)
            Orka::DebugOutput("OnDestroyLastInstance()\n");
    }

    void Delete() override
    {
        this->OnLostDevice();
        this->OnDestroy();
        delete this;
    }

    static std::int32_t GetInstanceCount() { return s_InstanceCount; }

private:
    static inline std::int32_t s_InstanceCount = 0;
};

// Deleter for owning effect pointers: ends the effect's life with Delete.
struct SEffectDeleter
{
    void operator()(IEffect* effect) const
    {
        if (effect)
            effect->Delete();
    }
};

} // namespace Lumo

#pragma once
// The editor's transport: the demo clock that can be paused, resumed and
// moved. Every frame turns the framework time into the demo time; while
// paused the demo time holds, and a seek sets it for the next frame, from
// which the clock runs on (unless paused). The player's demo time comes
// from it too, simply running from the first frame.

namespace Lumo
{

class CGroup;

class CTransport
{
public:
    // The demo time of a frame at framework time frameTime (0 at the first).
    double Advance(double frameTime);

    void Pause();
    void Resume();
    // Pauses a running clock or resumes a paused one.
    void TogglePause();
    bool IsPaused() const { return m_Paused; }
    // The next frame is at demo time `time` (negative times become 0).
    void Seek(double time);

    // The demo time of the last frame (or the one a seek or pause set).
    double GetDemoTime() const { return m_DemoTime; }

    // Demo seconds per framework second from the next frame on (1 at first).
    void SetSpeed(double speed);
    double GetSpeed() const { return m_Speed; }

private:
    bool m_Started = false;
    // The next frame takes its origin anew so that it shows m_DemoTime.
    bool m_Rebase = true;
    bool m_Paused = false;
    double m_Origin = 0.0;
    double m_DemoTime = 0.0;
    double m_Speed = 1.0;
    // At another speed: the demo time at the framework time m_Origin.
    double m_OriginDemoTime = 0.0;
};

// A seek from one demo time to another: every running effect of the group
// whose window does not contain both times ends (OnEnd) and is no longer
// running, so that it starts again (OnStart) when playback enters its
// window. Effects the seek stays inside of run on undisturbed.
void EndEffectsForSeek(CGroup& group, double from, double to);

} // namespace Lumo

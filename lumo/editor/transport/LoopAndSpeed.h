#pragma once
// The editor's loop region and playback speed, with no clock of their own:
// I and O set the loop's in and out points at the play head, L turns looping
// on and off, [ and ] step the speed through 1/4, 1/2, 1 and 2. While
// looping, playback that reaches the out point goes back to the in point.

namespace Lumo
{

inline constexpr double kPlaybackSpeeds[] = {0.25, 0.5, 1.0, 2.0};

class CLoopAndSpeed
{
public:
    void SetIn(double time) { m_In = time; }
    void SetOut(double time) { m_Out = time; }
    void ToggleLooping() { m_Looping = !m_Looping; }
    double GetIn() const { return m_In; }
    double GetOut() const { return m_Out; }
    bool IsLooping() const { return m_Looping; }
    // Looping with an out point after the in point.
    bool IsActive() const { return m_Looping && m_Out > m_In; }
    // Where playback goes after a frame moved the play head from `previous`
    // to `now`: the in point when it reached the out point from before it,
    // else now.
    double Follow(double previous, double now) const;

    // The next slower or faster speed (held at the ends).
    void Slower();
    void Faster();
    double GetSpeed() const { return kPlaybackSpeeds[m_Speed]; }
    // "x1/4", "x1/2", "x1", "x2".
    const char* SpeedLabel() const;

private:
    double m_In = 0.0;
    double m_Out = 0.0;
    bool m_Looping = false;
    int m_Speed = 2;
};

} // namespace Lumo

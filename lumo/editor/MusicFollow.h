#pragma once
// Keeps the demo's music with the editor's transport: the music pauses and
// resumes with the demo clock, and every seek puts it where the active music
// effect's local time says (silent when no music effect is active there).

namespace Lumo
{

class CGroup;

// The clock was paused (true) or resumed (false) at the demo time. While
// paused the editor calls it every frame, so that a music effect starting
// in a held frame stays silent.
void FollowMusicPause(CGroup& main, bool paused, double demoTime);
// The demo time was set; paused tells whether the clock holds.
void FollowMusicSeek(CGroup& main, double demoTime, bool paused);

} // namespace Lumo

#pragma once
// Keeps the demo's music with the editor's transport: the music pauses and
// resumes with the demo clock, and every seek puts each music effect's
// stream where uninterrupted playback from the start would have it. That
// holds for music effects in "main" and in the groups that group-drawing
// effects play, however deeply nested: a music effect first starts at the
// demo time its window is first reached (through the windows and loop
// periods of the groups on the way) and then runs on its own clock, through
// its window's end and the loops of its group. One that has not started by
// the new time is silent, back at its beginning.

namespace Lumo
{

class CGroup;

// The clock was paused (true) or resumed (false) at the demo time. While
// paused the editor calls it every frame, so that a music effect starting
// in a held frame stays silent.
void FollowMusicPause(CGroup& main, bool paused, double demoTime);
// The demo time was set; paused tells whether the clock holds.
void FollowMusicSeek(CGroup& main, double demoTime, bool paused);
// The demo plays at another speed: every music effect's stream plays at it
// too (its pitch changes), also one that opens later.
void FollowMusicSpeed(CGroup& main, double speed);

} // namespace Lumo

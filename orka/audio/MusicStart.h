#pragma once
// The music start listener: told, on the render thread, every time a music
// stream starts playing from a position (played or resumed, or moved while
// playing, as the music effect's one-time seek does). A recorder that hears
// "at demo time T, file F started playing from stream position S" mixes F's
// samples from S at T; a later call for the same file supersedes the earlier
// one from its own demo time on. Called whether or not an audio device is open.

#include <functional>
#include <string>

namespace Orka::Audio
{

using MusicStartListener = std::function<void(const std::string& file, double streamSeconds)>;

// Installs the listener (an empty function removes it); returns the previous one.
MusicStartListener SetMusicStartListener(MusicStartListener listener);

// Tells the listener, if any, that file started playing at streamSeconds.
void NotifyMusicStart(const std::string& file, double streamSeconds);

} // namespace Orka::Audio

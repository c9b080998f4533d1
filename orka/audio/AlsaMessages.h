#pragma once
// Keeps the ALSA library's own error lines ("ALSA lib confmisc.c:855:...")
// off standard error. SDL's ALSA backend reports a missing sound card through
// its own error (which the audio output turns into one line of ours), while
// ALSA itself prints every step of the failed lookup. ALSA is loaded here
// only to install a silent handler, just before the audio subsystem starts;
// SDL then finds the same library already loaded. Without ALSA on the system
// nothing happens.

namespace Orka::Audio
{

// Installs the silent handler once per process.
void SilenceAlsaMessages();

} // namespace Orka::Audio

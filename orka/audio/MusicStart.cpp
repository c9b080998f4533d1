/*
 * Holds one process-wide listener and passes music starts on to it; installing another returns the
 * old one, and with none set a notification does nothing.
 */
#include "orka/audio/MusicStart.h"

#include <utility>

namespace Orka::Audio
{

namespace
{

MusicStartListener& Listener()
{
    static MusicStartListener listener;
    return listener;
}

} // namespace

MusicStartListener SetMusicStartListener(MusicStartListener listener)
{
    return std::exchange(Listener(), std::move(listener));
}

void NotifyMusicStart(const std::string& file, double streamSeconds)
{
    if (const MusicStartListener& listener = Listener())
        listener(file, streamSeconds);
}

} // namespace Orka::Audio

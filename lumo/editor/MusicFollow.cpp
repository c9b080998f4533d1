#include "lumo/editor/MusicFollow.h"

#include "lumo/document/Group.h"

namespace Lumo
{

void FollowMusicPause(CGroup& /*main*/, bool /*paused*/, double /*demoTime*/) {}

void FollowMusicSeek(CGroup& /*main*/, double /*demoTime*/, bool /*paused*/) {}

} // namespace Lumo

/*
 * Wraps playback at the loop's out point and steps an index through the speed table.
 */
#include "lumo/editor/transport/LoopAndSpeed.h"

#include <iterator>

namespace Lumo
{

double CLoopAndSpeed::Follow(double previous, double now) const
{
    // Only crossing the out point jumps: with it at 8, a frame from 7.9 to 8.1 does, one from 9 to
    // 9.1 plays on.
    if (IsActive() && previous < m_Out && now >= m_Out)
        return m_In;
    return now;
}

void CLoopAndSpeed::Slower()
{
    if (m_Speed > 0)
        --m_Speed;
}

void CLoopAndSpeed::Faster()
{
    if (m_Speed + 1 < static_cast<int>(std::size(kPlaybackSpeeds)))
        ++m_Speed;
}

const char* CLoopAndSpeed::SpeedLabel() const
{
    // Same order and length as kPlaybackSpeeds, since m_Speed indexes both.
    static const char* const labels[] = {"x1/4", "x1/2", "x1", "x2"};
    return labels[m_Speed];
}

} // namespace Lumo

/*
 * Turns elapsed real time or a frame count into seconds; the first wall-clock reading starts it,
 * while fixed-step time moves only through Advance().
 */
#include "orka/shell/Clock.h"

namespace Orka::Shell
{

double CWallClock::Now()
{
    if (!m_Started)
    {
        m_Started = true;
        m_Start = std::chrono::steady_clock::now();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
}

CFixedStepClock::CFixedStepClock(double framesPerSecond) : m_FramesPerSecond(framesPerSecond) {}

double CFixedStepClock::Now()
{
    return static_cast<double>(m_Frame) / m_FramesPerSecond;
}

} // namespace Orka::Shell

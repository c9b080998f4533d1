/*
 * Derives demo time from framework time through an origin, instead of adding up frame steps. Seek,
 * Resume and SetSpeed only set m_Rebase, and the next Advance takes a new origin that keeps
 * m_DemoTime continuous.
 */
#include "lumo/editor/transport/Transport.h"

#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"

#include <algorithm>

namespace Lumo
{

double CTransport::Advance(double frameTime)
{
    if (m_Speed != 1.0)
    {
        if (!m_Started || m_Rebase)
        {
            m_Started = true;
            m_Rebase = false;
            m_Origin = frameTime;
            m_OriginDemoTime = m_DemoTime;
        }
        // At speed 2 with origin 12 and demo time 5 there, frame time 12.5 gives 6.
        if (!m_Paused)
            m_DemoTime = m_OriginDemoTime + (frameTime - m_Origin) * m_Speed;
        return m_DemoTime;
    }
    if (!m_Started || m_Rebase)
    {
        m_Started = true;
        m_Rebase = false;
        // At frame time 12 and demo time 5 the origin is 7, so frame time 12.5 gives 5.5.
        m_Origin = frameTime - m_DemoTime;
    }
    if (!m_Paused)
        m_DemoTime = frameTime - m_Origin;
    return m_DemoTime;
}

void CTransport::SetSpeed(double speed)
{
    // Written as a negation so that NaN is refused too.
    if (!(speed > 0.0) || speed == m_Speed)
        return;
    m_Speed = speed;
    m_Rebase = true;
}

void CTransport::Pause()
{
    m_Paused = true;
}

void CTransport::Resume()
{
    if (!m_Paused)
        return;
    m_Paused = false;
    // Without a new origin, the time spent paused would be skipped over.
    m_Rebase = true;
}

void CTransport::TogglePause()
{
    if (m_Paused)
        Resume();
    else
        Pause();
}

void CTransport::Seek(double time)
{
    m_DemoTime = std::max(0.0, time);
    m_Rebase = true;
}

void EndEffectsForSeek(CGroup& group, double from, double to)
{
    for (IEffect* effect : group.m_Effects)
    {
        const auto inside = [effect](double t)
        { return effect->m_Start <= t && t <= effect->m_End; };
        if (effect->m_Running && !(inside(from) && inside(to)))
            effect->Update(to, true);
    }
}

} // namespace Lumo

/*
 * Gives effects their default hooks and turns a group's time into start, run and end calls, with
 * m_Running pairing OnEnd with an earlier OnStart.
 */
#include "lumo/document/Effect.h"

namespace Lumo
{

void IEffect::OnRestoreDevice()
{
    Orka::DebugOutput("OnRestoreDevice()\n");
}
void IEffect::OnLostDevice()
{
    Orka::DebugOutput("OnLostDevice()\n");
}
void IEffect::Run(double) {}
void IEffect::PostRun(double) {}
void IEffect::OnStart()
{
    Orka::DebugOutput("OnStart()\n");
}
void IEffect::OnEnd()
{
    Orka::DebugOutput("OnEnd()\n");
}
void IEffect::OnCreate()
{
    Orka::DebugOutput("OnCreate()\n");
}
void IEffect::OnDestroy()
{
    Orka::DebugOutput("OnDestroy()\n");
}
void IEffect::OnCreateFirstInstance()
{
    Orka::DebugOutput("OnCreateFirstInstance()\n");
}
void IEffect::OnDestroyLastInstance()
{
    Orka::DebugOutput("OnDestroyLastInstance()\n");
}

void IEffect::Update(double time, bool stop)
{
    if (stop)
    {
        // A repeated stop, or one before any start, calls nothing.
        if (m_Running)
        {
            OnEnd();
            m_Running = false;
        }
        return;
    }
    if (!m_Running)
    {
        OnStart();
        m_Running = true;
    }
    // With m_Start 10 and time 12.5, Run gets 2.5; the first update does this right after OnStart.
    Run(time - m_Start);
}

} // namespace Lumo

#include "lumo/editor/Lumo.h"

#include "orka/pyre/device/Device.h"

namespace Lumo
{
namespace
{
CLumo* g_Lumo = nullptr;
}

CLumo* GetLumo()
{
    return g_Lumo;
}

CLumo::CLumo()
{
    g_Lumo = this;
}

CLumo::~CLumo()
{
    if (g_Lumo == this)
        g_Lumo = nullptr;
}

void CLumo::OnCreateDevice()
{
    BuildControls();
    LoadDemoDocument();
}

int CLumo::OnFrameRender(double time)
{
    using namespace Orka::Pyre::Device;
    IDevice* device = GetDevice();
    if (device == nullptr)
        return 0;

    // The shell began a scene; the clears happen outside it.
    device->EndScene();
    device->SetRenderState(ERenderState::AlphaBlendEnable, 0);
    device->SetViewport(GetFullViewport());
    device->Clear(kClearTarget | kClearZBuffer, 0x00000000, 1.0f);
    device->SetViewport(GetFittedViewport());
    device->Clear(kClearTarget | kClearZBuffer, 0xFF969696, 1.0f);
    device->BeginScene();

    ResetMeshFrameResults();

    if (!m_HasOrigin)
    {
        m_HasOrigin = true;
        m_DemoOrigin = time;
    }
    m_DemoTime = time - m_DemoOrigin;
    m_Document.m_DemoTime = m_DemoTime;

    double length = 0.0;
    if (GetMainLength(length) && length < m_DemoTime)
    {
        RequestExit(0);
        return 0;
    }
    RunDemo(m_DemoTime);
    return 0;
}

double CLumo::GetPlayLength() const
{
    double length = 0.0;
    return GetMainLength(length) ? length : 0.0;
}

bool CLumo::GetMainLength(double& length) const
{
    length = kDefaultMainLength;
    const CGroup* main = m_Document.FindGroup(kMainGroupName);
    if (main == nullptr)
        return false;
    length = main->m_Length;
    return true;
}

void CLumo::ResetMeshFrameResults()
{
    m_Document.ResetMeshModifiers();
}

void CLumo::RunDemo(double demoTime)
{
    m_Document.RunDemo(demoTime);
}

void CLumo::LoadDemoDocument()
{
    m_Document.LoadDemo("demo.dem");
}

void CLumo::BuildControls() {}

} // namespace Lumo

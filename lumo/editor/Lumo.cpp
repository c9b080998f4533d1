/*
 * Runs the demo frame by frame: a render call clears the screen, turns the shell's clock into demo
 * time counted from the first frame, plays the document at that time and asks to exit once the
 * main group's length is passed. Mouse, list, text and key events are handed on to the editor
 * window if there is one. The window is built before the demo document is loaded and works on that
 * same document.
 */
#include "lumo/editor/Lumo.h"

#include "lumo/editor/EditorWindow.h"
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
    // The window goes first, while the application and the document it refers to still exist.
    m_Window.reset();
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
    // This clear covers the full viewport and the next one only the fitted part, so the area
    // around the demo keeps this colour.
    device->Clear(kClearTarget | kClearZBuffer, 0x00000000, 1.0f);
    device->SetViewport(GetFittedViewport());
    device->Clear(kClearTarget | kClearZBuffer, 0xFF969696, 1.0f);
    device->BeginScene();

    ResetMeshFrameResults();

    // The first frame sets time zero: if it comes at 12.5, a frame at 14.0 has demo time 1.5.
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
    if (GetRunOptions().editor)
        DrawControls();
    return 0;
}

int CLumo::OnFrameUpdate(double /*time*/)
{
    if (m_Window)
        m_Window->Update();
    return 0;
}

void CLumo::OnLButtonDown(int id, float x, float y)
{
    if (m_Window)
        m_Window->OnLButtonDown(id, x, y);
}

void CLumo::OnSelect(int id, int index)
{
    if (m_Window)
        m_Window->OnSelect(id, index);
}

void CLumo::OnTextChanged(int id, std::string text)
{
    if (m_Window)
        m_Window->OnTextChanged(id, text);
}

void CLumo::OnKeyDown(int key)
{
    if (m_Window)
        m_Window->OnKeyDown(key);
}

void CLumo::OnKeyUp(int key)
{
    if (m_Window)
        m_Window->OnKeyUp(key);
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

void CLumo::BuildControls()
{
    // Assigning alone would build the new window while the old one still lived.
    m_Window.reset();
    m_Window = std::make_unique<CEditorWindow>(*this, m_Document);
}

void CLumo::DrawControls()
{
    if (m_Window)
        m_Window->Draw();
}

} // namespace Lumo

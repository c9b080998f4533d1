/*
 * Prepares the picture for each frame, then runs the document at a given time and reports how long
 * its main group lasts. BeginFrame has to come before Run, because it clears the target and resets
 * the mesh modifiers.
 */
#include "lumo/playback/MainPlayback.h"

#include "lumo/document/Demo.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"

namespace Lumo
{

void CMainPlayback::BeginFrame(Orka::Pyre::Device::IDevice& device,
                               const Orka::Pyre::Device::TViewport& full,
                               const Orka::Pyre::Device::TViewport& fitted)
{
    using namespace Orka::Pyre::Device;
    device.EndScene();
    device.SetRenderState(ERenderState::AlphaBlendEnable, 0);
    device.SetViewport(full);
    device.Clear(kClearTarget | kClearZBuffer, 0x00000000, 1.0f);
    // Cleared after the full area, so grey replaces black only inside the fitted part.
    device.SetViewport(fitted);
    device.Clear(kClearTarget | kClearZBuffer, 0xFF969696, 1.0f);
    device.BeginScene();
    m_Document.ResetMeshModifiers();
}

bool CMainPlayback::GetMainLength(double& length) const
{
    // Set first, so the caller has a usable length even when the result is false.
    length = kDefaultMainLength;
    const CGroup* main = m_Document.FindGroup(kMainGroupName);
    if (main == nullptr)
        return false;
    length = main->m_Length;
    return true;
}

void CMainPlayback::Run(double demoTime)
{
    m_Document.RunDemo(demoTime);
}

} // namespace Lumo

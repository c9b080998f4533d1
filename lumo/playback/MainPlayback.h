#pragma once
// Playing the demo: what runs the document's group "main" every frame, the
// same in the player and the editor. A frame begins with the back buffer
// cleared to black and the fitted 4:3 area to grey and the meshes'
// per-frame modifier results reset, then the effects of "main" active at
// the demo time run and draw. The demo ends after the length of "main"; a
// document without that group never ends.

#include "orka/pyre/device/Device.h"

namespace Lumo
{

class CDocument;

class CMainPlayback
{
public:
    // The length of "main" while the demo document does not say otherwise.
    static constexpr double kDefaultMainLength = 60.0;

    explicit CMainPlayback(CDocument& document) : m_Document(document) {}

    // The clears (outside the scene the shell began, which goes on after
    // them) and the reset of the meshes' per-frame results.
    void BeginFrame(Orka::Pyre::Device::IDevice& device, const Orka::Pyre::Device::TViewport& full,
                    const Orka::Pyre::Device::TViewport& fitted);
    // Length of the group "main"; false (and the default) without one.
    bool GetMainLength(double& length) const;
    // Runs "main" at the demo time.
    void Run(double demoTime);

private:
    CDocument& m_Document;
};

} // namespace Lumo

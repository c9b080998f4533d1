#pragma once
// The OpenGL 3.3 core backend of the device. It is created over a GL context
// that is already current on the calling thread (the shell makes it with SDL,
// see orka/shell/GLWindow.h) and must be destroyed while that context is still
// current. Everything it creates must be used on that thread only.

#include "orka/pyre/device/Device.h"

#include <cstdint>
#include <memory>

namespace Orka::Pyre::Device
{

struct TGlDeviceOptions
{
    // Size of the default framebuffer (the window's drawable size).
    std::uint32_t BackBufferWidth = 0;
    std::uint32_t BackBufferHeight = 0;
    // Map depth to 0..1 and flip y in the vertex stage even when glClipControl
    // is available (the path older drivers take).
    bool ForceVertexStageClipFix = false;
};

// Null (and a debug line) when the current context is not OpenGL 3.3 or newer.
std::unique_ptr<IDevice> CreateGlDevice(const TGlDeviceOptions& options);

} // namespace Orka::Pyre::Device

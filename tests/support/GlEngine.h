#pragma once
// The engine over a test GL context, started as the shell starts it before
// the first frame: the device set, the viewports fitted and the font made.
// The tests release it as each needs (lost device, resources, engine).
//
//   pyre = PyreTest::StartEngine(gl);

#include "orka/pyre/Pyre.h"
#include "tests/support/GlTestContext.h"

#include <memory>

namespace PyreTest
{

inline void StartEngine(Orka::Pyre::CPyre& pyre, const CGlTestContext& gl)
{
    pyre.SetDevice(gl.Device());
    pyre.OnRestoreDevice();
}

inline std::unique_ptr<Orka::Pyre::CPyre> StartEngine(const CGlTestContext& gl)
{
    auto pyre = std::make_unique<Orka::Pyre::CPyre>();
    StartEngine(*pyre, gl);
    return pyre;
}

} // namespace PyreTest

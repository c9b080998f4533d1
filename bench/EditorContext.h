#pragma once
// The editor application over an offscreen GL context, with the device
// created and reset as at start-up and message boxes silenced, for the
// benchmarks that time whole editor frames. Header-only.

#include "lumo/editor/Lumo.h"
#include "orka/shell/Shell.h"
#include "orka/system/MessageBox.h"
#include "tests/device/GlTestContext.h"

#include <cstdint>
#include <memory>

namespace PyreBench
{

struct SEditorContext
{
    PyreTest::CGlTestContext gl;
    // Null when the context could not be made (gl.Error() says why).
    std::unique_ptr<Lumo::CLumo> lumo;

    SEditorContext(std::uint32_t width, std::uint32_t height) : gl(width, height)
    {
        if (!gl.Ok())
            return;
        Orka::SetMessageBoxHandler([](std::string_view, std::string_view) {});
        lumo = std::make_unique<Lumo::CLumo>();
        lumo->SetDevice(gl.Device());
        Orka::Shell::ShellDeviceCreated(*lumo);
        Orka::Shell::ShellDeviceReset(*lumo);
    }
};

} // namespace PyreBench

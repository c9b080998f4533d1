#pragma once
// The editor application over an offscreen GL context, with the device
// created and reset as at start-up and message boxes silenced, for the tests
// and benchmarks that draw whole editor frames. Header-only.

#include "lumo/editor/app/Lumo.h"
#include "orka/shell/Shell.h"
#include "orka/system/MessageBox.h"
#include "tests/support/GlTestContext.h"

#include <cstdint>
#include <memory>

namespace PyreTest
{

struct SEditorContext
{
    CGlTestContext gl;
    // Null when the context could not be made (gl.Error() says why).
    std::unique_ptr<Lumo::CLumo> lumo;

    // editor: run as the editor (--editor) from the start.
    SEditorContext(std::uint32_t width, std::uint32_t height, bool editor = false)
        : gl(width, height)
    {
        if (!gl.Ok())
            return;
        Orka::SetMessageBoxHandler([](std::string_view, std::string_view) {});
        lumo = std::make_unique<Lumo::CLumo>();
        if (editor)
        {
            Orka::Shell::SRunOptions options;
            options.editor = true;
            lumo->SetRunOptions(options);
        }
        lumo->SetDevice(gl.Device());
        Orka::Shell::ShellDeviceCreated(*lumo);
        Orka::Shell::ShellDeviceReset(*lumo);
    }
};

} // namespace PyreTest

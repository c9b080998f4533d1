// Fuzz target for the demo-file reader: loads a demo from memory into a fresh
// document. A damaged input must stop the load without a crash, a read of
// bytes that are not there, or an allocation out of proportion to the input;
// whatever was read must save again.

#include "lumo/document/Document.h"
#include "lumo/effects/EffectCamera.h"
#include "lumo/effects/EffectClearScreen.h"
#include "lumo/modifiers/ModifierOperate.h"
#include "orka/objects/Archive.h"
#include "orka/patterns/Builder.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// The types that need no files or device (the mesh and texture modifiers
// would open the files the input names).
struct SFuzzBuilders
{
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectCamera> camera;
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectClearScreen> clearScreen;
    Orka::Patterns::CBuilder<Lumo::ILumoModifier, Lumo::CModifierOperate> operate;
};

const bool g_Initialised = []
{
    static SFuzzBuilders builders;
    Orka::SetDebugSink([](std::string_view) {});
    Orka::SetMessageBoxHandler([](std::string_view, std::string_view) {});
    return true;
}();
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)g_Initialised;
    Lumo::CDocument document;
    const Lumo::ELoadResult result = document.LoadDemo(data, size);
    if (result == Lumo::ELoadResult::CannotOpen)
        std::abort();
    // Play a frame of what was read: references resolve or give zero.
    document.RunDemo(0.5);
    std::string bytes;
    Orka::Objects::CArchiveWriter out(bytes);
    if (!document.WriteDemo(out))
        std::abort();
    // A complete read saves back to a file that reads completely again.
    if (result == Lumo::ELoadResult::Complete)
    {
        Lumo::CDocument again;
        if (again.LoadDemo(bytes.data(), bytes.size()) != Lumo::ELoadResult::Complete)
            std::abort();
    }
    return 0;
}

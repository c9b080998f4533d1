// Fuzz target for the clipboard's effects: decodes any text as an effect
// clip. Text that is not one or is damaged must be refused with a reason,
// without a crash, a read of bytes that are not there or an allocation out
// of proportion to the input; a clip that decodes reads into effects of its
// types and encodes again.

#include "lumo/document/Effect.h"
#include "lumo/editor/history/EffectClip.h"
#include "lumo/effects/EffectCamera.h"
#include "lumo/effects/EffectClearScreen.h"
#include "orka/patterns/Builder.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace
{
// Types that need no files or device.
struct SFuzzBuilders
{
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectCamera> camera;
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectClearScreen> clearScreen;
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
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string reason;
    const auto clips = Lumo::DecodeEffectClip(text, reason);
    if (!clips)
    {
        if (reason.empty())
            std::abort();
        return 0;
    }
    for (const Lumo::SClipEffect& clip : *clips)
    {
        std::unique_ptr<Lumo::IEffect, Lumo::SEffectDeleter> effect(
            Orka::Patterns::IBuilder<Lumo::IEffect>::CreateByName(clip.type));
        if (!effect || !Lumo::ReadClipParameters(clip, *effect))
            std::abort();
    }
    return 0;
}

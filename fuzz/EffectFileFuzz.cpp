// Fuzz target for the effect-file reader (the parser only; no GL needed).
#include "orka/pyre/device/EffectFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Orka::Pyre::Device::TEffectFileDesc desc;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (Orka::Pyre::Device::ParseEffectFile(text, desc, error))
    {
        // Every reference the parser hands out must be valid.
        for (const auto& technique : desc.Techniques)
        {
            for (const auto& pass : technique.Passes)
            {
                if (pass.VertexProgram >= desc.Programs.size() ||
                    pass.FragmentProgram >= desc.Programs.size())
                {
                    __builtin_trap();
                }
            }
        }
    }
    else if (error.empty())
    {
        __builtin_trap();
    }
    return 0;
}

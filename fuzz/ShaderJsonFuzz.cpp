// Fuzz target for the shader-art JSON reader and the uniform finder (no GL
// needed): any text is read as the web form; a refusal must give a reason,
// and a program that reads must keep the pass and code limits.
#include "lumo/document/ShaderArtSource.h"
#include "lumo/document/ShaderUniforms.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Lumo::TShaderArtSource source;
    std::string error;
    if (Lumo::ParseShaderJson(text, source, error))
    {
        if (source.Passes.empty() || source.Passes.size() > 5 || source.Passes.back().Buffer >= 0)
            __builtin_trap();
        std::vector<Lumo::TShaderUniform> uniforms;
        Lumo::FindShaderUniforms(source.Common, uniforms);
        for (const auto& pass : source.Passes)
        {
            if (pass.Code.size() > Lumo::kShaderArtPassCodeLimit)
                __builtin_trap();
            for (const auto& in : pass.Inputs)
                if ((in.Kind == Lumo::EShaderInput::Texture && !Lumo::IsPlainFileName(in.File)) ||
                    in.Buffer < 0 || in.Buffer > 3)
                    __builtin_trap();
            Lumo::FindShaderUniforms(pass.Code, uniforms);
        }
    }
    else if (error.empty())
    {
        __builtin_trap();
    }
    // The uniform finder reads any code.
    std::vector<Lumo::TShaderUniform> uniforms;
    Lumo::FindShaderUniforms(text, uniforms);
    return 0;
}

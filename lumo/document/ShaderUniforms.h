#pragma once
// The uniforms a shader-art program declares beyond the web form's inputs:
// `uniform float|vec2|vec3|vec4 name;` (optionally `= initializer`, several
// names, arrays) at any place of the code, comments ignored. They become parameters of the effect,
// their initializers (a number, or vecN(...) of numbers) the defaults.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Orka::Patterns
{
class CParametrizable;
}

namespace Lumo
{

struct TShaderUniform
{
    std::string Name;
    int Components = 1; // 1 to 4
    std::array<float, 4> Default{0, 0, 0, 0};

    friend bool operator==(const TShaderUniform&, const TShaderUniform&) = default;
};

// Whether the name is one of the inputs the effect sets itself (iTime, ...).
bool IsShaderInputName(std::string_view name);

// Largest uniform array whose elements become parameters.
inline constexpr long kShaderUniformArrayLimit = 16;

// The declared uniforms of code in order of first declaration; a name
// declared again (in another pass) is listed once, inputs not at all. A
// declaration may list several names (`uniform float a, b = 1.0;`). An
// array `name[N]` is N uniforms "name[0]" to "name[N-1]" (an initializer
// such as `float[2](0.5, 1.0)` gives their defaults); one of more than
// kShaderUniformArrayLimit elements, or whose size is not a number, is left
// out with a message naming it added to warnings (each message once).
void FindShaderUniforms(std::string_view code, std::vector<TShaderUniform>& out,
                        std::vector<std::string>* warnings = nullptr);

// The parameters of the uniforms: a float for `float`, a vector for `vec2`
// and `vec3`, a vector plus a float "<name>.w" for `vec4`, each added with
// the default when the set has none of that name (a value set or bound
// before stays).
void AddUniformParameters(Orka::Patterns::CParametrizable& parameters,
                          const std::vector<TShaderUniform>& uniforms);

} // namespace Lumo

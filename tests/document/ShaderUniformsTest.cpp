// The uniforms a shader-art program declares: several names in one
// declaration, initializers holding commas, arrays as one uniform per
// element, and the arrays that are left out with a message.

#include "lumo/document/ShaderUniforms.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Lumo::TShaderUniform;

namespace
{

std::vector<TShaderUniform> Find(const std::string& code,
                                 std::vector<std::string>* warnings = nullptr)
{
    std::vector<TShaderUniform> out;
    Lumo::FindShaderUniforms(code, out, warnings);
    return out;
}

TEST(ShaderUniforms, EveryNameOfADeclarationAndEveryElementOfAnArray)
{
    struct Case
    {
        const char* code;
        std::vector<TShaderUniform> expected;
    };
    const Case cases[] = {
        {"uniform float a, b;", {{"a", 1}, {"b", 1}}},
        {"uniform vec3 c = vec3(1.), d;", {{"c", 3, {1, 1, 1, 0}}, {"d", 3}}},
        {"uniform vec2 e = vec2(0.5, 2.0), f = vec2(3.0);",
         {{"e", 2, {0.5f, 2, 0, 0}}, {"f", 2, {3, 3, 0, 0}}}},
        {"uniform float w[3] = float[3](0.25, 0.5, 1.0);",
         {{"w[0]", 1, {0.25f}}, {"w[1]", 1, {0.5f}}, {"w[2]", 1, {1}}}},
        {"uniform vec2 p[2] = vec2[2](vec2(1.0, 2.0), vec2(3.0, 4.0)), q;",
         {{"p[0]", 2, {1, 2}}, {"p[1]", 2, {3, 4}}, {"q", 2}}},
        // an initializer that is not all numbers leaves the defaults at zero
        {"uniform float g[2] = float[2](k, 1.0);", {{"g[0]", 1}, {"g[1]", 1}}},
        // inputs are not parameters, even in a list
        {"uniform float iTime, speed;", {{"speed", 1}}},
        // not declarations: no ";", a function-like text
        {"uniform float a, b", {}},
        {"uniform float a b;", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.code), c.expected) << c.code;
}

TEST(ShaderUniforms, LongArraysAndUnsizedOnesAreLeftOutWithOneMessageEach)
{
    std::vector<std::string> warnings;
    const std::vector<TShaderUniform> found =
        Find("#define N 4\nuniform float big[17], ok;\nuniform vec4 n[N];\nuniform float big[17];",
             &warnings);
    EXPECT_EQ(found, (std::vector<TShaderUniform>{{"ok", 1}}));
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "uniform \"big\" is not a parameter: it has more than 16 elements",
                            "uniform \"n\" is not a parameter: its size is not a number"}));
    // Sixteen elements are parameters.
    EXPECT_EQ(Find("uniform float s[16];").size(), 16u);
}

} // namespace

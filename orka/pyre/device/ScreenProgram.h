#pragma once
// A screen program: one GLSL fragment program drawn over the whole current
// viewport, with uniforms set by location and textures bound to numbered units
// with their own sampling. It is how full-screen shaders written as a fragment
// program alone are drawn; the backend supplies the vertex stage.
//
// The fragment text is GLSL 330 without its #version line; the backend puts
// before it the line and a function
//     vec2 orka_FragCoord();
// that gives the fragment's pixel position in the viewport (pixel centres at
// .5), its origin as the draw asks (EFragOrigin).

#include "orka/pyre/device/Resources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Orka::Pyre::Device
{

enum class ESamplerFilter : std::uint8_t
{
    Nearest,
    Linear,
    Mipmap, // linear between linear mip levels; a render target's levels are
            // made from level 0 each time it is bound
};

struct TSamplerState
{
    ESamplerFilter Filter = ESamplerFilter::Linear;
    bool Repeat = false; // else clamped to the edge

    friend bool operator==(const TSamplerState&, const TSamplerState&) = default;
};

enum class EFragOrigin : std::uint8_t
{
    // y grows upward on the picture as shown: 0 at the viewport's bottom row.
    BottomLeftShown,
    // y grows with the rows of the target: 0 at its row 0, which a texture
    // coordinate v of 0 samples. Pictures drawn this way and then sampled with
    // v = y / height give back the pixel at y.
    RowZero,
};

// Texture units a screen program may bind.
constexpr std::uint32_t kScreenProgramUnits = 8;

class IScreenProgram
{
public:
    virtual ~IScreenProgram() = default;

    // A uniform's location; -1 when the program has none of that name (or the
    // compiler removed it as unused). Setting location -1 does nothing.
    virtual int FindUniform(std::string_view name) const = 0;
    virtual void SetInt(int location, std::int32_t value) = 0;
    // count values of components (1 to 4) floats each, packed.
    virtual void SetFloats(int location, const float* values, int components, int count = 1) = 0;

    // Binds texture to unit (below kScreenProgramUnits) for the next draws,
    // sampled as state says; null binds opaque white.
    virtual void SetTexture(std::uint32_t unit, const TexturePtr& texture,
                            const TSamplerState& state) = 0;

    // Draws over the current viewport of the current render target with the
    // device's render states (blend, depth, scissor). False when nothing could
    // be drawn; true, with no pixels changed, while back-buffer draws are
    // skipped (replay).
    virtual bool Draw(EFragOrigin origin) = 0;
};

using ScreenProgramPtr = std::unique_ptr<IScreenProgram>;

} // namespace Orka::Pyre::Device

#pragma once
// What the image, particle and maze effects share when they draw: binding a
// document texture by name as the engine's scene texture, and drawing
// screen-space quads with depth testing and writing switched off.

#include "orka/pyre/Rect.h"

#include <string_view>

namespace Lumo
{

// Binds the image of the texture with this name (FindTexture, then its
// modifier chain) as the scene texture; a name that matches nothing binds the
// engine's empty texture.
void BindSceneTexture(std::string_view name);

// Switches depth testing and depth writing off (false) or on (true).
void SetDepthEnabled(bool enabled);

// The colour every image effect draws its quads in: white, alpha 0.
inline constexpr unsigned kQuadColor = 0x00FFFFFFu;

// Draws one quad in fractions of the current viewport in kQuadColor.
void DrawScreenQuad(const Orka::Pyre::TRect& r);

} // namespace Lumo

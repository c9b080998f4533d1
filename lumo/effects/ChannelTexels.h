#pragma once
// Texels of the textures a shader-art effect reads through its channels: a
// picture turned upside down, and rows of byte values shown as grey levels
// (the sound and keyboard textures: .x is the value, alpha 1).

#include "orka/pyre/device/Device.h"

#include <cstddef>
#include <cstdint>

namespace Lumo
{

// Turns height rows, pitch bytes apart, upside down in place.
void FlipRows(std::uint8_t* rows, std::size_t pitch, std::uint32_t height);

// Writes the texture's width x height texels (A8R8G8B8) from one byte each,
// row after row. False when the texture cannot be locked.
bool UploadGreyRows(Orka::Pyre::Device::ITexture& texture, const std::uint8_t* values);

} // namespace Lumo

#pragma once
// How a video frame sits in its texture. Frames arrive as bottom-up 24-bit
// DIBs (B, G, R bytes, rows padded to four bytes, the bottom row first) and
// are copied row for row, so texture row 0 holds the bottom of the picture;
// the negative V extent turns it upright again when drawing. A device that
// needs power-of-two textures gets the next power of two in each direction
// and the extents select the part the frame covers.

#include <cstddef>
#include <cstdint>

namespace Orka::Media
{

struct SVideoLayout
{
    std::uint32_t textureWidth = 0;
    std::uint32_t textureHeight = 0;
    float uExtent = 1.0f;  // video width / texture width
    float vExtent = -1.0f; // -(video height / texture height)
    float vOffset = 0.0f;  // video height / texture height; 0 when the sizes match
};

SVideoLayout ComputeVideoLayout(std::uint32_t videoWidth, std::uint32_t videoHeight,
                                bool powerOfTwo);

// Bytes per source row: width·3 rounded up to a multiple of 4.
constexpr std::size_t DibPitch(std::uint32_t width)
{
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}

// Copies height rows of width pixels from a DIB (row 0 first, srcPitch bytes
// apart) into X8R8G8B8 texels (0xFF000000 | R << 16 | G << 8 | B), dstPitch
// bytes apart: four pixels per step, the rest of the row one at a time.
void ConvertDibRows(const std::uint8_t* source, std::size_t sourcePitch, std::uint32_t width,
                    std::uint32_t height, std::uint8_t* destination, std::size_t destinationPitch);

} // namespace Orka::Media

/*
 * Sizes the texture for a video frame and widens the frame's 3-byte pixels to opaque 4-byte
 * texels. Only the frame's own width and height are written, so the margin of a larger
 * power-of-two texture keeps what it held.
 */
#include "orka/media/VideoFrames.h"

#include <cstring>

namespace Orka::Media
{

namespace
{

std::uint32_t NextPowerOfTwo(std::uint32_t value)
{
    // Values 0 to 2 give 2, and 640 gives 1024. Growth stops at 2^31, since another shift would
    // give 0 and the loop would never end.
    std::uint32_t power = 2;
    while (power < value && power < (1u << 31))
        power <<= 1;
    return power;
}

inline std::uint32_t Texel(const std::uint8_t* bgr)
{
    return 0xFF000000u | static_cast<std::uint32_t>(bgr[2]) << 16 |
           static_cast<std::uint32_t>(bgr[1]) << 8 | bgr[0];
}

} // namespace

SVideoLayout ComputeVideoLayout(std::uint32_t videoWidth, std::uint32_t videoHeight,
                                bool powerOfTwo)
{
    SVideoLayout layout;
    if (!powerOfTwo)
    {
        layout.textureWidth = videoWidth;
        layout.textureHeight = videoHeight;
        return layout;
    }
    layout.textureWidth = NextPowerOfTwo(videoWidth);
    layout.textureHeight = NextPowerOfTwo(videoHeight);
    // For 640x480 in a 1024x512 texture, uExtent is 0.625, vOffset 0.9375 and vExtent -0.9375.
    layout.uExtent = static_cast<float>(videoWidth) / static_cast<float>(layout.textureWidth);
    layout.vOffset = static_cast<float>(videoHeight) / static_cast<float>(layout.textureHeight);
    layout.vExtent = -layout.vOffset;
    return layout;
}

void ConvertDibRows(const std::uint8_t* source, std::size_t sourcePitch, std::uint32_t width,
                    std::uint32_t height, std::uint8_t* destination, std::size_t destinationPitch)
{
    const std::uint32_t groups = width / 4;
    for (std::uint32_t row = 0; row < height; ++row)
    {
        const std::uint8_t* in = source + row * sourcePitch;
        std::uint8_t* out = destination + row * destinationPitch;
        std::uint32_t texels[4];
        for (std::uint32_t g = 0; g < groups; ++g, in += 12, out += 16)
        {
            texels[0] = Texel(in);
            texels[1] = Texel(in + 3);
            texels[2] = Texel(in + 6);
            texels[3] = Texel(in + 9);
            std::memcpy(out, texels, sizeof texels);
        }
        // Handles the up to three pixels left over: width 10 gives two groups and leaves x = 8 and
        // 9.
        for (std::uint32_t x = groups * 4; x < width; ++x, in += 3, out += 4)
        {
            texels[0] = Texel(in);
            std::memcpy(out, texels, 4);
        }
    }
}

} // namespace Orka::Media

/*
 * Flips pixel rows in place and expands byte values into opaque grey texels of a locked texture.
 */
#include "lumo/effects/ChannelTexels.h"

#include <algorithm>

namespace Lumo
{
namespace Device = Orka::Pyre::Device;

void FlipRows(std::uint8_t* rows, std::size_t pitch, std::uint32_t height)
{
    // Stops at half the height, as going on would swap the rows back; an odd middle row stays put.
    for (std::uint32_t y = 0; y < height / 2; ++y)
    {
        std::uint8_t* a = rows + y * pitch;
        std::swap_ranges(a, a + pitch, rows + (height - 1 - y) * pitch);
    }
}

bool UploadGreyRows(Device::ITexture& texture, const std::uint8_t* values)
{
    Device::TLockedRect rect;
    if (!texture.LockRect(rect, Device::kLockDiscard))
        return false;
    const std::uint32_t width = texture.GetWidth(), height = texture.GetHeight();
    for (std::uint32_t y = 0; y < height; ++y)
    {
        // Texture rows lie Pitch bytes apart, which may be more than width * 4, while the source
        // values are packed without gaps.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(rect.pBits) +
                                                     std::size_t(y) * std::size_t(rect.Pitch));
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::uint32_t v = values[std::size_t(y) * width + x];
            // The value 0x80 becomes 0xFF808080.
            row[x] = 0xFF000000u | v << 16 | v << 8 | v;
        }
    }
    texture.UnlockRect();
    return true;
}

} // namespace Lumo

// Image decoding with the stb image decoder; the one translation unit that
// holds the decoder's implementation.
#include "orka/pyre/device/ImageFile.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
// The decoder's own ceiling stays above ours, so that its header checks do
// not hide the size behind "unknown image type".
#define STBI_MAX_DIMENSIONS (1 << 24)
#include <climits>
#include <cstring>
#include <fmt/format.h>
#include <stb_image.h>
#include <utility>

namespace Orka::Pyre::Device
{
namespace
{

std::string TooLarge(std::uint64_t width, std::uint64_t height)
{
    return fmt::format("image of {}x{} is too large (the limit is {} megapixels and {} per side)",
                       width, height, kMaxImagePixels >> 20, kMaxImageSide);
}

// The size a PNG declares in its header. The decoder refuses a PNG whose
// pixels would not fit in its buffers before it reports a size, and then
// says only "unknown image type".
bool PngHeaderSize(const unsigned char* p, std::size_t size, std::uint64_t& w, std::uint64_t& h)
{
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 24 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [p](std::size_t at)
    {
        return (std::uint64_t(p[at]) << 24) | (std::uint64_t(p[at + 1]) << 16) |
               (std::uint64_t(p[at + 2]) << 8) | std::uint64_t(p[at + 3]);
    };
    w = be32(16);
    h = be32(20);
    return true;
}

std::string DecoderReason()
{
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unreadable image";
}

} // namespace

bool ReadImageSize(const void* data, std::size_t size, TImageSize& out, std::string& error)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size > static_cast<std::size_t>(INT_MAX))
    {
        error = "image file too large";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    std::uint64_t width = 0, height = 0;
    if (stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &channels))
    {
        width = static_cast<std::uint64_t>(w);
        height = static_cast<std::uint64_t>(h);
    }
    else if (!PngHeaderSize(bytes, size, width, height) ||
             (width <= kMaxImageSide && height <= kMaxImageSide &&
              width * height <= kMaxImagePixels))
    {
        error = DecoderReason();
        return false;
    }
    if (width == 0 || height == 0)
    {
        error = "image has no pixels";
        return false;
    }
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
    {
        error = TooLarge(width, height);
        return false;
    }
    out = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    return true;
}

bool DecodeImage(const void* data, std::size_t size, TDecodedImage& out, std::string& error)
{
    TImageSize header;
    if (!ReadImageSize(data, size, header, error))
        return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(data),
                                            static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels)
    {
        error = DecoderReason();
        return false;
    }
    TDecodedImage image;
    image.Texels = {pixels, stbi_image_free};
    // The header was checked, but the decoder's own answer is what counts.
    if (w <= 0 || h <= 0 || std::uint32_t(w) != header.Width || std::uint32_t(h) != header.Height)
    {
        error = "image size differs from its header";
        return false;
    }
    image.Width = std::uint32_t(w);
    image.Height = std::uint32_t(h);
    const std::size_t texels = std::size_t(image.Width) * image.Height;
    for (std::size_t i = 0; i < texels; ++i)
        std::swap(pixels[i * 4 + 0], pixels[i * 4 + 2]); // RGBA -> BGRA
    out = std::move(image);
    return true;
}

} // namespace Orka::Pyre::Device

#pragma once
// Decoding image files (PNG, JPEG, BMP, TGA, GIF, PSD, PNM, ...) from bytes
// already read. The size is checked from the header before anything is
// decoded: at most 16384 pixels per side and 8 megapixels in all, so a small
// file that claims a giant image costs nothing. An image costs about 12 bytes
// a pixel while it is decoded and drawn: 8 megapixels keep the player with
// the sample demo within 300 MB.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Orka::Pyre::Device
{

inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = 8ull << 20; // 8 megapixels

struct TImageSize
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

// Decoded texels, 4 bytes B, G, R, A each, rows top first.
struct TDecodedImage
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::unique_ptr<std::uint8_t, void (*)(void*)> Texels{nullptr, nullptr};
};

// Reads the image's size from its header and checks it against the limits.
// False with the reason in error: "image of 60000x60000 is too large (the
// limit is 8 megapixels and 16384 per side)", "Image not of any known type,
// or corrupt", ...
bool ReadImageSize(const void* data, std::size_t size, TImageSize& out, std::string& error);

// ReadImageSize, then decodes. False with the reason in error.
bool DecodeImage(const void* data, std::size_t size, TDecodedImage& out, std::string& error);

} // namespace Orka::Pyre::Device

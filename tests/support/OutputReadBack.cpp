/*
 * Decodes PNG files with a private copy of stb_image built into this file, and passes media
 * probing and video decoding on to Orka::Media.
 */
#include "tests/support/OutputReadBack.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace PyreTest
{

bool ReadPng(const std::filesystem::path& path, TPngImage& image, int wanted)
{
    // Cleared first, so a failed load does not leave an earlier image's pixels behind.
    image = {};
    unsigned char* data =
        stbi_load(path.c_str(), &image.width, &image.height, &image.channels, wanted);
    if (data == nullptr)
        return false;
    // stb_image reports the file's own channel count even when it converts. An RGBA file of
    // 160x120 read with wanted 3 gives 57600 bytes, while channels stays 4.
    const int perPixel = wanted != 0 ? wanted : image.channels;
    image.pixels.assign(data, data + static_cast<std::size_t>(image.width) *
                                         static_cast<std::size_t>(image.height) *
                                         static_cast<std::size_t>(perPixel));
    stbi_image_free(data);
    return true;
}

std::vector<TMediaStream> ProbeMedia(const std::filesystem::path& path)
{
    return Orka::Media::ProbeMedia(path.string());
}

std::vector<std::vector<std::uint8_t>> DecodeVideoFrames(const std::filesystem::path& path)
{
    return Orka::Media::DecodeVideoFrames(path.string());
}

} // namespace PyreTest

// Image sizes are checked from the header before anything is decoded: a few
// bytes that claim a giant image are refused at once, saying it is too large.

#include "orka/pyre/device/ImageFile.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace Orka::Pyre::Device;

// The signature and header chunk of a PNG of w x h RGB pixels, and nothing more.
std::string PngHeader(std::uint32_t w, std::uint32_t h)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (std::uint32_t v : {w, h})
        for (int shift : {24, 16, 8, 0})
            png += static_cast<char>((v >> shift) & 0xFF);
    png += std::string("\x08\x02\0\0\0", 5); // 8 bits, RGB, no interlace
    png += std::string(4, '\0');             // CRC (not checked)
    return png;
}

TEST(ImageFile, SizesAreCheckedFromTheHeader)
{
    const std::string tooLarge = "(the limit is 8 megapixels and 16384 per side)";
    const std::string kUnknown = "Image not of any known type, or corrupt";
    struct SCase
    {
        std::string bytes;
        std::string error; // empty: accepted
    };
    for (const SCase& c : {
             SCase{PngHeader(60000, 60000), "image of 60000x60000 is too large " + tooLarge},
             SCase{PngHeader(16384, 16384), "image of 16384x16384 is too large " + tooLarge},
             SCase{PngHeader(16385, 1), "image of 16385x1 is too large " + tooLarge},
             // 64 megapixels cost over a gigabyte decoded and drawn.
             SCase{PngHeader(8192, 8192), "image of 8192x8192 is too large " + tooLarge},
             SCase{PngHeader(2897, 2897), "image of 2897x2897 is too large " + tooLarge},
             SCase{PngHeader(4096, 2048), ""},
             SCase{PngHeader(16384, 512), ""},
             SCase{"P6\n70000 1000\n255\n", "image of 70000x1000 is too large " + tooLarge},
             SCase{"not an image at all", kUnknown},
             SCase{"", kUnknown},
         })
    {
        SCOPED_TRACE(c.error);
        TImageSize size;
        std::string error;
        EXPECT_EQ(ReadImageSize(c.bytes.data(), c.bytes.size(), size, error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(ImageFile, DecodesToBgraAndRefusesTruncatedPixels)
{
    const std::string ppm = "P6\n2 1\n255\n" + std::string("\xff\x00\x00\x0a\x14\x1e", 6);
    TDecodedImage image;
    std::string error;
    ASSERT_TRUE(DecodeImage(ppm.data(), ppm.size(), image, error)) << error;
    EXPECT_EQ(image.Width, 2u);
    EXPECT_EQ(image.Height, 1u);
    const std::uint8_t* t = image.Texels.get();
    EXPECT_EQ((std::vector<int>{t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]}),
              (std::vector<int>{0, 0, 255, 255, 30, 20, 10, 255}));

    // A header that promises more than the file holds.
    const std::string header = PngHeader(64, 64);
    EXPECT_FALSE(DecodeImage(header.data(), header.size(), image, error));
    EXPECT_FALSE(error.empty());
}

} // namespace

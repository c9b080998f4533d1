#include "orka/output/FrameWriter.h"

#include "tests/support/OutputReadBack.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

class FrameWriterTest : public ::testing::Test
{
protected:
    PyreTest::CTempDir m_Dir{"pyre-frames"};
};

TEST_F(FrameWriterTest, WritesNumberedFramesThatReadBack)
{
    Orka::Output::CFrameWriter writer(m_Dir / "nested" / "out");
    ASSERT_TRUE(writer.Prepare());
    // Frames may arrive in any order; each keeps its own number.
    Orka::Output::TFrame frame;
    frame.Image.Width = 5;
    frame.Image.Height = 3;
    for (std::size_t i = 0; i < 5 * 3 * 4; ++i)
        frame.Image.Rgba.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    std::string error;
    for (std::uint64_t index : {1u, 0u})
    {
        frame.Index = index;
        ASSERT_TRUE(writer.Write(frame, error)) << error;
    }
    EXPECT_EQ(writer.GetFramesWritten(), 2u);
    EXPECT_TRUE(fs::exists(m_Dir / "nested/out/frame-00000.png"));
    EXPECT_FALSE(fs::exists(m_Dir / "nested/out/frame-00000.png.part"));

    // The colour of every pixel, without the alpha.
    PyreTest::TPngImage second;
    ASSERT_TRUE(PyreTest::ReadPng(m_Dir / "nested/out/frame-00001.png", second));
    EXPECT_EQ(second.width, 5);
    EXPECT_EQ(second.height, 3);
    EXPECT_EQ(second.channels, 3);
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < frame.Image.Rgba.size(); ++i)
        if (i % 4 != 3)
            rgb.push_back(frame.Image.Rgba[i]);
    EXPECT_EQ(second.pixels, rgb);
    EXPECT_EQ(Orka::Output::CFrameWriter::FrameName(123456), "frame-123456.png");
}

TEST_F(FrameWriterTest, FailureKeepsTheOlderFileAndSaysWhy)
{
    fs::create_directories(m_Dir.Path());
    const fs::path target = m_Dir / "keep.png";
    {
        std::ofstream(target) << "older";
    }
    std::string error;
    // A bad image is refused before anything is touched.
    EXPECT_FALSE(Orka::Output::WritePng(target, 0, 2, 3, nullptr, &error));
    EXPECT_FALSE(error.empty());
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "older");

    // A folder that cannot be created (a file is in the way) is reported.
    Orka::Output::CFrameWriter writer(target / "sub");
    EXPECT_FALSE(writer.Prepare(&error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}

// A frame read back in the driver's order (B, G, R, A; bottom row first) is
// written as the same file as that frame in R, G, B, A top row first, and
// reads the same colours.
TEST_F(FrameWriterTest, FramesInTheDriversOrderAreTheSameFile)
{
    Orka::Pyre::Device::TImage rgba;
    rgba.Width = 5;
    rgba.Height = 3;
    for (std::size_t i = 0; i < 5 * 3 * 4; ++i)
        rgba.Rgba.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    const fs::path reference = m_Dir / "rgba.png";
    fs::create_directories(m_Dir.Path());
    ASSERT_TRUE(Orka::Output::WriteFramePng(reference, rgba));
    std::ifstream in(reference, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), {}};

    for (const auto& [bgra, bottomFirst] : {std::pair{true, false}, {false, true}, {true, true}})
    {
        Orka::Pyre::Device::TImage image = rgba;
        image.Bgra = bgra;
        image.BottomFirst = bottomFirst;
        for (std::uint32_t y = 0; y < 3; ++y)
            for (std::uint32_t x = 0; x < 5; ++x)
            {
                const std::uint8_t* from = &rgba.Rgba[(y * 5 + x) * 4];
                std::uint8_t* to = &image.Rgba[((bottomFirst ? 2 - y : y) * 5 + x) * 4];
                to[0] = from[bgra ? 2 : 0];
                to[1] = from[1];
                to[2] = from[bgra ? 0 : 2];
                to[3] = from[3];
                EXPECT_EQ(image.At(x, y), rgba.At(x, y));
            }
        const fs::path path = m_Dir / "ordered.png";
        ASSERT_TRUE(Orka::Output::WriteFramePng(path, image));
        std::ifstream written(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), expected)
            << "bgra " << bgra << ", bottom first " << bottomFirst;
    }
}

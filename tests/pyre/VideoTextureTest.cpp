// Video textures: the layout of a frame in its texture, the row conversion,
// and real clips decoded into textures on the software rasteriser: the frame
// due at the clock's time whenever the texture was made or restored, the row
// order and upright drawing, a clock that jumps back, far ahead or holds,
// play without waiting, and files that cannot be played.

#include "orka/pyre/VideoTexture.h"

#include "orka/media/MediaWriter.h"
#include "orka/media/VideoFrames.h"
#include "orka/pyre/FrameClock.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/TextureMap.h"
#include "tests/support/Capture.h"
#include "tests/support/GlEngine.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace Orka::Pyre;
using namespace Orka::Pyre::Device;
using namespace Orka::Media;

namespace
{

constexpr int ClipWidth = 64;
constexpr int ClipHeight = 48;
constexpr int ClipFps = 10;
constexpr int ClipFrames = 10;

// Frame k: red 20 + 20k everywhere, the top half green, the bottom half blue.
void DrawClipFrame(int k, std::uint8_t* rgb)
{
    for (int y = 0; y < ClipHeight; ++y)
        for (int x = 0; x < ClipWidth; ++x)
        {
            std::uint8_t* p = rgb + (y * ClipWidth + x) * 3;
            const bool top = y < ClipHeight / 2;
            p[0] = static_cast<std::uint8_t>(20 + 20 * k);
            p[1] = top ? 200 : 40;
            p[2] = top ? 40 : 200;
        }
}

int FrameIndexOf(Color texel)
{
    return static_cast<int>(std::lround((((texel >> 16) & 0xFF) - 20) / 20.0));
}

// A longer clip for seeking: 6 s at 10 frames a second, frame k flat with
// red 16 + 8 (k mod 30) and blue 40 below frame 30, 200 from it on.
constexpr int LongClipFrames = 60;

void DrawLongClipFrame(int k, std::uint8_t* rgb)
{
    for (int i = 0; i < ClipWidth * ClipHeight; ++i)
    {
        rgb[3 * i] = static_cast<std::uint8_t>(16 + 8 * (k % 30));
        rgb[3 * i + 1] = 100;
        rgb[3 * i + 2] = k < 30 ? 40 : 200;
    }
}

int LongClipIndexOf(Color texel)
{
    const int red = static_cast<int>((texel >> 16) & 0xFF);
    return static_cast<int>(std::lround((red - 16) / 8.0)) + ((texel & 0xFF) > 120 ? 30 : 0);
}

bool IsGreen(Color c)
{
    return ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 90;
}
bool IsBlue(Color c)
{
    return (c & 0xFF) > 150 && ((c >> 8) & 0xFF) < 90;
}

class VideoTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        pyre = PyreTest::StartEngine(gl);
        std::string error;
        ASSERT_TRUE(Orka::Media::WriteVideoFile(m_Clip, ClipWidth, ClipHeight, ClipFps, ClipFrames,
                                                DrawClipFrame, error))
            << error;
    }
    void TearDown() override
    {
        SetFrameClock({});
        pyre.reset();
    }

    // Texel (x, y) of the texture's level 0, row 0 first.
    static Color Texel(const CTexture& texture, std::uint32_t x, std::uint32_t y)
    {
        const TexturePtr& device = texture.GetDeviceTexture();
        TLockedRect locked;
        if (!device || !device->LockRect(locked, kLockReadOnly))
            return 0;
        Color c;
        std::memcpy(&c, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4,
                    4);
        device->UnlockRect();
        return c;
    }

    // The index of the frame the texture shows at frame-clock time t.
    static int ShownAt(const CTexture& texture, double t, bool fixedStep = true,
                       int (*indexOf)(Color) = FrameIndexOf)
    {
        SetFrameClock({t, fixedStep});
        return indexOf(Texel(texture, 1, 1));
    }

    PyreTest::CGlTestContext gl{64, 48};
    std::unique_ptr<CPyre> pyre;
    PyreTest::CTempDir m_Dir{"pyre-video"};
    std::string m_Clip = (m_Dir / "clip.mkv").string();
};

} // namespace

TEST(VideoFrames, LayoutOnPowerOfTwoAndAnySizeDevices)
{
    struct SCase
    {
        std::uint32_t width, height;
        bool powerOfTwo;
        SVideoLayout expected;
    };
    const SCase cases[] = {
        {320, 240, true, {512, 256, 0.625f, -0.9375f, 0.9375f}},
        {320, 240, false, {320, 240, 1.0f, -1.0f, 0.0f}},
        {512, 256, true, {512, 256, 1.0f, -1.0f, 1.0f}},
        {1, 1, true, {2, 2, 0.5f, -0.5f, 0.5f}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " " << c.powerOfTwo);
        const SVideoLayout got = ComputeVideoLayout(c.width, c.height, c.powerOfTwo);
        EXPECT_EQ(got.textureWidth, c.expected.textureWidth);
        EXPECT_EQ(got.textureHeight, c.expected.textureHeight);
        EXPECT_EQ(got.uExtent, c.expected.uExtent);
        EXPECT_EQ(got.vExtent, c.expected.vExtent);
        EXPECT_EQ(got.vOffset, c.expected.vOffset);
    }
}

// A 322-pixel row (80 groups of four and two single pixels) from a DIB with
// 968-byte rows: every pixel lands as 0xFF RR GG BB, rows in their order,
// nothing written past the width.
TEST(VideoFrames, ConvertsDibRowsInOrder)
{
    constexpr std::uint32_t Width = 322, Height = 2;
    static_assert(DibPitch(Width) == 968);
    std::vector<std::uint8_t> dib(DibPitch(Width) * Height);
    for (std::uint32_t y = 0; y < Height; ++y)
        for (std::uint32_t x = 0; x < Width; ++x)
        {
            std::uint8_t* p = dib.data() + y * DibPitch(Width) + x * 3;
            p[0] = static_cast<std::uint8_t>(x);       // B
            p[1] = static_cast<std::uint8_t>(x >> 8);  // G
            p[2] = static_cast<std::uint8_t>(y + 100); // R
        }
    const std::size_t pitch = (Width + 6) * 4;
    std::vector<std::uint32_t> texels(pitch / 4 * Height, 0xDEADBEEF);
    ConvertDibRows(dib.data(), DibPitch(Width), Width, Height,
                   reinterpret_cast<std::uint8_t*>(texels.data()), pitch);
    for (std::uint32_t y = 0; y < Height; ++y)
    {
        for (std::uint32_t x = 0; x < Width; ++x)
            ASSERT_EQ(texels[y * pitch / 4 + x],
                      0xFF000000u | (y + 100) << 16 | (x >> 8) << 8 | (x & 0xFF))
                << x << ", " << y;
        EXPECT_EQ(texels[y * pitch / 4 + Width], 0xDEADBEEFu);
    }
}

// With a fixed-step clock the texture shows the last frame due at the clock's
// time, from the frame before any other on, and a texture made later shows
// the same frame at the same time; the bottom of the picture is texture row 0
// and a quad drawn with it shows the picture upright.
TEST_F(VideoTextureTest, FixedStepClockShowsTheFrameDueWheneverMadeAndRowsAreBottomUp)
{
    SetFrameClock({0.0, true}); // before the first frame
    CTexture* texture = LoadTextureByName(m_Clip);
    std::unique_ptr<CTexture> owner(texture);
    ASSERT_NE(dynamic_cast<CVideoTexture*>(texture), nullptr);
    texture->OnRestoreDevice();
    ASSERT_NE(texture->GetDeviceTexture(), nullptr);
    EXPECT_EQ(texture->GetUExtent(), 1.0f);
    EXPECT_EQ(texture->GetVExtent(), -1.0f);
    EXPECT_EQ(texture->GetVOffset(), 0.0f);
    EXPECT_EQ(texture->GetDeviceTexture()->GetWidth(), static_cast<std::uint32_t>(ClipWidth));

    struct SCase
    {
        double time;
        int frame;
    };
    for (const SCase& c : {SCase{0.0, 0}, SCase{0.05, 0}, SCase{0.1, 1}, SCase{0.25, 2},
                           SCase{0.799, 7}, SCase{1.35, 9}, SCase{9.0, 9}})
    {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(ShownAt(*texture, c.time), c.frame);
    }
    EXPECT_TRUE(IsBlue(Texel(*texture, 5, 2)));               // row 0: the bottom
    EXPECT_TRUE(IsGreen(Texel(*texture, 5, ClipHeight - 3))); // last row: the top

    gl.Device()->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
    pyre->SetSceneTexture(texture);
    pyre->DrawQuad({0.0f, 1.0f, 0.0f, 1.0f}, 0xFFFFFFFF);
    const TImage image = gl.Device()->ReadPixels();
    const TPixelBounds area = pyre->GetViewportRect();
    const auto x = static_cast<std::uint32_t>((area.left + area.right) / 2);
    EXPECT_TRUE(IsGreen(image.At(x, static_cast<std::uint32_t>(area.top) + 2)));
    EXPECT_TRUE(IsBlue(image.At(x, static_cast<std::uint32_t>(area.bottom) - 3)));

    // Made while the demo plays, at 0.55 s (its own file name: one texture
    // per name).
    const std::string copy = (m_Dir / "copy.mkv").string();
    std::filesystem::copy_file(m_Clip, copy);
    SetFrameClock({0.55, true});
    std::unique_ptr<CTexture> late(LoadTextureByName(copy));
    late->OnRestoreDevice();
    EXPECT_EQ(ShownAt(*late, 0.55), 5);
    EXPECT_EQ(ShownAt(*late, 0.7), 7);
}

// A restore without a loss keeps the running player, unless the file
// changed; a device reset stops the player, and the next one shows the frame
// due at the clock's time, as the texture did before the reset.
TEST_F(VideoTextureTest, AfterAResetShowsTheFrameDueAtTheClock)
{
    SetFrameClock({0.0, true});
    std::unique_ptr<CVideoTexture> texture(dynamic_cast<CVideoTexture*>(LoadTextureByName(m_Clip)));
    ASSERT_NE(texture, nullptr);
    texture->OnRestoreDevice();
    const CVideoPlayer* player = texture->GetPlayer();
    texture->OnRestoreDevice();
    EXPECT_EQ(texture->GetPlayer(), player);
    std::string error;
    ASSERT_TRUE(Orka::Media::WriteVideoFile(m_Clip, ClipWidth, ClipHeight, ClipFps, ClipFrames,
                                            DrawClipFrame, error))
        << error;
    texture->OnRestoreDevice();
    EXPECT_NE(texture->GetPlayer(), nullptr);
    EXPECT_NE(texture->GetPlayer(), player);
    EXPECT_EQ(ShownAt(*texture, 0.55), 5);
    texture->OnLostDevice();
    EXPECT_EQ(texture->GetDeviceTexture(), nullptr);
    SetFrameClock({0.6, true});
    texture->OnRestoreDevice();
    EXPECT_EQ(ShownAt(*texture, 0.6), 6);
    EXPECT_EQ(ShownAt(*texture, 0.8), 8);
}

// A clock that jumps back, far ahead (the decoder seeks rather than decode
// every frame up to it), past the end and back to 0, or holds: every time
// shows the frame due at it. Without a fixed step the texture never waits:
// it shows no frame from the future and, asked again, reaches the due one.
TEST_F(VideoTextureTest, JumpsAndHoldsShowTheFrameDueAtEachTime)
{
    const std::string clip = (m_Dir / "long.mp4").string();
    std::string error;
    ASSERT_TRUE(Orka::Media::WriteVideoFile(clip, ClipWidth, ClipHeight, ClipFps, LongClipFrames,
                                            DrawLongClipFrame, error))
        << error;
    SetFrameClock({0.0, true});
    std::unique_ptr<CTexture> texture(LoadTextureByName(clip));
    texture->OnRestoreDevice();
    ASSERT_NE(texture->GetDeviceTexture(), nullptr);
    struct SStep
    {
        double time;
        int frame;
    };
    for (const SStep& step :
         {SStep{0.0, 0}, SStep{0.3, 3}, SStep{4.55, 45}, SStep{1.2, 12}, SStep{1.3, 13},
          SStep{1.3, 13}, SStep{5.9, 59}, SStep{9.0, 59}, SStep{3.0, 30}, SStep{0.0, 0}})
    {
        SCOPED_TRACE(step.time);
        EXPECT_EQ(ShownAt(*texture, step.time, true, LongClipIndexOf), step.frame);
    }

    for (const SStep& step : {SStep{2.5, 25}, SStep{0.4, 4}, SStep{5.0, 50}})
    {
        SCOPED_TRACE(step.time);
        int shown = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shown != step.frame && std::chrono::steady_clock::now() < deadline)
        {
            const int now = ShownAt(*texture, step.time, false, LongClipIndexOf);
            // Before the due frame arrives the previous picture stays.
            if (now != shown && shown != -1)
            {
                EXPECT_EQ(now, step.frame);
            }
            shown = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(shown, step.frame);
    }
}

// Damaged or unsupported files and names that are not local files: one line
// naming the file and the reason, no device texture, extents of a still image.
TEST_F(VideoTextureTest, FilesThatCannotBePlayedAreReportedOnce)
{
    std::ifstream in(m_Clip, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto write = [&](const std::string& name, const std::string& content)
    {
        std::ofstream((m_Dir / name).string(), std::ios::binary) << content;
        return (m_Dir / name).string();
    };
    std::string error;
    const std::vector<std::int16_t> silence(2000, 0);
    ASSERT_TRUE(
        Orka::Media::WriteAudioFile((m_Dir / "sound.mkv").string(), silence.data(), 1000, error));
    // Where players start when first used (headless runs), what the name
    // tells is said when the texture is restored, what the content tells when
    // it is first used.
    const bool startedBefore = CVideoTexture::SetStartOnFirstUse(true);
    const struct
    {
        std::string name;
        bool byName;
    } cases[] = {
        {write("empty.avi", ""), true},
        {write("text.mpg", std::string(3000, 'x')), false},
        {write("header.mkv", bytes.substr(0, 64)), false},
        {(m_Dir / "sound.mkv").string(), false},
        {"http://127.0.0.1:9/clip.mp4", true},
    };
    for (const auto& [name, byName] : cases)
    {
        SCOPED_TRACE(name);
        PyreTest::CLoadErrorCapture errors;
        std::unique_ptr<CTexture> texture(LoadTextureByName(name));
        ASSERT_NE(dynamic_cast<CVideoTexture*>(texture.get()), nullptr);
        texture->OnRestoreDevice();
        texture->OnRestoreDevice();
        EXPECT_EQ(errors.Lines().size(), byName ? 1u : 0u);
        EXPECT_EQ(texture->IsRestored(), !byName);
        EXPECT_EQ(texture->GetDeviceTexture(), nullptr);
        EXPECT_FALSE(texture->IsRestored());
        EXPECT_EQ(texture->GetUExtent(), 1.0f);
        EXPECT_EQ(texture->GetVExtent(), 1.0f);
        ASSERT_EQ(errors.Lines().size(), 1u);
        EXPECT_EQ(errors.Lines()[0].rfind(name + ": ", 0), 0u) << errors.Lines()[0];
    }
    CVideoTexture::SetStartOnFirstUse(startedBefore);

    // A file cut short plays the frames it has.
    SetFrameClock({0.0, true});
    std::unique_ptr<CTexture> cut(
        LoadTextureByName(write("cut.mkv", bytes.substr(0, bytes.size() / 2))));
    cut->OnRestoreDevice();
    ASSERT_NE(cut->GetDeviceTexture(), nullptr);
    EXPECT_EQ(ShownAt(*cut, 0.0), 0);
    EXPECT_GE(ShownAt(*cut, 5.0), 1);
}

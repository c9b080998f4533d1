// Rendering for real on the software rasteriser: draw, read the pixels back,
// compare with a small tolerance. Every test runs on both ways of mapping depth
// and y (glClipControl, and the vertex-stage fallback).

#include "orka/math/Transform.h"
#include "tests/support/Capture.h"
#include "tests/support/ColorNear.h"
#include "tests/support/GlTestContext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Orka::Pyre::Device;
using namespace Orka::Math;
using PyreTest::ColorNear;

namespace
{

// Shift 16 gives red, 8 green and 0 blue: 0xFF336699 with shift 8 gives 0x66. The result is a
// signed int so that the difference taken in ColorNear can be negative instead of wrapping round.
int Channel(Color c, int shift)
{
    return int((c >> shift) & 0xFF);
}

// The quad the engine draws for a pixel rectangle: edges shifted by half a pixel.
void DrawPixelQuad(IDevice& d, float x0, float y0, float x1, float y1, Color color, float u0 = 0,
                   float v0 = 0, float u1 = 1, float v1 = 1)
{
    // The vertices are in target pixels, with pixel centres at whole coordinates. A rectangle from
    // 10 to 30 becomes 9.5 to 29.5 and so covers pixels 10 to 29, the right and bottom edges being
    // exclusive. The corners go clockwise from the top left, and the fan makes triangles 0-1-2 and
    // 0-2-3.
    const TScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, color, u0, v0},
                                {x1 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, color, u1, v0},
                                {x1 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, color, u1, v1},
                                {x0 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, color, u0, v1}};
    // Set on each call because mesh tests leave kFvfMesh behind.
    d.SetFVF(kFvfScreen);
    // A failed ASSERT here leaves this helper but not the test that called it.
    ASSERT_TRUE(d.DrawPrimitiveUP(EPrimitive::TriangleFan, 2, v, sizeof(TScreenVertex)));
}

// Draws a texture untinted over a pixel rectangle and reads the back buffer.
TImage DrawTextureAndRead(IDevice& d, const TexturePtr& texture, float x0, float y0, float x1,
                          float y1)
{
    // The white vertex colour multiplies the texels by one. The texture is unbound again before
    // returning so that later quads draw in their plain colour.
    d.SetTexture(0, texture);
    DrawPixelQuad(d, x0, y0, x1, y1, 0xFFFFFFFF);
    d.SetTexture(0, nullptr);
    return d.ReadPixels();
}

// Gives each test its own GL context and device, created in SetUp and released with the fixture.
// The bool parameter selects the depth and y mapping: true forces the vertex-stage path. The back
// buffer is 64x48, and the pixel positions in the tests depend on that size.
class RenderTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_Gl = std::make_unique<PyreTest::CGlTestContext>(64, 48, GetParam());
        // A fatal failure in SetUp keeps gtest from running the test body, so tests can use d
        // without checking it.
        ASSERT_TRUE(m_Gl->Ok()) << m_Gl->Error();
        d = m_Gl->Device();
        // Pixel quads all lie at depth 0.5 and many tests clear only the colour. With the depth
        // test off, a later quad simply covers an earlier one.
        d->SetRenderState(ERenderState::ZEnable, 0);
    }

    // A camera at z = -3 looking at the origin, 90 degree field of view.
    void SetCamera()
    {
        // At distance 3 with a 90 degree vertical angle, half the view height is 3 units, so the
        // square from Square() reaches 8 of the 24 rows each way from the centre. Half the width
        // is 4 units, which also gives 8 pixels: the square covers about x 24 to 40 and y 16 to
        // 32.
        d->SetTransform(ETransform::World, MatrixIdentity());
        d->SetTransform(ETransform::View, MatrixLookAtLH({0, 0, -3}, {0, 0, 0}, {0, 1, 0}));
        d->SetTransform(ETransform::Projection,
                        MatrixPerspectiveFovLH(3.14159265f / 2, 64.0f / 48.0f, 0.5f, 100.0f));
    }

    // A square of side 2 at z = 0 facing the camera (clockwise on screen), with
    // the given normal.
    static std::vector<TMeshVertex> Square(float nz, bool clockwise = true)
    {
        // Each vertex is a position, a normal and a texture coordinate. The triangles are top
        // left, top right, bottom right and top left, bottom right, bottom left.
        std::vector<TMeshVertex> v = {{-1, 1, 0, 0, 0, nz, 0, 0}, {1, 1, 0, 0, 0, nz, 1, 0},
                                      {1, -1, 0, 0, 0, nz, 1, 1}, {-1, 1, 0, 0, 0, nz, 0, 0},
                                      {1, -1, 0, 0, 0, nz, 1, 1}, {-1, -1, 0, 0, 0, nz, 0, 1}};
        if (!clockwise)
        {
            // Swapping the last two corners of each triangle reverses its winding and leaves its
            // shape alone.
            std::swap(v[1], v[2]);
            std::swap(v[4], v[5]);
        }
        return v;
    }

    std::unique_ptr<PyreTest::CGlTestContext> m_Gl;
    // Borrowed from m_Gl, which owns the device; valid only while the context lives.
    IDevice* d = nullptr;
};

// The suffix in the test name tells which of the two mappings a failure belongs to.
INSTANTIATE_TEST_SUITE_P(ClipPaths, RenderTest, ::testing::Values(false, true),
                         [](const auto& info)
                         { return info.param ? "VertexStage" : "ClipControl"; });

TEST_P(RenderTest, ClearFillsTheViewportOnly)
{
    d->Clear(kClearTarget | kClearZBuffer, 0xFF336699, 1.0f);
    TImage img = d->ReadPixels();
    ASSERT_EQ(img.Width, 64u);
    ASSERT_EQ(img.Height, 48u);
    EXPECT_TRUE(ColorNear(img.At(0, 0), 0x336699));
    EXPECT_TRUE(ColorNear(img.At(63, 47), 0x336699));

    // Position 8, 4 and size 16x10 cover x 8 to 23 and y 4 to 13. The checks below take two
    // opposite corners and then a pixel just past each of the four sides.
    d->SetViewport({8, 4, 16, 10, 0, 1});
    d->Clear(kClearTarget, 0xFFFF0000, 1.0f);
    img = d->ReadPixels();
    EXPECT_TRUE(ColorNear(img.At(8, 4), 0xFF0000));
    EXPECT_TRUE(ColorNear(img.At(23, 13), 0xFF0000));
    EXPECT_TRUE(ColorNear(img.At(7, 4), 0x336699));
    EXPECT_TRUE(ColorNear(img.At(24, 13), 0x336699));
    EXPECT_TRUE(ColorNear(img.At(8, 3), 0x336699));
    EXPECT_TRUE(ColorNear(img.At(8, 14), 0x336699));
    EXPECT_EQ(d->GetViewport(), (TViewport{8, 4, 16, 10, 0, 1}));
}

// A clear that a later one covers is dropped; one that is only partly covered,
// or that writes depth the later one leaves alone, still shows.
TEST_P(RenderTest, ClearsInTurnShowWhatEachLeftVisible)
{
    d->Clear(kClearTarget | kClearZBuffer, 0xFFFF0000, 0.0f);
    d->SetViewport({8, 4, 16, 10, 0, 1});
    d->Clear(kClearTarget | kClearZBuffer, 0xFF00FF00, 1.0f);
    d->SetViewport({0, 0, 64, 48, 0, 1});
    d->Clear(kClearTarget, 0xFF0000FF, 1.0f);
    // Only the colour was cleared last: the depth of the first two clears
    // stays, so a quad at depth 0.5 shows inside the small rectangle only.
    d->SetRenderState(ERenderState::ZEnable, 1);
    DrawPixelQuad(*d, 0, 0, 64, 48, 0xFFFFFFFF);
    d->SetRenderState(ERenderState::ZEnable, 0);
    const TImage img = d->ReadPixels();
    EXPECT_TRUE(ColorNear(img.At(10, 6), 0xFFFFFF));
    EXPECT_TRUE(ColorNear(img.At(40, 30), 0x0000FF));

    // A clear of one target survives a switch to another and its clear.
    TexturePtr rt = d->CreateTexture(16, 8, EFormat::X8R8G8B8, ETextureUsage::RenderTarget);
    ASSERT_TRUE(d->SetRenderTarget(rt));
    d->Clear(kClearTarget, 0xFFFF0000, 1.0f);
    TLockedRect locked;
    ASSERT_TRUE(rt->LockRect(locked, kLockReadOnly));
    EXPECT_EQ(static_cast<const std::uint8_t*>(locked.pBits)[2], 0xFF); // R of texel (0, 0)
    rt->UnlockRect();
    d->Clear(kClearTarget, 0xFF00FF00, 1.0f);
    ASSERT_TRUE(d->SetRenderTarget(nullptr));
    d->Clear(kClearTarget, 0xFF000000, 1.0f);
    const TImage shown = DrawTextureAndRead(*d, rt, 0, 0, 16, 8);
    EXPECT_TRUE(ColorNear(shown.At(2, 2), 0x00FF00));
    EXPECT_TRUE(ColorNear(shown.At(30, 30), 0x000000));
}

TEST_P(RenderTest, PretransformedQuadCoversTheViewportExactly)
{
    d->Clear(kClearTarget, 0xFF000000, 1.0f);
    const TViewport vp{10, 6, 20, 12, 0, 1};
    d->SetViewport(vp);
    // Screen vertices are measured from the target's corner, not the viewport's: the quad starts
    // at 10, 6 to meet a viewport that starts there.
    DrawPixelQuad(*d, 10, 6, 30, 18, 0xFF00FF00);
    const TImage img = d->ReadPixels();
    // Inside, at all four corner pixels; outside, one pixel beyond each edge.
    for (auto [x, y] : {std::pair{10, 6}, {29, 6}, {10, 17}, {29, 17}, {20, 12}})
    {
        EXPECT_TRUE(ColorNear(img.At(x, y), 0x00FF00)) << x << "," << y;
    }
    // An error of one pixel in the half-pixel shift, or a y flip measured from the wrong edge,
    // would colour one of these.
    for (auto [x, y] : {std::pair{9, 6}, {30, 6}, {10, 5}, {10, 18}, {29, 18}})
    {
        EXPECT_TRUE(ColorNear(img.At(x, y), 0x000000)) << x << "," << y;
    }
}

TEST_P(RenderTest, ScissorClipsDrawsAndClears)
{
    d->Clear(kClearTarget, 0xFF000000, 1.0f);
    // This rectangle is left, top, right, bottom, unlike the viewport's position and size. Right
    // and bottom are exclusive, so x 4 to 11 and y 6 to 9 stay open.
    d->SetScissorRect({4, 6, 12, 10});
    d->SetRenderState(ERenderState::ScissorTestEnable, 1);
    DrawPixelQuad(*d, 0, 0, 64, 48, 0xFFFFFFFF);
    TImage img = d->ReadPixels();
    EXPECT_TRUE(ColorNear(img.At(4, 6), 0xFFFFFF));
    EXPECT_TRUE(ColorNear(img.At(11, 9), 0xFFFFFF));
    EXPECT_TRUE(ColorNear(img.At(3, 6), 0x000000));
    EXPECT_TRUE(ColorNear(img.At(12, 9), 0x000000));
    EXPECT_TRUE(ColorNear(img.At(4, 5), 0x000000));
    EXPECT_TRUE(ColorNear(img.At(4, 10), 0x000000));

    // The scissor limits clears too: 20, 20 keeps the black of the first clear.
    d->Clear(kClearTarget, 0xFF0000FF, 1.0f);
    img = d->ReadPixels();
    EXPECT_TRUE(ColorNear(img.At(5, 7), 0x0000FF));
    EXPECT_TRUE(ColorNear(img.At(20, 20), 0x000000));

    d->SetRenderState(ERenderState::ScissorTestEnable, 0);
    // Reaches 20, 20 again, which shows that switching the test off takes effect although the
    // rectangle is still set.
    DrawPixelQuad(*d, 0, 0, 64, 48, 0xFFFF0000);
    img = d->ReadPixels();
    EXPECT_TRUE(ColorNear(img.At(20, 20), 0xFF0000));
}

TEST_P(RenderTest, BlendModes)
{
    struct TCase
    {
        const char* name;
        std::uint32_t src, dst, factor;
        Color background, color, expected;
    };
    // Worked per channel: blend factor, (0x40 + 0xFF) x 0x80 / 255 = 0xA0, so the sum must not be
    // clamped before it is scaled; source alpha, 0xFF x 0x80 / 255 = 0x80 over a black background
    // that adds nothing; one and one, 0x20 + 0x10 = 0x30; source colour, 0x80 x 0x80 / 255 = 0x40.
    const TCase cases[] = {
        // (source + destination) x factor
        {"blend factor", 14, 14, 0x80808080, 0xFF404040, 0xFFFFFFFF, 0xA0A0A0},
        // source alpha over the background
        {"both source alpha", 12, 2, 0, 0xFF000000, 0x80FF0000, 0x800000},
        {"one, one", 2, 2, 0, 0xFF204060, 0xFF102030, 0x306090},
        {"source colour", 3, 4, 0, 0xFF000000, 0xFF808080, 0x404040},
    };
    d->SetRenderState(ERenderState::AlphaBlendEnable, 1);
    for (const TCase& c : cases)
    {
        // Blending reads what is already in the target, so each case starts from its own
        // background.
        d->Clear(kClearTarget, c.background, 1.0f);
        d->SetRenderState(ERenderState::SrcBlend, c.src);
        d->SetRenderState(ERenderState::DestBlend, c.dst);
        d->SetRenderState(ERenderState::BlendFactor, c.factor);
        DrawPixelQuad(*d, 0, 0, 64, 48, c.color);
        EXPECT_TRUE(ColorNear(d->ReadPixels().At(30, 20), c.expected)) << c.name;
    }
    d->SetRenderState(ERenderState::AlphaBlendEnable, 0);
    // The colour has alpha 0 and must still be written in full, since the blend states left from
    // the last case no longer count.
    DrawPixelQuad(*d, 0, 0, 64, 48, 0x00123456);
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(30, 20), 0x123456));
}

TEST_P(RenderTest, LockedTextureDrawsTexelForPixel)
{
    TexturePtr tex = d->CreateTexture(4, 4, EFormat::X8R8G8B8);
    ASSERT_TRUE(tex);
    const TSurfaceDesc desc = tex->GetLevelDesc();
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Format, EFormat::X8R8G8B8);
    TLockedRect locked;
    ASSERT_TRUE(tex->LockRect(locked, 0));
    EXPECT_FALSE(tex->LockRect(locked, 0)); // already locked
    // Four texels of four bytes are the least a row can take. The pitch may be larger, so rows are
    // stepped by Pitch and not by width.
    ASSERT_GE(locked.Pitch, 16);
    for (int y = 0; y < 4; ++y)
    {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                     y * locked.Pitch);
        // Red grows by 60 with x and green by 80 with y, so no two texels are alike and a flipped
        // or swapped axis shows up in the comparison.
        for (int x = 0; x < 4; ++x)
        {
            // X byte 0: must still draw opaque.
            row[x] = std::uint32_t(x * 60) << 16 | std::uint32_t(y * 80) << 8 | 0x11;
        }
    }
    // Bytes in memory are B, G, R, X.
    const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
    // Texel (1, 0) holds 0x003C0011, which little-endian memory stores as 11 00 3C 00: blue first,
    // red (60) third.
    EXPECT_EQ(bytes[4 + 0], 0x11);
    EXPECT_EQ(bytes[4 + 2], 60);
    ASSERT_TRUE(tex->UnlockRect());
    // A second unlock without a lock reports failure, as the second lock did above.
    EXPECT_FALSE(tex->UnlockRect());

    d->Clear(kClearTarget, 0xFF000000, 1.0f);
    d->SetTexture(0, tex);
    // Blending by source alpha makes the X byte matter: if its 0 were taken as alpha, the quad
    // would vanish into the black background.
    d->SetRenderState(ERenderState::AlphaBlendEnable, 1);
    d->SetRenderState(ERenderState::SrcBlend, std::uint32_t(EBlend::SrcAlpha));
    d->SetRenderState(ERenderState::DestBlend, std::uint32_t(EBlend::InvSrcAlpha));
    // Four texels over four pixels put each pixel centre on a texel centre, so no filtering mixes
    // neighbours.
    DrawPixelQuad(*d, 20, 10, 24, 14, 0xFFFFFFFF);
    const TImage img = d->ReadPixels();
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const Color expected = std::uint32_t(x * 60) << 16 | std::uint32_t(y * 80) << 8 | 0x11;
            EXPECT_TRUE(ColorNear(img.At(20 + x, 10 + y), expected)) << x << "," << y;
        }
    }
    // Vertex colour modulates the texture.
    d->SetRenderState(ERenderState::AlphaBlendEnable, 0);
    // Texel (3, 3) is 180, 240, 17; times 0x80 / 255 that is about 90, 120, 8, or 0x5A7808.
    DrawPixelQuad(*d, 20, 10, 24, 14, 0xFF808080);
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(23, 13), 0x5A7808, 4));
    // Unbinding draws untextured.
    d->SetTexture(0, nullptr);
    DrawPixelQuad(*d, 20, 10, 24, 14, 0xFF0000FF);
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(23, 13), 0x0000FF));
}

// A 24-bit BMP file's bytes: width x height pixels from rgb(x, y).
template <typename Pixel> std::string Bmp(int width, int height, Pixel rgb)
{
    // BMP rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and become 12, while
    // 64 pixels take 192 and need no padding.
    const int pitch = (width * 3 + 3) & ~3;
    // The pixels follow a 14-byte file header and a 40-byte info header.
    const int size = 54 + pitch * height;
    std::string bmp(std::size_t(size), '\0');
    // Writes the low byte first, as BMP fields are little-endian whatever the host is.
    auto put = [&](int at, int value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            bmp[std::size_t(at + i)] = char((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The header fields not written here stay zero from the string's fill, among them the
    // compression field, where zero means uncompressed.
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y) // bottom row first
        for (int x = 0; x < width; ++x)
        {
            // Turns the file's row into the image's row: with height 5, file row 0 holds image row
            // 4. The caller's function can therefore count y from the top.
            const Color c = rgb(x, height - 1 - y);
            const int at = 54 + y * pitch + x * 3;
            put(at, int(c & 0xFF), 1);
            put(at + 1, int((c >> 8) & 0xFF), 1);
            put(at + 2, int((c >> 16) & 0xFF), 1);
        }
    return bmp;
}

// An image file's texture has every mip level down to 1x1, each the average
// of the one above: a one-pixel black and white checker drawn eight times
// smaller is an even grey, and an image of odd sizes drawn into one pixel
// keeps its colour (a missing level would leave the texture incomplete and
// sample black).
TEST_P(RenderTest, ImageTexturesMinifyThroughTheirMipLevels)
{
    const std::string checker =
        Bmp(64, 64, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0x000000u; });
    std::string error;
    TexturePtr tex = d->CreateTextureFromMemory(checker.data(), checker.size(), &error);
    ASSERT_TRUE(tex) << error;
    // Blue appears in neither image, so a pixel the quad missed cannot pass for grey.
    d->Clear(kClearTarget, 0xFF0000FF, 1.0f);
    d->SetTexture(0, tex);
    // 64 texels over 8 pixels select the 8x8 level, where each texel averages an even mix of black
    // and white.
    DrawPixelQuad(*d, 8, 8, 16, 16, 0xFFFFFFFF);
    TImage img = d->ReadPixels();
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            EXPECT_TRUE(ColorNear(img.At(x, y), 0x808080, 8)) << x << "," << y;

    // The levels are 3x5, 1x2 and 1x1, halved and rounded down but never below one.
    const std::string odd = Bmp(3, 5, [](int, int) { return 0xC03010u; });
    tex = d->CreateTextureFromMemory(odd.data(), odd.size(), &error);
    ASSERT_TRUE(tex) << error;
    d->SetTexture(0, tex);
    DrawPixelQuad(*d, 30, 30, 31, 31, 0xFFFFFFFF);
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(30, 30), 0xC03010));
}

TEST_P(RenderTest, MeshThroughTheFixedPipelineIsWhiteAndCulled)
{
    SetCamera();
    d->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
    // The fixture turned the depth test off; here it is on, and so both buffers are cleared before
    // the square is drawn.
    d->SetRenderState(ERenderState::ZEnable, 1);
    const auto square = Square(-1);
    VertexBufferPtr vb = d->CreateVertexBuffer(std::uint32_t(square.size() * sizeof(TMeshVertex)));
    ASSERT_TRUE(vb);
    void* data = vb->Lock();
    ASSERT_TRUE(data);
    // GetSize equals the size of the six vertices the buffer was created for, so the copy fills it
    // exactly.
    std::memcpy(data, square.data(), vb->GetSize());
    ASSERT_TRUE(vb->Unlock());
    d->SetFVF(kFvfMesh);
    d->SetStreamSource(0, vb, 0, sizeof(TMeshVertex));
    ASSERT_TRUE(d->DrawPrimitive(EPrimitive::TriangleList, 0, 2));
    TImage img = d->ReadPixels();
    // The square spans a third of the height around the centre.
    EXPECT_TRUE(ColorNear(img.At(32, 24), 0xFFFFFF));
    // Both points lie outside the square, one in a corner and one straight above it.
    EXPECT_TRUE(ColorNear(img.At(2, 2), 0x000000));
    EXPECT_TRUE(ColorNear(img.At(32, 2), 0x000000));
    // Out of range draws are refused, not sent to GL.
    EXPECT_FALSE(d->DrawPrimitive(EPrimitive::TriangleList, 1, 2));

    // Counter-clockwise on screen: culled by default, drawn with culling off.
    d->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
    const auto ccw = Square(-1, false);
    // The buffer is refilled in place and stays bound, so no new SetStreamSource is needed. Both
    // squares have six vertices, which keeps the size right.
    std::memcpy(vb->Lock(), ccw.data(), vb->GetSize());
    vb->Unlock();
    d->DrawPrimitive(EPrimitive::TriangleList, 0, 2);
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(32, 24), 0x000000));
    // The culled draw left neither colour nor depth behind, so the same square can now appear
    // without another clear.
    d->SetRenderState(ERenderState::CullMode, std::uint32_t(ECull::None));
    d->DrawPrimitive(EPrimitive::TriangleList, 0, 2);
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(32, 24), 0xFFFFFF));
}

TEST_P(RenderTest, IndexedMeshDrawsAndRejectsBadIndices)
{
    SetCamera();
    d->Clear(kClearTarget, 0xFF000000, 1.0f);
    const std::vector<TMeshVertex> corners = {{-1, 1, 0, 0, 0, -1, 0, 0},
                                              {1, 1, 0, 0, 0, -1, 1, 0},
                                              {1, -1, 0, 0, 0, -1, 1, 1},
                                              {-1, -1, 0, 0, 0, -1, 0, 1}};
    VertexBufferPtr vb = d->CreateVertexBuffer(4 * sizeof(TMeshVertex));
    std::memcpy(vb->Lock(), corners.data(), vb->GetSize());
    vb->Unlock();
    // The size is a count of 16-bit indices, whereas the vertex buffer above is sized in bytes.
    IndexBufferPtr ib = d->CreateIndexBuffer(6);
    ASSERT_TRUE(ib);
    // The same two clockwise triangles as in Square(), with the shared corners 0 and 2 stored
    // once.
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(ib->Lock(), indices, sizeof(indices));
    ib->Unlock();
    d->SetFVF(kFvfMesh);
    d->SetStreamSource(0, vb, 0, sizeof(TMeshVertex));
    d->SetIndices(ib);
    ASSERT_TRUE(d->DrawIndexedPrimitive(EPrimitive::TriangleList, 0, 0, 4, 0, 2));
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(32, 24), 0xFFFFFF));
    // A base vertex of 1 turns index 3 into vertex 4, one past the end.
    EXPECT_FALSE(d->DrawIndexedPrimitive(EPrimitive::TriangleList, 1, 0, 4, 0, 2));
    // Starting at index 3, two triangles need indices 3 to 8, but the buffer holds six.
    EXPECT_FALSE(d->DrawIndexedPrimitive(EPrimitive::TriangleList, 0, 0, 4, 3, 2));
    // The arguments of the next draw are the ones that succeeded before, so the refusal has to
    // come from the changed index itself.
    ib->Lock()[5] = 4; // past the last vertex
    ib->Unlock();
    EXPECT_FALSE(d->DrawIndexedPrimitive(EPrimitive::TriangleList, 0, 0, 4, 0, 2));
}

TEST_P(RenderTest, ThirtyTwoBitIndicesDrawAndRejectIndicesPastTheStream)
{
    SetCamera();
    d->Clear(kClearTarget, 0xFF000000, 1.0f);
    const std::vector<TMeshVertex> corners = {{-1, 1, 0, 0, 0, -1, 0, 0},
                                              {1, 1, 0, 0, 0, -1, 1, 0},
                                              {1, -1, 0, 0, 0, -1, 1, 1},
                                              {-1, -1, 0, 0, 0, -1, 0, 1}};
    VertexBufferPtr vb = d->CreateVertexBuffer(4 * sizeof(TMeshVertex));
    std::memcpy(vb->Lock(), corners.data(), vb->GetSize());
    vb->Unlock();
    IndexBuffer32Ptr ib = d->CreateIndexBuffer32(6);
    ASSERT_TRUE(ib);
    const std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(ib->Lock(), indices, sizeof(indices));
    ib->Unlock();
    d->SetFVF(kFvfMesh);
    d->SetStreamSource(0, vb, 0, sizeof(TMeshVertex));
    ASSERT_TRUE(d->DrawIndexed32(EPrimitive::TriangleList, ib, 2));
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(32, 24), 0xFFFFFF));
    // Copies of it, one moved off to the left.
    d->Clear(kClearTarget, 0xFF000000, 1.0f);
    const TMatrix worlds[2] = {MatrixTranslation(-10, 0, 0), MatrixIdentity()};
    ASSERT_TRUE(d->DrawIndexed32Copies(EPrimitive::TriangleList, ib, 2, worlds, 2));
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(32, 24), 0xFFFFFF));
    // More triangles than indices, and an index 1 << 16 past the last vertex.
    EXPECT_FALSE(d->DrawIndexed32(EPrimitive::TriangleList, ib, 3));
    ib->Lock()[5] = 65539;
    ib->Unlock();
    EXPECT_FALSE(d->DrawIndexed32(EPrimitive::TriangleList, ib, 2));
    EXPECT_FALSE(d->DrawIndexed32Copies(EPrimitive::TriangleList, ib, 2, worlds, 2));
    EXPECT_FALSE(d->DrawIndexed32(EPrimitive::TriangleList, nullptr, 2));
}

TEST_P(RenderTest, SpecularEffectLightsSurfacesFacingTheLight)
{
    PyreTest::CDebugCapture capture;
    // The path starts at PYRE_SOURCE_DIR, or at the current directory when that is not set.
    ShaderEffectPtr fx = d->CreateEffectFromFile(PyreTest::CGlTestContext::SourceDir() +
                                                 "/samples/demo/BasicShaders.fx");
    ASSERT_TRUE(fx) << capture.Text();
    ASSERT_TRUE(fx->SetTechnique("Specular"));
    // A failed call leaves the earlier choice in place, which the next line checks.
    EXPECT_FALSE(fx->SetTechnique("NoSuchTechnique"));
    EXPECT_EQ(fx->GetTechnique(), "Specular");

    const TMatrix world = MatrixIdentity();
    const TMatrix view = MatrixLookAtLH({0, 0, -3}, {0, 0, 0}, {0, 1, 0});
    const TMatrix proj = MatrixPerspectiveFovLH(3.14159265f / 2, 64.0f / 48.0f, 0.5f, 100.0f);
    TMatrix inv;
    ASSERT_TRUE(MatrixInverse(inv, world));
    // Vectors are rows here, so the product reads left to right: world, then view, then
    // projection.
    fx->SetMatrix("matWorldViewProj", world * view * proj);
    fx->SetMatrix("matWorld", world);
    // Normals need the inverse transpose to stay perpendicular under uneven scaling. With an
    // identity world it changes nothing, but the effect still gets it as a parameter.
    fx->SetMatrix("matInvTransposeWorld", MatrixTranspose(inv));
    fx->SetVector("vecLightDir", {0, 0, -1, 0}); // the view direction (0, 0, 1) negated
    fx->SetVector("vecEye", {0, 0, -3, 0});
    fx->SetVector("vecDiffuseColor", {1, 0, 0, 1});
    fx->SetVector("vecSpecularColor", {1, 1, 1, 1});
    fx->SetTexture("txScene", nullptr);
    fx->SetVector("notAParameter", {1, 2, 3, 4}); // ignored

    // Draws the square once per pass of the effect. DrawPrimitiveUP must come between BeginPass
    // and EndPass, since outside them the device uses its built-in program.
    auto drawSquare = [&](float nz)
    {
        const auto square = Square(nz);
        d->SetFVF(kFvfMesh);
        const std::uint32_t passes = fx->Begin();
        ASSERT_EQ(passes, 1u);
        for (std::uint32_t i = 0; i < passes; ++i)
        {
            ASSERT_TRUE(fx->BeginPass(i));
            d->DrawPrimitiveUP(EPrimitive::TriangleList, 2, square.data(), sizeof(TMeshVertex));
            fx->EndPass();
        }
        fx->End();
    };
    d->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
    drawSquare(-1); // facing the camera and the light
    TImage lit = d->ReadPixels();
    d->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
    // Only the normal is turned; the winding stays clockwise, so the square is still drawn and the
    // difference comes from the lighting alone.
    drawSquare(1); // facing away
    TImage dark = d->ReadPixels();

    const Color centre = lit.At(32, 24);
    EXPECT_GT(Channel(centre, 16), 240); // diffuse red plus specular highlight
    EXPECT_GT(Channel(centre, 8), 100);  // the highlight is white
    // This pixel lies at the left edge of the square, away from the centre where the highlight is
    // strongest.
    const Color edge = lit.At(24, 18);   // off the highlight: mostly red
    EXPECT_GT(Channel(edge, 16), 200);
    EXPECT_LT(Channel(edge, 8), Channel(centre, 8));
    EXPECT_LT(Channel(dark.At(32, 24), 16), 40); // ambient only
    EXPECT_TRUE(ColorNear(lit.At(2, 2), 0x000000));
    // End restored the states the pass set; draws fall back to the built-in program.
    EXPECT_EQ(d->GetRenderState(ERenderState::ZEnable), 0u);
    DrawPixelQuad(*d, 0, 0, 4, 4, 0xFF00FF00);
    EXPECT_TRUE(ColorNear(d->ReadPixels().At(1, 1), 0x00FF00));
}

// The effects of one file share its programs, yet each draws with its own
// values: one that never set a uniform draws with the value the file gives it,
// not with the one another effect set.
TEST_P(RenderTest, EffectsOfOneFileDrawWithTheirOwnValues)
{
    const char* const text = R"(vertex VS
<<<
in vec3 inPosition;
uniform mat4 matPlace = mat4(1.0);
void main() { gl_Position = vec4(inPosition, 1.0) * matPlace; }
>>>
fragment FS
<<<
out vec4 outColor;
uniform vec4 vecTint = vec4(0.0, 0.0, 1.0, 1.0);
void main() { outColor = vecTint; }
>>>
technique T { pass P { VertexShader = VS; FragmentShader = FS; CullMode = None; } }
)";
    PyreTest::CDebugCapture capture;
    ShaderEffectPtr placed = d->CreateEffectFromText(text, "shared.fx");
    ShaderEffectPtr plain = d->CreateEffectFromText(text, "shared.fx");
    ASSERT_TRUE(placed && plain) << capture.Text();
    placed->SetVector("vecTint", {1, 0, 0, 1});
    placed->SetMatrix("matPlace", MatrixScaling(0.5f, 0.5f, 1.0f));

    // A square over the whole viewport, drawn with one effect.
    auto draw = [&](IShaderEffect& fx)
    {
        const auto square = Square(-1);
        d->Clear(kClearTarget, 0xFF000000, 1.0f);
        d->SetFVF(kFvfMesh);
        ASSERT_EQ(fx.Begin(), 1u);
        ASSERT_TRUE(fx.BeginPass(0));
        d->DrawPrimitiveUP(EPrimitive::TriangleList, 2, square.data(), sizeof(TMeshVertex));
        fx.EndPass();
        fx.End();
    };
    for (int round = 0; round < 2; ++round)
    {
        draw(*placed);
        TImage img = d->ReadPixels();
        EXPECT_TRUE(ColorNear(img.At(32, 24), 0xFF0000)) << "round " << round;
        EXPECT_TRUE(ColorNear(img.At(4, 4), 0x000000)) << "round " << round;
        draw(*plain);
        img = d->ReadPixels();
        EXPECT_TRUE(ColorNear(img.At(32, 24), 0x0000FF)) << "round " << round;
        EXPECT_TRUE(ColorNear(img.At(4, 4), 0x0000FF)) << "round " << round;
    }
}

TEST_P(RenderTest, RenderTargetKeepsTopRowFirstAndDrawsAsTexture)
{
    TexturePtr rt = d->CreateTexture(32, 16, EFormat::X8R8G8B8, ETextureUsage::RenderTarget);
    ASSERT_TRUE(rt);
    // A texture made without the RenderTarget usage is refused.
    EXPECT_FALSE(d->SetRenderTarget(d->CreateTexture(4, 4, EFormat::X8R8G8B8)));
    ASSERT_TRUE(d->SetRenderTarget(rt));
    EXPECT_EQ(d->GetRenderTarget(), rt);
    // Setting a target resets the viewport to cover all of it; going back to the back buffer below
    // does the same.
    EXPECT_EQ(d->GetViewport(), (TViewport{0, 0, 32, 16, 0, 1}));
    EXPECT_EQ(d->GetRenderTargetDesc().Width, 32u);
    d->Clear(kClearTarget, 0xFF0000FF, 1.0f);
    DrawPixelQuad(*d, 0, 0, 8, 4, 0xFFFF0000); // top-left corner red

    // A clockwise mesh triangle is drawn (not culled) on a render target too.
    SetCamera();
    const auto square = Square(-1);
    d->SetFVF(kFvfMesh);
    // With this viewport the square covers about x 12 to 20 and y 5 to 11, clear of the red corner
    // and the other sampled pixels.
    d->DrawPrimitiveUP(EPrimitive::TriangleList, 2, square.data(), sizeof(TMeshVertex));

    TImage img = d->ReadPixels();
    ASSERT_EQ(img.Width, 32u);
    EXPECT_TRUE(ColorNear(img.At(0, 0), 0xFF0000));
    EXPECT_TRUE(ColorNear(img.At(7, 3), 0xFF0000));
    EXPECT_TRUE(ColorNear(img.At(8, 3), 0x0000FF));
    EXPECT_TRUE(ColorNear(img.At(0, 15), 0x0000FF));
    EXPECT_TRUE(ColorNear(img.At(16, 8), 0xFFFFFF));

    TLockedRect locked;
    // Locking the target gives its rendered texels, top row first, like a texture filled by hand.
    ASSERT_TRUE(rt->LockRect(locked, kLockReadOnly));
    EXPECT_EQ(static_cast<const std::uint8_t*>(locked.pBits)[2], 0xFF); // R of texel (0, 0)
    EXPECT_EQ(static_cast<const std::uint8_t*>(locked.pBits)[0], 0x00); // B
    rt->UnlockRect();

    ASSERT_TRUE(d->SetRenderTarget(nullptr));
    EXPECT_EQ(d->GetViewport(), (TViewport{0, 0, 64, 48, 0, 1}));
    d->Clear(kClearTarget, 0xFF000000, 1.0f);
    // Drawn at its own size, the red corner must come out at the top. An upside-down target would
    // show red at row 14 and blue at row 1.
    img = DrawTextureAndRead(*d, rt, 0, 0, 32, 16);
    EXPECT_TRUE(ColorNear(img.At(1, 1), 0xFF0000));
    EXPECT_TRUE(ColorNear(img.At(1, 14), 0x0000FF));
}

TEST_P(RenderTest, CopiedRectanglesKeepTheirRowsFromTheBackBufferAndFromATarget)
{
    // Back buffer: blue, a red 6x3 block at (10, 5) with a green top row.
    d->Clear(kClearTarget, 0xFF0000FF, 1.0f);
    DrawPixelQuad(*d, 10, 5, 16, 8, 0xFFFF0000);
    DrawPixelQuad(*d, 10, 5, 16, 6, 0xFF00FF00);
    TexturePtr copy = d->CreateTexture(8, 4, EFormat::A8R8G8B8, ETextureUsage::PixelCopy);
    ASSERT_TRUE(copy);
    // The 6x3 block lands on texels 1 to 6 across and 1 to 3 down, which just fits the height of
    // 4.
    ASSERT_TRUE(d->CopyTargetRect({10, 5, 16, 8}, copy, 1, 1));
    // Refused: no target, a rectangle out of the texture or of the target, the target itself.
    EXPECT_FALSE(d->CopyTargetRect({0, 0, 4, 4}, d->CreateTexture(8, 8, EFormat::A8R8G8B8), 0, 0));
    // Starting at column 3, six texels would end at 9, past the width of 8.
    EXPECT_FALSE(d->CopyTargetRect({10, 5, 16, 8}, copy, 3, 1));
    // The right edge, 70, lies beyond the 64 pixels of the back buffer.
    EXPECT_FALSE(d->CopyTargetRect({60, 0, 70, 2}, copy, 0, 0));
    // Right and bottom lie before left and top, so the rectangle is inverted.
    EXPECT_FALSE(d->CopyTargetRect({16, 8, 10, 5}, copy, 0, 0));

    // The copy drawn texel for pixel at (30, 20): its row 0 is the top row.
    TImage img = DrawTextureAndRead(*d, copy, 30, 20, 38, 24);
    // Pixel (31, 21) shows texel (1, 1), the first one copied. Green here and red below prove that
    // the rows kept their order.
    EXPECT_TRUE(ColorNear(img.At(31, 21), 0x00FF00));
    EXPECT_TRUE(ColorNear(img.At(36, 22), 0xFF0000));
    EXPECT_TRUE(ColorNear(img.At(36, 23), 0xFF0000));
    EXPECT_TRUE(ColorNear(img.At(30, 20), 0x000000)); // texel (0, 0): not copied, zero

    // From a render target into another, the same way up.
    TexturePtr target = d->CreateTexture(16, 8, EFormat::X8R8G8B8, ETextureUsage::RenderTarget);
    ASSERT_TRUE(d->SetRenderTarget(target));
    d->Clear(kClearTarget, 0xFF000000, 1.0f);
    // Two yellow pixels, (2, 1) and (3, 1), in an otherwise black target.
    DrawPixelQuad(*d, 2, 1, 4, 2, 0xFFFFFF00);
    EXPECT_FALSE(d->CopyTargetRect({0, 0, 4, 4}, target, 0, 0));
    // Takes a 4x2 area whose first row is yellow, yellow, black, black and whose second row is
    // black. A vertical flip would move the yellow to row 1.
    ASSERT_TRUE(d->CopyTargetRect({2, 1, 6, 3}, copy, 0, 0));
    ASSERT_TRUE(d->SetRenderTarget(nullptr));
    img = DrawTextureAndRead(*d, copy, 40, 30, 48, 34);
    EXPECT_TRUE(ColorNear(img.At(40, 30), 0xFFFF00));
    EXPECT_TRUE(ColorNear(img.At(41, 30), 0xFFFF00));
    EXPECT_TRUE(ColorNear(img.At(42, 30), 0x000000));
    EXPECT_TRUE(ColorNear(img.At(40, 31), 0x000000));
}

TEST_P(RenderTest, TextIsDrawnInsideItsRectangle)
{
    PyreTest::CDebugCapture capture;
    FontPtr font = d->CreateFont(-14, 400, "Arial");
    ASSERT_TRUE(font) << capture.Text();
    d->Clear(kClearTarget, 0xFFFFFFFF, 1.0f);
    // Its centre is (32, 24), the point the ink is compared with at the end.
    const TPixelRect rect{10, 8, 54, 40};
    // The last character is an accented e given as two UTF-8 bytes, so text outside ASCII goes
    // through the same path.
    EXPECT_GT(font->DrawText(rect, "Hi \xC3\xA9", 0xFF000000, kDtCenterAll), 0);
    const TImage img = d->ReadPixels();
    int inside = 0, outside = 0;
    double sx = 0, sy = 0;
    for (std::uint32_t y = 0; y < img.Height; ++y)
    {
        for (std::uint32_t x = 0; x < img.Width; ++x)
        {
            // Black text on white: a pixel counts as ink when its green channel is below half,
            // which leaves out the faint edges of smoothed glyphs.
            if (Channel(img.At(x, y), 8) < 128)
            {
                const bool in = int(x) >= rect.left && int(x) < rect.right && int(y) >= rect.top &&
                                int(y) < rect.bottom;
                (in ? inside : outside)++;
                // Positions are summed over all ink. Dividing by the inside count is right because
                // the outside count is expected to be zero.
                sx += x;
                sy += y;
            }
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // Centred: the ink's centre lies near the rectangle's centre.
    EXPECT_NEAR(sx / inside, 32.0, 4.0);
    EXPECT_NEAR(sy / inside, 24.0, 4.0);
    // The device state is as before: a plain quad still draws untextured.
    EXPECT_EQ(d->GetTexture(0), nullptr);
    // Drawing text needs blending and a glyph texture of its own; neither may leak into the
    // caller's state.
    EXPECT_EQ(d->GetRenderState(ERenderState::AlphaBlendEnable), 0u);
}

} // namespace

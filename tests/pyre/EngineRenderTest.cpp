// The engine core drawing for real on the software rasteriser: viewport
// fitting, screen-space quads, scissor, text and the shading loop, checked on
// pixels read back from the frame.

#include "orka/math/Transform.h"
#include "orka/pyre/Pyre.h"
#include "tests/support/ColorNear.h"
#include "tests/support/GlEngine.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace Orka::Pyre;
using namespace Orka::Pyre::Device;
using PyreTest::ColorNear;

namespace
{

// Runs the engine core against an offscreen back buffer and compares viewports, device state and
// pixels read back with values worked out by hand. A fixture owns the context and the engine
// started on it, and its clearing helper gives a drawing test a black frame with the fitted
// viewport set. Drawing then goes in fractions of that viewport, so expected pixels are the
// fraction times its size plus its offset. A context that failed to start leaves no engine, so
// tests using the fixture assert that the context is good before they touch the engine.
constexpr Color kBlack = 0xFF000000;
constexpr Color kWhite = 0xFFFFFFFF;

// An engine over a fresh offscreen context of the given back-buffer size.
class CEngineFixture
{
public:
    // When the context fails, `pyre` stays null and the constructor still returns normally; the
    // caller finds out through `gl.Ok()`.
    CEngineFixture(std::uint32_t w, std::uint32_t h) : gl(w, h)
    {
        if (!gl.Ok())
            return;
        pyre = PyreTest::StartEngine(gl);
    }
    ~CEngineFixture()
    {
        // The engine lets go of its device objects and is destroyed while `gl` is still alive. The
        // check covers a context that never started.
        if (pyre)
            pyre->OnLostDevice();
        pyre.reset();
    }
    IDevice& Dev() { return *gl.Device(); }

    // Black back buffer, then the fitted viewport set, untextured drawing.
    void ClearBlackAndUseFitted()
    {
        // The clear runs under the full viewport so that the bars outside the fitted area are
        // black too; the pixel checks read them as well.
        Dev().SetViewport(pyre->GetFullViewport());
        Dev().Clear(kClearTarget | kClearZBuffer, kBlack, 1.0f);
        Dev().SetViewport(pyre->GetFittedViewport());
        pyre->SetSceneTexture(nullptr);
    }

    // Declared before `pyre` because members are built in this order and destroyed in reverse,
    // which keeps the context alive for as long as the engine.
    PyreTest::CGlTestContext gl;
    std::unique_ptr<CPyre> pyre;
};

// Every pixel inside [x0, x1) x [y0, y1) has `inside`, every other one `outside`.
::testing::AssertionResult OnlyRectHas(const TImage& img, std::uint32_t x0, std::uint32_t y0,
                                       std::uint32_t x1, std::uint32_t y1, Color inside,
                                       Color outside)
{
    // Scans row by row and stops at the first mismatch. The right and bottom edges are exclusive,
    // so callers can pass offset plus size directly.
    for (std::uint32_t y = 0; y < img.Height; ++y)
        for (std::uint32_t x = 0; x < img.Width; ++x)
        {
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            const Color want = in ? inside : outside;
            if (!ColorNear(img.At(x, y), want))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << img.At(x, y)
                       << ", wanted " << want;
        }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(EngineRender, FittedViewportAndFullQuadCoverExactlyTheFittedArea)
{
    struct Case
    {
        std::uint32_t w, h;
        TViewport fitted;
        int fontHeight;
    };
    // Bars above and below, bars at the sides, and no bars. For 640x640, (640 - 480) / 2 = 80 rows
    // are left at the top; for 1280x720, (1280 - 1040) / 2 = 120 columns at the left.
    const Case cases[] = {
        {640, 640, {0, 80, 640, 480, 0.0f, 1.0f}, -6},
        {1280, 720, {120, 0, 1040, 720, 0.0f, 1.0f}, -10},
        {1024, 768, {0, 0, 1024, 768, 0.0f, 1.0f}, -10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        CEngineFixture f(c.w, c.h);
        // Leaves the test on failure, before the null engine pointer would be dereferenced.
        ASSERT_TRUE(f.gl.Ok()) << f.gl.Error();
        CPyre& pyre = *f.pyre;
        EXPECT_EQ(pyre.GetFittedViewport(), c.fitted);
        // Checked before the fixture sets any viewport, so starting the engine must already have
        // put the fitted one on the device.
        EXPECT_EQ(f.Dev().GetViewport(), c.fitted);
        EXPECT_EQ(pyre.GetFullViewport(), (TViewport{0, 0, c.w, c.h, 0.0f, 1.0f}));
        EXPECT_EQ(pyre.GetBackBufferBounds(), (TPixelBounds{0.0f, float(c.w), 0.0f, float(c.h)}));
        EXPECT_TRUE(pyre.HasBackBuffer());
        EXPECT_NE(pyre.GetFont(), nullptr);

        f.ClearBlackAndUseFitted();
        // Rectangles are given as left, right, top, bottom, so this one fills the viewport.
        ASSERT_TRUE(pyre.DrawQuad({0.0f, 1.0f, 0.0f, 1.0f}, kWhite));
        EXPECT_TRUE(OnlyRectHas(f.Dev().ReadPixels(), c.fitted.X, c.fitted.Y,
                                c.fitted.X + c.fitted.Width, c.fitted.Y + c.fitted.Height, kWhite,
                                kBlack));
    }
}

TEST(EngineRender, QuadAndLineMapFractionsOfTheCurrentViewport)
{
    CEngineFixture f(64, 48);
    ASSERT_TRUE(f.gl.Ok()) << f.gl.Error();
    f.ClearBlackAndUseFitted();
    // A quarter of the viewport in its lower right corner.
    f.pyre->DrawQuad({0.5f, 1.0f, 0.5f, 1.0f}, 0xFF00FF00);
    // Half of 64 is 32 and half of 48 is 24, which gives the quad's upper left corner.
    EXPECT_TRUE(OnlyRectHas(f.Dev().ReadPixels(), 32, 24, 64, 48, 0xFF00FF00, kBlack));

    f.ClearBlackAndUseFitted();
    // A horizontal line across the middle row.
    f.pyre->DrawLine({0.0f, 1.0f, 0.5f, 0.5f}, kWhite);
    const TImage img = f.Dev().ReadPixels();
    int lit = 0;
    for (std::uint32_t x = 0; x < 64; ++x)
        lit += ColorNear(img.At(x, 24), kWhite) ? 1 : 0;
    // Up to four of the 64 pixels may be missing, which leaves room for how a line's ends are
    // rasterised.
    EXPECT_GE(lit, 60);
    EXPECT_TRUE(ColorNear(img.At(10, 10), kBlack));
}

TEST(EngineRender, ScissorClipsToFractionsOfTheFittedViewport)
{
    CEngineFixture f(640, 640); // fitted: 0, 80, 640, 480
    ASSERT_TRUE(f.gl.Ok()) << f.gl.Error();
    f.ClearBlackAndUseFitted();
    f.pyre->SetScissor({0.25f, 0.75f, 0.5f, 1.0f});
    // Pixel rectangles are ordered left, top, right, bottom, unlike the fractions. 0.25 and 0.75
    // of 640 give 160 and 480; 0.5 and 1 of 480 give 240 and 480, moved down by the 80-row bar.
    EXPECT_EQ(f.Dev().GetScissorRect(), (TPixelRect{160, 80 + 240, 480, 80 + 480}));
    EXPECT_EQ(f.Dev().GetRenderState(ERenderState::ScissorTestEnable), 1u);
    // The quad fills the viewport, so only the scissor can limit what turns white.
    f.pyre->DrawQuad({0.0f, 1.0f, 0.0f, 1.0f}, kWhite);
    EXPECT_TRUE(OnlyRectHas(f.Dev().ReadPixels(), 160, 320, 480, 560, kWhite, kBlack));

    // Done clipping: the whole viewport again, and the test stays on.
    f.pyre->SetScissor({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(f.Dev().GetScissorRect(), (TPixelRect{0, 80, 640, 560}));
    EXPECT_EQ(f.Dev().GetRenderState(ERenderState::ScissorTestEnable), 1u);
}

TEST(EngineRender, TextIsDrawnCentredInsideItsRectangle)
{
    CEngineFixture f(640, 480);
    ASSERT_TRUE(f.gl.Ok()) << f.gl.Error();
    ASSERT_NE(f.pyre->GetFont(), nullptr) << "no font found for \"Arial\"";
    f.ClearBlackAndUseFitted();
    const TRect r{0.25f, 0.75f, 0.4f, 0.6f}; // pixels 160..480 x 192..288
    EXPECT_GT(f.pyre->DrawText(r, "Pyre 2005", kWhite), 0);
    const TImage img = f.Dev().ReadPixels();
    int lit = 0, outside = 0;
    double sumX = 0, sumY = 0;
    for (std::uint32_t y = 0; y < img.Height; ++y)
        for (std::uint32_t x = 0; x < img.Width; ++x)
        {
            // Tests the green byte at half brightness, so faint edge pixels of the white text
            // count neither as ink nor as spill.
            if (((img.At(x, y) >> 8) & 0xFF) < 128)
                continue;
            const bool in = x >= 160 && x < 480 && y >= 192 && y < 288;
            (in ? lit : outside) += 1;
            sumX += x;
            sumY += y;
        }
    // These checks don't end the test. With nothing lit, the averages below become 0.0 / 0, which
    // is not a number and fails them as well.
    EXPECT_GT(lit, 20);
    EXPECT_EQ(outside, 0);
    // Centred: the ink's centre is near the rectangle's centre (320, 240).
    EXPECT_NEAR(sumX / lit, 320.0, 12.0);
    EXPECT_NEAR(sumY / lit, 240.0, 6.0);
}

TEST(EngineRender, NoTextWithoutAFont)
{
    CEngineFixture f(64, 48);
    ASSERT_TRUE(f.gl.Ok()) << f.gl.Error();
    // The fixture's destructor calls this again, so a second loss in a row has to be harmless.
    f.pyre->OnLostDevice();
    EXPECT_FALSE(f.pyre->HasBackBuffer());
    EXPECT_EQ(f.pyre->GetFont(), nullptr);
    EXPECT_EQ(f.pyre->DrawText({0, 1, 0, 1}, "x", kWhite), 0);
}

TEST(EngineRender, MouseMapsToTheFittedViewportOrTheBackBuffer)
{
    CEngineFixture f(1280, 720); // fitted 120, 0, 1040, 720
    ASSERT_TRUE(f.gl.Ok()) << f.gl.Error();
    float x = 0, y = 0;
    // Packs x into the low 16 bits and y into the high 16. The casts keep a negative x from
    // spilling into y: -10 becomes 65526.
    const auto pack = [](int px, int py)
    {
        return static_cast<std::uint32_t>((static_cast<std::uint16_t>(py) << 16) |
                                          static_cast<std::uint16_t>(px));
    };
    // The fitted viewport's offset is taken off first: (640 - 120) / 1040 = 0.5.
    f.pyre->MouseToViewport(pack(120 + 520, 360), true, x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    f.pyre->MouseToViewport(pack(640, 180), false, x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    // The halves are signed: a pointer left of the window maps below 0.
    f.pyre->MouseToViewport(pack(-10, 0), false, x, y);
    // Read as signed, -10 / 1280 is just under 0; read as unsigned, 65526 / 1280 would be about
    // 51.
    EXPECT_LT(x, 0.0f);
}

TEST(EngineState, ShadingWithoutShaderIsOneFixedPassWithLightingOff)
{
    CEngineFixture f(64, 48);
    ASSERT_TRUE(f.gl.Ok()) << f.gl.Error();
    // Turned on first, so that the 0 read back later shows that shading switched it off.
    f.Dev().SetRenderState(ERenderState::Lighting, 1);
    f.pyre->SetWorldTranslation({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(f.pyre->BeginShading(), 1u);
    EXPECT_EQ(f.Dev().GetRenderState(ERenderState::Lighting), 0u);
    // The translation sits in the fourth row of the matrix.
    const Orka::Math::TMatrix world = f.Dev().GetTransform(ETransform::World);
    EXPECT_EQ(world._41, 1.0f);
    EXPECT_EQ(world._42, 2.0f);
    EXPECT_EQ(world._43, 3.0f);
    // The pass calls do nothing without a shader.
    f.pyre->BeginPass(0);
    f.pyre->EndPass();
    f.pyre->EndShading();
}

TEST(EngineState, SceneTextureNullMeansTheEmptyTexture)
{
    CEngineFixture f(64, 48);
    ASSERT_TRUE(f.gl.Ok()) << f.gl.Error();
    // Null is returned only until a texture is set; setting null later selects the empty texture
    // instead.
    EXPECT_EQ(f.pyre->GetSceneTexture(), nullptr);
    CTexture video;
    // Extents unlike the defaults, so the 1, 1 and 0 checked below cannot be left over from this
    // texture.
    video.SetExtents(0.625f, -0.9375f, 0.9375f);
    f.pyre->SetSceneTexture(&video);
    EXPECT_EQ(f.pyre->GetSceneTexture(), &video);
    f.pyre->SetSceneTexture(nullptr);
    CTexture* empty = f.pyre->GetSceneTexture();
    ASSERT_EQ(empty, f.pyre->GetEmptyTexture());
    EXPECT_EQ(empty->GetUExtent(), 1.0f);
    EXPECT_EQ(empty->GetVExtent(), 1.0f);
    EXPECT_EQ(empty->GetVOffset(), 0.0f);
    EXPECT_EQ(f.Dev().GetTexture(0), nullptr);
}

TEST(EngineState, ViewStoresEyeAndDirectionWithZeroW)
{
    // No device is set: storing the camera needs none.
    CPyre pyre;
    TCameraRecord camera;
    camera.view = Orka::Math::MatrixTranslation(0.0f, 0.0f, 5.0f);
    camera.eye = {1.0f, 2.0f, 3.0f};
    camera.direction = {0.0f, 0.0f, 1.0f};
    pyre.SetView(camera);
    EXPECT_EQ(pyre.GetView(), camera.view);
    EXPECT_EQ(pyre.GetEye(), (Orka::Math::TVector4{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(pyre.GetViewDirection(), (Orka::Math::TVector4{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(GetPyre(), &pyre);
}

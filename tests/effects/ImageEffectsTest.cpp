// The image effects on the software rasteriser: the fade's blend factor seen in a drawn pixel, the
// flicker's random rectangles and texture choices, the parallax quads (a negative speed covers the
// screen too) and the tiled transition's four copies of the scene texture.

#include "lumo/effects/EffectDrawVisual.h"
#include "lumo/effects/EffectFlicker.h"
#include "lumo/effects/EffectParallax.h"
#include "lumo/effects/EffectTiledTransition.h"
#include "lumo/modifiers/MeshModifier.h"
#include "tests/effects/EffectFixture.h"
#include "tests/support/TestMeshes.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Lumo;
using namespace Orka::Pyre::Device;
using Orka::Pyre::TRect;
using PyreTest::ColorNear;

namespace
{

class ImageEffects : public PyreTest::CEffectFixture
{
protected:
    // A document texture "pattern" whose image has the given texels.
    void MakePattern(std::uint32_t width, const std::vector<std::uint32_t>& texels)
    {
        PyreTest::FillTexture(image, width, texels);
        doc->CreateTexture("pattern")->AddModifier(
            std::make_unique<PyreTest::CFixedTextureModifier>(&image));
    }

    Orka::Pyre::CTexture image;
};

} // namespace

TEST_F(ImageEffects, DrawVisualFadesWithABlendFactorSeenInThePixel)
{
    struct Case
    {
        bool isIn;
        float start, end;
        double t;
        std::uint32_t factor;
    };
    const Case cases[] = {
        {false, 0.0f, 2.0f, 0.5, 0xBFBFBFBF},    // a = 0.75
        {false, 0.0f, 2.0f, 3.0, 0x00000000},    // over
        {false, 1.0f, 1.0f, 0.0005, 0x7F7F7F7F}, // an empty span lasts 0.001 s
        {false, 1.0f, 1.0f, 0.002, 0x00000000},
        {true, 2.0f, 3.0f, 0.5, 0x7F7F7F7F}, // the fade starts with the effect
        {true, 2.0f, 3.0f, 1.0, 0xFFFFFFFF}, // fully in at 1 s, not at 3 s
        {true, 0.0f, 2.0f, -1.0, 0x00000000},
    };
    auto* visual = Effect<CEffectDrawVisual>("Lumo::CEffectDrawVisual", "title");
    ASSERT_NE(visual, nullptr);
    visual->SetValue("dofade", true);
    // The middle of the screen; the untextured quad is white.
    visual->SetValue("x1", 0.25f);
    visual->SetValue("x2", 0.75f);
    visual->SetValue("y1", 0.25f);
    visual->SetValue("y2", 0.75f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.isIn << " " << c.start << ".." << c.end << " at " << c.t);
        visual->SetValue("isin", c.isIn);
        visual->SetValue("startfade", c.start);
        visual->SetValue("endfade", c.end);
        Clear(0xFF404040);
        visual->Run(c.t);
        EXPECT_EQ(Dev().GetRenderState(ERenderState::BlendFactor), c.factor);
        EXPECT_EQ(Dev().GetRenderState(ERenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(Dev().GetRenderState(ERenderState::SrcBlend), 14u);
        EXPECT_EQ(Dev().GetRenderState(ERenderState::DestBlend), 14u);
        EXPECT_EQ(Dev().GetRenderState(ERenderState::ZEnable), 1u);
        EXPECT_EQ(Dev().GetRenderState(ERenderState::ZWriteEnable), 1u);

        // (white + grey 0x40) x k in every channel inside; the grey outside.
        const TImage frame = Dev().ReadPixels();
        const int k = int(c.factor & 0xFF);
        const int inside = std::min(255, (255 + 0x40) * k / 255);
        EXPECT_TRUE(ColorNear(frame.At(32, 24), MakeColor(255, inside, inside, inside), 2))
            << std::hex << frame.At(32, 24);
        EXPECT_TRUE(ColorNear(frame.At(4, 4), 0xFF404040, 2)) << std::hex << frame.At(4, 4);
    }
    EXPECT_EQ(CEffectDrawVisual::FadeFactor(0.5, 0.0f, 2.0f, false), 0xBFBFBFBFu);
}

TEST_F(ImageEffects, DrawVisualWithoutFadeKeepsTheCurrentBlendState)
{
    MakePattern(1, {0x00FF0000});
    auto* visual = Effect<CEffectDrawVisual>("Lumo::CEffectDrawVisual", "plain");
    visual->SetValue<std::string>("texture", "pattern");
    Clear(0xFF000000);
    Dev().SetRenderState(ERenderState::AlphaBlendEnable, 0);
    visual->Run(0.5);
    EXPECT_EQ(Dev().GetRenderState(ERenderState::AlphaBlendEnable), 0u);
    EXPECT_TRUE(ColorNear(Dev().ReadPixels().At(32, 24), 0xFFFF0000, 2));
}

TEST_F(ImageEffects, FlickerPicksRectanglesAndTexturesUnderAKnownRandomSequence)
{
    auto* flicker = Effect<CEffectFlicker>("Lumo::CEffectFlicker", "flicker");
    ASSERT_NE(flicker, nullptr);
    flicker->SetValue<std::string>("textureA", "a");
    flicker->SetValue<std::string>("textureB", "b");
    flicker->SetValue<std::string>("textureC", "c");

    // The first change, replayed: bottom, right, top, left, then the texture.
    std::srand(7);
    doc->SetDemoTime(0.15);
    flicker->Run(0.0);
    std::srand(7);
    const float bottom = RandomBetween(0.9f, 1.1f);
    const float right = RandomBetween(0.9f, 1.1f);
    const float top = RandomBetween(-0.1f, 0.1f);
    const float left = RandomBetween(-0.1f, 0.1f);
    const std::string name = std::rand() % 2 == 0 ? "a" : "b";
    EXPECT_EQ(flicker->m_Rect, (TRect{left, right, top, bottom}));
    EXPECT_EQ(flicker->m_TextureName, name);
    EXPECT_EQ(flicker->m_LastChange, 0.15f);

    // One second at 60 frames per second: a change each time more than
    // "changetime" has passed, edges within their ranges, only "a" and "b".
    std::vector<float> changes;
    for (int frame = 10; frame <= 70; ++frame)
    {
        doc->SetDemoTime(frame / 60.0);
        const float before = flicker->m_LastChange;
        flicker->Run(0.0);
        if (flicker->m_LastChange == before)
            continue;
        changes.push_back(flicker->m_LastChange);
        EXPECT_GT(flicker->m_LastChange - before, 0.1f);
        EXPECT_LE(flicker->m_LastChange - before, 0.1f + 1.0f / 60.0f + 1e-6f);
        const TRect& r = flicker->m_Rect;
        EXPECT_TRUE(r.left >= -0.1f && r.left < 0.1f && r.top >= -0.1f && r.top < 0.1f);
        EXPECT_TRUE(r.right >= 0.9f && r.right < 1.1f && r.bottom >= 0.9f && r.bottom < 1.1f);
        EXPECT_TRUE(flicker->m_TextureName == "a" || flicker->m_TextureName == "b");
    }
    EXPECT_GE(changes.size(), 7u);
    EXPECT_LE(changes.size(), 9u);

    // Time going back changes at once; no candidates keep the texture and
    // draw no number for it; crossed ranges empty the quad.
    flicker->SetValue("textures", 0);
    flicker->SetValue("xa1", 0.6f);
    flicker->SetValue("xb1", 0.6f);
    flicker->SetValue("xa2", 0.4f);
    flicker->SetValue("xb2", 0.4f);
    const std::string kept = flicker->m_TextureName;
    doc->SetDemoTime(0.5);
    std::srand(3);
    flicker->Run(0.0);
    const int next = std::rand();
    std::srand(3);
    for (int i = 0; i < 4; ++i)
        std::rand();
    EXPECT_EQ(std::rand(), next); // four edges, no texture draw
    EXPECT_EQ(flicker->m_LastChange, 0.5f);
    EXPECT_EQ(flicker->m_TextureName, kept);
    EXPECT_EQ(flicker->m_Rect.left, 0.6f);
    EXPECT_EQ(flicker->m_Rect.right, 0.6f);
}

TEST_F(ImageEffects, ParallaxQuadsWrapEveryScreenWidthAndCoverTheScreen)
{
    struct Case
    {
        double t;
        float speed, f;
    };
    // f is the left edge of the second copy; a negative speed moves left.
    const Case cases[] = {
        {2.25, 1.0f, 0.25f}, {1.0, -0.5f, 0.5f}, {0.0, 1.0f, 0.0f}, {1.6, -0.5f, 0.2f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.t << " x " << c.speed);
        const auto quads = CEffectParallax::Quads(c.t, c.speed);
        EXPECT_NEAR(quads[0].left, c.f - 1.0f, 1e-6f);
        EXPECT_NEAR(quads[0].right, c.f, 1e-6f);
        EXPECT_NEAR(quads[1].left, c.f, 1e-6f);
        EXPECT_NEAR(quads[1].right, c.f + 1.0f, 1e-6f);
        EXPECT_EQ(quads[0].top, 0.0f);
        EXPECT_EQ(quads[1].bottom, 1.0f);
    }

    // Red on the left half of the texture, blue on the right.
    MakePattern(4, {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF});
    auto* parallax = Effect<CEffectParallax>("Lumo::CEffectParallax", "layer");
    parallax->SetValue<std::string>("textureID", "pattern");
    Clear(0xFF000000);
    parallax->Run(2.25); // copies at (-0.75, 0.25) and (0.25, 1.25)
    TImage frame = Dev().ReadPixels();
    EXPECT_TRUE(ColorNear(frame.At(4, 24), 0xFF0000FF, 2)) << std::hex << frame.At(4, 24);
    EXPECT_TRUE(ColorNear(frame.At(32, 24), 0xFFFF0000, 2)) << std::hex << frame.At(32, 24);
    EXPECT_TRUE(ColorNear(frame.At(60, 24), 0xFF0000FF, 2)) << std::hex << frame.At(60, 24);

    // Scrolling left: no column is left uncovered.
    parallax->SetValue("speed", -0.5f);
    for (double t : {1.0, 1.3, 2.9})
    {
        Clear(0xFF000000);
        parallax->Run(t);
        frame = Dev().ReadPixels();
        for (std::uint32_t x = 0; x < kWidth; ++x)
            ASSERT_NE(frame.At(x, 24) & 0xFFFFFF, 0u) << "column " << x << " at " << t;
    }
    EXPECT_EQ(Dev().GetRenderState(ERenderState::ZEnable), 1u);
}

TEST_F(ImageEffects, TiledTransitionDrawsTheBoundTextureIntoEachQuarter)
{
    // 2 x 2: red, green / blue, white. A draw-visual effect with an empty
    // rectangle binds it; the transition on the next layer draws with it.
    const std::vector<std::uint32_t> texels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    MakePattern(2, texels);
    auto* visual = Effect<CEffectDrawVisual>("Lumo::CEffectDrawVisual", "bind", 0, 10, 0);
    visual->SetValue<std::string>("texture", "pattern");
    visual->SetValue("x2", 0.0f);
    Effect<CEffectTiledTransition>("Lumo::CEffectTiledTransition", "tiles", 0, 10, 1);
    Clear(0xFF000000);
    doc->RunDemo(1.0);

    const TImage frame = Dev().ReadPixels();
    for (std::uint32_t tile = 0; tile < 4; ++tile)
        for (std::uint32_t texel = 0; texel < 4; ++texel)
        {
            // The texel's centre within the tile (32 x 24 pixels).
            const std::uint32_t x = (tile % 2) * 32 + (texel % 2) * 16 + 8;
            const std::uint32_t y = (tile / 2) * 24 + (texel / 2) * 12 + 6;
            EXPECT_TRUE(ColorNear(frame.At(x, y), 0xFF000000 | texels[texel], 24))
                << "tile " << tile << " texel " << texel << ": " << std::hex << frame.At(x, y);
        }
}

// The clear-screen effect: random channels stored every frame, sources that
// override them, the colour packing, and the clear itself on the software
// rasteriser (only the colour inside the current viewport, depth kept).

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/effects/EffectClearScreen.h"
#include "orka/patterns/Builder.h"
#include "orka/pyre/Pyre.h"
#include "tests/support/Capture.h"
#include "tests/support/ColorNear.h"
#include "tests/support/GlEngine.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace Lumo;
using namespace Orka::Pyre::Device;
using PyreTest::ColorNear;

namespace
{

// The colours are compared with their alpha.
constexpr PyreTest::EAlpha kArgb = PyreTest::EAlpha::Compared;

// The colours of the C library's generator when nothing seeded it: the
// first draws are 103, 198, 105, then 115, 81, 255.
constexpr Color kFirstUnseededColor = 0xFF67C669;
constexpr Color kSecondUnseededColor = 0xFF7351FF;

// The state of a program that never called srand.
void RestartUnseededSequence()
{
    std::srand(1);
}

} // namespace

TEST(ClearScreen, ParametersAndPacking)
{
    PyreTest::CDebugCapture debug;
    CEffectClearScreen effect;
    const auto& ints = effect.GetVariables<int>();
    ASSERT_EQ(ints.size(), 4u);
    EXPECT_EQ(ints[0].m_Name, "R");
    EXPECT_EQ(ints[1].m_Name, "G");
    EXPECT_EQ(ints[2].m_Name, "B");
    EXPECT_EQ(ints[3].m_Name, "rand");
    EXPECT_EQ(ints[3].m_Source != nullptr, true);
    EXPECT_EQ(effect.m_TypeName, "Lumo::CEffectClearScreen");

    EXPECT_EQ(CEffectClearScreen::MakeColor(0x12, 0x34, 0x56), 0xFF123456u);
    EXPECT_EQ(CEffectClearScreen::MakeColor(256, -1, 511), 0xFF00FFFFu); // low 8 bits only
    for (int i = 0; i < 1000; ++i)
    {
        const int v = effect.GetValue<int>("rand");
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 255);
    }
}

TEST(ClearScreen, RunStoresTheRandomChannels)
{
    PyreTest::CDebugCapture debug;
    CEffectClearScreen effect; // no engine: only the parameters change
    RestartUnseededSequence();
    effect.Run(0.0);
    EXPECT_EQ(effect.GetValue<int>("R"), 103);
    EXPECT_EQ(effect.GetValue<int>("G"), 198);
    EXPECT_EQ(effect.GetValue<int>("B"), 105);
    effect.Run(0.0);
    EXPECT_EQ(effect.GetValue<int>("R"), 115);
    EXPECT_EQ(effect.GetValue<int>("G"), 81);
    EXPECT_EQ(effect.GetValue<int>("B"), 255);
}

class CClearScreenRender : public ::testing::Test
{
protected:
    // A 64x64 back buffer: the fitted 4:3 area is rows 8 to 55.
    CClearScreenRender() : gl(64, 64)
    {
        if (!gl.Ok())
            return;
        pyre = PyreTest::StartEngine(gl);
    }
    ~CClearScreenRender() override
    {
        if (pyre)
            pyre->OnLostDevice();
    }

    // Black back buffer, then the 4:3 viewport, as the editor's frame does.
    void BeginFrame()
    {
        IDevice& dev = *gl.Device();
        dev.SetViewport(pyre->GetFullViewport());
        dev.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
        dev.SetViewport(pyre->GetFittedViewport());
    }

    PyreTest::CDebugCapture debug;
    PyreTest::CGlTestContext gl;
    std::unique_ptr<Orka::Pyre::CPyre> pyre;
};

TEST_F(CClearScreenRender, ClearsTheFittedAreaToTheUnseededColour)
{
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    Orka::Patterns::CBuilder<IEffect, CEffectClearScreen> builder;
    CDocument doc;
    ASSERT_NE(doc.CreateEffect("Lumo::CEffectClearScreen", "strobe", "main", 0.0, 10.0, 0),
              nullptr);

    RestartUnseededSequence();
    BeginFrame();
    doc.RunDemo(0.0);
    TImage frame = gl.Device()->ReadPixels();
    EXPECT_TRUE(ColorNear(frame.At(32, 30), kFirstUnseededColor, 2, kArgb))
        << std::hex << frame.At(32, 30);
    EXPECT_TRUE(ColorNear(frame.At(0, 8), kFirstUnseededColor, 2, kArgb));
    EXPECT_TRUE(ColorNear(frame.At(63, 55), kFirstUnseededColor, 2, kArgb));
    // Outside the 4:3 area:
    EXPECT_TRUE(ColorNear(frame.At(32, 4), 0xFF000000, 2, kArgb));
    EXPECT_TRUE(ColorNear(frame.At(32, 60), 0xFF000000, 2, kArgb));

    BeginFrame();
    doc.RunDemo(1.0 / 30.0);
    frame = gl.Device()->ReadPixels();
    EXPECT_TRUE(ColorNear(frame.At(32, 30), kSecondUnseededColor, 2, kArgb))
        << std::hex << frame.At(32, 30);
}

TEST_F(CClearScreenRender, BoundChannelsOverrideTheRandomValues)
{
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    Orka::Patterns::CBuilder<IEffect, CEffectClearScreen> builder;
    CDocument doc;
    // Channels bound to the int variables of an object that never runs.
    doc.CreateGroup("palette");
    IEffect* fixed = doc.CreateEffect("Lumo::CEffectClearScreen", "fixed", "palette", 0, 1, 0);
    fixed->SetValue("R", 10);
    fixed->SetValue("G", 20);
    fixed->SetValue("B", 30);
    IEffect* effect = doc.CreateEffect("Lumo::CEffectClearScreen", "c", "main", 0.0, 10.0, 0);
    for (const char* channel : {"R", "G", "B"})
        effect->FindVariable(channel)->SetFromText(std::string(".fixed.") + channel);

    RestartUnseededSequence();
    BeginFrame();
    doc.RunDemo(0.0);
    const TImage frame = gl.Device()->ReadPixels();
    EXPECT_TRUE(ColorNear(frame.At(32, 30), 0xFF0A141E, 2, kArgb)) << std::hex << frame.At(32, 30);
    // The random values were still stored, but not used.
    EXPECT_EQ(effect->GetVariables<int>()[0].m_Value, 103);
    EXPECT_EQ(effect->GetValue<int>("R"), 10);
}

TEST_F(CClearScreenRender, DepthIsKept)
{
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    PyreTest::CDebugCapture quiet;
    IDevice& dev = *gl.Device();
    BeginFrame();
    dev.Clear(kClearZBuffer, 0, 0.25f); // an earlier draw's depth
    CEffectClearScreen effect;
    effect.Run(0.0);
    // A quad at depth 0.5 must fail the depth test against the kept 0.25.
    dev.SetRenderState(ERenderState::ZEnable, 1);
    pyre->SetSceneTexture(nullptr);
    const Color before = dev.ReadPixels().At(32, 30);
    pyre->DrawQuad({0, 1, 0, 1}, 0xFFFFFFFF);
    EXPECT_EQ(dev.ReadPixels().At(32, 30), before);
}

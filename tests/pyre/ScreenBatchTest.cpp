// Controls drawn through the engine: their frames, backgrounds and text on
// real pixels, and the batch that collects them drawing the same picture as
// drawing each shape at once, in two draws.

#include "orka/pyre/ScreenBatch.h"

#include "orka/gui/Controls.h"
#include "orka/gui/Focus.h"
#include "orka/pyre/Pyre.h"
#include "tests/support/GlEngine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace Orka::Pyre;
using namespace Orka::Pyre::Device;
using namespace Orka::Gui;

namespace
{

constexpr std::uint32_t kW = 320, kH = 240;

class ScreenBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        PyreTest::StartEngine(pyre, gl);
        SetFocusControlGlobal(nullptr);
    }
    void TearDown() override
    {
        pyre.SetScreenBatch(nullptr);
        pyre.OnLostDevice();
        pyre.SetDevice(nullptr);
    }

    // Grey back buffer with depth left from a "demo", then the controls.
    // regions: each control is a region the batch may keep as pixels.
    TImage Draw(bool batched, bool regions = false)
    {
        IDevice& d = *gl.Device();
        d.SetViewport(pyre.GetFittedViewport());
        d.Clear(kClearTarget | kClearZBuffer, 0xFF969696, 0.0f);
        CScreenBatch batch(d, pyre.GetFont());
        // Drawn at once, the shapes must not be depth-tested against the demo;
        // the batch copes with that depth itself.
        d.SetRenderState(ERenderState::ZEnable, batched ? 1 : 0);
        if (batched)
        {
            batch.Begin({0, 0, int(kW), int(kH)});
            pyre.SetScreenBatch(&batch);
        }
        for (CControl* control : controls)
        {
            if (regions)
                batch.BeginRegion(control);
            control->Draw();
            if (regions)
                batch.EndRegion();
        }
        pyre.SetScreenBatch(nullptr);
        batch.Flush();
        draws = batch.GetDrawCount();
        kept = batch.GetKeptRegionCount();
        return d.ReadPixels();
    }

    PyreTest::CGlTestContext gl{kW, kH};
    CPyre pyre;
    std::vector<CControl*> controls;
    std::size_t draws = 0;
    std::size_t kept = 0;
};

std::uint32_t Rgb(Color c)
{
    return c & 0xFFFFFF;
}

std::size_t DifferingPixels(const TImage& a, const TImage& b)
{
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x)
            differing += Rgb(a.At(x, y)) != Rgb(b.At(x, y));
    return differing;
}

} // namespace

TEST_F(ScreenBatch, ControlsDrawFrameBackgroundAndTextAndTheBatchDrawsTheSamePicture)
{
    Controls::CTextBox box({0.1f, 0.5f, 0.1f, 0.3f});
    box.m_Text = "Hello";
    Controls::CButton button({0.55f, 0.9f, 0.1f, 0.3f});
    button.m_Caption = "Play";
    Controls::CList list({0.1f, 0.9f, 0.4f, 0.9f});
    list.AddItem("first", 0);
    list.AddItem("second", 0);
    list.SelectItem(1);
    controls = {&box, &button, &list};
    SetFocusControlGlobal(&box);

    const TImage direct = Draw(false);
    // The focused box: yellow frame, white background, black text somewhere inside.
    EXPECT_EQ(Rgb(direct.At(32 + 1, 48)), 0xFFFF00u);
    EXPECT_EQ(Rgb(direct.At(40, 36)), 0xFFFFFFu);
    EXPECT_EQ(Rgb(direct.At(28, 48)), 0x969696u) << "outside the box";
    // The button: black frame, grey background.
    EXPECT_EQ(Rgb(direct.At(176 + 1, 48)), 0x000000u);
    EXPECT_EQ(Rgb(direct.At(180, 30)), 0x646464u);
    // The list's selected row, 0.016 high from top + 0.032.
    EXPECT_EQ(Rgb(direct.At(40, int((0.4f + 0.032f + 0.008f) * kH))), 0x6464FFu);
    int dark = 0;
    for (std::uint32_t y = 24; y < 72; ++y)
        for (std::uint32_t x = 32; x < 160; ++x)
            dark += (direct.At(x, y) & 0xFF) < 0xC0;
    EXPECT_GT(dark, 3) << "the text";

    const TImage batched = Draw(true);
    EXPECT_EQ(draws, 2u) << "one draw for the shapes, one for the text";
    EXPECT_EQ(DifferingPixels(direct, batched), 0u);
}

TEST_F(ScreenBatch, RegionsKeptOrNotDrawTheSamePicture)
{
    // A panel whose button lies inside it, and one whose button reaches
    // out of it (drawn as no region: its pixels are not all its own).
    CControl inside({0.1f, 0.5f, 0.1f, 0.5f});
    auto* a = new Controls::CButton({0.15f, 0.4f, 0.2f, 0.3f});
    a->m_Caption = "kept";
    inside.AddChild(a);
    CControl outside({0.55f, 0.9f, 0.1f, 0.5f});
    auto* b = new Controls::CButton({0.8f, 0.98f, 0.3f, 0.6f});
    b->m_Caption = "out";
    outside.AddChild(b);
    controls = {&inside, &outside};
    const TImage direct = Draw(false);
    const TImage regions = Draw(true, true);
    EXPECT_EQ(kept, 1u);
    EXPECT_EQ(DifferingPixels(direct, regions), 0u);
}

TEST_F(ScreenBatch, LaterShapesHideEarlierTextAndLinesAreOnePixelWide)
{
    Controls::CButton under({0.1f, 0.5f, 0.1f, 0.5f});
    under.m_Caption = "HIDDEN";
    CControl over({0.0f, 1.0f, 0.0f, 1.0f});
    controls = {&under, &over};
    const TImage picture = Draw(true);
    int dark = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x)
            dark += Rgb(picture.At(x, y)) == 0x000000u;
    // Only the frame of the control on top is dark: its 1-pixel-ish border.
    EXPECT_LT(dark, int(2 * (kW + kH) * 2));

    IDevice& d = *gl.Device();
    d.SetViewport(pyre.GetFittedViewport());
    d.Clear(kClearTarget, 0xFFFFFFFF, 1.0f);
    CScreenBatch batch(d, pyre.GetFont());
    batch.Begin({0, 0, int(kW), int(kH)});
    pyre.SetScreenBatch(&batch);
    pyre.DrawLine({0.1f, 0.9f, 0.5f, 0.5f}, 0xFF000000);
    pyre.SetScreenBatch(nullptr);
    batch.Flush();
    const TImage line = d.ReadPixels();
    int rows = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
        rows += Rgb(line.At(160, y)) == 0;
    EXPECT_EQ(rows, 1);
}

namespace
{

// Labels as the editor's boxes draw them: a box, then its text clipped to
// the box by a scissor of its own, inside a panel's scissor.
class CLabelledBoxes : public CControl
{
public:
    CLabelledBoxes() : CControl({0.0f, 1.0f, 0.0f, 1.0f}) {}
    void Draw() override
    {
        CPyre& pyre = *GetPyre();
        const TRect panel{0.1f, 0.9f, 0.1f, 0.9f};
        // Inside its box; cut on the left, on the right and by the panel;
        // cut at top and bottom; narrower than its text; outside the panel.
        const TRect boxes[] = {{0.2f, 0.6f, 0.15f, 0.25f},  {0.04f, 0.14f, 0.3f, 0.4f},
                               {0.8f, 0.95f, 0.45f, 0.55f}, {0.3f, 0.7f, 0.6f, 0.612f},
                               {0.4f, 0.45f, 0.7f, 0.8f},   {0.92f, 0.99f, 0.8f, 0.9f}};
        for (const TRect& box : boxes)
        {
            pyre.SetScissor(panel);
            pyre.SetSceneTexture(nullptr);
            pyre.DrawQuad(box, 0x00FFFFFF);
            pyre.SetScissor({std::max(box.left, panel.left), std::min(box.right, panel.right),
                             box.top, box.bottom});
            pyre.DrawText(box, "Label Wg", 0xFF000000);
        }
        pyre.SetScissor({0.0f, 1.0f, 0.0f, 1.0f});
    }
};

} // namespace

TEST_F(ScreenBatch, TextsClippedByScissorsOfTheirOwnDrawTheSamePixelsInOneTextDraw)
{
    CLabelledBoxes labels;
    controls = {&labels};
    const TImage direct = Draw(false);
    int dark = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x)
            dark += Rgb(direct.At(x, y)) != 0xFFFFFFu && Rgb(direct.At(x, y)) != 0x969696u;
    EXPECT_GT(dark, 20) << "the labels";

    const TImage batched = Draw(true);
    EXPECT_EQ(draws, 2u) << "one draw for the boxes, one for all labels";
    EXPECT_EQ(DifferingPixels(direct, batched), 0u);
}

// The editor keeps its panels as pixels between frames and redraws only
// what changed: every frame must be the picture drawing everything anew
// gives. Each step changes what the editor shows, draws a frame with the
// panels kept (against the pixels kept from the step before) and the same
// frame drawn anew, and compares them pixel for pixel.

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/editor/app/EditorWindow.h"
#include "lumo/editor/app/Lumo.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/gui/Focus.h"
#include "orka/gui/Keys.h"
#include "orka/gui/MessageRouter.h"
#include "orka/pyre/ScreenBatch.h"
#include "orka/shell/Shell.h"
#include "program/Builders.h"
#include "tests/support/EditorContext.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Orka::Pyre::Device::TImage;

// A 4:3 window, and a wider one whose controls lie in a centred 4:3 area.
struct SSize
{
    std::uint32_t width, height;
};

// One editor lives through all steps of a test, because the kept pixels must come from the step
// before. The test is run once for each window size.
class KeptPanels : public ::testing::TestWithParam<SSize>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editor.lumo) << editor.gl.Error();
        // The focused control is global state and could be left over from an earlier test.
        Orka::Gui::SetFocusControlGlobal(nullptr);
        lumo = editor.lumo.get();
        // A group that is not the main one: nothing plays behind the panels.
        Lumo::CDocument& document = lumo->m_Document;
        group = document.CreateGroup("shown");
        // Eight tracks are filled with boxes that partly overlap: box 4 runs from 2.8 to 9.8, and
        // box 12 on the same track starts at 8.4. Redrawing one box must therefore leave its
        // neighbours right.
        for (int i = 0; i < 60; ++i)
            effects.push_back(document.CreateEffect("Lumo::CEffectClearScreen",
                                                    "box" + std::to_string(i), "shown", 0.7 * i,
                                                    0.7 * i + 3.0 + (i % 5), i % 8));
        Lumo::CCurve* curve = document.CreateCurve("wave");
        for (int i = 0; i < 40; ++i)
            curve->AddKey(static_cast<float>(i) / 40.0f, 0.5f + 0.3f * ((i % 5) / 5.0f));
        // The curve was made directly in the document, so the list has to be refreshed before a
        // step can select it.
        window().RefreshCurveList();
        panel().SetGroup(group);
        lumo->TogglePause();
    }
    void TearDown() override
    {
        // The editor goes first and the focus is cleared after it, so that no pointer to one of
        // its destroyed controls reaches the next test.
        editor.lumo.reset();
        Orka::Gui::SetFocusControlGlobal(nullptr);
    }

    Lumo::CEditorWindow& window() { return *lumo->GetEditorWindow(); }
    void Click(float x, float y)
    {
        // The position is handed over in these members; the messages themselves carry only zeros.
        lumo->m_MouseX = x;
        lumo->m_MouseY = y;
        Orka::Gui::RouteMessage(*lumo, Orka::Gui::kWmLButtonDown, 0, 0);
        Orka::Gui::RouteMessage(*lumo, Orka::Gui::kWmLButtonUp, 0, 0);
    }
    void Key(int key)
    {
        Orka::Gui::RouteMessage(*lumo, Orka::Gui::kWmKeyDown, static_cast<std::uint64_t>(key), 0);
        Orka::Gui::RouteMessage(*lumo, Orka::Gui::kWmKeyUp, static_cast<std::uint64_t>(key), 0);
    }
    Lumo::CGroupEditorPanel& panel() { return *window().GetGroupEditor()->GetPanel(); }

    TImage Frame(bool kept)
    {
        // The choice has to be made before the frame is drawn. The batch may be null, and then the
        // frame is drawn without it.
        if (Orka::Pyre::CScreenBatch* batch = lumo->GetControlsBatch())
            batch->SetRegionsKept(kept);
        // m_Time is the same for every frame, so a kept frame and its counterpart can differ only
        // through the keeping.
        Orka::Shell::ShellFrameRender(*lumo, *editor.gl.Device(), m_Time);
        return editor.gl.Device()->ReadPixels();
    }

    // Kept and drawn anew, at the same time and state; the kept pixels go on
    // from the last kept frame.
    void ExpectSamePicture(const std::string& step)
    {
        const TImage kept = Frame(true);
        const Orka::Pyre::CScreenBatch* batch = lumo->GetControlsBatch();
        ASSERT_NE(batch, nullptr);
        // Both figures belong to the kept frame and must be read before the next one, which is
        // drawn with keeping turned off.
        keptRegions = batch->GetKeptRegionCount();
        redrawn = batch->GetRedrawnPixelCount();
        const TImage anew = Frame(false);
        ASSERT_EQ(kept.Rgba.size(), anew.Rgba.size());
        std::size_t differing = 0, first = 0;
        // Four bytes make a pixel; red, green and blue are compared and alpha is left out. At
        // width 640, byte 5124 is pixel 1281, reported as x 1, y 2.
        for (std::size_t i = 0; i < kept.Rgba.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (kept.Rgba[i + c] != anew.Rgba[i + c])
                {
                    if (differing++ == 0)
                        first = i / 4;
                    // Leaves the channel loop so that a pixel counts once, however many of its
                    // channels differ.
                    break;
                }
        EXPECT_EQ(differing, 0u) << step << ": first at x " << first % kW << ", y " << first / kW;
    }

    const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    // Members are built in the order of declaration, so the size has to stand before the editor
    // that is made with it.
    const std::uint32_t kW = GetParam().width, kH = GetParam().height;
    PyreTest::SEditorContext editor{kW, kH, true};
    Lumo::CLumo* lumo = nullptr;
    Lumo::CGroup* group = nullptr;
    std::vector<Lumo::IEffect*> effects;
    double m_Time = 0.0;
    std::size_t keptRegions = 0;
    std::uint64_t redrawn = 0;
};

INSTANTIATE_TEST_SUITE_P(Windows, KeptPanels, ::testing::Values(SSize{640, 480}, SSize{800, 480}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // size is written as 640x480.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_P(KeptPanels, EveryChangeShowsThePictureDrawnAnew)
{
    Frame(true);
    ExpectSamePicture("first frame");
    ASSERT_GT(keptRegions, 0u) << "no panel was kept: the test would prove nothing";

    ExpectSamePicture("nothing changed");
    EXPECT_EQ(redrawn, 0u) << "an unchanged frame redraws nothing";

    struct SStep
    {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<SStep> steps = {
        {"play head moved", [&] { lumo->SeekDemo(3.37); }},
        {"play head moved a hair", [&] { lumo->SeekDemo(3.371); }},
        {"box selected", [&] { panel().m_Selection.SelectOnly(effects[7]); }},
        {"box moved",
         [&]
         {
             effects[12]->m_Start = effects[12]->m_Start + 1.3;
             effects[12]->m_End = effects[12]->m_End + 1.3;
             panel().Layout();
         }},
        {"box renamed", [&] { effects[3]->m_Name = "a much longer name than before"; }},
        {"timeline zoomed",
         [&]
         {
             panel().m_ViewStart = 0.1f;
             panel().m_ViewEnd = 0.45f;
             panel().Layout();
         }},
        {"loop set",
         [&]
         {
             lumo->SeekDemo(2.0);
             Key('I');
             lumo->SeekDemo(9.5);
             Key('O');
         }},
        {"curve editor shown",
         [&]
         {
             window().GetGroupEditor()->SetVisible(false);
             window().GetCurveEditor()->SetVisible(true);
             window().GetCurveEditor()->OnSelect(1, 0);
         }},
        {"timeline shown again",
         [&]
         {
             window().GetCurveEditor()->SetVisible(false);
             window().GetGroupEditor()->SetVisible(true);
         }},
        // Pages with other lists; the textures page's thumbnails are
        // textured, so its browser is drawn as no kept region.
        {"textures page", [&] { Click(0.05f, 0.0375f); }},
        {"file panel", [&] { Click(0.05f, 0.0125f); }},
        {"file panel closed", [&] { Click(0.05f, 0.0125f); }},
        {"effects page", [&] { Click(0.25f, 0.0375f); }},
        {"box deleted",
         [&]
         {
             panel().m_Selection.SelectOnly(effects[20]);
             Key(Orka::Gui::Key::Delete);
         }},
    };
    for (const SStep& step : steps)
    {
        step.change();
        ExpectSamePicture(step.name);
    }
    lumo->SeekDemo(4.0);
    ExpectSamePicture("play head moved at the end");
    EXPECT_GT(redrawn, 0u);
    EXPECT_LT(redrawn, std::uint64_t(kW) * kH / 20) << "a moved play head redraws a column";
}

TEST_P(KeptPanels, TheSpeedLabelShowsOverBoxesAtTheRightEnd)
{
    const auto yellow = [&]
    {
        const TImage frame = Frame(false);
        std::size_t count = 0;
        for (std::size_t i = 0; i < frame.Rgba.size(); i += 4)
        {
            // Yellow, also where the small text is blended with what is under it.
            const int r = frame.Rgba[i], g = frame.Rgba[i + 1], b = frame.Rgba[i + 2];
            if (std::min(r, g) > b + 80 && std::abs(r - g) < 40)
                ++count;
        }
        return count;
    };
    ASSERT_EQ(yellow(), 0u) << "nothing else is drawn in the label's yellow";
    Key(Orka::Gui::Key::RightBracket); // x2
    const std::size_t alone = yellow();
    ASSERT_GT(alone, 5u);
    // Boxes on the two top tracks reaching past the view's right end hide
    // none of it.
    for (int track : {0, 1})
        lumo->m_Document.CreateEffect("Lumo::CEffectClearScreen", "end" + std::to_string(track),
                                      "shown", 40.0, 1000.0, track);
    panel().Rebuild();
    EXPECT_EQ(yellow(), alone);
}

} // namespace

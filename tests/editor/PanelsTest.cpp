// The editor's panels driven through the router: effect creation by clicking
// the group editor, box drags, presses, right clicks and Delete, live
// parameter edits, zoom, and the curve editor's plotting area.

#include "lumo/document/Curve.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/editor/CurveEditor.h"
#include "lumo/editor/EffectControl.h"
#include "lumo/editor/GroupEditor.h"
#include "orka/patterns/Parametrizable.h"
#include "tests/editor/EditorTestSupport.h"

#include <algorithm>

using namespace Lumo;
using PyreTest::EditorFixture;

namespace
{

// The bottom strip's track panel and the height of one track.
const Orka::Gui::TRect kPanel{0.315f, 0.985f, 0.765f, 0.93f};
constexpr float kRow = (0.93f - 0.765f) / 8;

float TrackMiddle(int track)
{
    return kPanel.top + kRow * (static_cast<float>(track) + 0.5f);
}

} // namespace

class Panels : public EditorFixture
{
protected:
    CGroupEditorPanel& Panel() { return *window->GetGroupEditor()->GetPanel(); }
    CGroup& Main() { return *lumo.m_Document.FindGroup("main"); }

    void SelectEffectType(const std::string& type)
    {
        const auto& items = window->GetEffectTypes()->GetItems();
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const auto& item) { return item.text == type; });
        ASSERT_NE(it, items.end()) << type;
        window->GetEffectTypes()->SelectItem(static_cast<int>(it - items.begin()));
    }
    CEffectControl* Box(std::size_t i)
    {
        return dynamic_cast<CEffectControl*>(Panel().GetChildren().at(i));
    }
    IEffect* CreateAt(float x, int track)
    {
        SelectEffectType("Lumo::CEffectClearScreen");
        const std::size_t before = Main().m_Effects.size();
        Click(x, TrackMiddle(track));
        return Main().m_Effects.size() == before + 1 ? Main().m_Effects.back() : nullptr;
    }
    void Press(float x, float y)
    {
        lumo.m_MouseX = x;
        lumo.m_MouseY = y;
        Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonDown, 0, 0);
    }
    void Release() { Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonUp, 0, 0); }
};

TEST_F(Panels, ClickingAnEmptyPlaceWithATypeSelectedCreatesAnEffectThere)
{
    IEffect* first = CreateAt(0.65f, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTypeName(), "Lumo::CEffectClearScreen");
    EXPECT_NEAR(first->m_Start, 30.0, 1e-3);
    EXPECT_NEAR(first->m_End, 30.0 + 0.1 / 0.67 * 60.0, 1e-3);
    EXPECT_EQ(first->m_Layer, 3);
    EXPECT_EQ(window->GetEffectName()->GetText(), first->m_Name);
    ASSERT_EQ(Panel().GetChildren().size(), 1u);
    EXPECT_NEAR(Box(0)->m_Placement.top, kPanel.top + 3 * kRow, 1e-5f);

    // The name counter is process-wide and grows by one per effect.
    IEffect* second = CreateAt(0.4f, 0);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->m_Name.rfind("Effect", 0), 0u);
    EXPECT_EQ(second->m_Name, "Effect" + std::to_string(std::stoi(first->m_Name.substr(6)) + 1));

    // A click on a box creates nothing.
    Click(0.66f, TrackMiddle(3));
    EXPECT_EQ(Main().m_Effects.size(), 2u);
}

TEST_F(Panels, NoTypeSelectedCreatesNothing)
{
    Click(0.65f, TrackMiddle(2));
    EXPECT_TRUE(Main().m_Effects.empty());
    EXPECT_TRUE(Panel().GetChildren().empty());
}

TEST_F(Panels, DraggingABoxMovesItsEffectAndKeepsItOnTheTracks)
{
    IEffect* effect = CreateAt(0.4f, 2);
    ASSERT_NE(effect, nullptr);
    CEffectControl* box = Box(0);
    const float middleX = (box->m_Placement.left + box->m_Placement.right) / 2;
    box->OnMouseMove(middleX, TrackMiddle(2)); // hover over the body
    Press(middleX, TrackMiddle(2));
    EXPECT_TRUE(box->HasCapture());
    box->OnMouseMove(middleX + 0.1f, TrackMiddle(5));
    EXPECT_EQ(effect->m_Layer, 5);
    EXPECT_NEAR(effect->m_Start, (0.5 - 0.315) / 0.67 * 60.0, 1e-3);
    // Above the panel the box stays on track 0, and sits in its row.
    box->OnMouseMove(middleX + 0.1f, 0.5f);
    EXPECT_EQ(effect->m_Layer, 0);
    EXPECT_NEAR(box->m_Placement.top, kPanel.top, 1e-5f);
    box->OnMouseMove(middleX + 0.1f, 1.3f);
    EXPECT_EQ(effect->m_Layer, 7);
    Release();
    EXPECT_FALSE(box->HasCapture());
    // The times shown are the effect's.
    EXPECT_EQ(window->GetCurrentEffect(), effect);
}

TEST_F(Panels, EdgeDragsStopShortOfTheOtherEdge)
{
    IEffect* effect = CreateAt(0.4f, 1);
    ASSERT_NE(effect, nullptr);
    CEffectControl* box = Box(0);
    const float right = box->m_Placement.right;
    box->OnMouseMove(box->m_Placement.left + 0.002f, TrackMiddle(1));
    Press(box->m_Placement.left + 0.002f, TrackMiddle(1));
    box->OnMouseMove(right - 0.005f, TrackMiddle(1));
    Release();
    EXPECT_LT(box->m_Placement.left, right - 0.01f);
    EXPECT_LT(effect->m_Start, effect->m_End);
}

TEST_F(Panels, PressingABoxRoundsItsTimesToSixDigits)
{
    IEffect* effect = CreateAt(0.4f, 1);
    ASSERT_NE(effect, nullptr);
    effect->m_Start = 12.3456789;
    effect->m_End = 20.0;
    Panel().Layout();
    const auto& p = Box(0)->m_Placement;
    Click((p.left + p.right) / 2, (p.top + p.bottom) / 2);
    EXPECT_DOUBLE_EQ(effect->m_Start, 12.3457);
    EXPECT_DOUBLE_EQ(effect->m_End, 20.0);
}

TEST_F(Panels, RightClickThenTypingEditsAParameterLive)
{
    IEffect* effect = CreateAt(0.4f, 1);
    ASSERT_NE(effect, nullptr);
    const auto& p = Box(0)->m_Placement;
    lumo.m_MouseX = (p.left + p.right) / 2;
    lumo.m_MouseY = (p.top + p.bottom) / 2;
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmRButtonDown, 0, 0);
    EXPECT_EQ(window->GetParameterOwner(), effect);
    const auto& rows = window->GetParameterList()->GetItems();
    ASSERT_FALSE(rows.empty());
    // The clear-screen effect's red component "R".
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const auto& r) { return r.text.rfind("R = ", 0) == 0; });
    ASSERT_NE(row, rows.end());
    const auto index = static_cast<std::size_t>(row - rows.begin());
    ClickRow(0.0f, 0.3f, 0.5f, static_cast<int>(index));
    const std::string shown = window->GetParameterText()->GetText();
    Retype(0.0f, 0.3f, 0.93f, 0.96f, shown, "2");
    EXPECT_EQ(effect->GetValue<int>("R"), 2);
    Type("5");
    EXPECT_EQ(effect->GetValue<int>("R"), 25);
    EXPECT_EQ(window->GetParameterList()->GetItems().at(index).text, "R = 25");
}

TEST_F(Panels, DeleteOnAPressedBoxRemovesItsEffectFromTheGroup)
{
    IEffect* keep = CreateAt(0.4f, 1);
    IEffect* gone = CreateAt(0.7f, 4);
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(gone, nullptr);
    const auto& p = Box(1)->m_Placement;
    Click((p.left + p.right) / 2, (p.top + p.bottom) / 2);
    Key(46);
    ASSERT_EQ(Main().m_Effects.size(), 1u);
    EXPECT_EQ(Main().m_Effects[0], keep);
    ASSERT_EQ(Panel().GetChildren().size(), 1u);
    EXPECT_EQ(Box(0)->m_Effect, keep);
    EXPECT_EQ(Orka::Gui::GetFocusControl(), nullptr);
}

TEST_F(Panels, ZoomButtonsNarrowTheViewAndRelayTheBoxes)
{
    IEffect* effect = CreateAt(0.65f, 0);
    ASSERT_NE(effect, nullptr);
    Click(0.925f, 0.975f); // "+"
    EXPECT_NEAR(Panel().m_ViewStart, 0.1f, 1e-5f);
    EXPECT_NEAR(Panel().m_ViewEnd, 0.9f, 1e-5f);
    EXPECT_NEAR(Box(0)->m_Placement.left, Panel().XOf(effect->m_Start), 1e-5f);
    Click(0.975f, 0.975f); // "-"
    EXPECT_NEAR(Panel().m_ViewStart, 0.012f, 1e-5f);
    EXPECT_NEAR(Panel().m_ViewEnd, 0.988f, 1e-5f);
}

TEST_F(Panels, CurveEditorMakesACurveAndPlacesPointsByPressing)
{
    Click(0.65f, 0.7125f); // "Curves/Timeline"
    CCurveEditor& editor = *window->GetCurveEditor();
    ASSERT_TRUE(editor.IsVisible());
    Click(0.34f, 0.955f); // "New Curve" makes "MyCurve"
    CCurve* curve = lumo.m_Document.FindCurve("MyCurve");
    ASSERT_NE(curve, nullptr);
    ClickRow(0.305f, 0.443f, 0.7316667f, 0);
    EXPECT_EQ(editor.GetShownCurve(), curve);
    for (float x : {0.5f, 0.7f, 0.9f})
        Click(x, 0.85f);
    ASSERT_EQ(curve->m_Keys.size(), 3u);
    EXPECT_NEAR(curve->m_Keys[1].x, (0.7f - 0.443f) / (0.995f - 0.443f), 1e-5f);
}

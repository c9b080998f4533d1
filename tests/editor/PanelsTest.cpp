// The editor's panels driven through the router: effect creation by clicking
// the group editor, box drags, presses, right clicks and Delete, live
// parameter edits, zoom, and the curve editor's plotting area.

#include "lumo/document/Curve.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/history/EditHistory.h"
#include "lumo/editor/timeline/EffectControl.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/gui/Cursor.h"
#include "orka/patterns/Parametrizable.h"
#include "tests/editor/EditorTestSupport.h"

#include <algorithm>

using namespace Lumo;
using PyreTest::EditorFixture;
using PyreTest::kPanel;
using PyreTest::kRow;
using PyreTest::TrackMiddle;

// The tests work the editor as a user would: they place the pointer, send button and key messages
// through the router, and then check both the document's effects and the boxes that stand for
// them. A drag has a fixed order: a move over the box settles whether an edge or the whole box is
// meant, the press takes hold of it, further moves drag it, and the release lets go. With the full
// view, the panel's width of 0.67 shows 60 s, and many expected times are worked out from that.
class Panels : public EditorFixture
{
protected:
    CEffectControl* Box(std::size_t i)
    {
        // Children are counted from 0 in the order their effects were created. A bad index throws,
        // and a child of another type gives null.
        return dynamic_cast<CEffectControl*>(Panel().GetChildren().at(i));
    }
    void Press(float x, float y)
    {
        // The message itself carries no position here, so the pointer's place must be set before
        // it is sent.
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
    // x = 0.65 is the middle of the panel, so the effect starts at half of 60 s.
    EXPECT_NEAR(first->m_Start, 30.0, 1e-3);
    // A new box is 0.1 of the window wide, which is 0.1 / 0.67 * 60, or about 8.96 s.
    EXPECT_NEAR(first->m_End, 30.0 + 0.1 / 0.67 * 60.0, 1e-3);
    EXPECT_EQ(first->m_Layer, 3);
    EXPECT_EQ(window->GetEffectName()->GetText(), first->m_Name);
    ASSERT_EQ(Panel().GetChildren().size(), 1u);
    EXPECT_NEAR(Box(0)->m_Placement.top, kPanel.top + 3 * kRow, 1e-5f);

    // The name counter is process-wide and grows by one per effect.
    IEffect* second = CreateAt(0.4f, 0);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->m_Name.rfind("Effect", 0), 0u);
    // The counter's value depends on what ran earlier in the process, so the second name is worked
    // out from the first: substr(6) skips "Effect" and leaves the number.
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
    // Without this move the press would have no drag mode to start from.
    box->OnMouseMove(middleX, TrackMiddle(2)); // hover over the body
    Press(middleX, TrackMiddle(2));
    EXPECT_TRUE(box->HasCapture());
    box->OnMouseMove(middleX + 0.1f, TrackMiddle(5));
    EXPECT_EQ(effect->m_Layer, 5);
    // The box was created at 0.4 and the pointer moved by 0.1, so its left edge is now at 0.5,
    // about 16.57 s.
    EXPECT_NEAR(effect->m_Start, (0.5 - 0.315) / 0.67 * 60.0, 1e-3);
    // Above the panel the box stays on track 0, and sits in its row.
    box->OnMouseMove(middleX + 0.1f, 0.5f);
    EXPECT_EQ(effect->m_Layer, 0);
    EXPECT_NEAR(box->m_Placement.top, kPanel.top, 1e-5f);
    box->OnMouseMove(middleX + 0.1f, 1.3f);
    // The pointer is far below the panel, yet the captured box still gets the move and is held on
    // the last track.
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
    // 0.005 from the right edge is nearer than the 0.01 an edge drag must leave, so the left edge
    // does not follow.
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
    // The times were changed behind the panel's back; laying it out again moves the box to them
    // before its middle is worked out.
    Panel().Layout();
    const auto& p = Box(0)->m_Placement;
    Click((p.left + p.right) / 2, (p.top + p.bottom) / 2);
    // A press takes the times through their shown text, so digits after the sixth are dropped from
    // the effect itself; 20 has none to lose.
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
    // The row's number is kept rather than the iterator, because the list is asked for again after
    // its text has changed.
    const auto index = static_cast<std::size_t>(row - rows.begin());
    ClickRow(0.0f, 0.3f, 0.5f, static_cast<int>(index));
    const std::string shown = window->GetParameterText()->GetText();
    Retype(0.0f, 0.3f, 0.93f, 0.96f, shown, "2");
    // The value arrives with the typed character; no Enter or change of focus is needed.
    EXPECT_EQ(effect->GetValue<int>("R"), 2);
    Type("5");
    // The 5 is added after the 2 already in the box, and the longer number is taken at once.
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
    Key(Orka::Gui::Key::Delete);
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
    // The view now runs from 6 s to 54 s of the 60.
    EXPECT_NEAR(Panel().m_ViewStart, 0.1f, 1e-5f);
    EXPECT_NEAR(Panel().m_ViewEnd, 0.9f, 1e-5f);
    EXPECT_NEAR(Box(0)->m_Placement.left, Panel().XOf(effect->m_Start), 1e-5f);
    Click(0.975f, 0.975f); // "-"
    // Zooming out widens the view by 0.11 of its 0.8 on each side, so it comes back to 0.012 and
    // not to 0.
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
    // Making a curve is followed by choosing it in the list; the presses below put their points
    // into the curve shown.
    ClickRow(0.305f, 0.443f, 0.7316667f, 0);
    EXPECT_EQ(editor.GetShownCurve(), curve);
    for (float x : {0.5f, 0.7f, 0.9f})
        Click(x, 0.85f);
    ASSERT_EQ(curve->m_Keys.size(), 3u);
    // A key's x is a fraction of the plot's width, not of the window: 0.257 / 0.552, or about
    // 0.466.
    EXPECT_NEAR(curve->m_Keys[1].x, (0.7f - 0.443f) / (0.995f - 0.443f), 1e-5f);
}

TEST_F(Panels, AnotherParameterOwnerLeavesNoParameterToType)
{
    IEffect* first = CreateAt(0.4f, 1);
    IEffect* second = CreateAt(0.7f, 3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto rightClick = [&](std::size_t box)
    {
        const auto& p = Box(box)->m_Placement;
        lumo.m_MouseX = (p.left + p.right) / 2;
        lumo.m_MouseY = (p.top + p.bottom) / 2;
        Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmRButtonDown, 0, 0);
    };
    // Finds a parameter's row by the "name = " its text starts with. A name without a row gives
    // the number just past the last row.
    const auto rowOf = [&](const std::string& name)
    {
        const auto& rows = window->GetParameterList()->GetItems();
        const auto row =
            std::find_if(rows.begin(), rows.end(),
                         [&](const auto& r) { return r.text.rfind(name + " = ", 0) == 0; });
        return static_cast<int>(row - rows.begin());
    };

    rightClick(0);
    ClickRow(0.0f, 0.3f, 0.5f, rowOf("R"));
    ASSERT_NE(window->GetCurrentParameter(), nullptr);
    // Both values are noted, so that the check can tell typing that reached the old owner from
    // typing that reached the new one.
    const int firstRed = first->GetValue<int>("R");
    const int secondRed = second->GetValue<int>("R");

    // The list now shows the second effect's parameters: typing changes
    // nothing until one of its rows is chosen.
    rightClick(1);
    EXPECT_EQ(window->GetParameterOwner(), second);
    // The chosen parameter belonged to the first effect, so it must be let go when the owner
    // changes, or typing would still edit that effect.
    EXPECT_EQ(window->GetCurrentParameter(), nullptr);
    Retype(0.0f, 0.3f, 0.93f, 0.96f, window->GetParameterText()->GetText(), "7");
    EXPECT_EQ(first->GetValue<int>("R"), firstRed);
    EXPECT_EQ(second->GetValue<int>("R"), secondRed);

    ClickRow(0.0f, 0.3f, 0.5f, rowOf("R"));
    Retype(0.0f, 0.3f, 0.93f, 0.96f, window->GetParameterText()->GetText(), "7");
    EXPECT_EQ(second->GetValue<int>("R"), 7);
    EXPECT_EQ(first->GetValue<int>("R"), firstRed);

    // The same owner again keeps its parameter.
    rightClick(1);
    EXPECT_NE(window->GetCurrentParameter(), nullptr);
}

TEST_F(Panels, TheCursorShowsWhatADragWouldMove)
{
    using Orka::Gui::ECursor;
    IEffect* effect = CreateAt(0.5f, 2);
    ASSERT_NE(effect, nullptr);
    CEffectControl* box = Box(0);
    // A copy, not a reference: the drag below moves the box, while these edges stay as they were.
    const auto p = box->m_Placement;
    const float y = TrackMiddle(2);

    // A move elsewhere asks for the arrow before any control hears of it.
    Orka::Gui::RequestCursor(ECursor::SizeAll);
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmMouseMove, 0, 0);
    EXPECT_EQ(Orka::Gui::GetRequestedCursor(), ECursor::Arrow);

    box->OnMouseMove(p.left + 0.002f, y);
    EXPECT_EQ(Orka::Gui::GetRequestedCursor(), ECursor::SizeWE);
    box->OnMouseMove(p.right - 0.002f, y);
    EXPECT_EQ(Orka::Gui::GetRequestedCursor(), ECursor::SizeWE);
    box->OnMouseMove((p.left + p.right) / 2, y);
    EXPECT_EQ(Orka::Gui::GetRequestedCursor(), ECursor::SizeAll);

    // Dragging an edge keeps its arrow wherever the pointer goes.
    box->OnMouseMove(p.left + 0.002f, y);
    Press(p.left + 0.002f, y);
    // The arrow is requested in mid-drag, so the sizing cursor below must come from the drag
    // itself, although the pointer is now well off the box.
    Orka::Gui::RequestCursor(ECursor::Arrow);
    box->OnMouseMove(p.left - 0.05f, 0.5f);
    EXPECT_EQ(Orka::Gui::GetRequestedCursor(), ECursor::SizeWE);
    Release();
}

TEST_F(Panels, EffectNamesSkipNamesTheDocumentUses)
{
    IEffect* first = CreateAt(0.4f, 1);
    ASSERT_NE(first, nullptr);
    const int n = std::stoi(first->m_Name.substr(6));
    const auto name = [](int k) { return "Effect" + std::to_string(k); };
    // The next names are taken by an effect of another group (as after
    // loading a demo made in another session), a curve and a group.
    CDocument& document = lumo.m_Document;
    document.CreateGroup("other");
    // The three names that would come next are taken by three kinds of object, one of them in
    // another group, so the search has to cover the whole document and not just the group on show.
    document.CreateEffect("Lumo::CEffectClearScreen", name(n + 1), "other", 0.0, 1.0, 0);
    document.CreateCurve(name(n + 2));
    document.CreateGroup(name(n + 3));

    IEffect* next = CreateAt(0.7f, 1);
    ASSERT_NE(next, nullptr);
    // n + 1 to n + 3 are in use, which makes n + 4 the first free name.
    EXPECT_EQ(next->m_Name, name(n + 4));
    EXPECT_EQ(window->GetEffectName()->GetText(), name(n + 4));
}

TEST_F(Panels, DragsKeepStartsAtZeroAndBoxesALength)
{
    // An effect from about 0.9 s: its left edge dragged past the start of
    // the timeline stops at 0.
    IEffect* effect = CreateAt(0.325f, 1);
    ASSERT_NE(effect, nullptr);
    CEffectControl* box = Box(0);
    const float y = TrackMiddle(1);
    const double end = effect->m_End;
    box->OnMouseMove(box->m_Placement.left + 0.002f, y);
    Press(box->m_Placement.left + 0.002f, y);
    // x = 0.2 is left of the panel and would stand for about -10 s.
    box->OnMouseMove(0.2f, y);
    Release();
    EXPECT_EQ(effect->m_Start, 0.0);
    EXPECT_NEAR(effect->m_End, end, 1e-4); // shown, and so kept, with six digits
    EXPECT_NEAR(box->m_Placement.left, kPanel.left, 1e-5f);

    // The whole box dragged left stops at 0 with its length.
    effect->m_Start = 2.0;
    effect->m_End = 6.0;
    Panel().Layout();
    const float middle = (box->m_Placement.left + box->m_Placement.right) / 2;
    box->OnMouseMove(middle, y);
    Press(middle, y);
    // 0.2 to the left is about 17.9 s, far more than the 2 s before the box. The start stops at 0
    // and the end goes back by the same 2 s, from 6 to 4.
    box->OnMouseMove(middle - 0.2f, y);
    Release();
    EXPECT_EQ(effect->m_Start, 0.0);
    EXPECT_NEAR(effect->m_End, 4.0, 1e-4);

    // Zoomed in far (a tenth of a second across the panel), a right edge
    // dragged next to the left one keeps the box its shortest length.
    effect->m_End = 0.03;
    // Each click keeps 0.8 of the view: after 30, about 0.0012 of the 60 s is left, roughly 0.074
    // s.
    for (int i = 0; i < 30; ++i)
        Click(0.925f, 0.975f); // "+"
    double panLeft = 0.0;
    // The zoom closed in on the middle of the timeline; a scroll value of 0 brings the view back
    // to the start, where the box is.
    Panel().OnValueChanged(3, &panLeft);
    ASSERT_LT((Panel().m_ViewEnd - Panel().m_ViewStart) * 60.0, 0.1);
    const float right = box->m_Placement.right;
    box->OnMouseMove(right - 0.002f, y);
    Press(right - 0.002f, y);
    // 0.011 is just past the 0.01 that an edge drag must leave, so the drag itself is accepted. At
    // this zoom it would be only about 0.0012 s, and the effect is held at its shortest length
    // instead.
    box->OnMouseMove(box->m_Placement.left + 0.011f, y);
    Release();
    EXPECT_EQ(effect->m_Start, 0.0);
    EXPECT_NEAR(effect->m_End, kShortestEffect, 1e-9);
}

TEST_F(Panels, DragsStopAtTheGroupsEnd)
{
    // A 30 s group: the panel's right edge is 30 s in the full view.
    Main().m_Length = 30.0;
    IEffect* effect = CreateAt(0.5f, 1);
    ASSERT_NE(effect, nullptr);
    effect->m_Start = 20.0;
    effect->m_End = 25.0;
    Panel().Layout();
    CEffectControl* box = Box(0);
    const float y = TrackMiddle(1);
    const auto drag = [&](float from, float to)
    {
        box->OnMouseMove(from, y);
        Press(from, y);
        box->OnMouseMove(to, y);
        Release();
    };
    // The whole box far past the end stops there with its length.
    const float middle = (box->m_Placement.left + box->m_Placement.right) / 2;
    drag(middle, middle + 0.4f);
    EXPECT_NEAR(effect->m_Start, 25.0, 1e-4);
    EXPECT_NEAR(effect->m_End, 30.0, 1e-4);
    EXPECT_LE(box->m_Placement.right, kPanel.right + 1e-5f) << "still in view";

    // Its right edge too.
    effect->m_End = 27.0;
    Panel().Layout();
    drag(box->m_Placement.right - 0.002f, 1.2f);
    EXPECT_NEAR(effect->m_End, 30.0, 1e-4);

    // A selection moves by what keeps its last effect inside the group.
    IEffect* other = CreateAt(0.35f, 3);
    ASSERT_NE(other, nullptr);
    other->m_Start = 2.0;
    other->m_End = 4.0;
    effect->m_Start = 20.0;
    effect->m_End = 26.0;
    Panel().Rebuild();
    Panel().m_Selection.SelectOnly(effect);
    Panel().m_Selection.Add(other);
    CEffectControl* first = nullptr;
    for (auto* child : Panel().GetChildren())
        if (auto* b = dynamic_cast<CEffectControl*>(child); b && b->m_Effect == other)
            first = b;
    ASSERT_NE(first, nullptr);
    box = first;
    const float y3 = TrackMiddle(3);
    const float x3 = (box->m_Placement.left + box->m_Placement.right) / 2;
    box->OnMouseMove(x3, y3);
    Press(x3, y3);
    box->OnMouseMove(x3 + Panel().XOf(10.0) - Panel().XOf(0.0), y3);
    Release();
    EXPECT_NEAR(effect->m_End, 30.0, 1e-3);
    EXPECT_NEAR(other->m_Start, 6.0, 1e-3);
    EXPECT_NEAR(other->m_End, 8.0, 1e-3);
}

TEST_F(Panels, AClickInAGroupTooShortForABoxMakesNoneAndSaysWhy)
{
    // Shorter than the shortest box: refused, the reason in the title.
    for (const double length : {0.0, 0.005})
    {
        Main().m_Length = length;
        EXPECT_EQ(CreateAt(0.5f, 1), nullptr) << length;
        EXPECT_TRUE(Panel().GetChildren().empty()) << length;
        EXPECT_NE(lumo.GetWindowTitle().find("no box made: the group is " + FormatTimeText(length) +
                                             " s long"),
                  std::string::npos)
            << lumo.GetWindowTitle();
    }
    // Long enough, though the click's box would be narrower than the
    // shortest: it starts at 0 and keeps the shortest length.
    for (const auto& [length, track] : {std::pair{kShortestEffect, 1}, {0.02, 2}})
    {
        Main().m_Length = length;
        IEffect* effect = CreateAt(0.5f, track);
        ASSERT_NE(effect, nullptr) << length;
        EXPECT_EQ(effect->m_Start, 0.0);
        EXPECT_NEAR(effect->m_End, kShortestEffect, 1e-12) << length;
    }
}

TEST_F(Panels, OverlappingBoxesOfATrackStayVisibleAndCanEachBePicked)
{
    // B lies wholly inside A on track 2; C touches A's end on track 2.
    IEffect* a = lumo.m_Document.CreateEffect("Lumo::CEffectClearScreen", "A", "main", 10, 20, 2);
    IEffect* b = lumo.m_Document.CreateEffect("Lumo::CEffectClearScreen", "B", "main", 12, 14, 2);
    IEffect* c = lumo.m_Document.CreateEffect("Lumo::CEffectClearScreen", "C", "main", 20, 22, 2);
    ASSERT_TRUE(a && b && c);
    Panel().Rebuild();
    const auto boxOf = [&](const IEffect* e) -> CEffectControl&
    {
        for (auto* child : Panel().GetChildren())
            if (auto* box = dynamic_cast<CEffectControl*>(child); box && box->m_Effect == e)
                return *box;
        throw std::runtime_error("no box");
    };
    const auto pick = [&](const IEffect* e)
    {
        const auto& p = boxOf(e).m_Placement;
        Click((p.left + p.right) / 2, (p.top + p.bottom) / 2);
        return Panel().m_Selection.GetEffects();
    };
    EXPECT_EQ(pick(a), std::vector<IEffect*>{a});
    EXPECT_EQ(pick(b), std::vector<IEffect*>{b});
    const auto& pa = boxOf(a).m_Placement;
    const auto& pb = boxOf(b).m_Placement;
    EXPECT_LE(pa.bottom, pb.top + 1e-6f) << "one above the other in track 2's row";
    EXPECT_GE(pa.top, TrackMiddle(2) - kRow / 2 - 1e-6f);
    EXPECT_LE(pb.bottom, TrackMiddle(2) + kRow / 2 + 1e-6f);
    EXPECT_NEAR(boxOf(c).m_Placement.bottom - boxOf(c).m_Placement.top, kRow, 1e-5f)
        << "a box that overlaps nothing keeps the whole row";

    // C's left edge dragged over A: both stay visible, in slices.
    CEffectControl& boxC = boxOf(c);
    const float y = (boxC.m_Placement.top + boxC.m_Placement.bottom) / 2;
    boxC.OnMouseMove(boxC.m_Placement.left + 0.002f, y);
    Press(boxC.m_Placement.left + 0.002f, y);
    boxC.OnMouseMove(Panel().XOf(15.0), y);
    Release();
    ASSERT_LT(c->m_Start, 20.0);
    EXPECT_LT(boxOf(c).m_Placement.bottom - boxOf(c).m_Placement.top, kRow * 0.9f);
    EXPECT_EQ(pick(c), std::vector<IEffect*>{c});
    EXPECT_EQ(pick(a), std::vector<IEffect*>{a});
}

TEST_F(Panels, TheTimeAndParameterBoxesFollowTheChosenBoxAndTypingNowhereIsSaid)
{
    IEffect* first = CreateAt(0.4f, 1);
    IEffect* second = CreateAt(0.7f, 3);
    ASSERT_TRUE(first && second);
    const auto box = [&](CEffectControl* b)
    {
        const auto& p = b->m_Placement;
        lumo.m_MouseX = (p.left + p.right) / 2;
        lumo.m_MouseY = (p.top + p.bottom) / 2;
    };
    const auto timeText = [&](float left)
    {
        for (auto* control : window->GetControls())
            if (control->m_Placement.left == left && control->m_Placement.top == 0.7f)
                return control->GetText();
        return std::string("none");
    };
    // Left press on the first, then a row of its parameters chosen.
    box(Box(0));
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonDown, 0, 0);
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonUp, 0, 0);
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmRButtonDown, 0, 0);
    ClickRow(0.0f, 0.3f, 0.5f, 0);
    ASSERT_NE(window->GetParameterText()->GetText(), "");

    // A right click on the second: its times and no value of the first's.
    box(Box(1));
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmRButtonDown, 0, 0);
    EXPECT_EQ(window->GetCurrentEffect(), second);
    EXPECT_EQ(timeText(0.75f), FormatTimeText(second->m_Start));
    EXPECT_EQ(timeText(0.875f), FormatTimeText(second->m_End));
    EXPECT_EQ(window->GetParameterText()->GetText(), "") << "another owner's value is not shown";

    // Typed with no row chosen: nothing changes and the title says so.
    const std::string before = SnapshotDocument(lumo.m_Document);
    Retype(0.0f, 0.3f, 0.93f, 0.96f, "", "5");
    EXPECT_EQ(SnapshotDocument(lumo.m_Document), before);
    EXPECT_NE(lumo.GetWindowTitle().find("choose a parameter"), std::string::npos)
        << lumo.GetWindowTitle();

    // Deleted, the current effect leaves empty time boxes.
    box(Box(1));
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonDown, 0, 0);
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonUp, 0, 0);
    Key(Orka::Gui::Key::Delete);
    EXPECT_EQ(window->GetCurrentEffect(), nullptr);
    EXPECT_EQ(timeText(0.75f), "");
    EXPECT_EQ(timeText(0.875f), "");
}

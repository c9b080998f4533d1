// Selecting effect boxes (click, Ctrl+click, Shift rectangle), moving a
// selection, copy, paste, duplicate and delete through the clipboard, the
// buttons that create and delete, and the boxes' labels and hover text.

#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/document/Texture.h"
#include "lumo/editor/history/Clipboard.h"
#include "lumo/editor/history/DocumentCommands.h"
#include "lumo/editor/panels/ImageBrowser.h"
#include "lumo/editor/timeline/EffectBoxLabel.h"
#include "lumo/editor/timeline/EffectControl.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/modifiers/LumoModifier.h"
#include "tests/editor/EditorTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace Lumo;
using PyreTest::EditorFixture;

namespace Key = Orka::Gui::Key;

// The fixture starts each test from three effects in the group "main" and then drives the editor
// with keys, clicks and button calls. The results are read back from the document, the panel's
// selection, the message list and the window title. Effects are looked up by name at each use, so
// a test need not carry a pointer across an undo.
class Selection : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first: the lines below already use its lumo and window.
        EditorFixture::SetUp();
        // Three effects: A (1-2 s, track 1), B (3-5 s, track 2), C (10-11 s, track 6).
        for (const auto& [name, start, end, track] :
             {std::tuple{"A", 1.0, 2.0, 1}, {"B", 3.0, 5.0, 2}, {"C", 10.0, 11.0, 6}})
        {
            IEffect* e =
                Doc().CreateEffect("Lumo::CEffectClearScreen", name, "main", start, end, track);
            // A fatal failure in SetUp makes gtest skip the test body, so the tests can use
            // Named("A") without a null check.
            ASSERT_NE(e, nullptr);
        }
        // The effects were put straight into the document, so the panel has to build their boxes
        // before BoxOf can find them.
        Panel().Rebuild();
        // Without this border, the first Ctrl+Z of a test could take back the three effects
        // together with the edit under test.
        Edit().GetHistory().Checkpoint(); // the effects are one step
    }
    CDocument& Doc() { return lumo.m_Document; }
    CDocumentCommands& Edit() { return *lumo.GetEditCommands(); }
    CGroupEditorPanel& Panel() { return *window->GetGroupEditor()->GetPanel(); }
    CGroup& Main() { return *Doc().FindGroup("main"); }
    // Returns the first match in the group's order, or null when no effect has the name.
    IEffect* Named(const std::string& name)
    {
        for (IEffect* e : Main().m_Effects)
            if (e->m_Name == name)
                return e;
        return nullptr;
    }
    // Clicks the middle of the box as it is placed now, so a test that changes the group's length
    // lays the panel out again first. Control is held just for this click.
    void ClickBox(const std::string& name, bool control = false)
    {
        const auto& p = BoxOf(Named(name))->m_Placement;
        if (control)
            Key(Key::Control);
        Click((p.left + p.right) / 2, (p.top + p.bottom) / 2);
        if (control)
            Key(Key::Control, false);
    }
    // Control goes down before the key and up after it, so the key arrives as a shortcut.
    void Ctrl(int key)
    {
        Key(Key::Control);
        Key(key);
        Key(key, false);
        Key(Key::Control, false);
    }
    // Sorted, so the comparisons don't depend on the order in which boxes were selected.
    std::vector<std::string> Selected()
    {
        std::vector<std::string> names;
        for (const IEffect* e : Panel().m_Selection.GetEffects())
            names.push_back(e->m_Name);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A plain click replaces the selection and Ctrl+click toggles one box: {A}, then {A, C}, then {C}
// when A is clicked again, then {B}.
TEST_F(Selection, ClickCtrlClickAndShiftRectangleSelect)
{
    ClickBox("A");
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A"}));
    ClickBox("C", true);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A", "C"}));
    ClickBox("A", true);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"C"}));
    ClickBox("B");
    EXPECT_EQ(Selected(), (std::vector<std::string>{"B"}));

    // Shift-drag on empty space from before A to after B, over tracks 1-2.
    const auto a = BoxOf(Named("A"))->m_Placement;
    // Both placements are copies, so the corners of the rectangle stay put whatever the drag does
    // to the boxes.
    const auto b = BoxOf(Named("B"))->m_Placement;
    Key(Key::Shift);
    // Just left of and above A, so the press lands on empty space and starts a rectangle, not a
    // drag of A.
    lumo.m_MouseX = a.left - 0.01f;
    lumo.m_MouseY = a.top - 0.005f;
    // The message itself carries 0, 0; the position has to be in m_MouseX and m_MouseY beforehand.
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonDown, 0, 0);
    // The far corner stays 0.002 above B's bottom edge, so the rectangle ends within track 2. C is
    // out of reach in both time and track.
    Panel().OnMouseMove(b.right + 0.01f, b.bottom - 0.002f);
    lumo.m_MouseX = b.right + 0.01f;
    lumo.m_MouseY = b.bottom - 0.002f;
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonUp, 0, 0);
    Key(Key::Shift, false);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Main().m_Effects.size(), 3u) << "the rectangle creates nothing";

    // A click on empty space clears the selection.
    window->GetEffectTypes()->SelectItem(-1);
    // With no effect type selected, a click on empty space has nothing to create and is left with
    // clearing the selection.
    Click(0.9f, 0.9f);
    EXPECT_TRUE(Panel().m_Selection.IsEmpty());
}

// Dragging one box of a selection shifts all of it by one common amount. The drag width is a
// difference of two XOf values, which leaves a pure 5 s distance without the panel's left edge.
TEST_F(Selection, MovingASelectionMovesAllOfItWithinTheTracks)
{
    ClickBox("A");
    ClickBox("C", true);
    CEffectControl* box = BoxOf(Named("A"));
    const auto p = box->m_Placement;
    const float x = (p.left + p.right) / 2, y = (p.top + p.bottom) / 2;
    // The pointer is brought to the box's middle before the press, so the later move is measured
    // from there.
    box->OnMouseMove(x, y);
    lumo.m_MouseX = x;
    lumo.m_MouseY = y;
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonDown, 0, 0);
    // 5 s later and four tracks down: C (track 6) stops at track 7, so all
    // move one track.
    box->OnMouseMove(x + Panel().XOf(5.0) - Panel().XOf(0.0), y + 4 * (p.bottom - p.top));
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonUp, 0, 0);
    // The distance went through float panel coordinates, hence the tolerance. B was not touched
    // and is compared exactly.
    EXPECT_NEAR(Named("A")->m_Start, 6.0, 1e-3);
    EXPECT_NEAR(Named("C")->m_Start, 15.0, 1e-3);
    EXPECT_NEAR(Named("C")->m_End - Named("C")->m_Start, 1.0, 1e-3);
    EXPECT_EQ(Named("A")->m_Layer, 2);
    EXPECT_EQ(Named("C")->m_Layer, 7);
    EXPECT_EQ(Named("B")->m_Start, 3.0) << "not selected, not moved";
    // One undo step covers the whole drag: A's track and C's start both come back.
    Ctrl('Z');
    EXPECT_EQ(Named("A")->m_Layer, 1);
    EXPECT_NEAR(Named("C")->m_Start, 10.0, 1e-3);
}

// The earliest copied box goes to the play head and the others keep their distance. With the play
// head at 20 s the shift is 19 s: A goes from 1 to 20, B from 3-5 to 22-24.
TEST_F(Selection, CopyAndPasteAtThePlayHeadKeepRelativeTimesTracksAndParameters)
{
    // A value set by hand shows that parameters travel with the clip and are not just the type's
    // defaults.
    Named("B")->SetValue<int>("R", 42);
    ClickBox("A");
    ClickBox("B", true);
    Ctrl('C');
    // rfind with position 0 is a test for a prefix: the clipboard text opens with this header
    // line.
    EXPECT_EQ(GetClipboardText().rfind("pyre effects 1\n", 0), 0u);
    Panel().m_PlayHeadTime = 20.0;
    Ctrl('V');
    ASSERT_EQ(Main().m_Effects.size(), 5u);
    // Pasted effects are appended to the group, so they follow the three from SetUp.
    const IEffect* a2 = Main().m_Effects[3];
    const IEffect* b2 = Main().m_Effects[4];
    EXPECT_NEAR(a2->m_Start, 20.0, 1e-4);
    EXPECT_NEAR(a2->m_End, 21.0, 1e-4);
    EXPECT_NEAR(b2->m_Start, 22.0, 1e-4);
    EXPECT_EQ(a2->m_Layer, 1);
    EXPECT_EQ(b2->m_Layer, 2);
    EXPECT_EQ(b2->GetValue<int>("R"), 42);
    EXPECT_NE(a2->m_Name, "A");
    EXPECT_NE(b2->m_Name, "B");
    EXPECT_NE(a2->m_Name, b2->m_Name);
    EXPECT_EQ(Selected().size(), 2u) << "the pasted boxes are selected";
    EXPECT_EQ(Panel().GetChildren().size(), 5u);

    // Ctrl+D: copies right after the selection (which ends at 24 s).
    Ctrl('D');
    ASSERT_EQ(Main().m_Effects.size(), 7u);
    // The selection runs from 20 to 24 s, so the duplicates shift by 4 s: 20 becomes 24 and 22
    // becomes 26.
    EXPECT_NEAR(Main().m_Effects[5]->m_Start, 24.0, 1e-4);
    EXPECT_NEAR(Main().m_Effects[6]->m_Start, 26.0, 1e-4);

    // Delete removes every selected box; one undo brings them back.
    Key(Key::Delete);
    // The two duplicates were the selection, so 7 - 2 = 5 remain.
    EXPECT_EQ(Main().m_Effects.size(), 5u);
    Ctrl('Z');
    EXPECT_EQ(Main().m_Effects.size(), 7u);
}

// The three texts fail at different points: no header, a header with base64 that holds no whole
// clip, and a header with characters outside base64.
TEST_F(Selection, PastingTextThatIsNotOursOrDamagedChangesNothing)
{
    const std::string before = SnapshotDocument(Doc());
    // Compared at the end: a refused paste must not leave an empty undo step behind.
    const std::size_t steps = Edit().GetHistory().GetSteps().GetUndoCount();
    for (const std::string& text :
         std::vector<std::string>{"just some text", "pyre effects 1\nAAAA", "pyre effects 1\n!!"})
    {
        SetClipboardText(text);
        Ctrl('V');
        EXPECT_EQ(SnapshotDocument(Doc()), before) << text;
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_NE(messages.Messages().back().text.find("paste refused"), std::string::npos);
    }
    EXPECT_EQ(Edit().GetHistory().GetSteps().GetUndoCount(), steps);
}

TEST_F(Selection, CreateMakesTheTypeAtThePlayHeadOnTheFirstFreeTrack)
{
    namespace Id = EditorId;
    // The type is found by its text, so the test doesn't depend on the order of the list.
    const auto& items = window->GetEffectTypes()->GetItems();
    const auto it =
        std::find_if(items.begin(), items.end(),
                     [](const auto& item) { return item.text == "Lumo::CEffectClearScreen"; });
    window->GetEffectTypes()->SelectItem(static_cast<int>(it - items.begin()));
    window->GetEffectName()->m_Text = "A";
    Panel().m_PlayHeadTime = 1.5; // A (track 1) runs then
    lumo.OnLButtonDown(Id::CreateEffect, 0, 0);
    // The play head has not moved, so the second effect meets the first one and has to go to
    // another track.
    lumo.OnLButtonDown(Id::CreateEffect, 0, 0);
    ASSERT_EQ(Main().m_Effects.size(), 5u);
    const IEffect* first = Main().m_Effects[3];
    const IEffect* second = Main().m_Effects[4];
    EXPECT_NEAR(first->m_Start, 1.5, 1e-9);
    // Tracks count from 0, and nothing of SetUp's lies on track 0.
    EXPECT_EQ(first->m_Layer, 0);
    // Its window (1.5 s and a tenth of the panel) meets the first, A and B.
    EXPECT_EQ(second->m_Layer, 3);
    EXPECT_EQ(first->m_Name, "A1") << "\"A\" is taken";
    EXPECT_EQ(second->m_Name, "A2");
}

TEST_F(Selection, TheModifierPagesDeleteButtonsRemoveTheSelectedItem)
{
    namespace Id = EditorId;
    ASSERT_NE(Doc().CreateOperateModifier(
                  Orka::Patterns::IBuilder<ILumoModifier>::GetRegisteredNames().at(0), "Op"),
              nullptr);
    // The delete button acts on the item selected in the list, so the selection comes first.
    window->GetOperateModifiers()->SelectItem(0);
    lumo.OnLButtonDown(Id::DeleteOperateModifier, 0, 0);
    EXPECT_EQ(Doc().FindOperateModifier("Op"), nullptr);
    // The name must be released with the modifier, or it could not be given again.
    EXPECT_FALSE(Doc().IsNameInUse("Op"));

    CTexture* texture = Doc().CreateTexture("T");
    ASSERT_NE(texture, nullptr);
    const auto types = Orka::Patterns::IBuilder<ITextureModifier>::GetRegisteredNames();
    Doc().AddTextureModifier("T", types.at(0));
    // Two different types, so the one that remains tells which of the two was deleted.
    Doc().AddTextureModifier("T", types.at(1));
    // The modifier list belongs to the picked texture, so the texture is picked before an item is
    // selected.
    window->GetImageBrowser()->PickTexture(texture);
    window->GetTextureModifiers()->SelectItem(0);
    Edit().GetHistory().Checkpoint(); // the texture with two modifiers
    lumo.OnLButtonDown(Id::TextureDelete, 0, 0);
    ASSERT_EQ(texture->GetModifiers().size(), 1u);
    EXPECT_EQ(texture->GetModifiers()[0]->GetTypeName(), types.at(1));
    // Closes the deletion as its own step; the undo below then returns to the texture with two
    // modifiers.
    Edit().GetHistory().Checkpoint();
    Ctrl('Z');
    // Looked up again by name, because the old pointer need not survive an undo.
    ASSERT_NE(Doc().FindRegisteredTexture("T"), nullptr);
    EXPECT_EQ(Doc().FindRegisteredTexture("T")->GetModifiers().size(), 2u);
}

TEST_F(Selection, BoxesShowNamesAndTheHoverShowsTimes)
{
    IEffect* a = Named("A");
    EXPECT_EQ(EffectBoxLabel(*a), "A");
    // With an empty name the label falls back to the type name.
    a->m_Name.clear();
    EXPECT_EQ(EffectBoxLabel(*a), "Lumo::CEffectClearScreen");
    // The limit is inclusive: exactly kMinLabelPixels is wide enough.
    EXPECT_FALSE(BoxFitsLabel(kMinLabelPixels - 1));
    EXPECT_TRUE(BoxFitsLabel(kMinLabelPixels));
    const auto p = BoxOf(Named("B"))->m_Placement;
    lumo.OnAppMouseMove((p.left + p.right) / 2, (p.top + p.bottom) / 2);
    EXPECT_NE(lumo.GetWindowTitle().find("B (Lumo::CEffectClearScreen): 3 s to 5 s"),
              std::string::npos)
        << lumo.GetWindowTitle();
    // A point away from the boxes, so the hover text has to leave the title again.
    lumo.OnAppMouseMove(0.99f, 0.3f);
    EXPECT_EQ(lumo.GetWindowTitle().find("B ("), std::string::npos);
}

TEST_F(Selection, NewBoxesAndDuplicatesGoOnTheBeatGridUnlessAltIsHeld)
{
    STempo tempo;
    tempo.bpm = 120.0f; // a line every 0.5 s
    ASSERT_TRUE(Doc().SetTempo(tempo));
    // Lines lie at multiples of 0.5 s, so a time is on the grid when twice its value is whole: 7.5
    // gives 15, 7.3 gives 14.6.
    const auto onGrid = [](double t) { return std::abs(t * 2 - std::round(t * 2)) < 1e-6; };
    const float x = Panel().XOf(7.3); // between two lines
    const float y = PyreTest::TrackMiddle(4);
    window->GetEffectTypes()->SelectItem(0);

    Click(x, y);
    ASSERT_EQ(Main().m_Effects.size(), 4u);
    IEffect* made = Main().m_Effects.back();
    // 7.3 is 0.2 from 7.5 and 0.3 from 7.0, so the start goes to the nearest line, 7.5.
    EXPECT_DOUBLE_EQ(made->m_Start, 7.5);
    EXPECT_TRUE(onGrid(made->m_End)) << made->m_End;
    EXPECT_GT(made->m_End, made->m_Start);

    // Ctrl+D: the copy starts on the first line at or after the original's end.
    made->m_End = 9.2;
    // The box now runs from 7.5 to 9.2, off the grid at its end. The copy starts at 9.5 and ends
    // at 11.2: the start is snapped and the 1.7 s length is not.
    Panel().m_Selection.SelectOnly(made);
    Ctrl('D');
    ASSERT_EQ(Main().m_Effects.size(), 5u);
    EXPECT_DOUBLE_EQ(Main().m_Effects.back()->m_Start, 9.5);
    EXPECT_NEAR(Main().m_Effects.back()->m_End, 9.5 + 1.7, 1e-4) << "its length kept";

    // Alt leaves both free.
    Key(Key::Alt);
    Click(x, PyreTest::TrackMiddle(7));
    ASSERT_EQ(Main().m_Effects.size(), 6u);
    EXPECT_NEAR(Main().m_Effects.back()->m_Start, 7.3, 1e-4);
    // The same original once more, now with Alt held: the copy starts right at 9.2.
    Panel().m_Selection.SelectOnly(made);
    Ctrl('D');
    Key(Key::Alt, false);
    ASSERT_EQ(Main().m_Effects.size(), 7u);
    EXPECT_NEAR(Main().m_Effects.back()->m_Start, 9.2, 1e-4);
}

TEST_F(Selection, PastesCopiesAndClickedBoxesStayBeforeTheGroupsEnd)
{
    // Past the group's end a box could be neither seen nor reached.
    Main().m_Length = 12.0;
    // The length was changed behind the panel's back; the boxes need a new layout before they are
    // clicked.
    Panel().Layout();
    const auto title = [&] { return lumo.GetWindowTitle(); };
    ClickBox("A");
    ClickBox("B", true);
    Ctrl('C'); // A 1-2 s and B 3-5 s: 4 s of boxes
    Panel().m_PlayHeadTime = 11.0;
    Ctrl('V');
    ASSERT_EQ(Main().m_Effects.size(), 5u);
    // 4 s of boxes at 11 s would end at 15, so they start at 12 - 4 = 8 instead: A at 8-9 and B at
    // 10-12.
    EXPECT_NEAR(Main().m_Effects[3]->m_Start, 8.0, 1e-4) << "moved back, its length kept";
    EXPECT_NEAR(Main().m_Effects[3]->m_End, 9.0, 1e-4);
    EXPECT_NEAR(Main().m_Effects[4]->m_End, 12.0, 1e-4);
    EXPECT_NE(title().find("pasted earlier than the play head"), std::string::npos) << title();

    // Copies of the pasted boxes, which end at the group's end, have no room.
    Ctrl('D');
    EXPECT_EQ(Main().m_Effects.size(), 5u);
    EXPECT_NE(title().find("past the group's end 12"), std::string::npos) << title();
    // Boxes spanning more than the group are not pasted at all.
    Main().m_Length = 3.0;
    // The clipboard still holds A and B, since the refused duplicate did not empty it. Their 4 s
    // don't fit into 3 s at any start.
    Ctrl('V');
    EXPECT_EQ(Main().m_Effects.size(), 5u);
    EXPECT_NE(title().find("paste refused: the boxes span 4 s"), std::string::npos) << title();

    // A click at the very end makes a box that ends at the group's end.
    Main().m_Length = 12.0;
    Panel().Layout();
    window->GetEffectTypes()->SelectItem(0);
    // Only 0.05 s are left here, so the new box's end has to be cut back to 12.
    Click(Panel().XOf(11.95), PyreTest::TrackMiddle(7));
    ASSERT_EQ(Main().m_Effects.size(), 6u);
    EXPECT_NEAR(Main().m_Effects.back()->m_Start, 11.95, 1e-3);
    EXPECT_LE(Main().m_Effects.back()->m_End, 12.0);
}

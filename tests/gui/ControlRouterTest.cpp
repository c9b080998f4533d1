// The message router's rules: which controls a mouse event reaches, in which
// order, where the focus ends, and where keys and characters go.

#include "orka/gui/Control.h"
#include "orka/gui/Controls.h"
#include "orka/gui/Focus.h"
#include "orka/gui/Keys.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Orka::Gui;
using namespace Orka::Gui::Controls;
using PyreTest::CRecordingApp;
using PyreTest::CRecordingHandler;

using ControlRouter = PyreTest::GuiFixture;

// A control's rectangle is half open: a point on the left or top edge is inside, one on the right
// or bottom edge is not, so adjoining controls never both claim a shared edge. The application
// hears the press whether or not a control was hit.
TEST_F(ControlRouter, ClickReachesLeftAndTopEdgesButNotRightAndBottom)
{
    CControl control({0.2f, 0.4f, 0.2f, 0.4f});
    control.AddHandler(&handler, 7);
    struct
    {
        float x, y;
        bool reached;
    } cases[] = {{0.2f, 0.3f, true},
                 {0.3f, 0.2f, true},
                 {0.4f, 0.3f, false},
                 {0.3f, 0.4f, false},
                 {0.39f, 0.39f, true}};
    for (const auto& c : cases)
    {
        handler.log.clear();
        app.log.clear();
        app.Click(c.x, c.y);
        EXPECT_EQ(handler.log.size(), c.reached ? 1u : 0u) << c.x << ", " << c.y;
        EXPECT_EQ(app.log, std::vector<std::string>{"app down"}) << "the application always hears";
    }
}

TEST_F(ControlRouter, OverlappingControlsHearInConstructionOrderAndTheLastEndsFocused)
{
    // Rectangles list the x range first, then the y range. The panel is built before the button,
    // so it hears first. Each control hit takes the focus in turn, which leaves it with the
    // button. The number given to AddHandler is the one that appears in the log.
    CPanel panel({0.0f, 0.5f, 0.0f, 0.5f});
    panel.AddHandler(&handler, 1);
    auto* button = new CButton({0.1f, 0.2f, 0.1f, 0.2f});
    button->AddHandler(&handler, 2);
    panel.AddChild(button);

    app.Click(0.15f, 0.15f);
    EXPECT_EQ(handler.log, (std::vector<std::string>{"down 1", "down 2"}));
    EXPECT_EQ(GetFocusControl(), button);

    // A press on no control leaves the focus where it was.
    app.Click(0.9f, 0.9f);
    EXPECT_EQ(GetFocusControl(), button);
    // A press on the panel alone moves it there.
    app.Click(0.4f, 0.4f);
    EXPECT_EQ(GetFocusControl(), &panel);
}

TEST_F(ControlRouter, CaptureReceivesMouseEventsAnywhereWhileVisible)
{
    CControl control({0.0f, 0.1f, 0.0f, 0.1f});
    control.AddHandler(&handler, 3);
    control.SetCapture(true);
    // The points used with capture lie outside the control's 0 to 0.1 square, so only the capture
    // can bring these events to it.
    app.Route(kWmLButtonUp, 0.9f, 0.9f);
    RouteMessage(app, kWmMouseMove, 0, 0); // no device: the position maps to 0, 0
    app.Route(kWmRButtonDown, 0.8f, 0.2f);
    EXPECT_EQ(handler.log, (std::vector<std::string>{"up 3", "move 3", "rdown 3"}));

    handler.log.clear();
    control.SetVisible(false);
    // This point is inside the control, so the silence comes from its visibility and not from a
    // missed hit.
    app.Route(kWmLButtonUp, 0.05f, 0.05f);
    EXPECT_TRUE(handler.log.empty()) << "an invisible control hears nothing, capture or not";
}

TEST_F(ControlRouter, HiddenParentHidesChildrenAndChildrenTakeTheParentsVisibility)
{
    CControl parent({0.0f, 1.0f, 0.0f, 1.0f});
    auto* child = new CControl({0.0f, 0.5f, 0.0f, 0.5f});
    auto* grandChild = new CControl({0.0f, 0.2f, 0.0f, 0.2f});
    // The grandchild is attached before its parent joins the hidden control, so AddChild has to
    // pass the visibility down two levels. Showing the parent later must reach just as deep.
    child->AddChild(grandChild);
    parent.SetVisible(false);
    parent.AddChild(child);
    EXPECT_FALSE(child->IsVisible());
    EXPECT_FALSE(grandChild->IsVisible());
    grandChild->AddHandler(&handler, 9);
    app.Click(0.1f, 0.1f);
    EXPECT_TRUE(handler.log.empty());
    parent.SetVisible(true);
    app.Click(0.1f, 0.1f);
    EXPECT_EQ(handler.log, std::vector<std::string>{"down 9"});
    EXPECT_TRUE(parent.HitsDescendant(0.1f, 0.1f));
    // The point is inside the parent but beyond the child's 0.5 edge: the parent's own area does
    // not count as a descendant.
    EXPECT_FALSE(parent.HitsDescendant(0.7f, 0.7f));
}

TEST_F(ControlRouter, KeysGoToTheFocusedControlThenTheApplicationCharactersOnlyToTheControl)
{
    CTextBox box({0.0f, 0.2f, 0.0f, 0.1f});
    // Drops the initial text, so the box later holds only what was typed.
    box.m_Text.clear();
    box.AddHandler(&handler, 4);

    // Nothing clicked yet: characters go nowhere, the key still reaches the
    // application once.
    app.Type("x");
    app.Route(kWmKeyDown, 0.0f, 0.0f, 'X');
    EXPECT_TRUE(handler.log.empty());
    EXPECT_EQ(app.log, std::vector<std::string>{"app key 88"});

    app.Click(0.1f, 0.05f);
    app.Type("ab");
    EXPECT_EQ(box.m_Text, "ab");
    // Characters arrive one at a time, and the handler gets the whole text after each of them, not
    // just the new character.
    EXPECT_EQ(handler.log, (std::vector<std::string>{"text 4 a", "text 4 ab"}))
        << "a text box tells no one about the click itself";
}

TEST_F(ControlRouter, ModifierKeysAreHeldFromPressToReleaseBeforeTheFocusedControlHears)
{
    // The focused control reads the state as it hears each key.
    struct CReader : CControl
    {
        CReader(const CModifierKeys& keys) : CControl({0.0f, 1.0f, 0.0f, 1.0f}), keys(keys) {}
        void OnKeyDown(int) override { seen.push_back(keys.IsControlHeld()); }
        void OnKeyUp(int) override { seen.push_back(keys.IsControlHeld()); }
        const CModifierKeys& keys;
        std::vector<bool> seen;
    } reader(app.m_ModifierKeys);
    SetFocusControlGlobal(&reader);
    app.Route(kWmKeyDown, 0, 0, Key::Control);
    app.Route(kWmKeyDown, 0, 0, 'S');
    app.Route(kWmKeyUp, 0, 0, Key::Control);
    app.Route(kWmKeyDown, 0, 0, 'S');
    EXPECT_EQ(reader.seen, (std::vector<bool>{true, true, false, false}));

    struct
    {
        int key;
        bool control, shift, alt;
    } cases[] = {{Key::Control, true, false, false},
                 {Key::Shift, false, true, false},
                 {Key::Alt, false, false, true},
                 {'A', false, false, false},
                 {Key::Delete, false, false, false}};
    for (const auto& c : cases)
    {
        app.Route(kWmKeyDown, 0, 0, static_cast<std::uint64_t>(c.key));
        const CModifierKeys& keys = app.m_ModifierKeys;
        EXPECT_EQ(keys.IsControlHeld(), c.control) << c.key;
        EXPECT_EQ(keys.IsShiftHeld(), c.shift) << c.key;
        EXPECT_EQ(keys.IsAltHeld(), c.alt) << c.key;
        // Characters and mouse messages leave the state alone.
        app.Type("x");
        app.Click(0.5f, 0.5f);
        EXPECT_EQ(keys.IsControlHeld(), c.control) << c.key;
        app.Route(kWmKeyUp, 0, 0, static_cast<std::uint64_t>(c.key));
        EXPECT_FALSE(keys.IsControlHeld() || keys.IsShiftHeld() || keys.IsAltHeld()) << c.key;
    }
    SetFocusControlGlobal(nullptr);
}

TEST_F(ControlRouter, DestroyedControlsLeaveNoFocusAndAreSkippedByARunningWalk)
{
    // The construction order matters: the first control is served while the second is still ahead
    // in the walk. Both cover the whole area, so without the deletion the second would hear the
    // click and end up focused.
    auto* first = new CControl({0.0f, 1.0f, 0.0f, 1.0f});
    auto* second = new CControl({0.0f, 1.0f, 0.0f, 1.0f});
    CRecordingHandler secondHandler;
    second->AddHandler(&secondHandler, 2);

    // The first control's handler destroys the second during the dispatch.
    struct CDeleter : CHandler
    {
        CControl* victim = nullptr;
        void OnLButtonDown(int, float, float) override
        {
            delete victim;
            // Cleared so that another press would delete null, which does nothing, instead of the
            // same control twice.
            victim = nullptr;
        }
    } deleter;
    deleter.victim = second;
    first->AddHandler(&deleter, 1);
    app.Click(0.5f, 0.5f);
    EXPECT_TRUE(secondHandler.log.empty());
    EXPECT_EQ(GetFocusControl(), first);

    // The serial must be read before the delete, as the object cannot be touched afterwards.
    // Together with the address it identifies one control, even if a later one is allocated in the
    // same place.
    const std::uint64_t serial = first->GetSerial();
    delete first;
    EXPECT_EQ(GetFocusControl(), nullptr);
    EXPECT_FALSE(IsLiveControl(first, serial));
}

// The standard controls' behaviour, driven through the router: text editing,
// list rows and selection, scroll-bar steps and drags, button presses.

#include "orka/gui/Controls.h"
#include "orka/gui/Focus.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace Orka::Gui;
using namespace Orka::Gui::Controls;
using PyreTest::CRecordingApp;
using PyreTest::CRecordingHandler;

using StandardControls = PyreTest::GuiFixture;

// Builds each control on the stack, sends it pointer and character messages through the
// application, and compares the recorded notifications with the control's own state. Rectangles
// are given as left, right, top, bottom, in fractions of the screen. Controls aren't passed to the
// application, yet clicks inside their rectangles reach them. The recorder's lists grow through a
// whole test, so a test either clears them or counts from its start.
TEST_F(StandardControls, ButtonPressReachesItsHandlersWithTheirTags)
{
    CButton button({0.0f, 0.1f, 0.0f, 0.1f});
    EXPECT_EQ(button.GetText(), "NULL TEXT");
    CRecordingHandler other;
    // One handler may be added more than once. It is then told once for each tag, in the order
    // added.
    button.AddHandler(&handler, 5);
    button.AddHandler(&other, 6);
    button.AddHandler(&handler, 7);
    app.Click(0.05f, 0.05f);
    EXPECT_EQ(handler.log, (std::vector<std::string>{"down 5", "down 7"}));
    EXPECT_EQ(other.log, std::vector<std::string>{"down 6"});
}

TEST_F(StandardControls, TextBoxBackspaceRemovesOneCharacterAndAlwaysNotifies)
{
    CTextBox box({0.0f, 0.3f, 0.0f, 0.1f});
    box.AddHandler(&handler, 1);
    // Typed characters go to the control with the focus, so the click has to come before Type.
    app.Click(0.1f, 0.05f);
    EXPECT_EQ(GetFocusControl(), &box);
    struct
    {
        // A character may take several bytes: the fourth case loses two bytes and the last one
        // three. Empty text stays empty but still sends a notification.
        std::string before;
        std::string after;
    } cases[] = {{"abc", "ab"}, {"a", ""}, {"", ""}, {"x\xC3\xA9", "x"}, {"\xE2\x82\xAC", ""}};
    for (const auto& c : cases)
    {
        box.m_Text = c.before;
        // Drops what the click and the previous case recorded, so that exactly one notification is
        // expected.
        handler.log.clear();
        app.Type("\b");
        EXPECT_EQ(box.m_Text, c.after) << c.before;
        EXPECT_EQ(handler.log, std::vector<std::string>{"text 1 " + c.after});
    }
    // Every other code is appended as it is; SetText notifies too.
    box.SetText("demo");
    app.Type("\t.");
    EXPECT_EQ(box.GetText(), "demo\t.");
}

TEST_F(StandardControls, ListRowsSelectByPositionAndIgnoreClicksBelowTheLastRow)
{
    const float top = 0.2f;
    CList list({0.0f, 0.3f, top, 0.6f});
    list.AddHandler(&handler, 50);
    for (const char* text : {"zero", "one", "two"})
        list.AddItem(text, 0);
    EXPECT_EQ(list.GetSelection(), -1);
    // With no selection, index -1, the item returned has empty text.
    EXPECT_EQ(list.GetSelectedItem().text, "");

    app.Click(0.1f, top + 0.04f);
    EXPECT_EQ(handler.log, std::vector<std::string>{"select 50 1"});
    EXPECT_EQ(list.GetSelectedItem().text, "one");

    handler.log.clear();
    app.Click(0.1f, top + 0.07f);  // row 3 of 3
    app.Click(0.1f, top + 0.001f); // above the first row, still row 0
    // Three items have rows 0 to 2, so the click on row 3 adds no entry; the single one comes from
    // the second click.
    EXPECT_EQ(handler.log, std::vector<std::string>{"select 50 0"});

    list.AddItem("three", 3);
    EXPECT_EQ(list.GetSelection(), 0) << "adding keeps the selection";
    EXPECT_EQ(list.SelectItem(3).data, 3u);
    EXPECT_EQ(list.SelectItem(9).text, "");
    EXPECT_EQ(list.GetSelection(), 3) << "an invalid index leaves the selection";
    EXPECT_EQ(handler.log.size(), 1u) << "SelectItem tells no one";
    list.Clear();
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_TRUE(list.GetItems().empty());
}

TEST_F(StandardControls, ScrollBarButtonsStepWithinTheRange)
{
    CHScrollBar bar({0.2f, 0.8f, 0.9f, 0.95f}, 0.0, 10.0, 1.0);
    bar.AddHandler(&handler, 3);
    // Each end button is 0.75 times as wide as the bar is high, here 0.0375, so the centres lie at
    // 0.21875 and 0.78125.
    const float h = 0.05f, w = 0.75f * h;
    const float leftButtonX = 0.2f + w / 2, rightButtonX = 0.8f - w / 2, y = 0.92f;

    app.Click(leftButtonX, y);
    // A step that can't change the value still notifies.
    EXPECT_EQ(handler.values, std::vector<double>{0.0}) << "stepping down at the minimum";
    for (int i = 0; i < 11; ++i)
        app.Click(rightButtonX, y);
    EXPECT_DOUBLE_EQ(bar.GetCurrent(), 10.0);
    // Handlers get the position as a fraction of the range, while GetCurrent uses the range's own
    // units: 10 of 0 to 10 is 1.0. Ten steps reach the end and the eleventh is held there, yet it
    // counts among the 12 notifications.
    EXPECT_DOUBLE_EQ(handler.values.back(), 1.0);
    EXPECT_EQ(handler.values.size(), 12u);
    EXPECT_FALSE(bar.IsDragging()) << "button presses are not on the track";
}

TEST_F(StandardControls, ScrollBarTrackPressSetsTheValueAndDragsBeyondTheEnd)
{
    CHScrollBar bar({0.2f, 0.8f, 0.9f, 0.95f}, 0.0, 10.0, 1.0);
    bar.AddHandler(&handler, 3);
    // The track is smaller than the bar's rectangle, so positions are worked out from it and not
    // from the constructor's numbers.
    const TRect track = bar.GetTrack();
    const float middle = (track.left + track.right) / 2;

    app.Click(middle, 0.905f); // above the track (it starts 0.01 lower)
    EXPECT_TRUE(handler.values.empty());
    app.Click(middle, 0.92f);
    ASSERT_EQ(handler.values.size(), 1u);
    EXPECT_NEAR(handler.values[0], 0.5, 1e-6);
    EXPECT_TRUE(bar.IsDragging());

    // The drag follows the pointer while it is over the bar, past the track's end.
    bar.OnMouseMove(track.right + (track.right - track.left) * 0.5f, 0.92f);
    // Half a track length past the right end gives 1 + 0.5. Unlike the button steps, a drag isn't
    // held within the range.
    EXPECT_NEAR(handler.values.back(), 1.5, 1e-6);
    app.Route(kWmLButtonUp, middle, 0.92f);
    EXPECT_FALSE(bar.IsDragging());
    bar.OnMouseMove(track.left, 0.92f);
    // The two values are the press and the one drag.
    EXPECT_EQ(handler.values.size(), 2u) << "no drag after the release";
}

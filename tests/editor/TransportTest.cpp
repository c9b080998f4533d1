// The editor's transport: pause holds the demo time, seek sets it, effects
// whose window a seek enters start again, and the keys and the ruler drive it.

#include "lumo/editor/transport/Transport.h"

#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/gui/DrawnQuestions.h"
#include "orka/patterns/RegisteredName.h"
#include "orka/system/MessageBox.h"
#include "tests/editor/EditorTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

TEST(TransportTest, PauseHoldsResumeContinuesSeekSets)
{
    // Each row performs its step, if it has one, and then advances to the frame time. The first
    // frame only sets the origin, so 10.0 gives 0 and 11.5 gives 1.5. Pausing holds the time of
    // the last frame: at 15.0 it is still 1.5. Resuming at 20.0 does not make up for the gap, so
    // 21.0 gives 2.5. The frame after a seek shows exactly the sought time.
    Lumo::CTransport t;
    const struct
    {
        const char* step;
        double frameTime;
        double demoTime;
    } frames[] = {
        {"first frame", 10.0, 0.0}, {"runs", 11.5, 1.5},         {"pause", 15.0, 1.5},
        {"resume", 20.0, 1.5},      {"runs", 21.0, 2.5},         {"seek 30", 22.0, 30.0},
        {"runs", 23.0, 31.0},       {"pause+seek 5", 30.0, 5.0}, {"held", 40.0, 5.0},
    };
    for (const auto& f : frames)
    {
        // A std::string, so that the comparisons below look at the text and not at pointers. Steps
        // such as "runs" and "held" match no branch and only advance the clock.
        const std::string step = f.step;
        if (step == "pause")
            t.Pause();
        else if (step == "resume")
            t.Resume();
        else if (step == "seek 30")
            t.Seek(30.0);
        else if (step == "pause+seek 5")
        {
            // The clock is running here, so the toggle pauses it; the seek then has to work on a
            // paused clock.
            t.TogglePause();
            t.Seek(5.0);
        }
        EXPECT_DOUBLE_EQ(t.Advance(f.frameTime), f.demoTime) << step;
    }
    EXPECT_TRUE(t.IsPaused());
    // A seek before the start is clamped to 0, and the paused clock stays there.
    t.Seek(-3.0);
    EXPECT_DOUBLE_EQ(t.Advance(50.0), 0.0);
}

// Counts its starts and ends.
class CCountingEffect : public Lumo::CEffect<CCountingEffect>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CCountingEffect");
    void OnStart() override { ++starts; }
    void OnEnd() override { ++ends; }
    void Run(double) override {}
    void OnRestoreDevice() override {}
    void OnLostDevice() override {}
    int starts = 0;
    int ends = 0;
};

TEST(TransportTest, SeekRestartsEffectsWhoseWindowItEnters)
{
    Lumo::CGroup group("main");
    // The vector owns the effects and the group gets plain pointers. Holding them by unique_ptr
    // keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<CCountingEffect>> effects;
    auto add = [&](double start, double end)
    {
        effects.push_back(std::make_unique<CCountingEffect>());
        effects.back()->m_Start = start;
        effects.back()->m_End = end;
        group.AddEffect(effects.back().get());
        return effects.back().get();
    };
    CCountingEffect* whole = add(0.0, 10.0);
    CCountingEffect* passed = add(2.0, 5.0);
    CCountingEffect* later = add(9.0, 12.0);
    // At 3 s "whole" and "passed" start; 8 s is beyond the end of "passed" at 5 s.
    for (double t : {3.0, 8.0})
        group.Run(t);
    ASSERT_EQ(passed->starts, 1);

    // From 8 back to 3: "passed" is entered again, "whole" stays inside.
    Lumo::EndEffectsForSeek(group, 8.0, 3.0);
    // The seek call only prepares the effects, and the run at the new time starts them. That is
    // why it comes first each time.
    group.Run(3.0);
    EXPECT_EQ(whole->starts, 1);
    EXPECT_EQ(whole->ends, 0);
    // One end in total, over the run at 8 s and the seek back, so OnEnd is not called twice.
    EXPECT_EQ(passed->ends, 1);
    EXPECT_EQ(passed->starts, 2);
    EXPECT_EQ(later->starts, 0);

    // Forward into "later"'s window, then out and back in.
    Lumo::EndEffectsForSeek(group, 3.0, 11.0);
    group.Run(11.0);
    EXPECT_EQ(later->starts, 1);
    EXPECT_EQ(whole->ends, 1);
    Lumo::EndEffectsForSeek(group, 11.0, 0.0);
    // Two seeks without a run between them: the first leaves the window of "later", the second
    // enters it again, and the run then counts a second start.
    Lumo::EndEffectsForSeek(group, 0.0, 10.0);
    group.Run(10.0);
    EXPECT_EQ(later->starts, 2);
    // 10 s is the very end of "whole", and it still starts there, so the end time belongs to the
    // window.
    EXPECT_EQ(whole->starts, 2);
}

class TransportControls : public PyreTest::EditorFixture
{
protected:
    void SetUp() override
    {
        // The options are set before the base SetUp, so that editor mode is already on when that
        // runs.
        Orka::Shell::SRunOptions options;
        options.editor = true;
        lumo.SetRunOptions(options);
        EditorFixture::SetUp();
    }
};

TEST_F(TransportControls, SpaceTogglesAndHomeSeeksUnlessATextBoxHasTheKeys)
{
    const auto& transport = lumo.GetTransport();
    Key(Orka::Gui::Key::Space);
    EXPECT_TRUE(transport.IsPaused());
    lumo.SeekDemo(7.0);
    Key(Orka::Gui::Key::Home);
    EXPECT_DOUBLE_EQ(transport.GetDemoTime(), 0.0);

    // The length box has the focus: Space is typed into it, the clock stays paused.
    ClickIn(0.3f, 0.425f, 0.7f, 0.725f);
    Key(Orka::Gui::Key::Space);
    EXPECT_TRUE(transport.IsPaused());

    Click(0.4875f, 0.7125f); // "Play"
    EXPECT_FALSE(transport.IsPaused());
}

TEST_F(TransportControls, ThePausedEditorSkipsFramesUntilSomethingChanges)
{
    lumo.OnFrameUpdate(10.0);
    EXPECT_FALSE(lumo.SkipFrame(10.0)) << "a playing demo is drawn";
    Key(Orka::Gui::Key::Space);
    ASSERT_TRUE(lumo.GetTransport().IsPaused());
    EXPECT_FALSE(lumo.SkipFrame(10.1)) << "the pause itself is drawn";
    EXPECT_TRUE(lumo.SkipFrame(11.0)) << "paused and nothing changed";
    EXPECT_TRUE(lumo.SkipFrame(20.0));
    // Any input, a seek: drawn again for a moment.
    Click(0.9f, 0.9f);
    EXPECT_FALSE(lumo.SkipFrame(20.1));
    EXPECT_TRUE(lumo.SkipFrame(21.0));
    lumo.SeekDemo(3.0);
    EXPECT_FALSE(lumo.SkipFrame(21.1));
    EXPECT_TRUE(lumo.SkipFrame(22.0));
    // Skipped frames still update: a key notice goes when its time is up.
    Key('I');
    ASSERT_NE(lumo.GetWindowTitle().find("loop in"), std::string::npos);
    EXPECT_TRUE(lumo.SkipFrame(30.0));
    EXPECT_EQ(lumo.GetWindowTitle().find("loop in"), std::string::npos) << lumo.GetWindowTitle();

    // A message drawn over the editor is drawn when it opens and when it
    // closes, and not again and again while it waits.
    Orka::Gui::CDrawnQuestions questions(lumo.m_ModifierKeys);
    Orka::Gui::CDrawnMessages messages;
    Orka::ShowMessageBox("error", "demo.dem: file doesn't exist");
    ASSERT_TRUE(questions.IsAsking());
    EXPECT_FALSE(lumo.SkipFrame(30.1));
    EXPECT_TRUE(lumo.SkipFrame(31.0));
    EXPECT_TRUE(lumo.SkipFrame(40.0));
    Key(Orka::Gui::Key::Enter);
    ASSERT_FALSE(questions.IsAsking());
    EXPECT_FALSE(lumo.SkipFrame(40.1));
    EXPECT_TRUE(lumo.SkipFrame(41.0));
}

TEST_F(TransportControls, PressingAndDraggingOnTheRulerSeeks)
{
    const auto& transport = lumo.GetTransport();
    // The ruler starts at x = 0.315 and is 0.67 wide, so its middle is 0.315 + 0.335 = 0.65, or 30
    // s of 60.
    lumo.m_MouseX = 0.65f; // the middle of the 60-second "main"
    lumo.m_MouseY = 0.745f;
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonDown, 0, 0);
    EXPECT_NEAR(transport.GetDemoTime(), 30.0, 1e-3);
    Lumo::CGroupEditor* editor = window->GetGroupEditor();
    EXPECT_TRUE(editor->HasCapture());
    // A quarter of the width gives 15 s. The y of 0.9 is below the ruler, but the capture keeps
    // the drag going.
    editor->OnMouseMove(0.315f + 0.67f / 4, 0.9f);
    EXPECT_NEAR(transport.GetDemoTime(), 15.0, 1e-3);
    // Left of the ruler's start the time is clamped to 0 and does not go negative.
    editor->OnMouseMove(0.1f, 0.9f);
    EXPECT_DOUBLE_EQ(transport.GetDemoTime(), 0.0);
    Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonUp, 0, 0);
    EXPECT_FALSE(editor->HasCapture());
    // Below the ruler, on the tracks, nothing seeks.
    Click(0.9f, 0.8f);
    // On the ruler, x = 0.9 would mean about 52 s, so a time of 0 shows that the click did not
    // seek.
    EXPECT_DOUBLE_EQ(transport.GetDemoTime(), 0.0);
}

} // namespace

// The tempo row: typed BPM and beats per bar set the demo's tempo (values
// that make none change nothing), the grid button cycles the subdivision,
// "New Timed" makes and shows a timed-key curve, and a tempo detection runs
// on a worker thread while the editor polls it.

#include "lumo/editor/timeline/TempoRow.h"

#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/history/Clipboard.h"
#include "lumo/editor/history/DocumentCommands.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/WorkingDirectory.h"

#include <chrono>
#include <thread>

namespace
{

using TempoRow = PyreTest::EditorFixture;

TEST_F(TempoRow, TypedValuesSetTheTempoAndTheGridCycles)
{
    const Lumo::STempo& tempo = lumo.m_Document.GetTempo();
    Retype(0.34f, 0.41f, 0.675f, 0.7f, "", "128.5");
    EXPECT_EQ(tempo.bpm, 128.5f);
    Type("x"); // "128.5x" is no number: the tempo stays
    EXPECT_EQ(tempo.bpm, 128.5f);
    Retype(0.34f, 0.41f, 0.675f, 0.7f, "128.5x", "5000"); // beyond 999
    EXPECT_EQ(tempo.bpm, 500.0f);                         // "500" on the way was taken
    Retype(0.34f, 0.41f, 0.675f, 0.7f, "5000", "");
    EXPECT_FALSE(tempo.HasBpm());

    Retype(0.47f, 0.5f, 0.675f, 0.7f, "4", "7");
    EXPECT_EQ(tempo.beatsPerBar, 7);
    Retype(0.47f, 0.5f, 0.675f, 0.7f, "7", "0");
    EXPECT_EQ(tempo.beatsPerBar, 7);
    Retype(0.865f, 0.9f, 0.675f, 0.7f, "8", "4"); // rows per beat
    EXPECT_EQ(tempo.rowsPerBeat, 4);
    Retype(0.865f, 0.9f, 0.675f, 0.7f, "4", "0");
    EXPECT_EQ(tempo.rowsPerBeat, 4);

    for (int expected : {2, 3, 4, 8, 1})
    {
        ClickIn(0.505f, 0.585f, 0.675f, 0.7f);
        EXPECT_EQ(tempo.subdivision, expected);
    }
    EXPECT_EQ(window->GetTempoRow()->GetGridButton()->m_Caption, "grid 1/1");
}

TEST_F(TempoRow, NewTimedMakesACurveAndShowsIt)
{
    ClickIn(0.695f, 0.795f, 0.675f, 0.7f);
    ClickIn(0.695f, 0.795f, 0.675f, 0.7f);
    ASSERT_NE(lumo.m_Document.FindTimedCurve("Timed0"), nullptr);
    ASSERT_NE(lumo.m_Document.FindTimedCurve("Timed1"), nullptr);
    EXPECT_TRUE(window->GetCurveEditor()->IsVisible());
    Lumo::CTimedCurve* shown = lumo.m_Document.FindTimedCurve("Timed1");
    EXPECT_EQ(window->GetCurveEditor()->GetShownTimedCurve(), shown);

    // Ctrl held down before the plot is clicked still copies and pastes:
    // a key added at 30 s, copied, pasted at the play head (0 s).
    Key(Orka::Gui::Key::Control);
    Click(0.719f, 0.86f);
    Key('C');
    Key('V');
    Key(Orka::Gui::Key::Control, false);
    ASSERT_EQ(shown->GetKeys().size(), 2u);
    EXPECT_EQ(shown->GetKeys()[0].time, 0.0);
    EXPECT_NEAR(shown->GetKeys()[1].time, 30.0, 0.2);
    EXPECT_EQ(shown->GetKeys()[0].value, shown->GetKeys()[1].value);
}

TEST_F(TempoRow, KeysInTheTimedPlotLeaveTheSelectedBoxesAndUndo)
{
    // A selected box in "main" while the timed-key plot has the focus: Ctrl+C,
    // Ctrl+V and Delete act on the plot's keys only, and Ctrl+Z undoes them.
    Lumo::CDocument& doc = lumo.m_Document;
    Lumo::IEffect* box = doc.CreateEffect("Lumo::CEffectClearScreen", "A", "main", 1.0, 2.0, 1);
    ASSERT_NE(box, nullptr);
    Lumo::CGroupEditorPanel& panel = *window->GetGroupEditor()->GetPanel();
    panel.Rebuild();
    panel.m_Selection.Add(box);
    ClickIn(0.695f, 0.795f, 0.675f, 0.7f); // New Timed
    Lumo::CTimedCurve* curve = doc.FindTimedCurve("Timed0");
    ASSERT_NE(curve, nullptr);
    Click(0.719f, 0.86f); // a key, and the plot takes the focus
    ASSERT_EQ(curve->GetKeys().size(), 1u);
    lumo.GetEditCommands()->GetHistory().Checkpoint();

    Lumo::SetClipboardText("left alone");
    Key(Orka::Gui::Key::Control);
    Key('C');
    Key('V');
    Key(Orka::Gui::Key::Control, false);
    EXPECT_EQ(Lumo::GetClipboardText(), "left alone");
    EXPECT_EQ(doc.FindGroup("main")->m_Effects.size(), 1u);
    ASSERT_EQ(curve->GetKeys().size(), 2u); // pasted at the play head

    Key(Orka::Gui::Key::Delete); // Delete: the selected key, not the selected box
    EXPECT_EQ(curve->GetKeys().size(), 1u);
    EXPECT_EQ(doc.FindGroup("main")->m_Effects.size(), 1u);
    EXPECT_TRUE(panel.m_Selection.Contains(box));

    Key(Orka::Gui::Key::Control);
    Key('Z');
    Key(Orka::Gui::Key::Control, false);
    curve = doc.FindTimedCurve("Timed0");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetKeys().size(), 2u);
}

TEST(TempoDetection, RunsOnAWorkerThreadAndIsPolled)
{
    Lumo::CTempoDetection detection;
    std::optional<double> bpm;
    std::string error;
    EXPECT_FALSE(detection.Poll(bpm, error)); // none started
    ASSERT_TRUE(detection.Start((PyreTest::SampleDemoDirectory() / "mp3.mp3").string()));
    EXPECT_FALSE(detection.Start("other.mp3")); // one at a time
    bool done = false;
    for (int i = 0; i < 300 && !done; ++i)
    {
        done = detection.Poll(bpm, error);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(bpm.has_value()) << error;
    EXPECT_NEAR(*bpm, 120.0, 1.0);
    EXPECT_FALSE(detection.IsRunning());

    ASSERT_TRUE(detection.Start("missing.mp3"));
    done = false;
    for (int i = 0; i < 300 && !done; ++i)
    {
        done = detection.Poll(bpm, error);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(done);
    EXPECT_FALSE(bpm.has_value());
    EXPECT_EQ(error, "missing.mp3: file doesn't exist");
}

} // namespace

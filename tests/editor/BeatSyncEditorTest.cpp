// Editing on the beat grid without a window: box drags, seeks and curve keys
// snap (not while Alt is held), the ruler's marks in bars and beats, and the
// timed-key plot's pointer and keys (add, drag, kind, delete, copy, paste).

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/editor/curves/TimedKeyEditor.h"
#include "lumo/editor/timeline/BeatRuler.h"
#include "lumo/editor/timeline/BeatSnap.h"
#include "lumo/editor/timeline/WaveformStrip.h"
#include "orka/gui/Keys.h"
#include "orka/gui/ModifierKeys.h"
#include "program/Builders.h"
#include "tests/support/WorkingDirectory.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace Lumo;

namespace
{
STempo Tempo(float bpm, int subdivision = 1)
{
    STempo t;
    t.bpm = bpm;
    t.subdivision = subdivision;
    return t;
}

const Orka::Pyre::TRect kPlot{0.4f, 0.8f, 0.7f, 1.0f};
namespace Key = Orka::Gui::Key;
} // namespace

TEST(BeatSnap, DraggedBoxesSnapUnlessAltIsHeld)
{
    Orka::Gui::CModifierKeys keys;
    const STempo tempo = Tempo(120); // beats every 0.5 s
    struct Case
    {
        EBoxDragMode mode;
        TEffectTimes in;
        TEffectTimes out;
    };
    const Case cases[] = {
        {EBoxDragMode::Whole, {1.13, 2.43}, {1.0, 2.3}},    // length kept
        {EBoxDragMode::LeftEdge, {1.3, 2.43}, {1.5, 2.43}}, // only the start
        {EBoxDragMode::RightEdge, {1.3, 2.2}, {1.3, 2.0}},  // only the end
        {EBoxDragMode::None, {1.3, 2.2}, {1.3, 2.2}},
    };
    for (const Case& c : cases)
    {
        const TEffectTimes snapped = SnapDraggedTimes(tempo, c.in, c.mode, keys);
        EXPECT_NEAR(snapped.start, c.out.start, 1e-12);
        EXPECT_NEAR(snapped.end, c.out.end, 1e-12);
        // No BPM, or Alt held: as dragged.
        const TEffectTimes free = SnapDraggedTimes(STempo{}, c.in, c.mode, keys);
        EXPECT_EQ(free.start, c.in.start);
        keys.Follow(Key::Alt, true);
        const TEffectTimes alt = SnapDraggedTimes(tempo, c.in, c.mode, keys);
        EXPECT_EQ(alt.start, c.in.start);
        EXPECT_EQ(alt.end, c.in.end);
        EXPECT_EQ(SnapTime(tempo, 1.13, keys), 1.13);
        keys.Follow(Key::Alt, false);
    }
    EXPECT_NEAR(SnapTime(Tempo(140, 3), 0.5, keys), 4.0 / 7.0, 1e-12); // the seek on the ruler
}

TEST(BeatRuler, BarsBeatsAndTheGridAsTheViewAllows)
{
    // 120 BPM in halves over 10 s: 41 lines, bars numbered 1 to 6.
    const auto marks = BeatRulerMarks(Tempo(120, 2), 0.0, 10.0);
    ASSERT_EQ(marks.size(), 41u);
    std::vector<std::string> labels;
    for (const SRulerMark& mark : marks)
        if (!mark.label.empty())
            labels.push_back(mark.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(marks[1].level, SRulerMark::ELevel::Grid);
    EXPECT_EQ(marks[2].level, SRulerMark::ELevel::Beat);
    EXPECT_EQ(marks[8].level, SRulerMark::ELevel::Bar);

    // Ten minutes at 140 in eighths: too many lines for eighths or beats, so
    // bars only, 140 of them: every 16th bar labelled.
    const auto wide = BeatRulerMarks(Tempo(140, 8), 0.0, 240.0);
    ASSERT_FALSE(wide.empty());
    EXPECT_LE(wide.size(), std::size_t(kMaxRulerLines));
    for (const SRulerMark& mark : wide)
        EXPECT_EQ(mark.level, SRulerMark::ELevel::Bar);
    int labelled = 0;
    for (const SRulerMark& mark : wide)
        labelled += !mark.label.empty();
    EXPECT_LE(labelled, kMaxRulerLabels);
    EXPECT_GT(labelled, kMaxRulerLabels / 2);
    EXPECT_TRUE(BeatRulerMarks(STempo{}, 0.0, 10.0).empty());
}

TEST(TimedKeyEditor, AddDragKindDeleteCopyPaste)
{
    Orka::Gui::CModifierKeys keys;
    const STempo tempo = Tempo(120); // the plot's keys are in beats
    CTimedCurve curve;
    CTimedKeyEditor editor(keys);
    // 10 s of demo: 20 beats across 0.4; values -1..1 over 0.3 down.
    const STimedPlotView view = TimedPlotView(curve, tempo, 10.0);
    EXPECT_EQ(view.to, 20.0);
    const float beat5 = TimedKeyX(kPlot, view, 5.0);

    // A press a little after beat 5 adds a linear key on beat 5.
    editor.OnPress(curve, kPlot, view, tempo, beat5 + 0.004f, TimedKeyY(kPlot, view, 0.5f));
    editor.OnRelease();
    ASSERT_EQ(curve.GetKeys().size(), 1u);
    EXPECT_DOUBLE_EQ(curve.GetKeys()[0].time, 5.0);
    EXPECT_NEAR(curve.GetKeys()[0].value.x, 0.5f, 1e-5f);
    EXPECT_EQ(curve.GetKeys()[0].kind, ETimedKind::Linear);

    // Dragging it towards beat 8 snaps there; with Alt it goes where dragged.
    editor.OnPress(curve, kPlot, view, tempo, beat5, TimedKeyY(kPlot, view, 0.5f));
    editor.OnMove(curve, kPlot, tempo, TimedKeyX(kPlot, view, 8.2), TimedKeyY(kPlot, view, -0.5f));
    EXPECT_DOUBLE_EQ(curve.GetKeys()[0].time, 8.0);
    EXPECT_NEAR(curve.GetKeys()[0].value.x, -0.5f, 1e-5f);
    keys.Follow(Key::Alt, true);
    editor.OnMove(curve, kPlot, tempo, TimedKeyX(kPlot, view, 8.2), TimedKeyY(kPlot, view, -0.5f));
    EXPECT_NEAR(curve.GetKeys()[0].time, 8.2, 1e-4);
    keys.Follow(Key::Alt, false);
    editor.OnRelease();

    // K cycles the kind; Ctrl+C copies; Ctrl+V pastes at the play head (3 s
    // = beat 6), on the grid.
    editor.OnKeyDown(curve, 'K', tempo, 0.0);
    EXPECT_EQ(curve.GetKeys()[0].kind, ETimedKind::Smooth);
    keys.Follow(Key::Control, true);
    editor.OnKeyDown(curve, 'C', tempo, 0.0);
    editor.OnKeyDown(curve, 'V', tempo, 3.1);
    keys.Follow(Key::Control, false);
    ASSERT_EQ(curve.GetKeys().size(), 2u);
    EXPECT_DOUBLE_EQ(curve.GetKeys()[0].time, 6.0);
    EXPECT_EQ(curve.GetKeys()[0].kind, ETimedKind::Smooth);
    EXPECT_EQ(curve.GetKeys()[0].value, curve.GetKeys()[1].value);
    EXPECT_EQ(editor.GetSelected(curve), 0);

    // Delete removes the selected (pasted) key; with none selected it does nothing.
    editor.OnKeyDown(curve, Key::Delete, tempo, 0.0);
    ASSERT_EQ(curve.GetKeys().size(), 1u);
    EXPECT_NEAR(curve.GetKeys()[0].time, 8.2, 1e-4);
    editor.OnKeyDown(curve, Key::Delete, tempo, 0.0);
    EXPECT_EQ(curve.GetKeys().size(), 1u);

    // Another curve: the selection does not carry over.
    CTimedCurve other;
    EXPECT_EQ(editor.GetSelected(other), -1);
    editor.OnKeyDown(other, 'K', tempo, 0.0);
    EXPECT_TRUE(other.GetKeys().empty());
}

TEST(TimedKeyEditor, WithoutBpmKeysAreInSecondsAndUnsnapped)
{
    const Orka::Gui::CModifierKeys keys;
    CTimedCurve curve;
    CTimedKeyEditor editor(keys);
    const STimedPlotView view = TimedPlotView(curve, STempo{}, 10.0);
    EXPECT_EQ(view.to, 10.0);
    editor.OnPress(curve, kPlot, view, STempo{}, TimedKeyX(kPlot, view, 3.3), kPlot.top);
    ASSERT_EQ(curve.GetKeys().size(), 1u);
    EXPECT_NEAR(curve.GetKeys()[0].time, 3.3, 1e-5);
    EXPECT_NEAR(curve.GetKeys()[0].value.x, 1.0f, 1e-5f);
    // A key above the range widens the view.
    curve.AddKey({12.0, {4.0f, 0, 0}, ETimedKind::Step});
    const STimedPlotView wider = TimedPlotView(curve, STempo{}, 10.0);
    EXPECT_EQ(wider.to, 12.0);
    EXPECT_EQ(wider.high, 4.0f);
}

TEST(WaveformStrip, ComputedOnceOnAWorkerThread)
{
    const std::string music = (PyreTest::SampleDemoDirectory() / "mp3.mp3").string();
    CWaveformStrip strip;
    strip.Request(music);
    // Polled as the editor does once a frame, never waited for.
    for (int i = 0; i < 200 && strip.Get() == nullptr; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        strip.Request(music);
    }
    const Orka::Audio::SWaveform* waveform = strip.Get();
    ASSERT_NE(waveform, nullptr) << strip.GetError();
    // The 60 s soundtrack in slices of 1/100 s, with beats in it.
    EXPECT_NEAR(static_cast<double>(waveform->peaks.size()), 6000.0, 60.0);
    EXPECT_GT(*std::max_element(waveform->peaks.begin(), waveform->peaks.end()), 0.3f);
    // The same file again: nothing is computed anew.
    strip.Request(music);
    EXPECT_FALSE(strip.IsComputing());
    EXPECT_EQ(strip.Get(), waveform);
    // Another file, which cannot be read: no waveform, a reason.
    strip.Request(music + ".missing");
    for (int i = 0; i < 200 && strip.IsComputing(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        strip.Request(music + ".missing");
    }
    EXPECT_EQ(strip.Get(), nullptr);
    EXPECT_EQ(strip.GetError(), "file doesn't exist");
}

TEST(WaveformStrip, FollowsTheMusicEffectOfTheShownGroupAsItsListChanges)
{
    const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    CWaveformStrip strip;
    auto document = std::make_unique<CDocument>();
    CGroup* group = document->CreateGroup("g");
    document->CreateEffect("Lumo::CEffectClearScreen", "clear", "g", 0.0, 5.0, 0);
    EXPECT_EQ(strip.FindMusic(*group), nullptr);
    IEffect* music = document->CreateEffect("Lumo::CEffectBass", "music", "g", 1.0, 50.0, 1);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(strip.FindMusic(*group), music);
    group->RemoveEffect(music);
    EXPECT_EQ(strip.FindMusic(*group), nullptr);
    group->AddEffect(music);
    EXPECT_EQ(strip.FindMusic(*group), music);
    // A document read anew (its groups and effects made anew, maybe at the
    // same addresses): the old music is never handed out.
    document = std::make_unique<CDocument>();
    group = document->CreateGroup("g");
    EXPECT_EQ(strip.FindMusic(*group), nullptr);
}

// The editor panels' geometry: thumbnail grid and scrolling, effect-box drags
// and the time text, the group editor's view, mapping and ruler, and the curve
// editor's parts.

#include "lumo/editor/curves/CurveEditorModel.h"
#include "lumo/editor/panels/ThumbnailGrid.h"
#include "lumo/editor/timeline/EffectBoxDrag.h"
#include "lumo/editor/timeline/GroupEditorLayout.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

using Lumo::TGroupView;
using Orka::Pyre::TRect;

// Checks the arithmetic behind the editor's panels by calling the layout, drag and mapping
// functions directly with literal rectangles, views and times, with no window or message routing.
// Coordinates are fractions of the viewport with y growing downward, so the bottom strip used
// below ends at 1.0. The tests share only this tolerance and ExpectRect, and each builds its own
// input, so they can run in any order. The tolerance absorbs float rounding, yet at 1000 pixels
// across it is a hundredth of a pixel.
constexpr float kTol = 1e-5f;

// Edges come as left, right, top, bottom, the order of TRect's own braces, not the common left,
// top, right, bottom. EXPECT rather than ASSERT lets one run report every edge that is off.
void ExpectRect(const TRect& r, float l, float rt, float t, float b)
{
    EXPECT_NEAR(r.left, l, kTol);
    EXPECT_NEAR(r.right, rt, kTol);
    EXPECT_NEAR(r.top, t, kTol);
    EXPECT_NEAR(r.bottom, b, kTol);
}

TEST(ThumbnailGridTest, FourPerRowInTheBrowserThenANewRow)
{
    const auto places = Lumo::LayoutThumbnailGrid({0.0f, 0.28f, 0.05f, 0.25f}, 6);
    // Stops the test here on a wrong count, since the lines below index up to places[5].
    ASSERT_EQ(places.size(), 6u);
    // Columns are 0.055 apart for thumbnails 0.05 wide. A fifth would span 0.23 to 0.28, ending
    // right on the list's edge, and is expected to wrap instead.
    const float xs[] = {0.01f, 0.065f, 0.12f, 0.175f};
    for (int i = 0; i < 4; ++i)
        ExpectRect(places[i], xs[i], xs[i] + 0.05f, 0.058f, 0.098f);
    ExpectRect(places[4], 0.01f, 0.06f, 0.102f, 0.142f);
    ExpectRect(places[5], 0.065f, 0.115f, 0.102f, 0.142f);
}

TEST(ThumbnailGridTest, ScrollingMovesOnlyVertically)
{
    const TRect place{0.01f, 0.06f, 0.058f, 0.098f};
    // One scroll step equals the row pitch of 0.044: 0.058 - 0.044 = 0.014 here, and 0.058 + 0.044
    // = 0.102 below, which is the second row's top in the grid test.
    ExpectRect(Lumo::ScrollThumbnail(place, -Lumo::kThumbnailScrollStep), 0.01f, 0.06f, 0.014f,
               0.054f);
    ExpectRect(Lumo::ScrollThumbnail(place, Lumo::kThumbnailScrollStep), 0.01f, 0.06f, 0.102f,
               0.142f);
}

TEST(EffectBoxDragTest, HoverPicksEdgeBodyOrNothing)
{
    const TRect box{0.4f, 0.5f, 0.8f, 0.82f};
    EXPECT_EQ(Lumo::BoxHoverMode(box, 0.4f, 0.81f), Lumo::EBoxDragMode::LeftEdge);
    // An edge can be grabbed from a little inside the box: 0.004 in still counts as the left edge,
    // and 0.003 in as the right one.
    EXPECT_EQ(Lumo::BoxHoverMode(box, 0.404f, 0.81f), Lumo::EBoxDragMode::LeftEdge);
    EXPECT_EQ(Lumo::BoxHoverMode(box, 0.497f, 0.81f), Lumo::EBoxDragMode::RightEdge);
    EXPECT_EQ(Lumo::BoxHoverMode(box, 0.45f, 0.81f), Lumo::EBoxDragMode::Whole);
    EXPECT_EQ(Lumo::BoxHoverMode(box, 0.45f, 0.83f), Lumo::EBoxDragMode::None);
    EXPECT_EQ(Lumo::BoxHoverMode(box, 0.6f, 0.81f), Lumo::EBoxDragMode::None);
}

TEST(EffectBoxDragTest, EdgesStopShortOfTheOtherEdgeAndTheBodyKeepsItsGrab)
{
    const TRect box{0.4f, 0.5f, 0.8f, 0.82f};
    // The grab is 0.05 from the left edge and 0.01 from the top. Only the whole-box drag below
    // shows its effect; a dragged edge goes to the pointer itself.
    const Lumo::TGrabOffsets grab = Lumo::TakeGrabOffsets(box, 0.45f, 0.81f);
    using M = Lumo::EBoxDragMode;
    // Left edge: follows while more than 0.01 left of the right edge, else stays.
    ExpectRect(Lumo::DragBox(box, M::LeftEdge, grab, 0.3f, 0.0f), 0.3f, 0.5f, 0.8f, 0.82f);
    // Only 0.005 would be left, so the edge keeps its old place at 0.4; it is not moved to the
    // nearest allowed 0.49.
    ExpectRect(Lumo::DragBox(box, M::LeftEdge, grab, 0.495f, 0.0f), 0.4f, 0.5f, 0.8f, 0.82f);
    ExpectRect(Lumo::DragBox(box, M::LeftEdge, grab, 0.6f, 0.0f), 0.4f, 0.5f, 0.8f, 0.82f);
    ExpectRect(Lumo::DragBox(box, M::RightEdge, grab, 0.7f, 0.0f), 0.4f, 0.7f, 0.8f, 0.82f);
    ExpectRect(Lumo::DragBox(box, M::RightEdge, grab, 0.405f, 0.0f), 0.4f, 0.5f, 0.8f, 0.82f);
    // The grab offsets come off the pointer: left 0.55 - 0.05 = 0.5, top 0.71 - 0.01 = 0.7, with
    // width and height unchanged.
    ExpectRect(Lumo::DragBox(box, M::Whole, grab, 0.55f, 0.71f), 0.5f, 0.6f, 0.7f, 0.72f);
    ExpectRect(Lumo::DragBox(box, M::None, grab, 0.55f, 0.71f), 0.4f, 0.5f, 0.8f, 0.82f);
}

TEST(EffectBoxDragTest, TimesAreShownWithSixSignificantDigits)
{
    EXPECT_EQ(Lumo::FormatTimeText(12.3456789), "12.3457");
    EXPECT_EQ(Lumo::FormatTimeText(60.0), "60");
    EXPECT_EQ(Lumo::FormatTimeText(0.1), "0.1");
}

TEST(GroupEditorLayoutTest, PartsOfTheBottomStripEditor)
{
    const Lumo::TGroupEditorParts parts = Lumo::LayoutGroupEditor({0.3f, 1.0f, 0.725f, 1.0f});
    // The panel is 0.67 wide and 0.165 high; the mapping tests below use the same rectangle.
    ExpectRect(parts.panel, 0.315f, 0.985f, 0.765f, 0.93f);
    ExpectRect(parts.scrollBar, 0.3f, 0.9f, 0.95f, 1.0f);
    ExpectRect(parts.zoomIn, 0.9f, 0.95f, 0.95f, 1.0f);
    ExpectRect(parts.zoomOut, 0.95f, 1.0f, 0.95f, 1.0f);
}

TEST(GroupEditorLayoutTest, ZoomAndPanFigures)
{
    // Zooming in takes a tenth of the width off each side. Zooming out from 0.1..0.9 adds 0.088 a
    // side, 0.11 of the width 0.8, so the two are not exact inverses; the result is held within
    // 0..1. Panning keeps the width and puts the start at value * (1 - width), for example 0.5 *
    // 0.5 = 0.25.
    const struct
    {
        const char* what;
        TGroupView view;
        float start, end;
    } cases[] = {
        {"in from full", Lumo::ZoomIn({0.0f, 1.0f}), 0.1f, 0.9f},
        {"in then out", Lumo::ZoomOut(Lumo::ZoomIn({0.0f, 1.0f})), 0.012f, 0.988f},
        {"out from full", Lumo::ZoomOut({0.0f, 1.0f}), 0.0f, 1.0f},
        {"pan half", Lumo::Pan({0.25f, 0.75f}, 0.5), 0.25f, 0.75f},
        {"pan full", Lumo::Pan({0.25f, 0.75f}, 1.0), 0.5f, 1.0f},
        {"pan zero", Lumo::Pan({0.25f, 0.75f}, 0.0), 0.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(c.view.start, c.start, kTol) << c.what;
        EXPECT_NEAR(c.view.end, c.end, kTol) << c.what;
    }
    // Zooming in keeps a width of about 0.001 at the least.
    TGroupView view;
    // With no lower limit, 200 steps of 0.8 would shrink the width to about 4e-20, too small for
    // floats to keep start and end apart.
    for (int i = 0; i < 200; ++i)
        view = Lumo::ZoomIn(view);
    EXPECT_GT(view.end - view.start, 0.0009f);
    // The reverse of Pan: start 0.1 out of the 0.2 of free travel is half way, so 500 on a 0..1000
    // bar.
    EXPECT_NEAR(Lumo::ScrollValueForView({0.1f, 0.9f}, 0.0, 1000.0), 500.0, 1e-3);
}

TEST(GroupEditorLayoutTest, TimeAndTrackMapping)
{
    const TRect panel{0.315f, 0.985f, 0.765f, 0.93f};
    const TGroupView half{0.5f, 1.0f};
    EXPECT_NEAR(Lumo::TimeAtX(0.315f, panel, {}, 60.0), 0.0, 1e-4);
    EXPECT_NEAR(Lumo::TimeAtX(0.65f, panel, {}, 60.0), 30.0, 1e-4);
    // x is half way across the panel, which in the view 0.5..1 is 0.75 of the length: 0.75 * 60 =
    // 45 s. An empty view, as above, means the full length.
    EXPECT_NEAR(Lumo::TimeAtX(0.65f, panel, half, 60.0), 45.0, 1e-4);
    EXPECT_NEAR(Lumo::XOfTime(45.0, panel, half, 60.0), 0.65f, kTol);
    EXPECT_NEAR(Lumo::XOfTime(Lumo::TimeAtX(0.5f, panel, half, 12.0), panel, half, 12.0), 0.5f,
                kTol);

    const float row = (0.93f - 0.765f) / 8;
    EXPECT_EQ(Lumo::TrackAtY(0.765f, panel), 0);
    EXPECT_EQ(Lumo::TrackAtY(0.765f + 2.5f * row, panel), 2);
    EXPECT_EQ(Lumo::TrackAtY(0.9299f, panel), 7);
    // TrackAtY does not clamp: a point above the panel gives a negative track and one below gives
    // 8 or more. Callers that need a real track pass the result through ClampTrack.
    EXPECT_LT(Lumo::TrackAtY(0.6f, panel), 0);
    EXPECT_GE(Lumo::TrackAtY(1.2f, panel), 8);
    EXPECT_EQ(Lumo::ClampTrack(-3), 0);
    EXPECT_EQ(Lumo::ClampTrack(11), 7);
    EXPECT_EQ(Lumo::ClampTrack(4), 4);
    ExpectRect(Lumo::EffectBoxPlace(0.0, 30.0, 2, panel, {}, 60.0), 0.315f, 0.65f, 0.765f + 2 * row,
               0.765f + 3 * row);
}

TEST(GroupEditorLayoutTest, OverlappingBoxesOfATrackShareItsRowInSlices)
{
    using Lane = Lumo::TBoxLane;
    const struct
    {
        const char* what;
        // Each span is start, end, track.
        std::vector<Lumo::TEffectSpan> spans;
        // Each lane is the slice's index from the top, then how many slices the row is cut into.
        // Results keep the order of the spans, but slices are handed out by start time, as the
        // last case shows. Spans that only touch do not overlap.
        std::vector<Lane> lanes;
    } cases[] = {
        {"apart", {{0, 1, 2}, {2, 3, 2}}, {{0, 1}, {0, 1}}},
        {"touching", {{0, 1, 2}, {1, 2, 2}}, {{0, 1}, {0, 1}}},
        {"other tracks", {{0, 4, 1}, {1, 2, 2}}, {{0, 1}, {0, 1}}},
        {"one covers the other", {{0, 4, 3}, {1, 2, 3}}, {{0, 2}, {1, 2}}},
        {"same window", {{1, 2, 3}, {1, 2, 3}}, {{0, 2}, {1, 2}}},
        // A overlaps B and B overlaps C: A's slice is free again for C; D
        // after them has the row to itself.
        {"a chain",
         {{0, 2, 0}, {1, 3, 0}, {2.5, 4, 0}, {5, 6, 0}},
         {{0, 2}, {1, 2}, {0, 2}, {0, 1}}},
        {"listed late, starts early", {{3, 5, 4}, {0, 4, 4}}, {{1, 2}, {0, 2}}},
    };
    for (const auto& c : cases)
    {
        const std::vector<Lane> lanes = Lumo::AssignLanes(c.spans);
        // The loop indexes both vectors by the result's size, so unequal sizes must stop the test
        // first.
        ASSERT_EQ(lanes.size(), c.lanes.size()) << c.what;
        for (std::size_t i = 0; i < lanes.size(); ++i)
        {
            EXPECT_EQ(lanes[i].lane, c.lanes[i].lane) << c.what << ", box " << i;
            EXPECT_EQ(lanes[i].lanes, c.lanes[i].lanes) << c.what << ", box " << i;
        }
    }
    // The second slice of two is the lower half of the track's row.
    const TRect panel{0.315f, 0.985f, 0.765f, 0.93f};
    const float row = (0.93f - 0.765f) / 8;
    ExpectRect(Lumo::EffectBoxPlace(0.0, 30.0, 2, panel, {}, 60.0, {1, 2}), 0.315f, 0.65f,
               0.765f + 2.5f * row, 0.765f + 3 * row);
}

TEST(GroupEditorLayoutTest, OnlyBoxesWhollyBesideThePanelAreLeftUndrawn)
{
    const TRect panel{0.1f, 0.9f, 0.2f, 0.8f};
    // At 1000 pixels across, two pixels are 0.002.
    const struct
    {
        TRect box;
        // The viewport's width, which turns the two-pixel margin into panel units. At zero there
        // is no such scale, and the box counts as not outside.
        float pixels;
        bool outside;
    } cases[] = {
        {{0.2f, 0.3f, 0.2f, 0.3f}, 1000.0f, false},    // inside
        {{0.0f, 0.15f, 0.2f, 0.3f}, 1000.0f, false},   // across the left edge
        {{0.85f, 1.2f, 0.2f, 0.3f}, 1000.0f, false},   // across the right edge
        {{0.0f, 2.0f, 0.2f, 0.3f}, 1000.0f, false},    // wider than the panel
        {{0.0f, 0.0995f, 0.2f, 0.3f}, 1000.0f, false}, // within two pixels
        {{0.0f, 0.097f, 0.2f, 0.3f}, 1000.0f, true},   // left of it
        {{0.903f, 1.0f, 0.2f, 0.3f}, 1000.0f, true},   // right of it
        {{0.0f, 0.097f, 0.2f, 0.3f}, 0.0f, false},     // no viewport yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lumo::BoxOutsidePanel(c.box, panel, c.pixels), c.outside)
            << c.box.left << ".." << c.box.right << " at " << c.pixels;
}

TEST(GroupEditorLayoutTest, RulerMarksWholeSecondsWithMinuteSecondLabels)
{
    const Lumo::TRulerSeconds full = Lumo::RulerSeconds({}, 60.0);
    EXPECT_EQ(full.first, 0);
    EXPECT_EQ(full.last, 60);
    const Lumo::TRulerSeconds part = Lumo::RulerSeconds({0.25f, 0.5f}, 10.0);
    // The view covers 2.5 s to 5 s; the first mark is rounded down to 2, so it can lie left of the
    // view.
    EXPECT_EQ(part.first, 2);
    EXPECT_EQ(part.last, 5);
    const struct
    {
        int seconds;
        const char* label;
    } labels[] = {{0, "0:00"},  {5, "0:05"},  {60, "1:00"},
                  {65, "1:05"}, {70, "1:10"}, {120, "2:00"}};
    for (const auto& l : labels)
        EXPECT_EQ(Lumo::RulerLabel(l.seconds), l.label);
    EXPECT_TRUE(Lumo::IsLabelledSecond(55));
    EXPECT_FALSE(Lumo::IsLabelledSecond(7));
}

TEST(CurveEditorLayoutTest, PartsOfTheBottomStripEditor)
{
    const Lumo::TCurveEditorParts parts = Lumo::LayoutCurveEditor({0.3f, 1.0f, 0.725f, 1.0f});
    // The strip's edges moved in by 0.0066667, which is 4/3 of the 0.005 margin used at the sides.
    const float t = 0.7316667f, b = 0.9933333f;
    // The list takes what four control rows of 0.025, stacked up from the bottom, leave over.
    // Paired controls split the 0.138 wide column at 0.374, and the plot starts where the column
    // ends.
    ExpectRect(parts.list, 0.305f, 0.443f, t, b - 0.1f);
    ExpectRect(parts.shiftBox, 0.305f, 0.374f, b - 0.1f, b - 0.075f);
    ExpectRect(parts.stretchModel, 0.374f, 0.443f, b - 0.1f, b - 0.075f);
    ExpectRect(parts.shiftCurve, 0.305f, 0.374f, b - 0.075f, b - 0.05f);
    ExpectRect(parts.shiftModel, 0.374f, 0.443f, b - 0.075f, b - 0.05f);
    ExpectRect(parts.nameBox, 0.305f, 0.443f, b - 0.025f, b);
    ExpectRect(parts.newCurve, 0.305f, 0.374f, b - 0.05f, b - 0.025f);
    ExpectRect(parts.deleteCurve, 0.374f, 0.443f, b - 0.05f, b - 0.025f);
    ExpectRect(parts.plot, 0.443f, 0.995f, t, b);
}

} // namespace

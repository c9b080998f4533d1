// The beat grid: seconds per beat and grid step, snapping to the nearest
// grid line, bars and beats, and the ruler's grid lines, at 120 and 140 BPM
// with straight and triplet subdivisions.

#include "lumo/document/Tempo.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Lumo;

namespace
{
STempo Tempo(float bpm, int subdivision, int beatsPerBar = 4)
{
    STempo t;
    t.bpm = bpm;
    t.subdivision = subdivision;
    t.beatsPerBar = beatsPerBar;
    return t;
}
} // namespace

TEST(Tempo, SnapsToTheNearestGridLine)
{
    struct Case
    {
        float bpm;
        int subdivision;
        double time;
        double snapped;
    };
    const Case cases[] = {
        {120, 1, 0.74, 0.5},                              // beats every 0.5 s
        {120, 1, 0.76, 1.0},         {120, 1, 0.75, 1.0}, // halfway rounds up
        {120, 4, 0.3, 0.25},                              // sixteenths every 0.125 s
        {120, 3, 0.2, 1.0 / 6.0},                         // triplets every 1/6 s
        {120, 3, 0.26, 1.0 / 3.0},   {120, 8, 0.06, 0.0625},
        {140, 1, 0.5, 60.0 / 140.0},                                // beat 0.428571 s
        {140, 3, 1.0, 1.0},                                         // 7 triplet steps of 1/7 s
        {140, 3, 0.5, 4.0 / 7.0},                                   // 3.5 steps rounds up to 4
        {140, 2, 0.1, 0.0},          {140, 1, -0.3, -60.0 / 140.0}, // before the start too
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bpm << " BPM 1/" << c.subdivision << " at " << c.time);
        EXPECT_NEAR(SnapToGrid(Tempo(c.bpm, c.subdivision), c.time), c.snapped, 1e-12);
    }
    EXPECT_EQ(SnapToGrid(STempo{}, 0.737), 0.737); // no BPM: no grid
    EXPECT_NEAR(GridStep(Tempo(140, 3)), 1.0 / 7.0, 1e-15);
    EXPECT_EQ(GridStep(STempo{}), 0.0);
}

TEST(Tempo, BarsAndBeats)
{
    struct Case
    {
        STempo tempo;
        double time;
        SBarBeat where;
    };
    const Case cases[] = {
        {Tempo(120, 1), 0.0, {1, 1, 0.0}},
        {Tempo(120, 1), 0.5, {1, 2, 0.0}},
        {Tempo(120, 1), 2.25, {2, 1, 0.5}},
        {Tempo(140, 3, 3), 3.0, {3, 2, 0.0}}, // beat 7 of 3/4
        {Tempo(140, 3, 3), 3.0 + 1.0 / 7.0, {3, 2, 1.0 / 3.0}},
        {STempo{}, 5.0, {1, 1, 0.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        const SBarBeat got = ToBarBeat(c.tempo, c.time);
        EXPECT_EQ(got.bar, c.where.bar);
        EXPECT_EQ(got.beat, c.where.beat);
        EXPECT_NEAR(got.fraction, c.where.fraction, 1e-9);
    }
    EXPECT_NEAR(SecondsToBeats(Tempo(140, 1), 3.0), 7.0, 1e-12);
    EXPECT_NEAR(BeatsToSeconds(Tempo(140, 1), 7.0), 3.0, 1e-12);
}

TEST(Tempo, GridLinesMarkBarsAndBeats)
{
    // 120 BPM in halves over two seconds: nine lines, bars at 0 and 2.
    const auto lines = GridLines(Tempo(120, 2), 0.0, 2.0, 100);
    ASSERT_EQ(lines.size(), 9u);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(lines[i].seconds, 0.25 * i, 1e-12);
        EXPECT_EQ(lines[i].beat, i % 2 == 0);
        EXPECT_EQ(lines[i].bar, i % 8 == 0);
    }
    // 140 BPM triplets in 3/4 from 1 s to 2 s: steps 7..14, a bar at step 9.
    const auto triplets = GridLines(Tempo(140, 3, 3), 1.0, 2.0, 100);
    ASSERT_EQ(triplets.size(), 8u);
    EXPECT_NEAR(triplets.front().seconds, 1.0, 1e-12);
    EXPECT_TRUE(triplets[2].bar);
    EXPECT_FALSE(triplets[3].beat);
    EXPECT_TRUE(GridLines(Tempo(120, 8), 0.0, 600.0, 100).empty()); // too many
    EXPECT_TRUE(GridLines(STempo{}, 0.0, 2.0, 100).empty());
    // Times too far out to count in whole beats give no lines and bar 1.
    EXPECT_TRUE(GridLines(Tempo(120, 1), 1e300, 1e300, 100).empty());
    EXPECT_EQ(ToBarBeat(Tempo(120, 1), -1e300).bar, 1);
}

TEST(Tempo, ValidTempos)
{
    EXPECT_TRUE(IsValidTempo(STempo{}));
    EXPECT_TRUE(IsValidTempo(Tempo(140, 3, 7)));
    EXPECT_FALSE(IsValidTempo(Tempo(-1, 1)));
    EXPECT_FALSE(IsValidTempo(Tempo(0.5f, 1)));
    EXPECT_FALSE(IsValidTempo(Tempo(1000, 1)));
    EXPECT_FALSE(IsValidTempo(Tempo(120, 5)));
    EXPECT_FALSE(IsValidTempo(Tempo(120, 1, 0)));
    EXPECT_FALSE(IsValidTempo(Tempo(std::numeric_limits<float>::quiet_NaN(), 1)));
    EXPECT_EQ(NextSubdivision(1), 2);
    EXPECT_EQ(NextSubdivision(4), 8);
    EXPECT_EQ(NextSubdivision(8), 1);
    EXPECT_FALSE(STempo{}.IsSet());
    EXPECT_TRUE(Tempo(0, 3).IsSet());
    for (const int rows : {0, -1, kMaxRowsPerBeat + 1})
    {
        STempo tempo;
        tempo.rowsPerBeat = rows;
        EXPECT_FALSE(IsValidTempo(tempo)) << rows;
    }
}

TEST(Tempo, RowsAreFractionsOfABeatOrOfASecond)
{
    STempo tempo = Tempo(120, 1);
    tempo.rowsPerBeat = 4;
    EXPECT_DOUBLE_EQ(SecondsToRows(tempo, 1.0), 8.0); // 2 beats of 4 rows
    EXPECT_DOUBLE_EQ(RowsToSeconds(tempo, 8.0), 1.0);
    EXPECT_DOUBLE_EQ(CurveTimeToRows(tempo, 1.5), 6.0);
    EXPECT_DOUBLE_EQ(RowsToCurveTime(tempo, 6.0), 1.5);
    EXPECT_DOUBLE_EQ(SecondsToRows(STempo{}, 1.0), 8.0); // without a BPM a beat is a second
}

// A group's indexed schedule against a plain scan of its list: the same
// effects run in the same order (layer by layer, list order within a layer,
// then every PostRun), whatever changes the list or the windows between
// passes, including writes straight into an effect's start and end.

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "tests/document/DocumentTestTypes.h"
#include "tests/support/Capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace Lumo;
using DocumentTest::CallLog;

namespace
{

std::string Fixed(double value)
{
    return std::to_string(value);
}

// The calls one pass at `time` makes, found by scanning the list as the
// group did before it had an index.
std::vector<std::string> ScanPass(const CGroup& group, double time)
{
    std::vector<IEffect*> active;
    for (IEffect* effect : group.m_Effects)
        if (effect->m_Start <= time && time <= effect->m_End)
            active.push_back(effect);
    std::vector<std::string> calls;
    std::set<const IEffect*> running;
    for (IEffect* effect : group.m_Effects)
        if (effect->m_Running)
            running.insert(effect);
    for (int layer = 0; layer < kLayerCount; ++layer)
        for (IEffect* effect : active)
            if (effect->m_Layer == layer)
            {
                if (running.insert(effect).second)
                    calls.push_back(effect->m_Name + ".OnStart");
                calls.push_back(effect->m_Name + ".Run(" + Fixed(time - effect->m_Start) + ")");
            }
    for (IEffect* effect : active)
        calls.push_back(effect->m_Name + ".PostRun(" + Fixed(time) + ")");
    return calls;
}

std::vector<std::string> Pass(CDocument& doc, double time)
{
    CallLog().clear();
    doc.RunDemo(time);
    return CallLog();
}

} // namespace

TEST(GroupSchedule, RandomEditsBetweenPassesRunWhatAScanRuns)
{
    PyreTest::CDebugCapture quiet;
    CallLog().clear();
    CDocument doc;
    CGroup& main = *doc.FindGroup("main");
    std::mt19937 random(22);
    const auto uniform = [&](double lo, double hi)
    { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    std::vector<IEffect*> all;
    for (int i = 0; i < 300; ++i)
    {
        const double start = uniform(0.0, 20.0);
        double end = start + uniform(0.0, 1.0);
        if (i % 50 == 0)
            end = start + 15.0; // long windows keep many blocks awake
        else if (i % 37 == 0)
            end = start; // a point window
        else if (i % 41 == 0)
            end = start - 1.0; // inverted: never runs
        IEffect* e = doc.CreateEffect("Lumo::CRecordingEffect", "e" + std::to_string(i), "main",
                                      start, end, pick(10) - 1); // layers -1 to 8
        ASSERT_NE(e, nullptr);
        all.push_back(e);
    }
    all[7]->m_Start = std::nan(""); // a NaN bound never runs
    all[8]->m_End = std::nan("");
    main.AddEffect(all[3]); // listed twice: runs twice

    for (int step = 0; step < 600; ++step)
    {
        IEffect* some = all[static_cast<std::size_t>(pick(300))];
        switch (pick(8))
        {
        case 0: // moved
            some->m_Start += uniform(-2.0, 2.0);
            some->m_End += uniform(-2.0, 2.0);
            break;
        case 1: // resized
            some->m_End = some->m_Start + uniform(-0.5, 3.0);
            break;
        case 2: // another track
            some->m_Layer = pick(8);
            break;
        case 3: // out of the list, or back in at its end
            if (!main.RemoveEffect(some))
                main.AddEffect(some);
            break;
        default:
            break;
        }
        // Sometimes exactly on a bound.
        const double time =
            pick(4) == 0 ? static_cast<double>(all[step % 300]->m_End) : uniform(-1.0, 22.0);
        const std::vector<std::string> expected = ScanPass(main, time);
        ASSERT_EQ(Pass(doc, time), expected) << "step " << step << " at " << time;
    }
    main.ClearEffects();
    EXPECT_EQ(Pass(doc, 5.0), std::vector<std::string>{});
}

TEST(GroupSchedule, IndexIsKeptWhileNothingChangesAndRebuiltAfterAnyWrite)
{
    PyreTest::CDebugCapture quiet;
    CDocument doc;
    CGroup& main = *doc.FindGroup("main");
    IEffect* a = doc.CreateEffect("Lumo::CRecordingEffect", "a", "main", 0.0, 1.0, 0);
    IEffect* b = doc.CreateEffect("Lumo::CRecordingEffect", "b", "main", 2.0, 3.0, 0);
    ASSERT_TRUE(a && b);

    EXPECT_EQ(main.ActiveAt(0.5), std::vector<IEffect*>{a});
    const auto builds = main.GetScheduleBuildCount();
    EXPECT_EQ(main.ActiveAt(2.5), std::vector<IEffect*>{b});
    a->m_Start = 0.0; // the same value: no change
    a->m_Layer = 5;   // the layer is read at run time, not indexed
    EXPECT_EQ(main.ActiveAt(0.5), std::vector<IEffect*>{a});
    EXPECT_EQ(main.GetScheduleBuildCount(), builds);

    b->m_Start = 0.25;
    EXPECT_EQ(main.ActiveAt(0.5), (std::vector<IEffect*>{a, b}));
    EXPECT_EQ(main.GetScheduleBuildCount(), builds + 1);
    main.RemoveEffect(a);
    main.AddEffect(a); // now after b in the list
    EXPECT_EQ(main.ActiveAt(0.5), (std::vector<IEffect*>{b, a}));
}

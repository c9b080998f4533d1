// Effect lifecycle and playback: the traces of construction and deletion, the
// window and layer rules of a group pass, and the end-of-demo rule.

#include "lumo/document/Document.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/NamedObjects.h"
#include "orka/pyre/PyreResource.h"
#include "tests/document/DocumentTestTypes.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace Lumo;
using DocumentTest::CallLog;

namespace
{

// Drives effects through a document and compares the callbacks they record, in order, with an
// expected list. The fixture tests create recording effects with Effect, play one moment with
// RunMain and read the shared CallLog. RunMain empties the log but leaves the document alone, so
// whether an effect has started carries over from one call to the next. The EffectLifecycle tests
// do without the fixture and read the debug trace text instead.
class CPlayback : public ::testing::Test
{
protected:
    // The log is shared between tests, so entries left by an earlier test have to go before this
    // one records.
    CPlayback() { CallLog().clear(); }

    IEffect* Effect(const std::string& name, double start, double end, int layer,
                    const std::string& group = "main")
    {
        return doc.CreateEffect("Lumo::CRecordingEffect", name, group, start, end, layer);
    }

    // Returns a copy holding the calls of this pass only, so a later pass can't alter a result
    // already taken.
    std::vector<std::string> RunMain(double time)
    {
        CallLog().clear();
        doc.RunDemo(time);
        return CallLog();
    }

    // Declared before the document, so it is constructed first and destroyed last and covers the
    // traces of the document's own construction and destruction.
    PyreTest::CDebugCapture debug;
    CDocument doc;
};

using Calls = std::vector<std::string>;

} // namespace

TEST(EffectLifecycle, ConstructionAndDeletionTraces)
{
    // Overrides no callbacks, so the text checked below comes from the base class.
    class CTracedEffect : public CEffect<CTracedEffect>
    {
    public:
        ORKA_REGISTERED_NAME("Lumo::CTracedEffect");
    };
    // CreateByName gets nothing but a string, so the builder for this type has to exist before the
    // first call.
    Orka::Patterns::CBuilder<IEffect, CTracedEffect> builder;
    PyreTest::CDebugCapture debug;

    IEffect* first = Orka::Patterns::IBuilder<IEffect>::CreateByName("Lumo::CTracedEffect");
    EXPECT_EQ(debug.Text(), "Lumo::CTracedEffectInstanced \nOnCreateFirstInstance()\n");
    debug.Clear();
    IEffect* second = Orka::Patterns::IBuilder<IEffect>::CreateByName("Lumo::CTracedEffect");
    EXPECT_EQ(debug.Text(), "Lumo::CTracedEffectInstanced \n");
    EXPECT_EQ(second->m_TypeName, "Lumo::CTracedEffect");
    EXPECT_EQ(second->GetTypeName(), "Lumo::CTracedEffect");

    debug.Clear();
    // The second instance is still alive, so the last-instance trace must not appear yet.
    first->Delete(); // never started: no OnEnd
    EXPECT_EQ(debug.Text(), "OnLostDevice()\nOnDestroy()\n");
    debug.Clear();
    second->Update(1.0, true); // not running: nothing
    EXPECT_EQ(debug.Text(), "");
    // The flag tells the effect whether its time is over: false starts it, and true then ends it.
    second->Update(1.0, false);
    second->Update(2.0, true);
    EXPECT_EQ(debug.Text(), "OnStart()\nOnEnd()\n");
    debug.Clear();
    second->Delete();
    EXPECT_EQ(debug.Text(), "OnLostDevice()\nOnDestroy()\nOnDestroyLastInstance()\n");
}

TEST(EffectLifecycle, EffectsOutsideEveryWindowStillGetDeviceEvents)
{
    PyreTest::CDebugCapture debug;
    CDocument doc;
    IEffect* idle = doc.CreateEffect("Lumo::CEffectClearScreen", "idle", "main", 50, 60, 0);
    ASSERT_NE(idle, nullptr);
    // Out of the group's list no pass can reach the effect, so the device events below must come
    // to it by another way.
    doc.FindGroup("main")->RemoveEffect(idle);
    // Creation may trace a restore too; clearing makes sure the text found below comes from the
    // two calls that follow.
    debug.Clear();
    Orka::Pyre::LoseAllResources();
    Orka::Pyre::RestoreAllResources();
    EXPECT_NE(debug.Text().find("OnLostDevice()\n"), std::string::npos);
    EXPECT_NE(debug.Text().find("OnRestoreDevice()\n"), std::string::npos);
}

TEST_F(CPlayback, CreateEffectPlacesAndStartsTheEffect)
{
    debug.Clear();
    IEffect* e = Effect("e", 2.0, 5.0, 3);
    ASSERT_NE(e, nullptr);
    // Constructed, then OnCreate (overridden, silent) and OnRestoreDevice.
    EXPECT_EQ(debug.Text().rfind("Lumo::CRecordingEffectInstanced \n", 0), 0u);
    EXPECT_TRUE(debug.Text().ends_with("\nOnRestoreDevice()\n"));
    EXPECT_EQ(doc.FindGroup("main")->m_Effects, std::vector<IEffect*>{e});
    EXPECT_EQ(Orka::Patterns::NamedObjects().at("e"), e);
    // An unknown type and an unknown group each give null, and the size check below shows that
    // neither attempt left an entry in the group.
    EXPECT_EQ(doc.CreateEffect("Lumo::CNoSuchEffect", "x", "main", 0, 1, 0), nullptr);
    EXPECT_EQ(doc.CreateEffect("Lumo::CRecordingEffect", "x", "nogroup", 0, 1, 0), nullptr);
    EXPECT_EQ(doc.FindGroup("main")->m_Effects.size(), 1u);
}

TEST_F(CPlayback, WindowsIncludeBothEndsAndGiveLocalTime)
{
    Effect("e", 2.0, 5.0, 0);
    EXPECT_EQ(RunMain(1.9), Calls{});
    // Run gets the time since the window's start, 2.0 - 2.0 = 0, while PostRun gets the group's
    // time, 2.0.
    EXPECT_EQ(RunMain(2.0), (Calls{"e.OnStart", "e.Run(0.000000)", "e.PostRun(2.000000)"}));
    EXPECT_EQ(RunMain(5.0), (Calls{"e.Run(3.000000)", "e.PostRun(5.000000)"}));
    EXPECT_EQ(RunMain(5.01), Calls{}); // no OnEnd either
    // Back inside the window: runs again without a second OnStart.
    EXPECT_EQ(RunMain(3.0), (Calls{"e.Run(1.000000)", "e.PostRun(3.000000)"}));
}

TEST_F(CPlayback, PointWindowRunsOnlyAtThatTime)
{
    Effect("p", 4.0, 4.0, 0);
    EXPECT_EQ(RunMain(3.999), Calls{});
    // Three calls: OnStart, Run and PostRun.
    EXPECT_EQ(RunMain(4.0).size(), 3u);
    EXPECT_EQ(RunMain(4.001), Calls{});
}

TEST_F(CPlayback, LayersRunInOrderThenListOrderThenPostRun)
{
    Effect("late", 2.0, 5.0, 3);
    Effect("early", 0.0, 10.0, 1);
    Effect("early2", 0.0, 10.0, 1);
    Effect("stray", 0.0, 10.0, 9); // outside 0..7: PostRun only
    // "late" was created first yet runs last because of its layer; PostRun ignores layers and
    // follows the list. Its local time is 3.0 - 2.0 = 1.0. "stray" has no OnStart, as no layer
    // pass reaches it.
    EXPECT_EQ(RunMain(3.0), (Calls{"early.OnStart", "early.Run(3.000000)", "early2.OnStart",
                                   "early2.Run(3.000000)", "late.OnStart", "late.Run(1.000000)",
                                   "late.PostRun(3.000000)", "early.PostRun(3.000000)",
                                   "early2.PostRun(3.000000)", "stray.PostRun(3.000000)"}));
}

TEST_F(CPlayback, AnEffectInAListTwiceRunsTwiceAndIsRemovedOnce)
{
    IEffect* e = Effect("e", 0.0, 10.0, 0);
    CGroup& main = *doc.FindGroup("main");
    main.AddEffect(e);
    EXPECT_EQ(RunMain(1.0), (Calls{"e.OnStart", "e.Run(1.000000)", "e.Run(1.000000)",
                                   "e.PostRun(1.000000)", "e.PostRun(1.000000)"}));
    // Each call takes out one entry, so the second entry still plays, without another OnStart.
    EXPECT_TRUE(main.RemoveEffect(e));
    EXPECT_EQ(RunMain(1.0), (Calls{"e.Run(1.000000)", "e.PostRun(1.000000)"}));
    EXPECT_TRUE(main.RemoveEffect(e));
    EXPECT_FALSE(main.RemoveEffect(e));
    EXPECT_EQ(RunMain(1.0), Calls{});
    // Still reachable by name.
    EXPECT_EQ(Orka::Patterns::NamedObjects().at("e"), e);
}

TEST_F(CPlayback, TheDemoEndsAfterTheLengthOfMain)
{
    doc.FindGroup("main")->m_Length = 12.0;
    EXPECT_FALSE(doc.IsDemoOver(0.0));
    EXPECT_FALSE(doc.IsDemoOver(12.0)); // still renders
    EXPECT_TRUE(doc.IsDemoOver(12.000001));
    // An untouched document is not over at 60.0 but is at 60.5, which puts the default length of
    // its main group in between.
    CDocument fresh;
    EXPECT_FALSE(fresh.IsDemoOver(60.0));
    EXPECT_TRUE(fresh.IsDemoOver(60.5));
}

TEST_F(CPlayback, NestedGroupsPassTheirOwnTime)
{
    CGroup* piece = doc.CreateGroup("piece");
    ASSERT_NE(piece, nullptr);
    piece->m_Length = 4.0;
    Effect("inner", 1.0, 2.0, 0, "piece");
    CallLog().clear();
    // Run directly, without main: the effect gets 1.5 - 1.0 = 0.5 and PostRun gets the 1.5 passed
    // to the piece.
    piece->Run(1.5);
    EXPECT_EQ(CallLog(),
              (Calls{"inner.OnStart", "inner.Run(0.500000)", "inner.PostRun(1.500000)"}));
}

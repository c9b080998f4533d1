// The undo history's steps and bounds, and effects as clipboard text: what
// decodes, and the text that is refused whole.

#include "lumo/editor/history/SnapshotStack.h"

#include "lumo/document/Effect.h"
#include "lumo/editor/history/EffectClip.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Lumo;

// The history holds a current state with undo steps on one side and redo steps on the other. After
// a, b, c, two undos lead to a and one redo to b, with c still ahead. Committing d drops c, so the
// next undos give b and then a.
TEST(UndoHistory, StepsGoBackAndForthAndANewChangeDropsTheRedoSteps)
{
    CSnapshotStack history;
    history.Reset("a");
    // Commit compares with the current state, and an equal one adds nothing.
    EXPECT_FALSE(history.Commit("a")) << "no change, no step";
    EXPECT_TRUE(history.Commit("b"));
    EXPECT_TRUE(history.Commit("c"));
    EXPECT_EQ(history.Undo(), "b");
    EXPECT_EQ(history.Undo(), "a");
    // At the oldest state Undo returns nullopt and moves nothing: the next Redo still gives b.
    EXPECT_EQ(history.Undo(), std::nullopt);
    EXPECT_EQ(history.Redo(), "b");
    EXPECT_EQ(history.GetRedoCount(), 1u);
    EXPECT_TRUE(history.Commit("d"));
    EXPECT_EQ(history.GetRedoCount(), 0u);
    EXPECT_EQ(history.Redo(), std::nullopt);
    EXPECT_EQ(history.Undo(), "b");
    EXPECT_EQ(history.Undo(), "a");
}

// Each case commits 50 changes into a fresh history, far more than its bounds allow, and counts
// the steps that are left.
TEST(UndoHistory, KeepsTheNewestStepsWithinTheStepAndByteBounds)
{
    struct
    {
        std::size_t maxSteps, maxBytes, stateSize;
        std::size_t expectedSteps;
    } const cases[] = {
        {5, 1 << 20, 10, 5}, // the step bound
        {200, 100, 10, 10},  // the byte bound: ten 10-byte steps
        {200, 100, 1000, 1}, // larger than the budget: the newest stays
    };
    for (const auto& c : cases)
    {
        CSnapshotStack history(c.maxSteps, c.maxBytes);
        history.Reset(std::string(c.stateSize, '0'));
        // Two digits from 11 to 60 end each state, so all have exactly stateSize bytes and none
        // equals the one before, which Commit would ignore.
        for (int i = 1; i <= 50; ++i)
            history.Commit(std::string(c.stateSize - 2, 'x') + std::to_string(10 + i));
        EXPECT_EQ(history.GetUndoCount(), c.expectedSteps) << c.maxSteps << " " << c.maxBytes;
        // The larger of the two, because one step stays even when it alone exceeds the budget, as
        // with 1000 bytes against 100. The current state ends in 60, so the first undo must give
        // 59.
        EXPECT_LE(history.GetStoredBytes(), std::max(c.maxBytes, c.stateSize));
        // The newest steps are the ones kept.
        EXPECT_EQ(*history.Undo(), std::string(c.stateSize - 2, 'x') + "59");
    }
}

TEST(EffectClip, Base64RoundTripsAndRefusesOtherText)
{
    // Lengths 1, 2 and 3 need two, one and no padding characters. The last string is built with
    // its length, so the zero byte at its start doesn't end it.
    for (const std::string& bytes :
         std::vector<std::string>{"", "a", "ab", "abc", std::string("\0\xff\x10z", 4)})
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes);
    EXPECT_EQ(EncodeBase64("pyre"), "cHlyZQ==");
    // In order: a length that is no multiple of four, padding in the middle, too much padding, a
    // character outside the alphabet, and padding in front.
    for (const char* bad : {"abc", "ab=c", "a===", "ab!d", "=abc"})
        EXPECT_EQ(DecodeBase64(bad), std::nullopt) << bad;
}

TEST(EffectClip, EffectsRoundTripAndDamagedTextIsRefusedWhole)
{
    // Registers the types that CreateByName and the decoder look up by name, so it must come
    // before both.
    const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::CDebugCapture quiet;
    std::unique_ptr<IEffect, SEffectDeleter> a(
        Orka::Patterns::IBuilder<IEffect>::CreateByName("Lumo::CEffectClearScreen"));
    ASSERT_TRUE(a);
    a->m_Name = "Flash";
    a->m_Start = 1.5;
    a->m_End = 2.5;
    a->m_Layer = 3;
    a->SetValue<int>("R", 200);
    // The same effect twice, so the count and the second entry show that the decoder finds where
    // the first one ends.
    const std::string text = EncodeEffectClip({a.get(), a.get()});

    std::string reason;
    const auto clips = DecodeEffectClip(text, reason);
    ASSERT_TRUE(clips) << reason;
    ASSERT_EQ(clips->size(), 2u);
    EXPECT_EQ((*clips)[1].name, "Flash");
    EXPECT_EQ((*clips)[1].type, "Lumo::CEffectClearScreen");
    EXPECT_EQ((*clips)[1].start, 1.5);
    EXPECT_EQ((*clips)[1].track, 3);
    std::unique_ptr<IEffect, SEffectDeleter> b(
        Orka::Patterns::IBuilder<IEffect>::CreateByName("Lumo::CEffectClearScreen"));
    // The parameters go into a separate, newly made effect, so the 200 can only come from the
    // text.
    ASSERT_TRUE(ReadClipParameters((*clips)[0], *b));
    EXPECT_EQ(b->GetValue<int>("R"), 200);

    const std::string body = text.substr(text.find('\n') + 1);
    const std::string unknownType = [&]
    {
        // The last character of the body is a line end and not base64, so it is cut off before
        // decoding.
        std::string bytes = *DecodeBase64(body.substr(0, body.size() - 1));
        const auto at = bytes.find("ClearScreen");
        // The replacement has the same 11 characters, so the layout of the bytes stays intact and
        // just the type name is wrong.
        bytes.replace(at, 11, "ClearScreeX");
        return "pyre effects 1\n" + EncodeBase64(bytes);
    }();
    const std::string truncated = [&]
    {
        std::string bytes = *DecodeBase64(body.substr(0, body.size() - 1));
        // Cut after decoding and encoded again: the base64 is valid, and the decoder itself has to
        // notice the missing end.
        bytes.resize(bytes.size() - 3);
        return "pyre effects 1\n" + EncodeBase64(bytes);
    }();
    const struct
    {
        std::string text;
        const char* reason;
    } refused[] = {
        {"", "holds no effects"},
        {"hello world", "holds no effects"},
        {"pyre effects 1\n%%%%", "not base64"},
        {"pyre effects 1\n" + EncodeBase64(std::string("\xff\xff\xff\x7f", 4)), "damaged"},
        {unknownType, "unknown effect type"},
        {truncated, "damaged"},
    };
    for (const auto& r : refused)
    {
        // Cleared, so a reason left by the case before can't satisfy this one.
        reason.clear();
        EXPECT_EQ(DecodeEffectClip(r.text, reason), std::nullopt) << r.text;
        EXPECT_NE(reason.find(r.reason), std::string::npos) << reason;
    }
}

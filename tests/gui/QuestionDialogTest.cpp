// Questions drawn in the window: the dialog's keys (Enter the highlighted
// answer, Escape the last, Tab and Shift+Tab move) and a click on a button;
// while it asks, nothing else hears the input; questions come one at a
// time in the order asked; without a presenter the answer comes at once.

#include "orka/gui/QuestionDialog.h"

#include "orka/gui/Controls.h"
#include "orka/gui/DrawnQuestions.h"
#include "orka/gui/Keys.h"
#include "orka/gui/ModifierKeys.h"
#include "orka/system/MessageBox.h"
#include "tests/gui/GuiTestSupport.h"

#include <memory>

using namespace Orka::Gui;
using PyreTest::GuiFixture;

namespace
{

using QuestionDialog = GuiFixture;

// An answer is an index into this list: 0 is Save, 1 Discard, 2 Cancel. The expected numbers below
// rest on this order and on there being three entries.
const std::vector<std::string> kButtons{"Save", "Discard", "Cancel"};

// One whole key press through the router, so the application's modifier state and any modal dialog
// take part. It also leaves the pointer at (0, 0). Tests that hold a key down route its two
// messages themselves.
void Press(PyreTest::CRecordingApp& app, int key)
{
    app.Route(kWmKeyDown, 0, 0, static_cast<std::uint64_t>(key));
    app.Route(kWmKeyUp, 0, 0, static_cast<std::uint64_t>(key));
}

} // namespace

TEST_F(QuestionDialog, KeysAndClicksPickAnAnswer)
{
    struct SCase
    {
        const char* what;
        std::vector<int> keys;
        int answer;
    };
    // The highlight starts at 0 and each Tab adds one, wrapping after the last: three Tabs go 1,
    // 2, 0, so Enter answers 0. With Shift the step from 0 wraps the other way, to 2.
    const SCase cases[] = {
        {"Enter: the first", {Key::Enter}, 0},
        {"Escape: the last", {Key::Escape}, 2},
        {"Tab moves on", {Key::Tab, Key::Enter}, 1},
        {"Tab wraps", {Key::Tab, Key::Tab, Key::Tab, Key::Enter}, 0},
        {"Shift+Tab moves back", {Key::Shift, Key::Tab, Key::Enter}, 2},
        {"Escape whatever is lit", {Key::Tab, Key::Escape}, 2},
    };
    for (const SCase& c : cases)
    {
        // Built anew for each case, so that neither the highlight nor a held Shift carries over
        // into the next one.
        std::vector<int> answers;
        CModifierKeys keys;
        CQuestionDialog dialog(keys, "Unsaved changes", "text", kButtons,
                               [&](int answer) { answers.push_back(answer); });
        for (int key : c.keys)
        {
            // No router runs here, so the test updates the modifier state itself, before the
            // dialog reads it. Keys are never released, which is what keeps Shift held when Tab
            // follows it.
            keys.Follow(key, true);
            dialog.OnKeyDown(key);
        }
        EXPECT_EQ(answers, std::vector<int>{c.answer}) << c.what;
        dialog.OnKeyDown(Key::Enter);
        EXPECT_EQ(answers.size(), 1u) << c.what << ": answered once";
    }
    std::vector<int> answers;
    const CModifierKeys keys;
    CQuestionDialog dialog(keys, "q", "text", kButtons,
                           [&](int answer) { answers.push_back(answer); });
    dialog.OnLButtonDown(0.0f, 0.0f); // beside the buttons
    EXPECT_TRUE(answers.empty());
    // The rectangle comes from the dialog, so the test holds no layout numbers of its own; the
    // middle of button 1 must give answer 1.
    const TRect discard = dialog.ButtonRect(1);
    dialog.OnLButtonDown((discard.left + discard.right) / 2, (discard.top + discard.bottom) / 2);
    EXPECT_EQ(answers, std::vector<int>{1});
}

TEST_F(QuestionDialog, ShiftHeldBeforeTheQuestionOpensMakesTabMoveBack)
{
    // The dialog reads the window's Shift: pressed before it opened, the
    // press never reached the dialog.
    std::vector<int> answers;
    // The presenter shares the modifier state that the router updates, and must exist before Ask,
    // which would otherwise answer at once.
    CDrawnQuestions questions(app.m_ModifierKeys);
    app.Route(kWmKeyDown, 0, 0, Key::Shift);
    Ask({"q", "text", kButtons, [&](int answer) { answers.push_back(answer); }});
    // With Shift seen only here, the highlight goes 0, 2, 0, 1. Were Shift missed it would go 0,
    // 1, 2, 0, and were it stuck 0, 2, 1, 0, so either mistake would answer 0 instead of 1.
    Press(app, Key::Tab);
    app.Route(kWmKeyUp, 0, 0, Key::Shift);
    Press(app, Key::Tab);
    Press(app, Key::Tab);
    Press(app, Key::Enter);
    EXPECT_EQ(answers, std::vector<int>{1}) << "back to Cancel, then on to Save and Discard";
}

TEST_F(QuestionDialog, TheTextIsWrappedAgainOnlyForAnotherWidthOrFont)
{
    const CModifierKeys keys;
    CQuestionDialog dialog(keys, "q", "one two three four", kButtons, {});
    int measured = 0;
    // Each character is one unit wide, and the count of calls shows whether the text was wrapped
    // again or the kept lines were returned.
    const auto width = [&](const std::string& s)
    {
        ++measured;
        return static_cast<float>(s.size());
    };
    // Both hold the same value, so only their addresses tell one font from the other.
    const int font = 0, otherFont = 0;
    EXPECT_EQ(dialog.WrappedText(9, &font, width),
              (std::vector<std::string>{"one two", "three", "four"}));
    const int wrapped = measured;
    EXPECT_EQ(dialog.WrappedText(9, &font, width).size(), 3u);
    EXPECT_EQ(measured, wrapped) << "drawn again: not wrapped again";
    // The whole text is 18 characters, so at width 50 it fits on one line.
    EXPECT_EQ(dialog.WrappedText(50, &font, width).size(), 1u);
    EXPECT_GT(measured, wrapped);
    const int widened = measured;
    dialog.WrappedText(50, &otherFont, width);
    EXPECT_GT(measured, widened) << "another font";
}

TEST_F(QuestionDialog, TextWrapsByWordsWithinTheWidth)
{
    const auto width = [](const std::string& s) { return static_cast<float>(s.size()); };
    // "one two" takes 7 of the 9 units; "three four" would take 10, so those words are parted.
    EXPECT_EQ(CQuestionDialog::Wrap("one two three four", 9, width),
              (std::vector<std::string>{"one two", "three", "four"}));
    // A word wider than the line is cut at the width: twelve letters become 5, 5 and 2, and the
    // remaining "kl" still shares its line with the next word.
    EXPECT_EQ(CQuestionDialog::Wrap("abcdefghijkl x", 5, width),
              (std::vector<std::string>{"abcde", "fghij", "kl x"}));
    // A newline breaks the line even where there is plenty of room.
    EXPECT_EQ(CQuestionDialog::Wrap("a\nb", 50, width), (std::vector<std::string>{"a", "b"}));
}

TEST_F(QuestionDialog, AQuestionShownTakesAllInputAndQuestionsComeInTurn)
{
    auto* box = new Controls::CTextBox({0.0f, 1.0f, 0.0f, 1.0f});
    box->AddHandler(&handler, 4);
    std::unique_ptr<Controls::CTextBox> owned(box);
    SetFocusControlGlobal(box);
    // Declared outside the block because closing the presenter still calls the callback of a
    // waiting question, which writes here.
    std::vector<std::string> answers;
    {
        CDrawnQuestions questions(app.m_ModifierKeys);
        const auto ask = [&](const std::string& name)
        {
            // The name is captured by value: the callback runs after this call has returned, when
            // the string passed in is gone.
            Ask({name, "text", kButtons, [&, name](int answer) {
                     answers.push_back(name + " " + std::to_string(answer));
                 }});
        };
        ask("first");
        ask("second");
        ASSERT_TRUE(questions.IsAsking());
        EXPECT_EQ(questions.GetDialog()->GetCaption(), "first");
        EXPECT_EQ(GetModalControl(), questions.GetDialog());

        // Neither the focused box nor the application hear anything.
        app.Type("xy");
        app.Click(0.5f, 0.5f);
        Press(app, 'A');
        EXPECT_TRUE(handler.log.empty());
        EXPECT_TRUE(app.log.empty());
        // A key released meanwhile is not held afterwards.
        app.Route(kWmKeyDown, 0, 0, Key::Control);
        // Answering the first question opens the second within the same key press, while Control
        // is still held. The dialog is therefore fetched again rather than kept in a variable.
        Press(app, Key::Enter);
        EXPECT_EQ(answers, std::vector<std::string>{"first 0"});
        EXPECT_EQ(questions.GetDialog()->GetCaption(), "second");
        // The release arrives while the second question has the input, yet the modifier state must
        // still follow it, or Control would seem held once the questions are over.
        app.Route(kWmKeyUp, 0, 0, Key::Control);
        Press(app, Key::Escape);
        EXPECT_FALSE(questions.IsAsking());
        EXPECT_EQ(GetModalControl(), nullptr);
        EXPECT_FALSE(app.m_ModifierKeys.IsControlHeld());
        app.Type("z");
        // The box was not cleared, so the letter is added to the text it started with; "xy", typed
        // during the question, must not appear.
        EXPECT_EQ(box->GetText(), "NULL TEXTz") << "input reaches the editor again";

        // One left waiting when the window goes gets the answer that
        // changes nothing.
        ask("third");
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"first 0", "second 2", "third 2"}));

    // Without a presenter (headless) nothing waits: no one to ask.
    answers.clear();
    // The presenter ended with the block above, so the callback has already run when Ask returns.
    Ask({"headless", "text", kButtons,
         [&](int answer) { answers.push_back(std::to_string(answer)); }});
    EXPECT_EQ(answers, std::vector<std::string>{std::to_string(Orka::kNoOneToAsk)});
}

TEST_F(QuestionDialog, MessagesAreDrawnWithOneButtonWhileAWindowDrawsQuestions)
{
    // This sends message boxes to the drawn questions while a presenter exists. It outlives the
    // inner block so that the last part can test it without one.
    CDrawnMessages messages;
    {
        CDrawnQuestions questions(app.m_ModifierKeys);
        // The call returns with the question still open; it does not wait for the button.
        Orka::ShowMessageBox("error", "demo.dem: file doesn't exist");
        ASSERT_TRUE(questions.IsAsking());
        EXPECT_EQ(questions.GetDialog()->GetCaption(), "error");
        EXPECT_EQ(questions.GetDialog()->GetButtons(), std::vector<std::string>{"OK"});
        Press(app, Key::Enter);
        EXPECT_FALSE(questions.IsAsking());
    }
    // The window gone, a message is a line on standard error.
    testing::internal::CaptureStderr();
    // Only the text and a newline are printed; the caption is left out.
    Orka::ShowMessageBox("error", "late");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "late\n");
}

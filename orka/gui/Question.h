#pragma once
// Asking the user a question whose answer comes later: the caller hands over
// the question with what to do with the answer and carries on. A presenter
// (the editor with its window installs one, QuestionDialog.h) shows it and
// calls back once the user chose. Without one (headless runs, tests) the
// question goes to Orka::AskQuestion at once, which answers kNoOneToAsk
// unless a handler is installed: nothing waits.

#include <functional>
#include <string>
#include <vector>

namespace Orka::Gui
{

struct SQuestion
{
    std::string caption;
    std::string text;
    // Left to right; the first is the one Enter picks, the last the one
    // Escape picks (the answer that changes nothing).
    std::vector<std::string> buttons;
    // The index of the button chosen, or Orka::kNoOneToAsk /
    // Orka::kQuestionNotShown (MessageBox.h).
    std::function<void(int answer)> answered;
};

using QuestionPresenter = std::function<void(SQuestion question)>;

// Replaces the presenter (empty: none); returns the previous one.
QuestionPresenter SetQuestionPresenter(QuestionPresenter presenter);
// Whether a presenter shows questions (a window draws them).
bool HasQuestionPresenter();

void Ask(SQuestion question);

} // namespace Orka::Gui

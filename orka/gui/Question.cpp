/*
 * Hands each question to the one process-wide presenter, or with none installed asks at once,
 * calling the handler before Ask returns.
 */
#include "orka/gui/Question.h"

#include "orka/system/MessageBox.h"

#include <utility>

namespace Orka::Gui
{
namespace
{
QuestionPresenter g_Presenter;
}

QuestionPresenter SetQuestionPresenter(QuestionPresenter presenter)
{
    return std::exchange(g_Presenter, std::move(presenter));
}

bool HasQuestionPresenter()
{
    return static_cast<bool>(g_Presenter);
}

void Ask(SQuestion question)
{
    if (g_Presenter)
    {
        g_Presenter(std::move(question));
        return;
    }
    const int answer = Orka::AskQuestion(question.caption, question.text, question.buttons);
    // A question may carry no handler; calling an empty std::function would throw.
    if (question.answered)
        question.answered(answer);
}

} // namespace Orka::Gui

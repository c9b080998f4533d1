/*
 * Queues questions and shows them one at a time, and turns message boxes into such questions.
 * Present adds to m_Waiting, ShowNext moves the front into m_Current and makes its dialog modal,
 * and the dialog's answer returns through Answered, which shows the next. A non-null m_Dialog
 * marks a question on screen.
 */
#include "orka/gui/DrawnQuestions.h"

#include "orka/gui/MessageRouter.h"
#include "orka/gui/QuestionDialog.h"
#include "orka/system/PrintableText.h"

#include <cstdio>
#include <utility>

namespace Orka::Gui
{

CDrawnQuestions::CDrawnQuestions(const CModifierKeys& keys)
    : m_Keys(keys),
      m_Previous(SetQuestionPresenter([this](SQuestion question) { Present(std::move(question)); }))
{
}

CDrawnQuestions::~CDrawnQuestions()
{
    // Restored first, so a question asked by one of the answers below is not added to m_Waiting
    // while the loop walks it.
    SetQuestionPresenter(std::move(m_Previous));
    if (m_Dialog != nullptr)
    {
        SetModalControl(nullptr);
        m_Dialog->Delete();
        m_Dialog = nullptr;
    }
    // Nobody is left to answer: what changes nothing.
    if (m_Current.answered)
        m_Current.answered(static_cast<int>(m_Current.buttons.size()) - 1);
    for (SQuestion& question : m_Waiting)
        if (question.answered)
            question.answered(static_cast<int>(question.buttons.size()) - 1);
}

void CDrawnQuestions::Present(SQuestion question)
{
    m_Waiting.push_back(std::move(question));
    if (m_Dialog == nullptr)
        ShowNext();
}

void CDrawnQuestions::ShowNext()
{
    if (m_Waiting.empty())
        return;
    m_Current = std::move(m_Waiting.front());
    m_Waiting.pop_front();
    m_Dialog = new CQuestionDialog(m_Keys, m_Current.caption, m_Current.text, m_Current.buttons,
                                   [this](int answer) { Answered(answer); });
    SetModalControl(m_Dialog);
}

void CDrawnQuestions::Answered(int answer)
{
    // The dialog goes first (its handler runs from within it, so it is
    // deleted once the handler returns to this function's caller's end).
    CQuestionDialog* dialog = std::exchange(m_Dialog, nullptr);
    // Cleared before the callback, which may ask a question whose new dialog must stay modal.
    SetModalControl(nullptr);
    std::function<void(int)> answered = std::move(m_Current.answered);
    // Emptied so that ShowNext can refill it during the callback and the destructor cannot answer
    // this question again.
    m_Current = {};
    if (answered)
        answered(answer);
    dialog->Delete();
    // Not null if the callback asked something, as Present then showed the queue's front itself.
    if (m_Dialog == nullptr)
        ShowNext();
}

CDrawnMessages::CDrawnMessages()
    : m_Previous(SetMessageBoxHandler(
          [](std::string_view caption, std::string_view text)
          {
              if (HasQuestionPresenter())
              {
                  // The callback is empty, so OK just closes the box.
                  Ask({std::string(caption), std::string(text), {"OK"}, {}});
                  return;
              }
              const std::string line = Orka::PrintableText(text) + "\n";
              std::fputs(line.c_str(), stderr);
              std::fflush(stderr);
          }))
{
}

CDrawnMessages::~CDrawnMessages()
{
    SetMessageBoxHandler(std::move(m_Previous));
}

} // namespace Orka::Gui

#pragma once
// The question presenter of a window (Question.h): each question becomes a
// CQuestionDialog, the modal control until it is answered (MessageRouter.h),
// one at a time in the order asked. The application draws GetDialog() over
// its dimmed controls. Installed for the object's lifetime; questions still
// waiting when it goes are answered with their last button (the answer that
// changes nothing).

#include "orka/gui/Question.h"
#include "orka/system/MessageBox.h"

#include <deque>

namespace Orka::Gui
{

class CModifierKeys;
class CQuestionDialog;

class CDrawnQuestions
{
public:
    // keys: the window's modifier keys, which the dialogs read (Shift+Tab).
    explicit CDrawnQuestions(const CModifierKeys& keys);
    ~CDrawnQuestions();
    CDrawnQuestions(const CDrawnQuestions&) = delete;
    CDrawnQuestions& operator=(const CDrawnQuestions&) = delete;

    bool IsAsking() const { return m_Dialog != nullptr; }
    // The question shown, or null.
    CQuestionDialog* GetDialog() const { return m_Dialog; }

private:
    void Present(SQuestion question);
    void ShowNext();
    void Answered(int answer);

    const CModifierKeys& m_Keys;
    std::deque<SQuestion> m_Waiting;
    SQuestion m_Current;
    CQuestionDialog* m_Dialog = nullptr;
    QuestionPresenter m_Previous;
};

// Message boxes (MessageBox.h) drawn as questions with one button, "OK",
// while a presenter draws questions; otherwise (the window gone) a line on
// standard error. Installed for the object's lifetime. The desktop's own
// box is shown by a helper process that a killed program leaves behind on
// the screen; a drawn one goes with the window.
class CDrawnMessages
{
public:
    CDrawnMessages();
    ~CDrawnMessages();
    CDrawnMessages(const CDrawnMessages&) = delete;
    CDrawnMessages& operator=(const CDrawnMessages&) = delete;

private:
    Orka::MessageBoxHandler m_Previous;
};

} // namespace Orka::Gui

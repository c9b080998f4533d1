#pragma once
// The one message-box function: a modal box with one OK button for errors the
// user caused. The application shell installs a handler while the editor's
// window is open, which draws it there (DrawnQuestions.h); without one the
// text goes to standard error, on one line without the caption. Tests
// install a capturing handler.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Orka
{

using MessageBoxHandler = std::function<void(std::string_view caption, std::string_view text)>;

void ShowMessageBox(std::string_view caption, std::string_view text);

// Replaces the handler; an empty function restores the standard-error default.
// Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// A question with a button per answer, asked at once. A window draws its
// questions instead (Question.h), so only a handler asks here: tests
// install one. Without one (headless runs) nothing is shown and nothing
// waits: the answer is kNoOneToAsk and the caller decides on its own.
using QuestionHandler = std::function<int(std::string_view caption, std::string_view text,
                                          const std::vector<std::string>& buttons)>;

// What AskQuestion answers when it has no button: nobody to ask (no
// handler), or a dialog that could not be shown (no message system on the
// display, for one).
inline constexpr int kNoOneToAsk = -1;
inline constexpr int kQuestionNotShown = -2;

// The index of the button chosen (a dialog closed without a choice answers
// the last button), or one of the two above.
int AskQuestion(std::string_view caption, std::string_view text,
                const std::vector<std::string>& buttons);

// Replaces the question handler; returns the previous one.
QuestionHandler SetQuestionHandler(QuestionHandler handler);

} // namespace Orka

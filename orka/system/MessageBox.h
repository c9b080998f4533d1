#pragma once
// The one message-box function: a modal box with one OK button for errors the
// user caused. The application shell installs a handler that shows a real
// dialog over its window; without one (or when the dialog cannot be shown)
// the text goes to standard error, on one line without the caption.
// Tests install a capturing handler.

#include <functional>
#include <string_view>

namespace Orka
{

using MessageBoxHandler = std::function<void(std::string_view caption, std::string_view text)>;

void ShowMessageBox(std::string_view caption, std::string_view text);

// Replaces the handler; an empty function restores the standard-error default.
// Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace Orka

#pragma once
// What the editor tells the user in the window title: the title someone set
// last (the start-up title, a demo build's progress) followed by the notices
// shown, each after " - ", with "*" in front while the document has unsaved
// changes: the last command's message (a refused file, a
// taken name, impossible times), the last failed live reload, autosave's
// trouble, the question shown, the effect box under the pointer and, for a
// moment, what a loop or speed key did.

#include <array>
#include <string>
#include <string_view>

namespace Lumo
{

enum class ENotice
{
    Command,
    Reload,
    Work,     // autosave's trouble, or that it is off
    Question, // "asking: <caption>" while a question is shown
    Hover,    // the effect box under the pointer
    Key,      // what a transport key did, for a moment
};

// The question notice for a question of that caption and text: "asking: "
// and the caption or, without one, the text's first line (shortened);
// "asking" alone for a question of neither.
std::string QuestionNotice(std::string_view caption, std::string_view text);

class CTitleNotices
{
public:
    // Sets a notice; an empty text takes it away.
    void Set(ENotice notice, std::string text);
    const std::string& Get(ENotice notice) const;

    // A "*" in front of the title while the document has unsaved changes.
    void SetModified(bool modified) { m_Modified = modified; }

    // The title to show while the window shows `current`. A title other than
    // the one made last was set by someone else: it becomes the base.
    std::string Compose(const std::string& current);

private:
    std::array<std::string, 6> m_Notices;
    std::string m_Base;
    std::string m_Made;
    bool m_HasMade = false;
    bool m_Modified = false;
};

} // namespace Lumo

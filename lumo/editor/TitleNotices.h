#pragma once
// What the editor tells the user in the window title: the title someone set
// last (the start-up title, a demo build's progress) followed by the notices
// shown, each after " - ": the last command's message (a refused file, a
// taken name, impossible times) and the last failed live reload.

#include <array>
#include <string>

namespace Lumo
{

enum class ENotice
{
    Command,
    Reload,
};

class CTitleNotices
{
public:
    // Sets a notice; an empty text takes it away.
    void Set(ENotice notice, std::string text);
    const std::string& Get(ENotice notice) const;

    // The title to show while the window shows `current`. A title other than
    // the one made last was set by someone else: it becomes the base.
    std::string Compose(const std::string& current);

private:
    std::array<std::string, 2> m_Notices;
    std::string m_Base;
    std::string m_Made;
    bool m_HasMade = false;
};

} // namespace Lumo

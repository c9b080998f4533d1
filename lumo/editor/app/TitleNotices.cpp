/*
 * Builds the window title from a base text and the notices set, and shortens a question to fit
 * there. Compose compares the title it is given with the one it made last, so its own stars and
 * notices are not taken into the base and do not pile up.
 */
#include "lumo/editor/app/TitleNotices.h"

#include <utility>

namespace Lumo
{

std::string QuestionNotice(std::string_view caption, std::string_view text)
{
    constexpr std::size_t kLongest = 60;
    std::string_view shown = caption;
    if (shown.empty())
        shown = text.substr(0, text.find('\n'));
    if (shown.empty())
        return "asking";
    std::string notice = "asking: ";
    if (shown.size() <= kLongest)
        return notice.append(shown);
    // Cut before a UTF-8 continuation byte never: back to a character's start.
    std::size_t cut = kLongest;
    // A two-byte character at bytes 59 and 60 moves the cut to 59, which drops it whole.
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
        --cut;
    return notice.append(shown.substr(0, cut)).append("...");
}

void CTitleNotices::Set(ENotice notice, std::string text)
{
    m_Notices[static_cast<std::size_t>(notice)] = std::move(text);
}

const std::string& CTitleNotices::Get(ENotice notice) const
{
    return m_Notices[static_cast<std::size_t>(notice)];
}

std::string CTitleNotices::Compose(const std::string& current)
{
    if (!m_HasMade || current != m_Made)
        m_Base = current;
    m_Made = (m_Modified ? "*" : "") + m_Base;
    for (const std::string& notice : m_Notices)
        if (!notice.empty())
            m_Made += " - " + notice;
    m_HasMade = true;
    return m_Made;
}

} // namespace Lumo

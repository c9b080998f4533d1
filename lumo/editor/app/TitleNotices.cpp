#include "lumo/editor/app/TitleNotices.h"

#include <utility>

namespace Lumo
{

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

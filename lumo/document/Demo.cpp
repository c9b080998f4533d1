/*
 * Keeps the demo's groups in one owning list searched by name; AddGroup refuses a name already
 * present, AppendGroup takes duplicates unchecked.
 */
#include "lumo/document/Demo.h"

#include <utility>

namespace Lumo
{

CDemo::CDemo()
{
    AddGroup(std::string(kMainGroupName));
}

CGroup* CDemo::AddGroup(const std::string& name)
{
    if (FindGroup(name))
        return nullptr;
    return AppendGroup(std::make_unique<CGroup>(name));
}

CGroup* CDemo::AppendGroup(std::unique_ptr<CGroup> group)
{
    m_Groups.push_back(std::move(group));
    // Growing the list moves only the owning pointers, so this address stays valid.
    return m_Groups.back().get();
}

CGroup* CDemo::FindGroup(std::string_view name) const
{
    for (const auto& group : m_Groups)
    {
        if (group->m_Name == name)
            return group.get();
    }
    return nullptr;
}

std::vector<std::unique_ptr<CGroup>> CDemo::TakeGroups()
{
    return std::exchange(m_Groups, {});
}

} // namespace Lumo

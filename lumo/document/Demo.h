#pragma once
// The demo: its name and its groups in creation order. A new demo holds the
// one group "main" of 60 seconds, the group that playback plays.

#include "lumo/document/Group.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo
{

inline constexpr std::string_view kMainGroupName = "main";

class CDemo
{
public:
    // A demo with its group "main".
    CDemo();
    CDemo(const CDemo&) = delete;
    CDemo& operator=(const CDemo&) = delete;

    // Makes a group with this name (length 60, no effects) at the end of the
    // list; null if the demo already has a group with this name.
    CGroup* AddGroup(const std::string& name);
    // Appends a group made elsewhere (the demo-file reader).
    CGroup* AppendGroup(std::unique_ptr<CGroup> group);
    // The first group with this name, or null.
    CGroup* FindGroup(std::string_view name) const;

    const std::vector<std::unique_ptr<CGroup>>& GetGroups() const { return m_Groups; }
    // Empties the group list and hands the groups to the caller, who decides
    // how long they live (effects may still refer to them).
    std::vector<std::unique_ptr<CGroup>> TakeGroups();

    std::string m_Name;

private:
    std::vector<std::unique_ptr<CGroup>> m_Groups;
};

} // namespace Lumo

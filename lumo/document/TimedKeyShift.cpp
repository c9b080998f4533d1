#include "lumo/document/TimedKeyShift.h"

#include "lumo/document/Demo.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/TimedCurve.h"

#include <cmath>

namespace Lumo
{

std::string TimedCurveGroup(const CDocument& document, const std::string& curveName)
{
    std::string group;
    for (const auto& candidate : document.GetDemo().GetGroups())
    {
        const std::string& name = candidate->m_Name;
        if (name.size() > group.size() && curveName.size() > name.size() &&
            curveName.starts_with(name) && curveName[name.size()] == '_')
            group = name;
    }
    return group;
}

std::vector<std::string> GroupTimedCurves(const CDocument& document, const std::string& group)
{
    std::vector<std::string> names;
    if (group.empty())
        return names;
    for (const auto& [name, curve] : document.GetTimedCurves())
        if (name.starts_with(group) && TimedCurveGroup(document, name) == group)
            names.push_back(name);
    return names;
}

bool ShiftTimedCurves(CDocument& document, const std::vector<std::string>& names, double delta,
                      std::string& reason)
{
    if (!std::isfinite(delta))
    {
        reason = "the shift is not a number";
        return false;
    }
    std::vector<std::pair<CTimedCurve*, std::vector<STimedKey>>> moved;
    for (const std::string& name : names)
    {
        CTimedCurve* curve = document.FindTimedCurve(name);
        if (curve == nullptr)
        {
            reason = "no timed-key curve " + name;
            return false;
        }
        std::vector<STimedKey> keys = curve->GetKeys();
        for (STimedKey& key : keys)
        {
            key.time += delta;
            if (!std::isfinite(key.time))
            {
                reason = "the keys of " + name + " would leave the time line";
                return false;
            }
        }
        moved.emplace_back(curve, std::move(keys));
    }
    for (auto& [curve, keys] : moved)
        curve->SetKeys(std::move(keys));
    return true;
}

} // namespace Lumo

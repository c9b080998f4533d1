/*
 * Works out from names which timed curves belong to a group, and shifts or stretches named curves
 * in time. Both operations only supply a formula for one key time; RetimeCurves applies it to
 * copies of the keys and writes them back once every curve has passed.
 */
#include "lumo/document/TimedKeyShift.h"

#include "lumo/document/Demo.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/TimedCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Lumo
{

std::string TimedCurveGroup(const CDocument& document, const std::string& curveName)
{
    std::string group;
    for (const auto& candidate : document.GetDemo().GetGroups())
    {
        const std::string& name = candidate->m_Name;
        // Only a longer name replaces the one found, so the order of the groups does not matter
        // here: for "Car_Door_pos", "Car.Door" wins over "Car". An empty group name never matches.
        if (name.size() > group.size() && curveName.starts_with(TimedCurvePrefix(name)))
            group = name;
    }
    return group;
}

std::string TimedCurvePrefix(const std::string& group)
{
    std::string prefix = group;
    std::replace(prefix.begin(), prefix.end(), '.', '_');
    return prefix + '_';
}

std::vector<std::string> GroupTimedCurves(const CDocument& document, const std::string& group)
{
    std::vector<std::string> names;
    if (group.empty())
        return names;
    // The prefix alone is not enough: "Car_Door_pos" also begins with "Car_", yet belongs to
    // "Car.Door" if that group exists.
    for (const auto& [name, curve] : document.GetTimedCurves())
        if (name.starts_with(TimedCurvePrefix(group)) && TimedCurveGroup(document, name) == group)
            names.push_back(name);
    return names;
}

namespace
{
// Maps every key time of the named curves; nothing changes unless every
// curve exists and every new time is finite. The map must keep the order.
template <typename Map>
bool RetimeCurves(CDocument& document, const std::vector<std::string>& names, Map map,
                  std::string& reason)
{
    // New keys are all computed from unchanged curves, so a name listed twice is still moved only
    // once.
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
            key.time = map(key.time);
            if (!std::isfinite(key.time))
            {
                reason = "the keys of " + name + " would leave the time line";
                return false;
            }
        }
        moved.emplace_back(curve, std::move(keys));
    }
    // SetKeys refuses keys out of time order, which is why the map must keep the order.
    for (auto& [curve, keys] : moved)
        curve->SetKeys(std::move(keys));
    return true;
}
} // namespace

bool ShiftTimedCurves(CDocument& document, const std::vector<std::string>& names, double delta,
                      std::string& reason)
{
    if (!std::isfinite(delta))
    {
        reason = "the shift is not a number";
        return false;
    }
    return RetimeCurves(
        document, names, [delta](double t) { return t + delta; }, reason);
}

bool StretchTimedCurves(CDocument& document, const std::vector<std::string>& names, double factor,
                        std::string& reason, double* from)
{
    if (!std::isfinite(factor) || factor <= 0.0)
    {
        reason = "the stretch is not a number above 0";
        return false;
    }
    // Infinity stands for no key found yet. Keys are sorted, so a curve's first key is its
    // earliest; unknown names are passed over here and reported by RetimeCurves.
    double start = std::numeric_limits<double>::infinity();
    for (const std::string& name : names)
        if (const CTimedCurve* curve = document.FindTimedCurve(name);
            curve != nullptr && !curve->GetKeys().empty())
            start = std::min(start, curve->GetKeys().front().time);
    if (!std::isfinite(start))
        start = 0.0;
    if (from != nullptr)
        *from = start;
    // With a start of 4 and a factor of 2, the key at 4 stays and one at 6 moves to 8.
    return RetimeCurves(
        document, names, [start, factor](double t) { return start + (t - start) * factor; },
        reason);
}

} // namespace Lumo

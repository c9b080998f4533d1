#pragma once
// A group: a named timeline of effects, each with its own window and layer,
// and a length. The group "main" of the document is the demo itself; other
// groups are pieces that another effect plays inside a group, looping them
// with their length as the period.

#include "lumo/document/GroupSchedule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Lumo
{

class IEffect;

// Layers run from 0 to kLayerCount - 1; layer 0 is drawn first.
inline constexpr int kLayerCount = 8;

class CGroup
{
public:
    CGroup() = default;
    explicit CGroup(std::string name) : m_Name(std::move(name)) {}

    // Appends an effect to the end of the list (the same effect may stand in
    // the list more than once and then runs once per entry).
    void AddEffect(IEffect* effect)
    {
        m_Effects.push_back(effect);
        m_ListGeneration = NextListGeneration();
    }
    // Removes the first occurrence of the effect; the effect is not deleted.
    // False if the effect is not in the list.
    bool RemoveEffect(IEffect* effect);
    // Empties the list; the effects are not deleted.
    void ClearEffects()
    {
        m_Effects.clear();
        m_ListGeneration = NextListGeneration();
    }

    // One pass at group time `time`: the effects whose window [start, end]
    // contains the time run layer by layer (0 to 7), in list order within a
    // layer, with their local time; then every collected effect gets
    // PostRun(time). The set of active effects is decided before any runs.
    // Its cost grows with the active effects, not with the list's length.
    void Run(double time);

    // The effects Run would run at `time`, in list order.
    std::vector<IEffect*> ActiveAt(double time);
    // How often Run rebuilt its index of the effects' windows (for tests).
    std::uint64_t GetScheduleBuildCount() const { return m_Schedule.GetBuildCount(); }
    // Changes whenever the list does, to a value no list of any group had
    // before: a reader that saw this group with this value saw this list.
    std::uint64_t GetListGeneration() const { return m_ListGeneration; }

    std::string m_Name = "Unknown";
    // The group's effects in the order they were added; not owned. Changed
    // only through AddEffect, RemoveEffect and ClearEffects, which tell Run's
    // index that the list changed.
    std::vector<IEffect*> m_Effects;
    // Seconds: for "main" the end of the demo, otherwise the loop period.
    double m_Length = 60.0;

private:
    static std::uint64_t NextListGeneration();

    std::uint64_t m_ListGeneration = NextListGeneration();
    CGroupSchedule m_Schedule;
};

} // namespace Lumo

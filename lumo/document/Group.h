#pragma once
// A group: a named timeline of effects, each with its own window and layer,
// and a length. The group "main" of the document is the demo itself; other
// groups are pieces that another effect plays inside a group, looping them
// with their length as the period.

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
    void AddEffect(IEffect* effect) { m_Effects.push_back(effect); }
    // Removes the first occurrence of the effect; the effect is not deleted.
    // False if the effect is not in the list.
    bool RemoveEffect(IEffect* effect);

    // One pass at group time `time`: the effects whose window [start, end]
    // contains the time run layer by layer (0 to 7), in list order within a
    // layer, with their local time; then every collected effect gets
    // PostRun(time). The set of active effects is decided before any runs.
    void Run(double time);

    std::string m_Name = "Unknown";
    // The group's effects in the order they were added; not owned.
    std::vector<IEffect*> m_Effects;
    // Seconds: for "main" the end of the demo, otherwise the loop period.
    double m_Length = 60.0;
};

} // namespace Lumo

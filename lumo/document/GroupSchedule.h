#pragma once
// The index a group uses to find its active effects without visiting every
// effect: the windows sorted by start, in blocks that know their latest end.
// It is rebuilt lazily whenever the effect list or any effect's window may
// have changed (see WindowTime.h), so it never answers from a stale state.

#include <cstdint>
#include <vector>

namespace Lumo
{

class IEffect;

class CGroupSchedule
{
public:
    CGroupSchedule() = default;
    // A copy starts unbuilt: the index belongs to the list it was built from.
    CGroupSchedule(const CGroupSchedule&) {}
    CGroupSchedule& operator=(const CGroupSchedule&)
    {
        m_Built = false;
        return *this;
    }

    // Appends to `active` the entries of `effects` whose window [start, end]
    // contains `time`, in list order: exactly those a scan of the list would
    // pick. `listGeneration` must change whenever the list changes.
    void Collect(const std::vector<IEffect*>& effects, std::uint64_t listGeneration, double time,
                 std::vector<IEffect*>& active);

    // How often the index was built (for tests).
    std::uint64_t GetBuildCount() const { return m_BuildCount; }

private:
    struct SEntry
    {
        double start;
        double end;
        std::uint32_t index; // position in the effect list
    };
    // What the index was built from.
    struct SKey
    {
        const void* data = nullptr;
        std::size_t size = 0;
        std::uint64_t list = 0;
        std::uint64_t windows = 0;
        bool operator==(const SKey&) const = default;
    };

    void Build(const std::vector<IEffect*>& effects);

    bool m_Built = false;
    SKey m_Key;
    std::uint64_t m_BuildCount = 0;
    std::vector<SEntry> m_Entries;     // by start, then list position
    std::vector<double> m_BlockMaxEnd; // latest end of each block of entries
    std::vector<std::uint32_t> m_Hits; // scratch: list positions found
};

} // namespace Lumo

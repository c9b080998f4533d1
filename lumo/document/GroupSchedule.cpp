#include "lumo/document/GroupSchedule.h"

#include "lumo/document/Effect.h"

#include <algorithm>
#include <cmath>

namespace Lumo
{

namespace
{

// Entries per block: a block whose latest end is before the time is skipped
// with one comparison.
constexpr std::size_t kBlock = 32;

} // namespace

void CGroupSchedule::Build(const std::vector<IEffect*>& effects)
{
    m_Entries.clear();
    m_Entries.reserve(effects.size());
    for (std::size_t i = 0; i < effects.size(); ++i)
    {
        const double start = effects[i]->m_Start;
        const double end = effects[i]->m_End;
        // A window with a NaN bound never contains any time: left out, which
        // also keeps the sort well defined.
        if (std::isnan(start) || std::isnan(end))
            continue;
        m_Entries.push_back({start, end, static_cast<std::uint32_t>(i)});
    }
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const SEntry& a, const SEntry& b)
              { return a.start < b.start || (a.start == b.start && a.index < b.index); });
    m_BlockMaxEnd.assign((m_Entries.size() + kBlock - 1) / kBlock, -INFINITY);
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        m_BlockMaxEnd[i / kBlock] = std::max(m_BlockMaxEnd[i / kBlock], m_Entries[i].end);
    ++m_BuildCount;
}

void CGroupSchedule::Collect(const std::vector<IEffect*>& effects, std::uint64_t listGeneration,
                             double time, std::vector<IEffect*>& active)
{
    const SKey key{effects.data(), effects.size(), listGeneration, WindowGeneration()};
    if (!m_Built || !(key == m_Key))
    {
        Build(effects);
        m_Key = key;
        m_Built = true;
    }
    // Entries [0, last) start at or before the time.
    const std::size_t last = static_cast<std::size_t>(
        std::upper_bound(m_Entries.begin(), m_Entries.end(), time,
                         [](double t, const SEntry& e) { return t < e.start; }) -
        m_Entries.begin());
    m_Hits.clear();
    for (std::size_t block = 0; block * kBlock < last; ++block)
    {
        if (!(time <= m_BlockMaxEnd[block]))
            continue;
        const std::size_t to = std::min(last, (block + 1) * kBlock);
        for (std::size_t i = block * kBlock; i < to; ++i)
        {
            const SEntry& e = m_Entries[i];
            if (e.start <= time && time <= e.end)
                m_Hits.push_back(e.index);
        }
    }
    std::sort(m_Hits.begin(), m_Hits.end());
    for (std::uint32_t index : m_Hits)
        active.push_back(effects[index]);
}

} // namespace Lumo

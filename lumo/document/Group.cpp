#include "lumo/document/Group.h"

#include "lumo/document/Effect.h"

#include <algorithm>

namespace Lumo
{

bool CGroup::RemoveEffect(IEffect* effect)
{
    const auto it = std::find(m_Effects.begin(), m_Effects.end(), effect);
    if (it == m_Effects.end())
        return false;
    m_Effects.erase(it);
    m_ListGeneration = NextListGeneration();
    return true;
}

std::uint64_t CGroup::NextListGeneration()
{
    // Lists are changed on the editor's thread only.
    static std::uint64_t generation = 0;
    return ++generation;
}

std::vector<IEffect*> CGroup::ActiveAt(double time)
{
    std::vector<IEffect*> active;
    m_Schedule.Collect(m_Effects, m_ListGeneration, time, active);
    return active;
}

void CGroup::Run(double time)
{
    // Collected first: an effect that moves another effect's window while it
    // runs changes what runs only from the next pass on.
    const std::vector<IEffect*> active = ActiveAt(time);
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        for (IEffect* effect : active)
        {
            if (effect->m_Layer == layer)
                effect->Update(time, false);
        }
    }
    for (IEffect* effect : active)
        effect->PostRun(time);
}

} // namespace Lumo

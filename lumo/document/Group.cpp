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
    return true;
}

void CGroup::Run(double time)
{
    // Collected first: an effect that moves another effect's window while it
    // runs changes what runs only from the next pass on.
    std::vector<IEffect*> active;
    for (IEffect* effect : m_Effects)
    {
        if (effect->m_Start <= time && time <= effect->m_End)
            active.push_back(effect);
    }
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

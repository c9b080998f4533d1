/*
 * Changes the selection while keeping null and duplicates out: an effect goes in only after a
 * clear or a Contains check, so erasing by value removes at most one entry.
 */
#include "lumo/editor/timeline/EffectSelection.h"

namespace Lumo
{

void CEffectSelection::SelectOnly(IEffect* effect)
{
    m_Effects.clear();
    if (effect != nullptr)
        m_Effects.push_back(effect);
}

void CEffectSelection::Toggle(IEffect* effect)
{
    if (Contains(effect))
        Remove(effect);
    else
        Add(effect);
}

void CEffectSelection::Add(IEffect* effect)
{
    if (effect != nullptr && !Contains(effect))
        m_Effects.push_back(effect);
}

void CEffectSelection::Remove(const IEffect* effect)
{
    std::erase(m_Effects, effect);
}

} // namespace Lumo

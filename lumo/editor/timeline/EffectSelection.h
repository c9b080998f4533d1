#pragma once
// The selected effect boxes of the shown group: a click selects one box,
// Ctrl+click adds or removes one, a Shift-drawn rectangle selects the boxes
// it touches. The effects are not owned; the group editor clears the
// selection whenever it shows another group or its group goes.

#include <algorithm>
#include <vector>

namespace Lumo
{

class IEffect;

class CEffectSelection
{
public:
    bool Contains(const IEffect* effect) const
    {
        return std::find(m_Effects.begin(), m_Effects.end(), effect) != m_Effects.end();
    }
    bool IsEmpty() const { return m_Effects.empty(); }
    const std::vector<IEffect*>& GetEffects() const { return m_Effects; }

    void Clear() { m_Effects.clear(); }
    // Only this effect (none for null).
    void SelectOnly(IEffect* effect);
    // Adds an effect not selected yet, removes a selected one.
    void Toggle(IEffect* effect);
    void Add(IEffect* effect);
    void Remove(const IEffect* effect);

private:
    std::vector<IEffect*> m_Effects; // in the order selected
};

} // namespace Lumo

/*
 * Builds the label and hover text from the effect's current fields, and tells the caller when a
 * box is too narrow for text.
 */
#include "lumo/editor/timeline/EffectBoxLabel.h"

#include "lumo/document/Effect.h"
#include "lumo/editor/timeline/EffectBoxDrag.h"

namespace Lumo
{

std::string EffectBoxLabel(const IEffect& effect)
{
    return effect.m_Name.empty() ? effect.GetTypeName() : effect.m_Name;
}

bool BoxFitsLabel(float widthPixels)
{
    return widthPixels >= kMinLabelPixels;
}

std::string EffectHoverText(const IEffect& effect)
{
    // A missing name is spelled out here because the type follows anyway, as in "(no name) (Type):
    // 0.5 s to 2 s".
    return (effect.m_Name.empty() ? std::string("(no name)") : effect.m_Name) + " (" +
           effect.GetTypeName() + "): " + FormatTimeText(effect.m_Start) + " s to " +
           FormatTimeText(effect.m_End) + " s";
}

} // namespace Lumo

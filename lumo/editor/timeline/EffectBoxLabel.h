#pragma once
// What an effect box says: its effect's name (its type where the name is
// empty), drawn only when the box is wide enough for a character; and the
// hover text with name, type, start and end.

#include <string>

namespace Lumo
{

class IEffect;

// Boxes narrower than this many pixels show no text.
inline constexpr float kMinLabelPixels = 10.0f;

std::string EffectBoxLabel(const IEffect& effect);
bool BoxFitsLabel(float widthPixels);
// "name (type): start s to end s", times as the start and end boxes show them.
std::string EffectHoverText(const IEffect& effect);

} // namespace Lumo

/*
 * Holds a rectangle and a texture name between frames and draws them as a screen quad on every
 * Run. Run compares the demo time with the last change and calls Change when a new pick is due;
 * Change replaces the rectangle, and the texture only if the random index hits a candidate.
 */
#include "lumo/effects/EffectFlicker.h"

#include "lumo/effects/ScreenDrawing.h"
#include "lumo/modifiers/MeshModifier.h"

#include <array>
#include <cstdlib>

namespace Lumo
{

CEffectFlicker::CEffectFlicker()
{
    Add<std::string>("textureA", "null");
    Add<std::string>("textureB", "null");
    Add<std::string>("textureC", "null");
    Add<std::string>("textureD", "null");
    // The "a" edges bound the inner rectangle and the "b" edges the outer one. With these defaults
    // left lies between 0.1 and -0.1 and right between 0.9 and 1.1, so the width varies from 0.8
    // to 1.2.
    Add("xa1", 0.1f);
    Add("ya1", 0.1f);
    Add("xa2", 0.9f);
    Add("ya2", 0.9f);
    Add("xb1", -0.1f);
    Add("yb1", -0.1f);
    Add("xb2", 1.1f);
    Add("yb2", 1.1f);
    Add("changetime", 0.1f);
    Add("textures", 2);
}

void CEffectFlicker::Change(float now, const TEdgeRanges& e)
{
    m_LastChange = now;
    const float bottom = RandomBetween(e.ya2, e.yb2);
    const float right = RandomBetween(e.xa2, e.xb2);
    const float top = RandomBetween(e.ya1, e.yb1);
    const float left = RandomBetween(e.xa1, e.xb1);
    // An edge drawn past its opposite edge empties the quad in that direction.
    m_Rect = {left, right < left ? left : right, top, bottom < top ? top : bottom};

    // Without candidates the texture stays; a negative count acts as its
    // absolute value (the remainder takes the sign of rand()).
    const int n = GetValue<int>("textures");
    if (n == 0)
        return;
    static constexpr std::array<const char*, 4> kCandidates = {"textureA", "textureB", "textureC",
                                                               "textureD"};
    // An index past the fourth name keeps the current texture: with "textures" at 6, k of 4 or 5
    // changes only the rectangle.
    const int k = std::rand() % n;
    if (k < static_cast<int>(kCandidates.size()))
        m_TextureName = GetValue<std::string>(kCandidates[static_cast<std::size_t>(k)]);
}

void CEffectFlicker::Run(double)
{
    const float interval = GetValue<float>("changetime");
    const float now = static_cast<float>(DemoTime());
    const TEdgeRanges edges{GetValue<float>("xa1"), GetValue<float>("ya1"), GetValue<float>("xa2"),
                            GetValue<float>("ya2"), GetValue<float>("xb1"), GetValue<float>("yb1"),
                            GetValue<float>("xb2"), GetValue<float>("yb2")};
    // With a last change at 2.0 and an interval of 0.1, a demo time of 2.05 keeps the picture,
    // while 2.15 or a jump back to 1.5 changes it.
    if (m_LastChange + interval < now || m_LastChange > now)
        Change(now, edges);

    BindSceneTexture(m_TextureName);
    SetDepthEnabled(false);
    DrawScreenQuad(m_Rect);
    SetDepthEnabled(true);
}

} // namespace Lumo

/*
 * Keeps three rows of key bytes current from press and release events, with a serial that tells a
 * reader its copy is stale.
 */
#include "lumo/effects/ShaderKeys.h"

#include <algorithm>

namespace Lumo
{

void CShaderKeys::Follow(int key, bool down)
{
    if (key < 0 || key >= kKeys)
        return;
    std::uint8_t& held = m_Rows[std::size_t(key)];
    if (down == (held != 0))
        return;
    held = down ? 255 : 0;
    if (down)
    {
        m_Rows[std::size_t(kKeys + key)] = 255;
        // XOR with 255 swaps 0 and 255: key 65 sits at 512 + 65 = 577, and its second press
        // returns it to 0.
        m_Rows[std::size_t(2 * kKeys + key)] ^= 255;
    }
    ++m_Serial;
}

void CShaderKeys::EndFrame()
{
    const auto pressed = m_Rows.begin() + kKeys;
    if (std::any_of(pressed, pressed + kKeys, [](std::uint8_t v) { return v != 0; }))
    {
        std::fill(pressed, pressed + kKeys, std::uint8_t{0});
        ++m_Serial;
    }
}

void CShaderKeys::Clear()
{
    m_Rows.fill(0);
    ++m_Serial;
}

CShaderKeys& ShaderKeys()
{
    static CShaderKeys keys;
    return keys;
}

} // namespace Lumo

#pragma once
// The key states a shader-art keyboard channel shows, as the web form lays
// them out: 256 keys (the key messages' numbers, Orka::Gui::Key, which are
// the web's key codes) by three rows of bytes: row 0 255 while the key is
// down, row 1 255 in the frame it went down, row 2 flipped at every press.
// One table for the process, on the main thread. The editor feeds it the
// keys the user presses while no text box takes them and ends each frame;
// the player and renders never feed it, so there it stays all zero and
// renders repeat.

#include <array>
#include <cstdint>

namespace Lumo
{

class CShaderKeys
{
public:
    static constexpr int kKeys = 256;
    static constexpr int kRows = 3;

    // A key went down or up (a key held that repeats counts once).
    void Follow(int key, bool down);
    // The frame drawn: no key went down in the next one yet.
    void EndFrame();
    // All keys up, none pressed or toggled.
    void Clear();

    // Row after row, kKeys bytes each.
    const std::array<std::uint8_t, kKeys * kRows>& Rows() const { return m_Rows; }
    // Changes with every change of the rows.
    std::uint64_t GetSerial() const { return m_Serial; }

private:
    std::array<std::uint8_t, kKeys * kRows> m_Rows{};
    std::uint64_t m_Serial = 0;
};

// The process's table.
CShaderKeys& ShaderKeys();

} // namespace Lumo

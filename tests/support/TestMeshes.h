#pragma once
// Mesh and texture modifiers for effect tests and benchmarks, added to
// document meshes and textures directly (no builder needed): a box centred on
// the origin, an engine texture filled with given texels, and a modifier that
// counts how often its texture chain runs. Header-only; link lumo.

#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/Texture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace PyreTest
{

// An axis-aligned box of edge `size` as a triangle list (36 vertices).
class CBoxModifier : public Lumo::CMeshModifier<CBoxModifier>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CTestBoxModifier");

    explicit CBoxModifier(float size = 1.0f) : m_Size(size) {}

    Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer*) override
    {
        ++m_Computations;
        // Each face: the axis it faces along, its sign, and the two other axes.
        static constexpr std::array<std::array<int, 2>, 6> kFaces = {
            {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}}};
        static constexpr std::array<std::array<float, 2>, 6> kCorners = {
            {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}};
        m_Output.Resize(36);
        if (m_Output.GetVertexCount() != 36 || !m_Output.LockForWrite())
            return &m_Output;
        const float h = m_Size * 0.5f;
        std::uint32_t i = 0;
        for (const auto& [axis, sign] : kFaces)
            for (const auto& [a, b] : kCorners)
            {
                float p[3];
                p[axis] = float(sign) * h;
                p[(axis + 1) % 3] = a * h;
                p[(axis + 2) % 3] = b * h;
                float n[3] = {0, 0, 0};
                n[axis] = float(sign);
                m_Output.SetVertex(i++, p[0], p[1], p[2], n[0], n[1], n[2], (a + 1) * 0.5f,
                                   (b + 1) * 0.5f);
            }
        m_Output.Unlock();
        return &m_Output;
    }

    float m_Size;
    int m_Computations = 0;
};

// An engine texture of `width` x texels.size() / width texels (0x00RRGGBB,
// rows top first), made on the engine's device.
inline void FillTexture(Orka::Pyre::CTexture& texture, std::uint32_t width,
                        const std::vector<std::uint32_t>& texels)
{
    namespace Device = Orka::Pyre::Device;
    Device::IDevice* device = Orka::Pyre::GetPyre()->GetDevice();
    const std::uint32_t height = static_cast<std::uint32_t>(texels.size()) / width;
    Device::TexturePtr t = device->CreateTexture(width, height, Device::EFormat::X8R8G8B8);
    Device::TLockedRect locked;
    if (t && t->LockRect(locked, 0))
    {
        auto* bits = static_cast<std::uint8_t*>(locked.pBits);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                reinterpret_cast<std::uint32_t*>(bits + y * locked.Pitch)[x] =
                    texels[y * width + x];
        t->UnlockRect();
    }
    texture.SetDeviceTexture(std::move(t));
}

// Returns a fixed engine texture (null unless set) and counts its applications.
class CFixedTextureModifier : public Lumo::CTextureModifier<CFixedTextureModifier>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CTestFixedTexture");

    explicit CFixedTextureModifier(Orka::Pyre::CTexture* texture = nullptr) : m_Texture(texture) {}

    Orka::Pyre::CTexture* ApplyTexture(Orka::Pyre::CTexture*) override
    {
        ++m_Applications;
        return m_Texture;
    }

    Orka::Pyre::CTexture* m_Texture;
    int m_Applications = 0;
};

} // namespace PyreTest

#pragma once
// An indexed triangle mesh that owns a vertex and a 16-bit index buffer. Both
// keep a CPU copy and survive a device reset; only device destruction releases
// them.

#include "orka/pyre/PyreResource.h"
#include "orka/pyre/device/Resources.h"
#include "orka/pyre/device/Types.h"

#include <cstdint>

namespace Orka::Pyre
{

// Base of drawable geometry; no behaviour of its own.
class CPrimitive
{
};

class CMesh : public CPrimitive, public CPyreResource
{
public:
    // Copies indexCount indices and vertexCount vertices into new buffers.
    CMesh(std::uint32_t indexCount, const std::uint16_t* indices, std::uint32_t vertexCount,
          const Device::TMeshVertex* vertices);

    void OnRestoreDevice() override {}
    void OnLostDevice() override {}
    // Releases both buffers; the mesh must not be drawn afterwards.
    void OnDestroyDevice() override;

    // Draws the triangle list through the engine's shading loop.
    virtual void Draw();

    std::uint32_t GetVertexCount() const { return m_VertexCount; }
    std::uint32_t GetIndexCount() const { return m_IndexCount; }
    bool IsCreated() const { return m_Created != 0; }

private:
    std::uint32_t m_VertexCount = 0;
    std::uint32_t m_IndexCount = 0;
    std::int32_t m_Created = 0;
    Device::VertexBufferPtr m_VertexBuffer;
    Device::IndexBufferPtr m_IndexBuffer;
};

} // namespace Orka::Pyre

/*
 * Copies a triangle list into device buffers once, at construction, and afterwards draws it with
 * one indexed call in each pass that the engine's shading loop reports. Without a device the
 * constructor leaves both buffers null, and Draw skips such a mesh.
 */
#include "orka/pyre/Mesh.h"

#include "orka/pyre/Pyre.h"

#include <cstring>

namespace Orka::Pyre
{

CMesh::CMesh(std::uint32_t indexCount, const std::uint16_t* indices, std::uint32_t vertexCount,
             const Device::TMeshVertex* vertices)
    : m_VertexCount(vertexCount), m_IndexCount(indexCount)
{
    Device::IDevice* device = GetDevice();
    if (device == nullptr)
        return;
    m_VertexBuffer = device->CreateVertexBuffer(vertexCount * sizeof(Device::TMeshVertex));
    // Sized in indices, whereas the vertex buffer above is sized in bytes.
    m_IndexBuffer = device->CreateIndexBuffer(indexCount);
    if (m_VertexBuffer && vertices != nullptr && vertexCount > 0)
    {
        if (void* data = m_VertexBuffer->Lock())
        {
            std::memcpy(data, vertices, vertexCount * sizeof(Device::TMeshVertex));
            m_VertexBuffer->Unlock();
        }
    }
    if (m_IndexBuffer && indices != nullptr && indexCount > 0)
    {
        if (std::uint16_t* data = m_IndexBuffer->Lock())
        {
            std::memcpy(data, indices, indexCount * sizeof(std::uint16_t));
            m_IndexBuffer->Unlock();
        }
    }
    // Needs only a device, not successful buffers, and stays set after OnDestroyDevice; Draw
    // therefore tests the buffers themselves.
    m_Created = 1;
}

void CMesh::OnDestroyDevice()
{
    m_VertexBuffer.reset();
    m_IndexBuffer.reset();
}

void CMesh::Draw()
{
    CPyre* pyre = GetPyre();
    Device::IDevice* device = GetDevice();
    // A mesh whose buffers are gone (device destroyed, or never made) is skipped.
    if (pyre == nullptr || device == nullptr || !m_VertexBuffer || !m_IndexBuffer)
        return;
    device->SetFVF(Device::kFvfMesh);
    device->SetIndices(m_IndexBuffer);
    device->SetStreamSource(0, m_VertexBuffer, 0, sizeof(Device::TMeshVertex));
    // Shading picks up the engine's current world, view and projection here, so they must be set
    // before Draw is called.
    const std::uint32_t passes = pyre->BeginShading();
    for (std::uint32_t i = 0; i < passes; ++i)
    {
        pyre->BeginPass(i);
        // Only whole triangles are drawn: 8 indices would give 2.
        device->DrawIndexedPrimitive(Device::EPrimitive::TriangleList, 0, 0, m_VertexCount, 0,
                                     m_IndexCount / 3);
        pyre->EndPass();
    }
    pyre->EndShading();
}

} // namespace Orka::Pyre

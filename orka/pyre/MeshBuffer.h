#pragma once
// The animated vertex store mesh modifiers fill and mesh effects draw: a
// triangle list, either the vertices in threes or indices into them (three
// a triangle, so that shared corners are stored and changed once), plus one
// world matrix per animation frame (30 frames per second). Its buffers keep
// a CPU copy and survive device resets, so it is not a device resource.

#include "orka/math/Matrix.h"
#include "orka/pyre/device/Resources.h"
#include "orka/pyre/device/Types.h"

#include <cstdint>
#include <vector>

namespace Orka::Pyre
{

class CMeshBuffer
{
public:
    CMeshBuffer() = default;
    CMeshBuffer(const CMeshBuffer&) = delete;
    CMeshBuffer& operator=(const CMeshBuffer&) = delete;

    // Makes room for n vertices. The same count keeps the buffer and its
    // content; otherwise a new buffer replaces the old one, and the count
    // becomes n only when it could be made.
    void Resize(std::uint32_t n);

    // Locks the whole buffer for writing or reading; false when there is no
    // buffer or the lock fails, and the caller then skips its work.
    bool LockForWrite();
    bool LockForRead();
    bool Unlock();

    // Vertex i of the locked data (i below the vertex count).
    float* GetVertex(std::uint32_t i);
    void SetVertex(std::uint32_t i, float x, float y, float z, float nx, float ny, float nz,
                   float u, float v);

    // The triangles' corners as indices into the vertices; count 0 (or null)
    // removes them, and the vertices in threes are the triangles again. Each
    // call makes a new index buffer, so that stores sharing the old one keep
    // it. False, and no indices, when the buffer cannot be made.
    bool SetIndices(const std::uint32_t* indices, std::uint32_t count);
    // The same indices as `other` (one buffer, shared): for a modifier that
    // changes vertices but keeps how they make triangles.
    void ShareIndices(const CMeshBuffer& other);
    std::uint32_t GetIndexCount() const { return m_IndexCount; }
    // A colour (0xAARRGGBB) per vertex that the vertex's surface is
    // multiplied by; count 0 (or null) removes them (every vertex white). A
    // new buffer each call, as for SetIndices.
    bool SetColors(const std::uint32_t* colors, std::uint32_t count);
    void ShareColors(const CMeshBuffer& other) { m_Colors = other.m_Colors; }
    const Device::VertexBufferPtr& GetColorBuffer() const { return m_Colors; }
    const Device::IndexBuffer32Ptr& GetIndexBuffer() const { return m_IndexBuffer; }
    // The number of triangles drawn.
    std::uint32_t GetTriangleCount() const
    {
        return (m_IndexBuffer ? m_IndexCount : m_VertexCount) / 3;
    }

    std::uint32_t GetVertexCount() const { return m_VertexCount; }
    std::vector<Orka::Math::TMatrix>& GetFrames() { return m_Frames; }
    const std::vector<Orka::Math::TMatrix>& GetFrames() const { return m_Frames; }

    // Draws the triangles (both faces) through the engine's shading loop. Unless
    // keepWorld, the world matrix becomes frame trunc(time * 30) mod the number
    // of frames when there are frames; it stays set in the engine afterwards.
    void Draw(double time, bool keepWorld);
    // Draws the triangles once per world matrix, in order: the same pixels as
    // setting the engine's world to each in turn and calling Draw(t, true).
    // The world stays at the last one. Without a shader the copies reach the
    // device in one call.
    void DrawCopies(const std::vector<Orka::Math::TMatrix>& worlds);

    const Device::VertexBufferPtr& GetVertexBuffer() const { return m_VertexBuffer; }

private:
    std::uint32_t m_VertexCount = 0;
    Device::VertexBufferPtr m_VertexBuffer;
    std::uint32_t m_IndexCount = 0;
    Device::IndexBuffer32Ptr m_IndexBuffer;
    Device::VertexBufferPtr m_Colors;
    std::vector<Orka::Math::TMatrix> m_Frames;
    Device::TMeshVertex* m_Locked = nullptr;
};

// The process-wide empty store a modifier chain starts from.
CMeshBuffer& GetEmptyMeshBuffer();

// The frame index Draw selects for a time and a frame count (count > 0).
std::uint32_t SelectFrame(double time, std::size_t frameCount);

} // namespace Orka::Pyre

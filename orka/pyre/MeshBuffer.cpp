/*
 * Holds triangle geometry in device buffers and draws it, either once with a world matrix picked
 * from a list of frames by time, or once per matrix in a given list. Vertices are filled by sizing
 * the buffer, locking it, writing through the pointer the lock yields, and unlocking; indices and
 * per-vertex colours are uploaded whole in one call. The device is looked up through the engine on
 * every use, so without an engine or device drawing does nothing and uploads fail.
 */
#include "orka/pyre/MeshBuffer.h"

#include "orka/pyre/Pyre.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Orka::Pyre
{

// One instance, built on the first call and shared by all callers through a mutable reference, so
// a change made by one is seen by the others.
CMeshBuffer& GetEmptyMeshBuffer()
{
    static CMeshBuffer empty;
    return empty;
}

// Plays 30 frames a second and loops: 2.5 s is frame 75, which with 40 frames selects 75 % 40 =
// 35. frameCount must not be 0; Draw checks for an empty list first.
std::uint32_t SelectFrame(double time, std::size_t frameCount)
{
    // Times before 0 or beyond the integer range count as frame 0 rather than
    // overflowing the conversion.
    const double frame = std::trunc(time * 30.0);
    std::uint64_t f = 0;
    // The upper bound stays just under 2^64 (about 1.845e19). A time that is not a number fails
    // both comparisons and also gives frame 0.
    if (frame > 0.0 && frame < 1.8e19)
        f = static_cast<std::uint64_t>(frame);
    return static_cast<std::uint32_t>(f % frameCount);
}

// Old vertices are not carried over when the count changes; an equal count keeps the buffer, its
// contents and any lock.
void CMeshBuffer::Resize(std::uint32_t n)
{
    if (n == m_VertexCount)
        return;
    // m_Locked points into the buffer about to be dropped, so the lock has to end first.
    if (m_Locked != nullptr)
        Unlock();
    m_VertexBuffer.reset();
    if (n == 0)
    {
        m_VertexCount = 0;
        return;
    }
    CPyre* pyre = GetPyre();
    Device::IDevice* device = pyre != nullptr ? pyre->GetDevice() : nullptr;
    if (device == nullptr)
        return;
    Device::VertexBufferPtr buffer =
        device->CreateVertexBuffer(static_cast<std::uint32_t>(n * sizeof(Device::TMeshVertex)));
    if (!buffer)
        return;
    m_VertexBuffer = std::move(buffer);
    m_VertexCount = n;
}

// Drops the old indices before anything can fail, so after a false return the mesh draws as a
// plain vertex list. A count of 0 is the way to clear them and succeeds even without a device.
bool CMeshBuffer::SetIndices(const std::uint32_t* indices, std::uint32_t count)
{
    m_IndexBuffer.reset();
    m_IndexCount = 0;
    CPyre* pyre = GetPyre();
    Device::IDevice* device = pyre != nullptr ? pyre->GetDevice() : nullptr;
    if (indices == nullptr || count == 0 || device == nullptr)
        return count == 0;
    Device::IndexBuffer32Ptr buffer = device->CreateIndexBuffer32(count);
    std::uint32_t* data = buffer ? buffer->Lock() : nullptr;
    if (data == nullptr)
        return false;
    std::memcpy(data, indices, std::size_t(count) * sizeof(std::uint32_t));
    buffer->Unlock();
    m_IndexBuffer = std::move(buffer);
    m_IndexCount = count;
    return true;
}

bool CMeshBuffer::SetColors(const std::uint32_t* colors, std::uint32_t count)
{
    m_Colors.reset();
    CPyre* pyre = GetPyre();
    Device::IDevice* device = pyre != nullptr ? pyre->GetDevice() : nullptr;
    if (colors == nullptr || count == 0 || device == nullptr)
        return count == 0;
    if (count > std::numeric_limits<std::uint32_t>::max() / 4)
        return false; // four bytes a colour would not fit a buffer's size
    Device::VertexBufferPtr buffer = device->CreateVertexBuffer(count * 4);
    void* data = buffer ? buffer->Lock() : nullptr;
    if (data == nullptr)
        return false;
    std::memcpy(data, colors, std::size_t(count) * 4);
    buffer->Unlock();
    m_Colors = std::move(buffer);
    return true;
}

void CMeshBuffer::ShareIndices(const CMeshBuffer& other)
{
    m_IndexBuffer = other.m_IndexBuffer;
    m_IndexCount = other.m_IndexCount;
}

// Both lock methods share m_Locked, so a second lock of either kind is refused until Unlock.
bool CMeshBuffer::LockForWrite()
{
    if (!m_VertexBuffer || m_Locked != nullptr)
        return false;
    m_Locked = static_cast<Device::TMeshVertex*>(m_VertexBuffer->Lock(0));
    return m_Locked != nullptr;
}

bool CMeshBuffer::LockForRead()
{
    if (!m_VertexBuffer || m_Locked != nullptr)
        return false;
    m_Locked = static_cast<Device::TMeshVertex*>(m_VertexBuffer->Lock(Device::kLockReadOnly));
    return m_Locked != nullptr;
}

bool CMeshBuffer::Unlock()
{
    if (!m_VertexBuffer || m_Locked == nullptr)
        return false;
    m_Locked = nullptr;
    return m_VertexBuffer->Unlock();
}

// Points at x, the first float of the vertex; null without a lock or past the end. Don't keep it
// beyond Unlock.
float* CMeshBuffer::GetVertex(std::uint32_t i)
{
    if (m_Locked == nullptr || i >= m_VertexCount)
        return nullptr;
    return &m_Locked[i].x;
}

void CMeshBuffer::SetVertex(std::uint32_t i, float x, float y, float z, float nx, float ny,
                            float nz, float u, float v)
{
    if (m_Locked == nullptr || i >= m_VertexCount)
        return;
    m_Locked[i] = {x, y, z, nx, ny, nz, u, v};
}

void CMeshBuffer::Draw(double time, bool keepWorld)
{
    CPyre* pyre = GetPyre();
    Device::IDevice* device = pyre != nullptr ? pyre->GetDevice() : nullptr;
    if (device == nullptr)
        return;
    // keepWorld leaves the world the caller has set, which DrawCopies relies on for its shader
    // path.
    if (!keepWorld && !m_Frames.empty())
        pyre->SetWorld(m_Frames[SelectFrame(time, m_Frames.size())]);
    device->SetRenderState(Device::ERenderState::CullMode,
                           static_cast<std::uint32_t>(Device::ECull::None));
    if (!m_VertexBuffer)
        return;
    device->SetFVF(Device::kFvfMesh);
    device->SetColorStream(m_Colors);
    const std::uint32_t passes = pyre->BeginShading();
    for (std::uint32_t i = 0; i < passes; ++i)
    {
        pyre->BeginPass(i);
        device->SetStreamSource(0, m_VertexBuffer, 0, sizeof(Device::TMeshVertex));
        // The division drops an incomplete last triangle: 10 vertices without indices draw 3
        // triangles.
        if (m_IndexBuffer)
            device->DrawIndexed32(Device::EPrimitive::TriangleList, m_IndexBuffer,
                                  m_IndexCount / 3);
        else
            device->DrawPrimitive(Device::EPrimitive::TriangleList, 0, m_VertexCount / 3);
        pyre->EndPass();
    }
    pyre->EndShading();
    // The colour stream is device state, so it is cleared to keep later draws from picking up
    // these colours.
    device->SetColorStream(nullptr);
}

void CMeshBuffer::DrawCopies(const std::vector<Orka::Math::TMatrix>& worlds)
{
    CPyre* pyre = GetPyre();
    Device::IDevice* device = pyre != nullptr ? pyre->GetDevice() : nullptr;
    if (device == nullptr || worlds.empty())
        return;
    // A shader reads the world from its own parameters, set per pass.
    if (pyre->GetShader() != nullptr)
    {
        for (const Orka::Math::TMatrix& world : worlds)
        {
            pyre->SetWorld(world);
            Draw(0.0, true);
        }
        return;
    }
    // Leaves the last copy's world set, as the loop above does.
    pyre->SetWorld(worlds.back());
    device->SetRenderState(Device::ERenderState::CullMode,
                           static_cast<std::uint32_t>(Device::ECull::None));
    if (!m_VertexBuffer)
        return;
    device->SetFVF(Device::kFvfMesh);
    device->SetColorStream(m_Colors);
    // Without a shader: one pass, lighting off and the fixed transforms set.
    pyre->BeginShading();
    pyre->BeginPass(0);
    device->SetStreamSource(0, m_VertexBuffer, 0, sizeof(Device::TMeshVertex));
    if (m_IndexBuffer)
        device->DrawIndexed32Copies(Device::EPrimitive::TriangleList, m_IndexBuffer,
                                    m_IndexCount / 3, worlds.data(), worlds.size());
    else
        device->DrawPrimitiveCopies(Device::EPrimitive::TriangleList, 0, m_VertexCount / 3,
                                    worlds.data(), worlds.size());
    pyre->EndPass();
    pyre->EndShading();
    device->SetColorStream(nullptr);
}

} // namespace Orka::Pyre

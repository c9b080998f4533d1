// Vertex and index buffers of the OpenGL backend. Each keeps a CPU copy that
// Lock hands out and Unlock uploads, so the content survives anything that
// happens to the GL objects.

#include "orka/pyre/device/GlInternal.h"

#include <algorithm>
#include <cstring>

namespace Orka::Pyre::Device
{

// [SECTION] vertex buffer

CGlVertexBuffer::CGlVertexBuffer(std::shared_ptr<TGlShared> shared, std::uint32_t bytes)
    : m_Shared(std::move(shared)), m_Data(bytes, 0)
{
    glGenBuffers(1, &m_Name);
    m_Shared->Device->BindArrayBuffer(m_Name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_Data.size()), m_Data.data(), GL_DYNAMIC_DRAW);
}

CGlVertexBuffer::~CGlVertexBuffer()
{
    // The device clears this shared pointer when it dies, so a buffer that outlives it makes no GL
    // call here.
    if (m_Shared->Device)
    {
        // The device is told first, because GL may give the freed name to a later buffer and a
        // remembered binding would then point at the wrong one.
        m_Shared->Device->OnBufferDeleted(m_Name);
        glDeleteBuffers(1, &m_Name);
    }
}

void* CGlVertexBuffer::Lock(std::uint32_t flags)
{
    // A second Lock before Unlock gets null and leaves the first lock's read-only choice as it
    // was.
    if (m_Locked)
    {
        return nullptr;
    }
    m_Locked = true;
    m_ReadOnly = (flags & kLockReadOnly) != 0;
    return m_Data.data();
}

bool CGlVertexBuffer::Unlock()
{
    if (!m_Locked)
    {
        return false;
    }
    m_Locked = false;
    // A read-only lock skips the upload, so bytes written through it would stay in the CPU copy
    // until a later writable Unlock sends the whole array.
    if (!m_ReadOnly && m_Shared->Device)
    {
        // Whole new storage: a buffer rewritten every frame never waits for the
        // draws still reading the previous content.
        m_Shared->Device->BindArrayBuffer(m_Name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_Data.size()), m_Data.data(), GL_DYNAMIC_DRAW);
    }
    return true;
}

// [SECTION] index buffers

template <typename TIndex, typename TInterface, GLenum Usage>
TGlIndexBuffer<TIndex, TInterface, Usage>::TGlIndexBuffer(std::shared_ptr<TGlShared> shared,
                                                          std::uint32_t count)
    : m_Shared(std::move(shared)), m_Data(count, 0)
{
    glGenBuffers(1, &m_Name);
    Upload();
}

template <typename TIndex, typename TInterface, GLenum Usage>
TGlIndexBuffer<TIndex, TInterface, Usage>::~TGlIndexBuffer()
{
    if (m_Shared->Device)
    {
        m_Shared->Device->OnBufferDeleted(m_Name);
        glDeleteBuffers(1, &m_Name);
    }
}

template <typename TIndex, typename TInterface, GLenum Usage>
TIndex* TGlIndexBuffer<TIndex, TInterface, Usage>::Lock(std::uint32_t flags)
{
    if (m_Locked)
    {
        return nullptr;
    }
    m_Locked = true;
    m_ReadOnly = (flags & kLockReadOnly) != 0;
    return m_Data.data();
}

template <typename TIndex, typename TInterface, GLenum Usage>
bool TGlIndexBuffer<TIndex, TInterface, Usage>::Unlock()
{
    if (!m_Locked)
    {
        return false;
    }
    m_Locked = false;
    if (!m_ReadOnly)
    {
        // The largest index is worked out once per writable Unlock, even without a device, so that
        // draws can check their range without a scan: {0, 1, 2, 2, 1, 3} gives 3.
        m_MaxIndex = m_Data.empty() ? 0 : *std::max_element(m_Data.begin(), m_Data.end());
        if (m_Shared->Device)
            Upload();
    }
    return true;
}

template <typename TIndex, typename TInterface, GLenum Usage>
void TGlIndexBuffer<TIndex, TInterface, Usage>::Upload()
{
    m_Shared->Device->BindElementBuffer(m_Name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_Data.size() * sizeof(TIndex)), m_Data.data(),
                 Usage);
}

// The template's members are defined in this source file, so other files can link only against the
// combinations instantiated here; a new index type needs its own line.
template class TGlIndexBuffer<std::uint16_t, IIndexBuffer, GL_DYNAMIC_DRAW>;
template class TGlIndexBuffer<std::uint32_t, IIndexBuffer32, GL_STATIC_DRAW>;

} // namespace Orka::Pyre::Device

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
    if (m_Shared->Device)
    {
        m_Shared->Device->OnBufferDeleted(m_Name);
        glDeleteBuffers(1, &m_Name);
    }
}

void* CGlVertexBuffer::Lock(std::uint32_t flags)
{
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
    if (!m_ReadOnly && m_Shared->Device)
    {
        // Whole new storage: a buffer rewritten every frame never waits for the
        // draws still reading the previous content.
        m_Shared->Device->BindArrayBuffer(m_Name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_Data.size()), m_Data.data(), GL_DYNAMIC_DRAW);
    }
    return true;
}

// [SECTION] index buffer

CGlIndexBuffer::CGlIndexBuffer(std::shared_ptr<TGlShared> shared, std::uint32_t count)
    : m_Shared(std::move(shared)), m_Data(count, 0)
{
    glGenBuffers(1, &m_Name);
    m_Shared->Device->BindElementBuffer(m_Name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_Data.size() * 2), m_Data.data(),
                 GL_DYNAMIC_DRAW);
}

CGlIndexBuffer::~CGlIndexBuffer()
{
    if (m_Shared->Device)
    {
        m_Shared->Device->OnBufferDeleted(m_Name);
        glDeleteBuffers(1, &m_Name);
    }
}

std::uint16_t* CGlIndexBuffer::Lock(std::uint32_t flags)
{
    if (m_Locked)
    {
        return nullptr;
    }
    m_Locked = true;
    m_ReadOnly = (flags & kLockReadOnly) != 0;
    return m_Data.data();
}

bool CGlIndexBuffer::Unlock()
{
    if (!m_Locked)
    {
        return false;
    }
    m_Locked = false;
    if (!m_ReadOnly)
    {
        m_MaxIndex = m_Data.empty() ? 0 : *std::max_element(m_Data.begin(), m_Data.end());
    }
    if (!m_ReadOnly && m_Shared->Device)
    {
        m_Shared->Device->BindElementBuffer(m_Name);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_Data.size() * 2), m_Data.data(),
                     GL_DYNAMIC_DRAW);
    }
    return true;
}

// [SECTION] 32-bit index buffer

CGlIndexBuffer32::CGlIndexBuffer32(std::shared_ptr<TGlShared> shared, std::uint32_t count)
    : m_Shared(std::move(shared)), m_Data(count, 0)
{
    glGenBuffers(1, &m_Name);
    m_Shared->Device->BindElementBuffer(m_Name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_Data.size() * 4), m_Data.data(),
                 GL_STATIC_DRAW);
}

CGlIndexBuffer32::~CGlIndexBuffer32()
{
    if (m_Shared->Device)
    {
        m_Shared->Device->OnBufferDeleted(m_Name);
        glDeleteBuffers(1, &m_Name);
    }
}

std::uint32_t* CGlIndexBuffer32::Lock(std::uint32_t flags)
{
    if (m_Locked)
    {
        return nullptr;
    }
    m_Locked = true;
    m_ReadOnly = (flags & kLockReadOnly) != 0;
    return m_Data.data();
}

bool CGlIndexBuffer32::Unlock()
{
    if (!m_Locked)
    {
        return false;
    }
    m_Locked = false;
    if (!m_ReadOnly)
    {
        m_MaxIndex = m_Data.empty() ? 0 : *std::max_element(m_Data.begin(), m_Data.end());
    }
    if (!m_ReadOnly && m_Shared->Device)
    {
        m_Shared->Device->BindElementBuffer(m_Name);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_Data.size() * 4), m_Data.data(),
                     GL_STATIC_DRAW);
    }
    return true;
}

} // namespace Orka::Pyre::Device

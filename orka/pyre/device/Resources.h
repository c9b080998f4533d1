#pragma once
// Device resources: vertex buffers, 16- and 32-bit index buffers and textures. Each
// keeps a CPU copy where it is lockable, so its content survives a device
// reset (window resize, full-screen switch) without any action of the owner.
// Resources are shared handles; the device keeps what is bound alive.

#include "orka/pyre/device/Types.h"

#include <cstdint>
#include <memory>

namespace Orka::Pyre::Device
{

class IVertexBuffer
{
public:
    virtual ~IVertexBuffer() = default;

    // Size in bytes.
    virtual std::uint32_t GetSize() const = 0;

    // Pointer to the whole buffer's CPU copy, or null when already locked. With
    // kLockReadOnly the unlock uploads nothing.
    virtual void* Lock(std::uint32_t flags = 0) = 0;
    // Uploads what was written; false when the buffer was not locked.
    virtual bool Unlock() = 0;
};

class IIndexBuffer
{
public:
    virtual ~IIndexBuffer() = default;

    // Number of 16-bit indices.
    virtual std::uint32_t GetCount() const = 0;

    virtual std::uint16_t* Lock(std::uint32_t flags = 0) = 0;
    virtual bool Unlock() = 0;
};

// 32-bit indices, for meshes of more vertices than 16 bits can name.
class IIndexBuffer32
{
public:
    virtual ~IIndexBuffer32() = default;

    virtual std::uint32_t GetCount() const = 0;

    // The whole buffer's CPU copy, or null when already locked.
    virtual std::uint32_t* Lock(std::uint32_t flags = 0) = 0;
    virtual bool Unlock() = 0;
};

class ITexture
{
public:
    virtual ~ITexture() = default;

    virtual std::uint32_t GetWidth() const = 0;
    virtual std::uint32_t GetHeight() const = 0;
    virtual EFormat GetFormat() const = 0;

    // Description of level 0 (the only level that can be locked).
    virtual TSurfaceDesc GetLevelDesc() const = 0;

    // Locks level 0: rows top first, Pitch bytes apart, texels 0xAARRGGBB
    // (bytes B, G, R, A/X). False when already locked. A render-target texture
    // is read back from the GPU when locked.
    virtual bool LockRect(TLockedRect& out, std::uint32_t flags = 0) = 0;
    // Uploads the CPU copy (unless locked read-only); false when not locked.
    virtual bool UnlockRect() = 0;
};

using VertexBufferPtr = std::shared_ptr<IVertexBuffer>;
using IndexBufferPtr = std::shared_ptr<IIndexBuffer>;
using IndexBuffer32Ptr = std::shared_ptr<IIndexBuffer32>;
using TexturePtr = std::shared_ptr<ITexture>;

} // namespace Orka::Pyre::Device

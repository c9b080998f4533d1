#pragma once
// Plain types shared by the device layer and its callers: colours, render
// states, viewports, rectangles, texture formats and the two vertex layouts.
// Numeric values follow the conventions the calling code was written for, so
// values stored in files or written in tables can be passed through unchanged.

#include <cstdint>

namespace Orka::Pyre::Device
{

// 0xAARRGGBB
using Color = std::uint32_t;

constexpr Color MakeColor(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (Color(a) << 24) | (Color(r) << 16) | (Color(g) << 8) | Color(b);
}

// Clear flags, combined with |.
constexpr std::uint32_t kClearTarget = 1;
constexpr std::uint32_t kClearZBuffer = 2;

enum class ERenderState : std::uint32_t
{
    ZEnable = 7,             // bool, default true
    ZWriteEnable = 14,       // bool, default true
    SrcBlend = 19,           // EBlend, default One
    DestBlend = 20,          // EBlend, default Zero
    CullMode = 22,           // ECull, default CCW
    AlphaBlendEnable = 27,   // bool, default false
    Lighting = 137,          // bool, default true (the built-in pipeline never lights)
    ScissorTestEnable = 174, // bool, default false
    BlendFactor = 193,       // Color, default 0xFFFFFFFF
};

enum class EBlend : std::uint32_t
{
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BothSrcAlpha = 12,    // source = SrcAlpha and destination = InvSrcAlpha
    BothInvSrcAlpha = 13, // source = InvSrcAlpha and destination = SrcAlpha
    BlendFactor = 14,
    InvBlendFactor = 15,
};

// Which triangles are discarded, by their winding on screen (y down).
enum class ECull : std::uint32_t
{
    None = 1,
    CW = 2,
    CCW = 3,
};

enum class ETransform : std::uint32_t
{
    View = 2,
    Projection = 3,
    World = 256,
};

enum class EPrimitive : std::uint32_t
{
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// 32-bit texel formats: a texel is the value 0xAARRGGBB (X: unused, read as
// opaque), so the bytes in memory are B, G, R, A/X.
enum class EFormat : std::uint32_t
{
    Unknown = 0,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    // Four 16-bit floats a texel, for render targets that keep values outside
    // 0..1 (locking converts to 0xAARRGGBB clamped to 0..1).
    A16B16G16R16F = 113,
    // Four 32-bit floats a texel: render targets whose values must stay exact
    // beyond 16-bit floats' range and precision (indices, positions in pixels).
    A32B32G32R32F = 116,
};

enum class ETextureUsage : std::uint32_t
{
    Default = 0,      // lockable, CPU copy uploaded on unlock
    RenderTarget = 1, // can be bound with SetRenderTarget; has its own depth buffer
    PixelCopy = 2,    // a render target sampled texel for texel (nearest): holds
                      // pixels copied with IDevice::CopyTargetRect
};

// Lock flags.
constexpr std::uint32_t kLockReadOnly = 0x10;
constexpr std::uint32_t kLockDiscard = 0x2000;

// A viewport in pixels of the current render target, origin top-left, y down.
struct TViewport
{
    std::uint32_t X = 0;
    std::uint32_t Y = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 1.0f;

    friend bool operator==(const TViewport&, const TViewport&) = default;
};

// A pixel rectangle, origin top-left, y down; right and bottom are exclusive.
struct TPixelRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};

struct TSurfaceDesc
{
    EFormat Format = EFormat::Unknown;
    ETextureUsage Usage = ETextureUsage::Default;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

// What LockRect hands out: Pitch bytes from one row to the next, rows top first.
struct TLockedRect
{
    std::int32_t Pitch = 0;
    void* pBits = nullptr;
};

// Vertex layouts (flexible vertex format codes).
constexpr std::uint32_t kFvfXyz = 0x002;
constexpr std::uint32_t kFvfXyzRhw = 0x004;
constexpr std::uint32_t kFvfNormal = 0x010;
constexpr std::uint32_t kFvfDiffuse = 0x040;
constexpr std::uint32_t kFvfTex1 = 0x100;

// Pre-transformed screen vertex: x, y in pixels of the render target (pixel
// centres at integer coordinates, so x0 - 0.5 is the left edge of pixel x0),
// z depth 0..1, rhw 1/w, colour, texture coordinate.
constexpr std::uint32_t kFvfScreen = kFvfXyzRhw | kFvfDiffuse | kFvfTex1; // 324
struct TScreenVertex
{
    float x, y, z, rhw;
    Color color;
    float u, v;
};
static_assert(sizeof(TScreenVertex) == 28);

// Mesh vertex: position, normal, texture coordinate.
constexpr std::uint32_t kFvfMesh = kFvfXyz | kFvfNormal | kFvfTex1; // 274
struct TMeshVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(TMeshVertex) == 32);

// Text format flags for IFont::DrawText.
constexpr std::uint32_t kDtTop = 0x0;
constexpr std::uint32_t kDtLeft = 0x0;
constexpr std::uint32_t kDtCenter = 0x1;
constexpr std::uint32_t kDtRight = 0x2;
constexpr std::uint32_t kDtVCenter = 0x4;
constexpr std::uint32_t kDtBottom = 0x8;
constexpr std::uint32_t kDtNoClip = 0x100;
constexpr std::uint32_t kDtCenterAll = kDtCenter | kDtVCenter | kDtNoClip; // 261

} // namespace Orka::Pyre::Device

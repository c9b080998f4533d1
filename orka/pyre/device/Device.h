#pragma once
// The graphics device: frame, render states, transforms, viewport, buffers,
// textures, draws, effects and fonts. Callers keep the conventions the engine
// was written for (row-vector, left-handed matrices, depth 0..1, viewport and
// scissor in top-left pixel coordinates, 0xAARRGGBB colours); a backend
// converts. State persists until changed. The one backend is OpenGL 3.3 core
// (GlDevice.h).

#include "orka/math/Matrix.h"
#include "orka/pyre/device/Font.h"
#include "orka/pyre/device/ReadBack.h"
#include "orka/pyre/device/Resources.h"
#include "orka/pyre/device/ScreenProgram.h"
#include "orka/pyre/device/ShaderEffect.h"
#include "orka/pyre/device/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orka::Pyre::Device
{

// Pixels read back from a render target: 4 bytes R, G, B, A per pixel, rows
// top first, no padding. A read-back queue hands them over as the driver
// keeps them instead (Bgra, BottomFirst), for the consumer to reorder while
// it reads them anyway.
struct TImage
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    // The bytes of each pixel are B, G, R, A.
    bool Bgra = false;
    // The bottom row comes first.
    bool BottomFirst = false;
    std::vector<std::uint8_t> Rgba;

    // The pixel at (x, y) as 0xAARRGGBB; 0 outside the image.
    Color At(std::uint32_t x, std::uint32_t y) const;
};

class IDevice
{
public:
    virtual ~IDevice() = default;

    // [SECTION] frame
    // Clears the current render target's colour (kClearTarget) and/or depth
    // (kClearZBuffer) inside the current viewport, and inside the scissor
    // rectangle when the scissor test is on.
    virtual void Clear(std::uint32_t flags, Color color, float z) = 0;
    virtual bool BeginScene() = 0;
    virtual bool EndScene() = 0;

    // [SECTION] state
    virtual void SetRenderState(ERenderState state, std::uint32_t value) = 0;
    virtual std::uint32_t GetRenderState(ERenderState state) const = 0;
    virtual void SetTransform(ETransform which, const Orka::Math::TMatrix& m) = 0;
    virtual Orka::Math::TMatrix GetTransform(ETransform which) const = 0;
    virtual void SetViewport(const TViewport& vp) = 0;
    virtual TViewport GetViewport() const = 0;
    virtual void SetScissorRect(const TPixelRect& rect) = 0;
    virtual TPixelRect GetScissorRect() const = 0;
    // Stage 0 is the one the built-in pipeline samples; null unbinds.
    virtual void SetTexture(std::uint32_t stage, const TexturePtr& texture) = 0;
    virtual TexturePtr GetTexture(std::uint32_t stage) const = 0;

    // [SECTION] render targets
    // Null means the back buffer. Setting a render target sets the viewport to
    // the whole target (0, 0, width, height, 0, 1) and the scissor rectangle to
    // the whole target (the scissor test keeps its state). Only textures made
    // with ETextureUsage::RenderTarget or PixelCopy can be set; others return false.
    virtual TexturePtr GetRenderTarget() const = 0;
    virtual bool SetRenderTarget(const TexturePtr& target) = 0;
    // Copies the source rectangle of the current render target, pixel for
    // pixel, into the texture at x, y (row 0 at the top, as everywhere). The
    // texture must be a render target other than the current one and hold
    // the rectangle; else false and nothing copied. Scissor and states are
    // left as they were.
    virtual bool CopyTargetRect(const TPixelRect& source, const TexturePtr& texture,
                                std::uint32_t x, std::uint32_t y) = 0;
    // Description of the current render target (back buffer or texture).
    virtual TSurfaceDesc GetRenderTargetDesc() const = 0;
    virtual TSurfaceDesc GetBackBufferDesc() const = 0;
    // A reset: the back buffer takes the new size (after a window resize); the
    // viewport becomes the whole back buffer. Resources are kept.
    virtual void ResetBackBuffer(std::uint32_t width, std::uint32_t height) = 0;
    // Reads the current render target back.
    virtual TImage ReadPixels() = 0;
    // A queue that reads render targets back without waiting for the frame
    // (see ReadBack.h); null when the backend has none (use ReadPixels).
    // screenUnseen: nobody looks at the back buffer (a headless run), so
    // while the queue lives the device may draw the screen into targets of
    // its own instead, each frame's kept until it is read; ReadPixels and
    // copies of the screen see the current one.
    virtual std::unique_ptr<IReadBackQueue> CreateReadBackQueue(bool /*screenUnseen*/ = false)
    {
        return nullptr;
    }

    // [SECTION] frames in flight
    // Ends a frame for the driver: puts a fence behind it and waits until at
    // most maxFramesInFlight frames, this one included, are still queued. A
    // driver that nothing throttles (no display to swap to) would otherwise
    // queue work without bound; after this call, every frame but the newest
    // ones has really been drawn.
    virtual void FinishFrame(std::uint32_t /*maxFramesInFlight*/) {}
    // Sends to the driver what the device still holds back (a clear that a
    // later clear of the same target may cover); before the back buffer is
    // shown or read by anything but the device.
    virtual void SubmitPendingWork() {}

    // [SECTION] replay
    // While on, clears of and draws into the back buffer change no pixels and
    // return what they would have returned; everything else (render-target
    // textures, buffers, state) works as always. Reaching a frame by replaying
    // the frames before it needs what they leave behind, not their pictures.
    virtual void SetBackBufferDrawsSkipped(bool /*skipped*/) {}

    // [SECTION] geometry
    virtual VertexBufferPtr CreateVertexBuffer(std::uint32_t bytes) = 0;
    virtual IndexBufferPtr CreateIndexBuffer(std::uint32_t indexCount) = 0;
    // kFvfScreen (324) or kFvfMesh (274); any other layout makes draws do nothing.
    virtual void SetFVF(std::uint32_t fvf) = 0;
    virtual std::uint32_t GetFVF() const = 0;
    virtual void SetStreamSource(std::uint32_t stream, const VertexBufferPtr& buffer,
                                 std::uint32_t offsetBytes, std::uint32_t stride) = 0;
    virtual void SetIndices(const IndexBufferPtr& indices) = 0;
    // Per-vertex colours of kFvfMesh draws: one 0xAARRGGBB per vertex of
    // stream 0, which the vertex's colour (white without) becomes. Null, or
    // a buffer shorter than a draw needs: every vertex white.
    virtual void SetColorStream(const VertexBufferPtr& /*colors*/) {}
    // Draws primitiveCount primitives from stream 0 starting at startVertex.
    virtual bool DrawPrimitive(EPrimitive type, std::uint32_t startVertex,
                               std::uint32_t primitiveCount) = 0;
    // Indexed draw: index k refers to vertex baseVertex + index. minIndex and
    // vertexCount are hints and may be ignored.
    virtual bool DrawIndexedPrimitive(EPrimitive type, std::int32_t baseVertex,
                                      std::uint32_t minIndex, std::uint32_t vertexCount,
                                      std::uint32_t startIndex, std::uint32_t primitiveCount) = 0;
    // Draws from caller memory (copied at once); the stream source is left unset.
    virtual bool DrawPrimitiveUP(EPrimitive type, std::uint32_t primitiveCount,
                                 const void* vertices, std::uint32_t stride) = 0;
    // DrawPrimitive once per world matrix, in order, as if the world transform
    // were set to each in turn; it is left at the last one. A backend draws
    // them in one call where it can (the built-in program), else one by one.
    // True when every copy was drawn.
    virtual bool DrawPrimitiveCopies(EPrimitive type, std::uint32_t startVertex,
                                     std::uint32_t primitiveCount,
                                     const Orka::Math::TMatrix* worlds, std::size_t count)
    {
        bool drawn = true;
        for (std::size_t i = 0; i < count; ++i)
        {
            SetTransform(ETransform::World, worlds[i]);
            drawn = DrawPrimitive(type, startVertex, primitiveCount) && drawn;
        }
        return drawn;
    }

    // 32-bit indexed draws of stream 0: the first 3 (2, 1) x primitiveCount
    // indices of the buffer name its vertices. False, and nothing drawn, when
    // the buffer holds fewer or one of its indices names a vertex past the
    // stream's end.
    virtual IndexBuffer32Ptr CreateIndexBuffer32(std::uint32_t indexCount) = 0;
    virtual bool DrawIndexed32(EPrimitive type, const IndexBuffer32Ptr& indices,
                               std::uint32_t primitiveCount) = 0;
    // DrawIndexed32 once per world matrix, as DrawPrimitiveCopies does.
    virtual bool DrawIndexed32Copies(EPrimitive type, const IndexBuffer32Ptr& indices,
                                     std::uint32_t primitiveCount,
                                     const Orka::Math::TMatrix* worlds, std::size_t count)
    {
        bool drawn = true;
        for (std::size_t i = 0; i < count; ++i)
        {
            SetTransform(ETransform::World, worlds[i]);
            drawn = DrawIndexed32(type, indices, primitiveCount) && drawn;
        }
        return drawn;
    }

    // [SECTION] textures
    // Loads an image file (PNG, JPEG, BMP, TGA, ...) as A8R8G8B8 with mipmaps.
    // Failure: null, and one line on the debug output.
    virtual TexturePtr CreateTextureFromFile(const std::string& path) = 0;
    // The same from an image file's bytes already read (see ImageFile.h for
    // the size limits). Failure: null with the reason in *error.
    virtual TexturePtr CreateTextureFromMemory(const void* data, std::size_t size,
                                               std::string* error) = 0;
    // An empty (zeroed) texture, width and height at least 1.
    virtual TexturePtr CreateTexture(std::uint32_t width, std::uint32_t height, EFormat format,
                                     ETextureUsage usage = ETextureUsage::Default) = 0;

    // [SECTION] effects and fonts
    // Failure (missing file, parse or compile error): null, with the reason and
    // the compiler log on the debug output.
    virtual ShaderEffectPtr CreateEffectFromFile(const std::string& path) = 0;
    // Failure also puts the reason in *error (the parse error, or which pass
    // does not compile with the first line of the compiler log).
    virtual ShaderEffectPtr CreateEffectFromText(std::string_view text, std::string_view sourceName,
                                                 std::string* error = nullptr) = 0;
    // height < 0: character height in pixels; height > 0: cell height; 0: 16.
    // weight 400 regular, 700 bold. Null when no matching font file is found.
    virtual FontPtr CreateFont(int height, int weight, std::string_view faceName) = 0;
    // A fragment program drawn over the viewport (see ScreenProgram.h).
    // Failure: null, with the compiler log in *log.
    virtual ScreenProgramPtr CreateScreenProgram(std::string_view /*fragmentSource*/,
                                                 std::string* /*log*/)
    {
        return nullptr;
    }
};

} // namespace Orka::Pyre::Device

#pragma once
// Internals of the OpenGL backend shared by its source files: the device and
// the resource classes. Not for callers outside the device layer.

#include "orka/pyre/device/Device.h"
#include "orka/pyre/device/EffectFile.h"
#include "orka/pyre/device/GlDevice.h"
#include "orka/pyre/device/GlStateCache.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <epoxy/gl.h>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Orka::Pyre::Device
{

class CGlDevice;

// Shared by the device and every resource it made: lets a resource that
// outlives the device skip GL calls (the context may be gone by then).
struct TGlShared
{
    CGlDevice* Device = nullptr;
};

struct TGlEffectProgram;

class CGlVertexBuffer final : public IVertexBuffer
{
public:
    CGlVertexBuffer(std::shared_ptr<TGlShared> shared, std::uint32_t bytes);
    ~CGlVertexBuffer() override;
    std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(m_Data.size()); }
    void* Lock(std::uint32_t flags) override;
    bool Unlock() override;
    GLuint Name() const { return m_Name; }

private:
    std::shared_ptr<TGlShared> m_Shared;
    std::vector<std::uint8_t> m_Data;
    GLuint m_Name = 0;
    bool m_Locked = false;
    bool m_ReadOnly = false;
};

// An index buffer of 16- or 32-bit indices, kept in memory and uploaded
// whole on every unlock that may have written.
template <typename TIndex, typename TInterface, GLenum Usage>
class TGlIndexBuffer final : public TInterface
{
public:
    TGlIndexBuffer(std::shared_ptr<TGlShared> shared, std::uint32_t count);
    ~TGlIndexBuffer() override;
    std::uint32_t GetCount() const override { return static_cast<std::uint32_t>(m_Data.size()); }
    TIndex* Lock(std::uint32_t flags) override;
    bool Unlock() override;
    GLuint Name() const { return m_Name; }
    bool IsLocked() const { return m_Locked; }
    // The largest index of the whole buffer as uploaded: a draw checks it
    // against the stream, and needs no scan when every index fits.
    TIndex MaxIndex() const { return m_MaxIndex; }
    const TIndex* Data() const { return m_Data.data(); }

private:
    void Upload();

    std::shared_ptr<TGlShared> m_Shared;
    std::vector<TIndex> m_Data;
    GLuint m_Name = 0;
    TIndex m_MaxIndex = 0;
    bool m_Locked = false;
    bool m_ReadOnly = false;
};

// 16-bit indices are rewritten by their users; 32-bit ones hold a model's
// shared corners, written once.
using CGlIndexBuffer = TGlIndexBuffer<std::uint16_t, IIndexBuffer, GL_DYNAMIC_DRAW>;
using CGlIndexBuffer32 = TGlIndexBuffer<std::uint32_t, IIndexBuffer32, GL_STATIC_DRAW>;

class CGlTexture final : public ITexture
{
public:
    // pixels: width*height texels 0xAARRGGBB (B, G, R, A bytes) or null for zeros.
    CGlTexture(std::shared_ptr<TGlShared> shared, std::uint32_t width, std::uint32_t height,
               EFormat format, ETextureUsage usage, const std::uint8_t* pixels, bool mipmaps);
    ~CGlTexture() override;

    std::uint32_t GetWidth() const override { return m_Width; }
    std::uint32_t GetHeight() const override { return m_Height; }
    EFormat GetFormat() const override { return m_Format; }
    TSurfaceDesc GetLevelDesc() const override { return {m_Format, m_Usage, m_Width, m_Height}; }
    bool LockRect(TLockedRect& out, std::uint32_t flags) override;
    bool UnlockRect() override;

    bool Valid() const { return m_Name != 0; }
    GLuint Name() const { return m_Name; }
    GLuint Framebuffer() const { return m_Framebuffer; }
    bool IsRenderTarget() const { return m_Usage != ETextureUsage::Default; }
    bool HasMipmaps() const { return m_Mipmaps; }

private:
    std::shared_ptr<TGlShared> m_Shared;
    std::uint32_t m_Width;
    std::uint32_t m_Height;
    EFormat m_Format;
    ETextureUsage m_Usage;
    bool m_Mipmaps;
    std::vector<std::uint8_t> m_Data; // CPU copy (not kept for render targets)
    GLuint m_Name = 0;
    GLuint m_Framebuffer = 0;
    GLuint m_Depth = 0;
    bool m_Locked = false;
    bool m_ReadOnly = false;
};

// How the built-in program colours a fragment.
enum class EBuiltinShading : int
{
    Auto = -1,      // textured when stage 0 has a texture, else the vertex colour
    Untextured = 0, // vertex colour
    Textured = 1,   // texture rgb x vertex rgb, texture alpha
    Glyphs = 2,     // vertex colour, alpha x texture alpha
};

class CGlDevice final : public IDevice
{
public:
    explicit CGlDevice(const TGlDeviceOptions& options);
    ~CGlDevice() override;
    bool Init(std::string& error);

    // IDevice
    void Clear(std::uint32_t flags, Color color, float z) override;
    bool BeginScene() override;
    bool EndScene() override;
    void SetRenderState(ERenderState state, std::uint32_t value) override;
    std::uint32_t GetRenderState(ERenderState state) const override;
    void SetTransform(ETransform which, const Orka::Math::TMatrix& m) override;
    Orka::Math::TMatrix GetTransform(ETransform which) const override;
    void SetViewport(const TViewport& vp) override;
    TViewport GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const TPixelRect& rect) override;
    TPixelRect GetScissorRect() const override { return m_Scissor; }
    void SetTexture(std::uint32_t stage, const TexturePtr& texture) override;
    TexturePtr GetTexture(std::uint32_t stage) const override;
    TexturePtr GetRenderTarget() const override { return m_RenderTarget; }
    bool SetRenderTarget(const TexturePtr& target) override;
    bool CopyTargetRect(const TPixelRect& source, const TexturePtr& texture, std::uint32_t x,
                        std::uint32_t y) override;
    TSurfaceDesc GetRenderTargetDesc() const override;
    TSurfaceDesc GetBackBufferDesc() const override;
    void ResetBackBuffer(std::uint32_t width, std::uint32_t height) override;
    TImage ReadPixels() override;
    std::unique_ptr<IReadBackQueue> CreateReadBackQueue(bool screenUnseen) override;
    void FinishFrame(std::uint32_t maxFramesInFlight) override;
    void SetBackBufferDrawsSkipped(bool skipped) override
    {
        SubmitPendingClear();
        m_SkipBackBufferDraws = skipped;
    }
    void SubmitPendingWork() override { SubmitPendingClear(); }
    VertexBufferPtr CreateVertexBuffer(std::uint32_t bytes) override;
    IndexBufferPtr CreateIndexBuffer(std::uint32_t indexCount) override;
    void SetFVF(std::uint32_t fvf) override;
    std::uint32_t GetFVF() const override { return m_Fvf; }
    void SetStreamSource(std::uint32_t stream, const VertexBufferPtr& buffer,
                         std::uint32_t offsetBytes, std::uint32_t stride) override;
    void SetIndices(const IndexBufferPtr& indices) override;
    void SetColorStream(const VertexBufferPtr& colors) override { m_ColorStream = colors; }
    bool DrawPrimitive(EPrimitive type, std::uint32_t startVertex,
                       std::uint32_t primitiveCount) override;
    bool DrawIndexedPrimitive(EPrimitive type, std::int32_t baseVertex, std::uint32_t minIndex,
                              std::uint32_t vertexCount, std::uint32_t startIndex,
                              std::uint32_t primitiveCount) override;
    bool DrawPrimitiveUP(EPrimitive type, std::uint32_t primitiveCount, const void* vertices,
                         std::uint32_t stride) override;
    bool DrawPrimitiveCopies(EPrimitive type, std::uint32_t startVertex,
                             std::uint32_t primitiveCount, const Orka::Math::TMatrix* worlds,
                             std::size_t count) override;
    IndexBuffer32Ptr CreateIndexBuffer32(std::uint32_t indexCount) override;
    bool DrawIndexed32(EPrimitive type, const IndexBuffer32Ptr& indices,
                       std::uint32_t primitiveCount) override;
    bool DrawIndexed32Copies(EPrimitive type, const IndexBuffer32Ptr& indices,
                             std::uint32_t primitiveCount, const Orka::Math::TMatrix* worlds,
                             std::size_t count) override;
    TexturePtr CreateTextureFromFile(const std::string& path) override;
    TexturePtr CreateTextureFromMemory(const void* data, std::size_t size,
                                       std::string* error) override;
    TexturePtr CreateTexture(std::uint32_t width, std::uint32_t height, EFormat format,
                             ETextureUsage usage) override;
    ShaderEffectPtr CreateEffectFromFile(const std::string& path) override;
    ShaderEffectPtr CreateEffectFromText(std::string_view text, std::string_view sourceName,
                                         std::string* error = nullptr) override;
    FontPtr CreateFont(int height, int weight, std::string_view faceName) override;
    ScreenProgramPtr CreateScreenProgram(std::string_view fragmentSource,
                                         std::string* log) override;

    // [SECTION] screen programs
    // Puts the requested viewport, scissor and render states into GL for a
    // draw over the viewport and gives the map from gl_FragCoord to the
    // program's fragment position: x - map[0], map[1] + map[2] * y. False
    // when the draw is to leave the pixels alone (skipped back-buffer draws).
    bool PrepareScreenDraw(EFragOrigin origin, float map[3]);

    // [SECTION] cache entry points for the resources, effects and font
    void BindArrayBuffer(GLuint name) { m_Gl.BindArrayBuffer(name); }
    void BindElementBuffer(GLuint name) { m_Gl.BindElementBuffer(name); }
    void BindTextureUnit(GLuint unit, GLuint name) { m_Gl.BindTextureUnit(unit, name); }
    void BindFramebuffer(GLuint name) { m_Gl.BindFramebuffer(name); }
    void UseProgram(GLuint name) { m_Gl.UseProgram(name); }
    void OnBufferDeleted(GLuint name) { m_Gl.OnBufferDeleted(name); }
    void OnTextureDeleted(GLuint name, GLuint framebuffer)
    {
        m_Gl.OnTextureDeleted(name, framebuffer, m_ScreenFramebuffer);
    }
    void OnProgramDeleted(GLuint name)
    {
        m_Gl.OnProgramDeleted(name);
        if (m_EffectProgram == name)
            m_EffectProgram = 0;
    }
    GLuint WhiteTexture() const { return m_WhiteTexture; }
    const std::shared_ptr<TGlShared>& Shared() const { return m_Shared; }
    // Effect programs by their sources, while some effect holds each: the
    // effects of one file (and any with the same pass sources) share them.
    std::unordered_map<std::string, std::weak_ptr<TGlEffectProgram>>& EffectPrograms()
    {
        return m_EffectPrograms;
    }
    bool UsesVertexStageClipFix() const { return !m_HasClipControl; }

    // An effect pass in progress draws with its program instead of the built-in
    // one; 0 returns to the built-in program.
    void SetEffectProgram(GLuint program, GLint clipFixLocation);
    // Someone changed GL's scissor enable behind the cache's back.
    void ForgetScissorState()
    {
        m_Gl.ForgetScissorTest();
        m_StatesDirty = true;
    }
    void SetBuiltinShading(EBuiltinShading shading) { m_BuiltinShading = shading; }
    // Binds the current render target for reading and says its size and
    // whether GL holds its rows bottom first (the back buffer).
    TSurfaceDesc BindTargetForReading(bool& bottomFirst);
    // Sends the clear that waits for the next one (see Clear) to GL; before
    // anything draws into, reads or leaves the current target.
    void SubmitPendingClear();

    // [SECTION] the screen off the back buffer (GlOffscreenScreen.cpp)
    // While on, what would be drawn into the back buffer is drawn into
    // targets of the device's own with the back buffer's formats, one per
    // frame until it is read: the driver draws a frame while the next one is
    // being made, and reading a finished frame waits for nothing. For runs
    // where nobody sees the back buffer. False (and off) when the back
    // buffer's formats cannot be matched exactly, and while it is already on
    // (one read-back queue at a time takes the screen off the back buffer).
    bool BeginOffscreenScreen();
    // Back to the back buffer; targets not read are dropped.
    void EndOffscreenScreen();
    // Keeps the current screen target as it is for ReadScreen and goes on in
    // a free one. Returns the kept target (0 when the screen is the back
    // buffer or a texture is the render target).
    GLuint DetachScreen();
    // Reads a target DetachScreen kept (BGRA, top row first) and frees it.
    bool ReadScreen(GLuint framebuffer, TImage& image);
    // The colour texture and size of a kept target, for reading it elsewhere;
    // false when the framebuffer is no kept target.
    bool KeptScreenTexture(GLuint framebuffer, GLuint& texture, std::uint32_t& width,
                           std::uint32_t& height) const;
    // Frees a kept target read elsewhere.
    void ReleaseScreen(GLuint framebuffer);

private:
    // Whether the vertex layout and stride make a draw (what PrepareDraw checks first).
    bool CanDraw(std::uint32_t stride) const;
    // instanced: the mesh program that takes each copy's matrix from the
    // instance attributes (no effect program is set).
    bool PrepareDraw(std::uint32_t stride, bool instanced = false);
    void ApplyRenderStates();
    void ApplyViewportAndScissor();
    void ApplyClipOrigin();
    // colors: the per-vertex colour buffer of a mesh draw (ColorsFor), or 0.
    void SetupAttributes(GLuint buffer, std::uintptr_t offset, std::uint32_t stride,
                         GLuint colors = 0);
    // The colour stream's buffer when this is a mesh draw and it holds a
    // colour for each of `vertices` vertices; else 0.
    GLuint ColorsFor(std::uint64_t vertices) const;
    // Puts the instanced program and each copy's matrix in place; the caller
    // sets the attributes and draws count instances, then calls EndCopies.
    bool BeginCopies(const Orka::Math::TMatrix* worlds, std::size_t count);
    void EndCopies();
    // The 32-bit index buffer's indices all name vertices of stream 0.
    bool IndicesFit(const CGlIndexBuffer32& indices) const;
    bool IsBackBuffer() const { return m_RenderTarget == nullptr; }
    // The framebuffer draws go to now: the render target's, or the screen's.
    GLuint CurrentFramebuffer() const;
    // GL holds the current target's rows bottom first: the back buffer
    // itself. Texture targets and the screen drawn off the back buffer keep
    // row 0 at the top, as the driver keeps the back buffer in memory, so
    // that they are rasterised exactly as it is.
    bool IsBottomUp() const
    {
        return m_RenderTarget == nullptr && m_ScreenFramebuffer == m_DefaultFramebuffer;
    }
    // A draw that would be made but leaves the back buffer's pixels alone.
    bool SkipsDraw() const { return m_SkipBackBufferDraws && IsBackBuffer(); }
    std::uint32_t TargetHeight() const;
    std::uint32_t TargetWidth() const;

    std::shared_ptr<TGlShared> m_Shared;
    TGlDeviceOptions m_Options;
    bool m_HasClipControl = false;
    GLuint m_DefaultFramebuffer = 0;
    // What the device draws as the screen: the default framebuffer, or one
    // of m_ScreenTargets.
    GLuint m_ScreenFramebuffer = 0;
    struct TScreenTarget
    {
        GLuint Framebuffer = 0;
        GLuint Color = 0;
        std::uint32_t Width = 0;
        std::uint32_t Height = 0;
        bool Kept = false; // detached, not read yet
    };
    std::vector<TScreenTarget> m_ScreenTargets;
    GLuint m_ScreenDepth = 0; // shared: one context draws its frames in order
    GLenum m_ScreenColorFormat = 0;
    GLenum m_ScreenDepthFormat = 0; // 0: the back buffer has no depth
    GLenum m_ScreenDepthAttachment = 0;
    bool AddScreenTarget();
    void SizeScreenTarget(TScreenTarget& target);
    void ResizeOffscreenScreen();
    void DeleteScreenTargets();
    std::uint32_t m_BackWidth = 0;
    std::uint32_t m_BackHeight = 0;

    // Requested state.
    std::array<std::uint32_t, 256> m_States{};
    Orka::Math::TMatrix m_World, m_View, m_Projection;
    TViewport m_Viewport;
    TPixelRect m_Scissor;
    std::array<TexturePtr, 8> m_Textures;
    TexturePtr m_RenderTarget;
    std::uint32_t m_Fvf = 0;
    VertexBufferPtr m_Stream;
    std::uint32_t m_StreamOffset = 0;
    std::uint32_t m_StreamStride = 0;
    IndexBufferPtr m_Indices;
    VertexBufferPtr m_ColorStream;
    EBuiltinShading m_BuiltinShading = EBuiltinShading::Auto;
    GLuint m_EffectProgram = 0;
    GLint m_EffectClipFix = -1;
    bool m_InScene = false;
    bool m_SkipBackBufferDraws = false;
    // The last clear of the current target, not yet sent (Mask 0: none).
    struct TPendingClear
    {
        GLbitfield Mask = 0;
        Color Argb = 0;
        float Z = 1.0f;
        TPixelRect Rect{};
    };
    TPendingClear m_PendingClear;

    // Dirty flags between the requested state and GL.
    bool m_StatesDirty = true;
    bool m_ViewportDirty = true;

    // What GL has now.
    CGlStateCache m_Gl;

    // One variant of the built-in program per vertex format and shading, so
    // that no draw pays for branches or inputs it does not use (on a software
    // rasteriser every vertex and fragment instruction is CPU time). Built on
    // first use; each keeps the uniform values it was last sent.
    struct TBuiltinProgram
    {
        GLuint Name = 0;
        bool Failed = false;
        GLint LocWvp = -1, LocViewport = -1, LocClipFix = -1;
        std::uint64_t MatrixGeneration = 0; // 0: never sent
        float Viewport[4] = {-1, -1, -1, -1};
        float ClipFix[2] = {0, 0};
    };
    static constexpr int kShadingVariants = 3;
    // Mesh, screen and instanced mesh programs.
    static constexpr int kBuiltinKinds = 3;
    TBuiltinProgram* BuiltinProgram(bool screen, EBuiltinShading shading, bool instanced = false);

    GLuint m_Vao = 0;
    std::array<TBuiltinProgram, kBuiltinKinds * kShadingVariants> m_Builtin{};
    std::unordered_map<std::string, std::weak_ptr<TGlEffectProgram>> m_EffectPrograms;
    std::uint64_t m_MatrixGeneration = 1;
    std::uint64_t m_WvpGeneration = 0;
    Orka::Math::TMatrix m_Wvp;
    GLuint m_StreamBuffer = 0;
    std::uint32_t m_StreamCapacity = 0;
    std::uint32_t m_StreamPos = 0;
    GLuint m_WhiteTexture = 0;
    // The copies' world-view-projection matrices of an instanced draw, column
    // by column, orphaned at every draw; and their staging on the CPU.
    GLuint m_InstanceBuffer = 0;
    std::vector<float> m_InstanceData;
    // One fence per frame still queued in the driver, oldest first.
    std::deque<GLsync> m_FrameFences;
};

// Reads the device's screen targets (see CGlDevice::DetachScreen) on a
// thread of its own, through a context that shares the device's objects, in
// the order asked (GlScreenReader.cpp).
class CGlScreenReader
{
public:
    // Null when no shared context can be made on another thread.
    static std::unique_ptr<CGlScreenReader> Start();
    ~CGlScreenReader();
    CGlScreenReader(const CGlScreenReader&) = delete;
    CGlScreenReader& operator=(const CGlScreenReader&) = delete;

    // Reads the texture's pixels once the fence is passed (it becomes the
    // reader's). The texture must stay until the read is taken.
    void Read(GLuint texture, std::uint32_t width, std::uint32_t height, GLsync fence);
    // Waits for the oldest read and moves its pixels into image (BGRA, top
    // row first). False when nothing was asked or the read failed.
    bool Take(TImage& image);

private:
    CGlScreenReader() = default;
    void Run(std::promise<bool>& started);

    struct TRead
    {
        GLuint Texture = 0;
        std::uint32_t Width = 0;
        std::uint32_t Height = 0;
        GLsync Fence = nullptr;
        std::vector<std::uint8_t> Pixels;
        bool Done = false;
        bool Ok = false;
    };
    void* m_Display = nullptr;
    void* m_Context = nullptr;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::deque<TRead> m_Reads; // oldest first
    std::size_t m_Next = 0;    // the first read not done
    std::vector<std::vector<std::uint8_t>> m_Buffers;
    bool m_Stop = false;
};

// Factories of the effect and font implementations.
ShaderEffectPtr CreateGlShaderEffect(CGlDevice& device, std::string_view text,
                                     std::string_view sourceName, std::string* error);
FontPtr CreateGlFont(CGlDevice& device, int height, int weight, std::string_view faceName);
ScreenProgramPtr CreateGlScreenProgram(CGlDevice& device, std::string_view fragmentSource,
                                       std::string* log);

// Waits until the fence is passed (flushing the commands before it). False
// when the driver reports a failure.
bool GlWaitSync(GLsync fence);

// Compiles and links a program; on failure returns 0 and appends the log.
GLuint GlBuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                      std::string& log);

// The stream buffer that vertices drawn from memory go through: its first
// size, and the most one draw may send.
constexpr std::uint32_t kInitialStreamBytes = 1u << 20;
constexpr std::uint32_t kMaxStreamBytes = 64u << 20;

// Vertex attribute locations shared by the built-in program and effect programs.
constexpr GLuint kAttribPosition = 0;
constexpr GLuint kAttribNormal = 1;
constexpr GLuint kAttribTexCoord = 2;
constexpr GLuint kAttribColor = 3;
// The four columns of an instanced copy's world-view-projection matrix.
constexpr GLuint kAttribInstanceMatrix = 4;

// The text added after an effect's vertex program when depth and y are fixed
// in the vertex stage (no glClipControl): its main is renamed and wrapped.
extern const char* const kGlClipFixPrefix;
extern const char* const kGlClipFixSuffix;

} // namespace Orka::Pyre::Device

// The OpenGL 3.3 core device. Requested state is kept here and reaches GL only
// at the next draw or clear, and only the parts that changed (a small cache of
// what GL has), so that thousands of small draws per frame stay cheap.
//
// Conventions converted here:
// - matrices are row-major with row vectors; they are uploaded transposed so
//   that GLSL "v * M" is the same product;
// - depth 0..1 and the y direction: glClipControl(origin, GL_ZERO_TO_ONE),
//   with the origin flipped for render-target textures so that their row 0 is
//   the top row; without glClipControl both are fixed in the vertex stage;
// - viewport and scissor are top-left pixel rectangles, flipped for the back
//   buffer;
// - pre-transformed vertices (pixel centres at integer coordinates) are mapped
//   through the current viewport in the built-in vertex program.

#include "orka/pyre/device/GlInternal.h"
#include "orka/pyre/device/ImageFile.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/FileAccess.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace Orka::Pyre::Device
{

namespace
{

// Filters what SetRenderState stores: a value that fits the state array but is not listed here is
// ignored without an error.
bool IsKnownState(ERenderState s)
{
    switch (s)
    {
    case ERenderState::ZEnable:
    case ERenderState::ZWriteEnable:
    case ERenderState::SrcBlend:
    case ERenderState::DestBlend:
    case ERenderState::CullMode:
    case ERenderState::AlphaBlendEnable:
    case ERenderState::Lighting:
    case ERenderState::ScissorTestEnable:
    case ERenderState::BlendFactor:
        return true;
    }
    return false;
}

} // namespace

// [SECTION] creation

std::unique_ptr<IDevice> CreateGlDevice(const TGlDeviceOptions& options)
{
    auto device = std::make_unique<CGlDevice>(options);
    std::string error;
    // On failure the unique_ptr destroys the half-built device, so the destructor also has to cope
    // with an Init that stopped early.
    if (!device->Init(error))
    {
        Orka::DebugOutput("Error, cannot create the OpenGL device: " + error + "\n");
        return nullptr;
    }
    return device;
}

CGlDevice::CGlDevice(const TGlDeviceOptions& options)
    : m_Shared(std::make_shared<TGlShared>()), m_Options(options)
{
    // Every buffer made by this device holds the same shared block and reaches the device through
    // this raw pointer, which the destructor sets to null.
    m_Shared->Device = this;
    m_World = m_View = m_Projection = Orka::Math::MatrixIdentity();
    // These are the values in force before the first SetRenderState: depth test and depth writes
    // on, blending off, and a One/Zero blend pair that would replace the target's pixel.
    m_States[std::size_t(ERenderState::ZEnable)] = 1;
    m_States[std::size_t(ERenderState::ZWriteEnable)] = 1;
    m_States[std::size_t(ERenderState::SrcBlend)] = std::uint32_t(EBlend::One);
    m_States[std::size_t(ERenderState::DestBlend)] = std::uint32_t(EBlend::Zero);
    m_States[std::size_t(ERenderState::CullMode)] = std::uint32_t(ECull::CCW);
    m_States[std::size_t(ERenderState::AlphaBlendEnable)] = 0;
    m_States[std::size_t(ERenderState::Lighting)] = 1;
    m_States[std::size_t(ERenderState::ScissorTestEnable)] = 0;
    m_States[std::size_t(ERenderState::BlendFactor)] = 0xFFFFFFFFu;
}

bool CGlDevice::Init(std::string& error)
{
    // The version comes as ten times the major number plus the minor one, so a 3.2 context gives
    // 32, fails the test and is reported as "3.2".
    if (epoxy_gl_version() < 33)
    {
        error = "OpenGL 3.3 or newer is needed, the context offers " +
                std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return false;
    }
    // glClipControl became core in OpenGL 4.5 and older contexts may offer it as an extension.
    // When it is absent or switched off by the option, PrepareDraw passes a y sign to the vertex
    // stage instead.
    m_HasClipControl = !m_Options.ForceVertexStageClipFix &&
                       (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
    // Whatever framebuffer is bound at creation is taken as the back buffer, since some windowing
    // layers do not use name 0. The destructor binds it again.
    GLint fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    m_DefaultFramebuffer = static_cast<GLuint>(fb);
    m_ScreenFramebuffer = m_DefaultFramebuffer;
    m_Gl.NoteFramebuffer(m_DefaultFramebuffer);
    // A zero size becomes 1, so the back buffer, its viewport and its scissor rectangle are not
    // empty at the start.
    m_BackWidth = std::max<std::uint32_t>(1, m_Options.BackBufferWidth);
    m_BackHeight = std::max<std::uint32_t>(1, m_Options.BackBufferHeight);
    m_Viewport = {0, 0, m_BackWidth, m_BackHeight, 0.0f, 1.0f};
    m_Scissor = {0, 0, static_cast<std::int32_t>(m_BackWidth),
                 static_cast<std::int32_t>(m_BackHeight)};

    // The variant every 2D draw uses; the others are built on first use.
    if (!BuiltinProgram(true, EBuiltinShading::Untextured))
    {
        error = "the built-in program does not build";
        return false;
    }

    glGenVertexArrays(1, &m_Vao);
    // The core profile has no usable default vertex array object: attribute pointers and draws
    // need one bound.
    glBindVertexArray(m_Vao);
    glEnableVertexAttribArray(kAttribPosition);
    glEnableVertexAttribArray(kAttribTexCoord);
    // GL reads these constants wherever the matching array is disabled: a mesh without a colour
    // stream is white, and a pre-transformed vertex has a zero normal.
    glVertexAttrib4f(kAttribColor, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(kAttribNormal, 0.0f, 0.0f, 0.0f, 0.0f);

    glGenBuffers(1, &m_InstanceBuffer);
    glGenBuffers(1, &m_StreamBuffer);
    BindArrayBuffer(m_StreamBuffer);
    m_StreamCapacity = kInitialStreamBytes;
    // Only storage is reserved here; DrawPrimitiveUP fills it piece by piece and enlarges it when
    // a single draw needs more.
    glBufferData(GL_ARRAY_BUFFER, m_StreamCapacity, nullptr, GL_STREAM_DRAW);

    const std::uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &m_WhiteTexture);
    BindTextureUnit(0, m_WhiteTexture);
    // PrepareDraw binds this single white texel when a textured shading was chosen but stage 0 has
    // no valid texture, so the sampler still reads a defined value.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Pixel rows are tightly packed in both directions. With GL's default alignment of 4, a row of
    // 3 bytes would be taken to occupy 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Equal depth passes, so a second pass over the same geometry is still drawn; GL's own
    // default, GL_LESS, would reject it.
    glDepthFunc(GL_LEQUAL);
    if (m_HasClipControl)
    {
        m_Gl.SetClipOrigin(false, true);
    }
    // GL keeps an error until it is read, so one query at the end covers all the set-up calls
    // above.
    if (glGetError() != GL_NO_ERROR)
    {
        error = "GL reported an error while setting up";
        return false;
    }
    return true;
}

CGlDevice::~CGlDevice()
{
    // This comes first: buffers released below, and those callers still hold, then see no device
    // and neither call back into this half-destroyed object nor touch GL.
    m_Shared->Device = nullptr;
    for (GLsync fence : m_FrameFences)
    {
        glDeleteSync(fence);
    }
    m_Textures = {};
    m_RenderTarget.reset();
    m_Stream.reset();
    m_Indices.reset();
    DeleteScreenTargets();
    m_Gl.BindFramebuffer(m_DefaultFramebuffer);
    glDeleteTextures(1, &m_WhiteTexture);
    glDeleteBuffers(1, &m_StreamBuffer);
    glDeleteBuffers(1, &m_InstanceBuffer);
    glDeleteVertexArrays(1, &m_Vao);
    for (const TBuiltinProgram& program : m_Builtin)
    {
        if (program.Name)
        {
            glDeleteProgram(program.Name);
        }
    }
    if (m_HasClipControl)
    {
        // These are GL's defaults, put back so that later users of the same context find the clip
        // space they expect.
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
}
// [SECTION] frame

void CGlDevice::Clear(std::uint32_t flags, Color color, float z)
{
    // A clear is skipped under the same test as a draw, and an earlier pending clear stays as it
    // is.
    if (SkipsDraw())
    {
        return;
    }
    TPendingClear clear;
    if (flags & kClearTarget)
    {
        clear.Mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearZBuffer)
    {
        clear.Mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (!clear.Mask)
    {
        return;
    }
    clear.Argb = color;
    clear.Z = std::clamp(z, 0.0f, 1.0f);
    // The clear covers the viewport, cut to the scissor rectangle when it is on.
    std::int64_t l = m_Viewport.X, t = m_Viewport.Y;
    // The edges are 64-bit so that adding a large width or height to the corner cannot wrap
    // around.
    std::int64_t r = l + m_Viewport.Width, b = t + m_Viewport.Height;
    // With a viewport of 0,0 to 640,480 and a scissor of 100,50 to 300,700, the rectangle that
    // remains is 100,50 to 300,480.
    if (m_States[std::size_t(ERenderState::ScissorTestEnable)])
    {
        l = std::max<std::int64_t>(l, m_Scissor.left);
        t = std::max<std::int64_t>(t, m_Scissor.top);
        r = std::min<std::int64_t>(r, m_Scissor.right);
        b = std::min<std::int64_t>(b, m_Scissor.bottom);
    }
    // An empty intersection clears nothing, and returning here also keeps it from replacing the
    // pending clear.
    if (r <= l || b <= t)
    {
        return;
    }
    clear.Rect = {std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b)};
    // The clear waits for what comes next: a clear of the same target that
    // covers it and writes everything it writes makes it unseen, and it is
    // dropped (a frame often clears the whole target, then all of it again
    // or a part in another colour).
    if (m_PendingClear.Mask != 0)
    {
        const TPixelRect& p = m_PendingClear.Rect;
        // Both the mask and the rectangle must cover the old clear. A pending colour clear is
        // dropped when colour and depth are cleared over the same area, but a pending colour and
        // depth clear followed by colour alone must be submitted, or its depth part would be lost.
        const bool covered = (clear.Mask & m_PendingClear.Mask) == m_PendingClear.Mask &&
                             clear.Rect.left <= p.left && clear.Rect.top <= p.top &&
                             clear.Rect.right >= p.right && clear.Rect.bottom >= p.bottom;
        if (!covered)
        {
            SubmitPendingClear();
        }
    }
    // Nothing has reached GL for this clear yet. Draws, screen programs, target changes, target
    // copies and back-buffer resizes each call SubmitPendingClear before doing their own work.
    m_PendingClear = clear;
}

void CGlDevice::SubmitPendingClear()
{
    if (m_PendingClear.Mask == 0)
    {
        return;
    }
    // The member is emptied before any GL work, so a call that came back here from the steps below
    // would return at once instead of clearing twice.
    const TPendingClear clear = m_PendingClear;
    m_PendingClear = {};
    // Clears wait only while the target stays the same: it is still bound.
    BindFramebuffer(CurrentFramebuffer());
    if (clear.Mask & GL_COLOR_BUFFER_BIT)
    {
        const Color color = clear.Argb;
        // The colour is packed as ARGB with eight bits per channel: 0x80FF0000 becomes red 1,
        // green 0, blue 0 and alpha 128/255, about 0.5.
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
    }
    if (clear.Mask & GL_DEPTH_BUFFER_BIT)
    {
        glClearDepth(clear.Z);
        // glClear obeys the depth mask, so with depth writes requested off the depth buffer would
        // otherwise keep its old content.
        m_Gl.SetDepthMask(true);
    }
    ApplyClipOrigin();
    const TPixelRect& rect = clear.Rect;
    const std::int64_t h = TargetHeight();
    // GL measures the scissor from row 0 of the framebuffer, which is the bottom row of the back
    // buffer. For a height of 480 and a rectangle from row 10 to row 110, y is 480 - 110 = 370.
    const std::int64_t y = IsBottomUp() ? h - rect.bottom : rect.top;
    // glClear ignores the viewport but obeys the scissor test, so the scissor is what confines the
    // clear to its rectangle, even when the caller has the test switched off.
    m_Gl.EnableScissorTest(true);
    glScissor(GLint(rect.left), GLint(y), GLsizei(rect.right - rect.left),
              GLsizei(rect.bottom - rect.top));
    glClear(clear.Mask);
    // The scissor rectangle, the scissor test and perhaps the depth mask no longer match what was
    // requested; both flags make the next draw apply them again.
    m_ViewportDirty = true;
    m_StatesDirty = true;
}

bool CGlDevice::BeginScene()
{
    // The flag only enforces pairing: a second BeginScene without an EndScene fails, as does an
    // EndScene without a BeginScene. Neither call does any GL work.
    if (m_InScene)
    {
        return false;
    }
    m_InScene = true;
    return true;
}

bool CGlDevice::EndScene()
{
    if (!m_InScene)
    {
        return false;
    }
    m_InScene = false;
    return true;
}

// [SECTION] state

void CGlDevice::SetRenderState(ERenderState state, std::uint32_t value)
{
    const auto index = std::size_t(state);
    // The range test has to come before the array is indexed.
    if (index >= m_States.size() || !IsKnownState(state))
    {
        return;
    }
    // Setting the value already stored leaves the flag alone, so repeated requests do not make the
    // next draw apply the states again.
    if (m_States[index] != value)
    {
        m_States[index] = value;
        m_StatesDirty = true;
    }
}

std::uint32_t CGlDevice::GetRenderState(ERenderState state) const
{
    const auto index = std::size_t(state);
    return index < m_States.size() ? m_States[index] : 0;
}

void CGlDevice::SetTransform(ETransform which, const Orka::Math::TMatrix& m)
{
    switch (which)
    {
    case ETransform::World:
        m_World = m;
        break;
    case ETransform::View:
        m_View = m;
        break;
    case ETransform::Projection:
        m_Projection = m;
        break;
    default:
        return;
    }
    // PrepareDraw compares this counter with the one stored in each built-in program and uploads
    // the matrix only when they differ. It advances even when the new matrix equals the old one;
    // an unknown transform returns above without advancing it.
    ++m_MatrixGeneration;
}

Orka::Math::TMatrix CGlDevice::GetTransform(ETransform which) const
{
    switch (which)
    {
    case ETransform::World:
        return m_World;
    case ETransform::View:
        return m_View;
    case ETransform::Projection:
        return m_Projection;
    }
    return Orka::Math::MatrixIdentity();
}

void CGlDevice::SetViewport(const TViewport& vp)
{
    m_Viewport = vp;
    // A pending clear need not be submitted here, because its rectangle was worked out from the
    // viewport and scissor in force when Clear was called.
    m_ViewportDirty = true;
}

void CGlDevice::SetScissorRect(const TPixelRect& rect)
{
    m_Scissor = rect;
    // The scissor shares the viewport's dirty flag because one function applies both.
    m_ViewportDirty = true;
}

void CGlDevice::SetTexture(std::uint32_t stage, const TexturePtr& texture)
{
    // The slot keeps a shared reference, so the texture lives at least as long as it is set here.
    // A stage beyond the array is ignored.
    if (stage < m_Textures.size() && m_Textures[stage] != texture)
    {
        m_Textures[stage] = texture;
    }
}

TexturePtr CGlDevice::GetTexture(std::uint32_t stage) const
{
    return stage < m_Textures.size() ? m_Textures[stage] : nullptr;
}

std::uint32_t CGlDevice::TargetWidth() const
{
    return m_RenderTarget ? m_RenderTarget->GetWidth() : m_BackWidth;
}

std::uint32_t CGlDevice::TargetHeight() const
{
    return m_RenderTarget ? m_RenderTarget->GetHeight() : m_BackHeight;
}

bool CGlDevice::SetRenderTarget(const TexturePtr& target)
{
    // The waiting clear belongs to the old target and stores no target of its own, so it must
    // reach GL before the binding changes.
    SubmitPendingClear();
    if (target)
    {
        auto* gl = dynamic_cast<CGlTexture*>(target.get());
        // A refused texture returns before anything is changed except the submitted clear: the
        // previous target, viewport and scissor all stay in force.
        if (!gl || !gl->IsRenderTarget() || !gl->Framebuffer())
        {
            return false;
        }
        BindFramebuffer(gl->Framebuffer());
    }
    else
    {
        BindFramebuffer(m_ScreenFramebuffer);
    }
    m_RenderTarget = target;
    // TargetWidth and TargetHeight read m_RenderTarget, so it has to be assigned first. Both
    // rectangles are reset to the whole new target, which means a caller wanting a smaller
    // viewport must set it after this call.
    m_Viewport = {0, 0, TargetWidth(), TargetHeight(), 0.0f, 1.0f};
    m_Scissor = {0, 0, std::int32_t(TargetWidth()), std::int32_t(TargetHeight())};
    m_ViewportDirty = true;
    m_StatesDirty = true; // the cull winding depends on the target
    return true;
}

bool CGlDevice::CopyTargetRect(const TPixelRect& source, const TexturePtr& texture, std::uint32_t x,
                               std::uint32_t y)
{
    // The waiting clear may cover the source pixels, so it has to land before they are read.
    SubmitPendingClear();
    auto* gl = dynamic_cast<CGlTexture*>(texture.get());
    // The current target is refused as the destination because the blit would then read and write
    // the same framebuffer.
    if (gl == nullptr || !gl->IsRenderTarget() || !gl->Framebuffer() || texture == m_RenderTarget)
        return false;
    // 64-bit arithmetic keeps the range tests below correct for extreme coordinates. The copy is
    // not cut to fit: a rectangle reaching outside either surface is refused as a whole.
    const std::int64_t width = std::int64_t(source.right) - source.left;
    const std::int64_t height = std::int64_t(source.bottom) - source.top;
    if (width <= 0 || height <= 0 || source.left < 0 || source.top < 0 ||
        source.right > std::int64_t(TargetWidth()) ||
        source.bottom > std::int64_t(TargetHeight()) ||
        std::int64_t(x) + width > std::int64_t(gl->GetWidth()) ||
        std::int64_t(y) + height > std::int64_t(gl->GetHeight()))
        return false;
    // While back-buffer draws are skipped its pixels are not the frame's:
    // nothing is copied.
    if (SkipsDraw())
        return false;
    // The back buffer holds its rows bottom first, texture targets top
    // first: a copy from the back buffer is turned upside down.
    const GLint from = GLint(CurrentFramebuffer());
    const GLint h = GLint(TargetHeight());
    const GLint sx0 = GLint(source.left), sx1 = GLint(source.right);
    // On a back buffer 480 rows high, source rows 10 to 110 become GL rows 370 to 470. Copied to y
    // = 0, the destination rows are swapped to run from 100 to 0, so GL row 470, the top of the
    // source, lands on row 0 of the texture.
    const GLint sy0 = IsBottomUp() ? h - GLint(source.bottom) : GLint(source.top);
    const GLint sy1 = IsBottomUp() ? h - GLint(source.top) : GLint(source.bottom);
    const GLint dx0 = GLint(x), dx1 = GLint(x + std::uint32_t(width));
    GLint dy0 = GLint(y), dy1 = GLint(y + std::uint32_t(height));
    if (IsBottomUp())
        std::swap(dy0, dy1);
    // A blit obeys the scissor test, so it is switched off to keep the copy whole; the dirty flag
    // lets the next draw restore the requested setting.
    m_Gl.EnableScissorTest(false);
    m_StatesDirty = true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(from));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl->Framebuffer());
    glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The two direct binds above bypass the cache in m_Gl, so the current target is bound again
    // through it to bring GL and the cache back into step.
    m_Gl.RebindFramebuffer(GLuint(from));
    return true;
}

TSurfaceDesc CGlDevice::GetRenderTargetDesc() const
{
    if (m_RenderTarget)
    {
        return m_RenderTarget->GetLevelDesc();
    }
    return GetBackBufferDesc();
}

TSurfaceDesc CGlDevice::GetBackBufferDesc() const
{
    return {EFormat::X8R8G8B8, ETextureUsage::RenderTarget, m_BackWidth, m_BackHeight};
}

void CGlDevice::ResetBackBuffer(std::uint32_t width, std::uint32_t height)
{
    // SubmitPendingClear flips its rectangle with the target's height, so it must run while the
    // old back-buffer size is still stored.
    SubmitPendingClear();
    m_BackWidth = std::max<std::uint32_t>(1, width);
    m_BackHeight = std::max<std::uint32_t>(1, height);
    ResizeOffscreenScreen();
    // While a texture is the target, its viewport and scissor stay as they are; switching back to
    // the back buffer through SetRenderTarget picks up the new size.
    if (!m_RenderTarget)
    {
        m_Viewport = {0, 0, m_BackWidth, m_BackHeight, 0.0f, 1.0f};
        m_Scissor = {0, 0, std::int32_t(m_BackWidth), std::int32_t(m_BackHeight)};
        m_ViewportDirty = true;
    }
}
// [SECTION] textures, effects, fonts

TexturePtr CGlDevice::CreateTextureFromFile(const std::string& path)
{
    std::vector<char> bytes;
    std::string error;
    TexturePtr texture;
    // Either step can fail and leave its reason in error, so the single message below serves both.
    if (ReadRegularFile(path, ImageFileLimit, bytes, error))
        texture = CreateTextureFromMemory(bytes.data(), bytes.size(), &error);
    if (!texture)
        Orka::DebugOutput("Error, cannot load texture '" + path + "': " + error + "\n");
    return texture;
}

TexturePtr CGlDevice::CreateTextureFromMemory(const void* data, std::size_t size,
                                              std::string* error)
{
    std::string reason;
    TDecodedImage image;
    if (!DecodeImage(data, size, image, reason))
    {
        if (error)
            *error = reason;
        return nullptr;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The limit is checked before the texture object is made, so an oversized image gets its own
    // message instead of the general failure below.
    if (image.Width > std::uint32_t(maxSize) || image.Height > std::uint32_t(maxSize))
    {
        if (error)
            *error = "image of " + std::to_string(image.Width) + "x" +
                     std::to_string(image.Height) + " is larger than the graphics device allows";
        return nullptr;
    }
    auto texture =
        std::make_shared<CGlTexture>(m_Shared, image.Width, image.Height, EFormat::A8R8G8B8,
                                     ETextureUsage::Default, image.Texels.get(), true);
    if (!texture->Valid())
    {
        if (error)
            *error = "the graphics device cannot make a texture of " + std::to_string(image.Width) +
                     "x" + std::to_string(image.Height);
        return nullptr;
    }
    return texture;
}

TexturePtr CGlDevice::CreateTexture(std::uint32_t width, std::uint32_t height, EFormat format,
                                    ETextureUsage usage)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Zero sizes, sizes beyond the GL limit and formats other than these four are turned away
    // before any texture object is constructed.
    if (width == 0 || height == 0 || width > std::uint32_t(maxSize) ||
        height > std::uint32_t(maxSize) ||
        (format != EFormat::X8R8G8B8 && format != EFormat::A8R8G8B8 &&
         format != EFormat::A16B16G16R16F && format != EFormat::A32B32G32R32F))
    {
        Orka::DebugOutput("Error, cannot create a texture of " + std::to_string(width) + "x" +
                          std::to_string(height) + "\n");
        return nullptr;
    }
    auto texture =
        std::make_shared<CGlTexture>(m_Shared, width, height, format, usage, nullptr, false);
    // A constructor cannot return a failure, so the object is asked whether it is usable; if not,
    // the last reference goes here and the caller gets null.
    if (!texture->Valid())
    {
        Orka::DebugOutput("Error, cannot create a texture of " + std::to_string(width) + "x" +
                          std::to_string(height) + "\n");
        return nullptr;
    }
    return texture;
}

ShaderEffectPtr CGlDevice::CreateEffectFromFile(const std::string& path)
{
    std::vector<char> bytes;
    std::string error;
    if (!ReadRegularFile(path, EffectFileLimit, bytes, error))
    {
        Orka::DebugOutput("Error, cannot open effect file '" + path + "': " + error + "\n");
        return nullptr;
    }
    // The view points into the local vector, so the text is readable only for the length of this
    // call.
    return CreateEffectFromText(std::string_view(bytes.data(), bytes.size()), path);
}

ShaderEffectPtr CGlDevice::CreateEffectFromText(std::string_view text, std::string_view sourceName,
                                                std::string* error)
{
    return CreateGlShaderEffect(*this, text, sourceName, error);
}

FontPtr CGlDevice::CreateFont(int height, int weight, std::string_view faceName)
{
    return CreateGlFont(*this, height, weight, faceName);
}

ScreenProgramPtr CGlDevice::CreateScreenProgram(std::string_view fragmentSource, std::string* log)
{
    return CreateGlScreenProgram(*this, fragmentSource, log);
}

bool CGlDevice::PrepareScreenDraw(EFragOrigin origin, float map[3])
{
    // False tells the caller not to draw, and map is then left unwritten.
    if (SkipsDraw())
    {
        return false;
    }
    SubmitPendingClear();
    ApplyClipOrigin();
    if (m_ViewportDirty)
    {
        ApplyViewportAndScissor();
    }
    // The states are applied whether or not they are marked dirty, and must be applied before the
    // overrides below, which they would otherwise undo.
    ApplyRenderStates();
    // A screen program covers the viewport whatever the culling, and neither
    // tests nor writes depth; the next draw puts the requested states back.
    m_Gl.EnableCullFace(false);
    m_Gl.EnableDepthTest(false);
    m_Gl.SetDepthMask(false);
    m_StatesDirty = true;
    // gl_FragCoord.y counts GL's rows: the back buffer's bottom first, a
    // render target's row 0 first (the backend keeps row 0 at the top).
    const float top = float(m_Viewport.Y);
    const float height = float(m_Viewport.Height);
    // This is the GL row at which the viewport starts: for a back buffer 600 high and a viewport
    // at Y 100 with height 200, it is 600 - 100 - 200 = 300.
    const float glBottom = IsBottomUp() ? float(TargetHeight()) - top - height : top;
    map[0] = float(m_Viewport.X);
    const bool upward = IsBottomUp() == (origin == EFragOrigin::BottomLeftShown);
    // Read as map[1] + map[2] * gl_FragCoord.y, the pair gives a position inside the viewport. In
    // the example above the rows run from 300 to 500: upward gives y - 300, rising from 0 to 200,
    // and the other case gives 500 - y, falling from 200 to 0.
    map[1] = upward ? -glBottom : glBottom + height;
    map[2] = upward ? 1.0f : -1.0f;
    return true;
}

} // namespace Orka::Pyre::Device

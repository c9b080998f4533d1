// The screen drawn into the device's own targets instead of the back buffer,
// for runs whose frames are read back and never shown. On a software driver
// a read of the back buffer waits until its frame is drawn, and the next
// frame cannot be made meanwhile; a frame drawn into a target of its own is
// rasterised while the next frame goes to another target, and is read once
// it is done.
//
// The targets take the back buffer's formats (colour bits, alpha or none,
// depth and stencil bits), so that every blend and depth test gives the same
// pixels. They are drawn as texture targets are, row 0 at the top: the driver
// keeps the back buffer in memory top row first and rasterises into it that
// way, so edges, texture detail and derivatives come out the same.
// A back buffer that may hold sRGB is written, blended and copied as linear
// while the device leaves sRGB writes off, as it always does: linear targets
// match it then.

#include "orka/pyre/device/GlInternal.h"

namespace Orka::Pyre::Device
{
namespace
{

GLint AttachmentParameter(GLenum attachment, GLenum name)
{
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, name, &value);
    return value;
}

// The size of one channel of a default-framebuffer attachment; 0 when the
// attachment is missing.
GLint ChannelBits(GLenum attachment, GLenum channel)
{
    if (AttachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) == GL_NONE)
        return 0;
    return AttachmentParameter(attachment, channel);
}

} // namespace

GLuint CGlDevice::CurrentFramebuffer() const
{
    return m_RenderTarget ? static_cast<CGlTexture*>(m_RenderTarget.get())->Framebuffer()
                          : m_ScreenFramebuffer;
}

bool CGlDevice::BeginOffscreenScreen()
{
    // A second queue while the first still holds frames in the targets would
    // take them from it when it ends: it reads the back buffer instead.
    if (!m_ScreenTargets.empty())
        return false;
    // Without glClipControl the device turns texture targets upside down in
    // the vertex stage, which the driver rasterises a little differently
    // from its own flip of the back buffer: pixels would change.
    if (!m_HasClipControl)
        return false;
    SubmitPendingClear();
    m_Gl.BindFramebuffer(m_DefaultFramebuffer);
    // Every way out that leaves the back buffer on gives the current target back.
    const auto decline = [this]
    {
        m_Gl.BindFramebuffer(CurrentFramebuffer());
        return false;
    };
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    const GLenum color = drawBuffer == GL_FRONT ? GL_FRONT_LEFT : GL_BACK_LEFT;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    const GLint red = ChannelBits(color, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
    const GLint green = ChannelBits(color, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
    const GLint blue = ChannelBits(color, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE);
    const GLint alpha = ChannelBits(color, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    const GLint type = ChannelBits(color, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE);
    const GLint encoding = ChannelBits(color, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING);
    const GLint depth = ChannelBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    const GLint stencil = ChannelBits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    const GLint depthType = depth ? ChannelBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE)
                                  : GL_UNSIGNED_NORMALIZED;
    if (glGetError() != GL_NO_ERROR || samples != 0 || red != 8 || green != 8 || blue != 8 ||
        (alpha != 8 && alpha != 0) || type != GL_UNSIGNED_NORMALIZED ||
        (encoding != GL_LINEAR && glIsEnabled(GL_FRAMEBUFFER_SRGB)) ||
        depthType != GL_UNSIGNED_NORMALIZED)
        return decline();
    m_ScreenColorFormat = alpha ? GL_RGBA8 : GL_RGB8;
    if (depth == 24 && stencil == 8)
    {
        m_ScreenDepthFormat = GL_DEPTH24_STENCIL8;
        m_ScreenDepthAttachment = GL_DEPTH_STENCIL_ATTACHMENT;
    }
    else if (stencil != 0)
        return decline();
    else if (depth == 0)
        m_ScreenDepthFormat = 0;
    else if (depth == 16 || depth == 24)
    {
        m_ScreenDepthFormat = depth == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
        m_ScreenDepthAttachment = GL_DEPTH_ATTACHMENT;
    }
    else
        return decline();

    if (m_ScreenDepthFormat)
    {
        glGenRenderbuffers(1, &m_ScreenDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_ScreenDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, m_ScreenDepthFormat, GLsizei(m_BackWidth),
                              GLsizei(m_BackHeight));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    if (!AddScreenTarget())
    {
        DeleteScreenTargets();
        return decline();
    }
    m_ScreenFramebuffer = m_ScreenTargets.back().Framebuffer;
    if (!m_RenderTarget)
        m_Gl.BindFramebuffer(m_ScreenFramebuffer);
    m_ViewportDirty = true;
    m_StatesDirty = true;
    return true;
}

bool CGlDevice::AddScreenTarget()
{
    TScreenTarget target;
    glGenTextures(1, &target.Color);
    glGenFramebuffers(1, &target.Framebuffer);
    SizeScreenTarget(target);
    m_Gl.BindFramebuffer(target.Framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.Color, 0);
    if (m_ScreenDepth)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, m_ScreenDepthAttachment, GL_RENDERBUFFER,
                                  m_ScreenDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                          glGetError() == GL_NO_ERROR;
    if (complete)
        m_ScreenTargets.push_back(target);
    else
    {
        m_Gl.OnTextureDeleted(target.Color, target.Framebuffer, m_DefaultFramebuffer);
        glDeleteFramebuffers(1, &target.Framebuffer);
        glDeleteTextures(1, &target.Color);
    }
    m_Gl.BindFramebuffer(CurrentFramebuffer());
    return complete;
}

void CGlDevice::SizeScreenTarget(TScreenTarget& target)
{
    target.Width = m_BackWidth;
    target.Height = m_BackHeight;
    BindTextureUnit(0, target.Color);
    // Given as BGRA, the driver keeps the texels in the back buffer's own
    // order, so a read in that order is a copy.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(m_ScreenColorFormat), GLsizei(target.Width),
                 GLsizei(target.Height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void CGlDevice::ResizeOffscreenScreen()
{
    if (m_ScreenTargets.empty())
        return;
    // Kept frames keep their size until they are read; the others and the
    // shared depth buffer take the new one.
    if (m_ScreenDepth)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, m_ScreenDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, m_ScreenDepthFormat, GLsizei(m_BackWidth),
                              GLsizei(m_BackHeight));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    for (TScreenTarget& target : m_ScreenTargets)
        if (!target.Kept)
            SizeScreenTarget(target);
}

void CGlDevice::DeleteScreenTargets()
{
    for (const TScreenTarget& target : m_ScreenTargets)
    {
        m_Gl.OnTextureDeleted(target.Color, target.Framebuffer, m_DefaultFramebuffer);
        glDeleteFramebuffers(1, &target.Framebuffer);
        glDeleteTextures(1, &target.Color);
    }
    m_ScreenTargets.clear();
    if (m_ScreenDepth)
        glDeleteRenderbuffers(1, &m_ScreenDepth);
    m_ScreenDepth = 0;
    m_ScreenFramebuffer = m_DefaultFramebuffer;
}

void CGlDevice::EndOffscreenScreen()
{
    if (m_ScreenTargets.empty())
        return;
    SubmitPendingClear();
    DeleteScreenTargets();
    if (!m_RenderTarget)
        m_Gl.BindFramebuffer(m_ScreenFramebuffer);
    m_ViewportDirty = true;
    m_StatesDirty = true;
}

GLuint CGlDevice::DetachScreen()
{
    if (m_ScreenTargets.empty() || m_RenderTarget)
        return 0;
    SubmitPendingClear();
    const GLuint kept = m_ScreenFramebuffer;
    const auto free = [&]
    {
        for (TScreenTarget& target : m_ScreenTargets)
            if (!target.Kept && target.Framebuffer != kept)
                return &target;
        return static_cast<TScreenTarget*>(nullptr);
    };
    TScreenTarget* next = free();
    if (!next && AddScreenTarget())
        next = free();
    if (!next)
        return 0; // no target for the next frame: the caller reads this one as it stands
    if (next->Width != m_BackWidth || next->Height != m_BackHeight)
        SizeScreenTarget(*next);
    for (TScreenTarget& target : m_ScreenTargets)
        if (target.Framebuffer == kept)
            target.Kept = true;
    m_ScreenFramebuffer = next->Framebuffer;
    m_Gl.BindFramebuffer(m_ScreenFramebuffer);
    return kept;
}

bool CGlDevice::ReadScreen(GLuint framebuffer, TImage& image)
{
    TScreenTarget* kept = nullptr;
    for (TScreenTarget& target : m_ScreenTargets)
        if (target.Framebuffer == framebuffer && target.Kept)
            kept = &target;
    if (!kept)
        return false;
    image.Width = kept->Width;
    image.Height = kept->Height;
    image.Bgra = true;
    image.BottomFirst = false;
    image.Rgba.resize(std::size_t(image.Width) * image.Height * 4);
    const GLuint current = CurrentFramebuffer();
    m_Gl.BindFramebuffer(framebuffer);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glReadPixels(0, 0, GLsizei(image.Width), GLsizei(image.Height), GL_BGRA, GL_UNSIGNED_BYTE,
                 image.Rgba.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    m_Gl.BindFramebuffer(current);
    kept->Kept = false;
    return ok;
}

} // namespace Orka::Pyre::Device

namespace Orka::Pyre::Device
{

bool CGlDevice::KeptScreenTexture(GLuint framebuffer, GLuint& texture, std::uint32_t& width,
                                  std::uint32_t& height) const
{
    for (const TScreenTarget& target : m_ScreenTargets)
        if (target.Framebuffer == framebuffer && target.Kept)
        {
            texture = target.Color;
            width = target.Width;
            height = target.Height;
            return true;
        }
    return false;
}

void CGlDevice::ReleaseScreen(GLuint framebuffer)
{
    for (TScreenTarget& target : m_ScreenTargets)
        if (target.Framebuffer == framebuffer)
            target.Kept = false;
}

} // namespace Orka::Pyre::Device

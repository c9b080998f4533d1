// Textures of the OpenGL backend: a CPU copy that LockRect hands out and
// UnlockRect uploads (render targets keep none), and for render targets a
// framebuffer with a depth buffer.

#include "orka/pyre/device/GlInternal.h"

#include <algorithm>
#include <cstring>

namespace Orka::Pyre::Device
{

namespace
{

// Uploads the mip levels below level 0 of the bound texture from its level-0
// texels (4 bytes each, rows width * 4 bytes apart): each level is the 2x2
// average of the one above (an odd last row or column is left out, as the
// sizes halve rounding down), down to 1x1. Done on the CPU because a software
// rasteriser's own mipmap generation first compiles a shader for it, which
// costs far more than the averaging itself.
void UploadMipLevels(const std::uint8_t* texels, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> above, below;
    const std::uint8_t* source = texels;
    for (GLint level = 1; width > 1 || height > 1; ++level)
    {
        const std::uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
        below.resize(std::size_t(w) * h * 4);
        for (std::uint32_t y = 0; y < h; ++y)
        {
            const std::uint8_t* row0 =
                source + std::size_t(std::min(2 * y, height - 1)) * width * 4;
            const std::uint8_t* row1 =
                source + std::size_t(std::min(2 * y + 1, height - 1)) * width * 4;
            std::uint8_t* out = below.data() + std::size_t(y) * w * 4;
            for (std::uint32_t x = 0; x < w; ++x)
            {
                const std::size_t x0 = std::size_t(std::min(2 * x, width - 1)) * 4;
                const std::size_t x1 = std::size_t(std::min(2 * x + 1, width - 1)) * 4;
                for (std::size_t c = 0; c < 4; ++c)
                    out[x * 4 + c] = static_cast<std::uint8_t>(
                        (row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c] + 2) / 4);
            }
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, below.data());
        above.swap(below);
        source = above.data();
        width = w;
        height = h;
    }
}

} // namespace

// [SECTION] texture

CGlTexture::CGlTexture(std::shared_ptr<TGlShared> shared, std::uint32_t width, std::uint32_t height,
                       EFormat format, ETextureUsage usage, const std::uint8_t* pixels,
                       bool mipmaps)
    : m_Shared(std::move(shared)), m_Width(width), m_Height(height), m_Format(format),
      m_Usage(usage), m_Mipmaps(mipmaps)
{
    CGlDevice& device = *m_Shared->Device;
    // No CPU copy is kept: the first lock reads the texture back, so a
    // texture nothing locks (an image from a file) lives on the GPU only.
    std::vector<std::uint8_t> zeros;
    if (!pixels && usage == ETextureUsage::Default)
    {
        zeros.assign(std::size_t(width) * height * 4, 0);
        pixels = zeros.data();
    }
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glGenTextures(1, &m_Name);
    device.BindTextureUnit(0, m_Name);
    const GLint internalFormat = format == EFormat::A16B16G16R16F   ? GL_RGBA16F
                                 : format == EFormat::A32B32G32R32F ? GL_RGBA32F
                                                                    : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(width), GLsizei(height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, pixels);
    if (mipmaps && pixels)
    {
        UploadMipLevels(pixels, width, height);
    }
    else if (mipmaps)
    {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    // A pixel copy is drawn texel for texel: nearest sampling keeps it exact
    // where a texture coordinate lands a hair off a texel's centre.
    const GLint filter = usage == ETextureUsage::PixelCopy ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (format == EFormat::X8R8G8B8)
    {
        // The X byte is not alpha: sampling reads it as opaque.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    if (usage != ETextureUsage::Default)
    {
        glGenRenderbuffers(1, &m_Depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(width),
                              GLsizei(height));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &m_Framebuffer);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Name, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete)
        {
            // A new target starts black and opaque with depth 1.
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 1);
            glClearDepth(1.0);
            GLboolean depthMask = GL_TRUE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDepthMask(depthMask);
            device.ForgetScissorState();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        if (!complete)
        {
            glDeleteFramebuffers(1, &m_Framebuffer);
            m_Framebuffer = 0;
        }
    }
    if (glGetError() != GL_NO_ERROR || (usage != ETextureUsage::Default && !m_Framebuffer))
    {
        device.OnTextureDeleted(m_Name, 0);
        glDeleteTextures(1, &m_Name);
        m_Name = 0;
        if (m_Depth)
        {
            glDeleteRenderbuffers(1, &m_Depth);
            m_Depth = 0;
        }
    }
}

CGlTexture::~CGlTexture()
{
    if (m_Shared->Device && m_Name)
    {
        m_Shared->Device->OnTextureDeleted(m_Name, m_Framebuffer);
        glDeleteTextures(1, &m_Name);
        if (m_Framebuffer)
        {
            glDeleteFramebuffers(1, &m_Framebuffer);
        }
        if (m_Depth)
        {
            glDeleteRenderbuffers(1, &m_Depth);
        }
    }
}

bool CGlTexture::LockRect(TLockedRect& out, std::uint32_t flags)
{
    if (m_Locked || !m_Name)
    {
        return false;
    }
    if (IsRenderTarget() || m_Data.empty())
    {
        if (!m_Shared->Device)
        {
            return false;
        }
        // Read the texture back (a render target every time, anything else
        // on its first lock); row 0 of the texture is the top row.
        m_Data.assign(std::size_t(m_Width) * m_Height * 4, 0);
        m_Shared->Device->SubmitPendingClear();
        m_Shared->Device->BindTextureUnit(0, m_Name);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, m_Data.data());
    }
    m_Locked = true;
    m_ReadOnly = (flags & kLockReadOnly) != 0;
    out.Pitch = std::int32_t(m_Width * 4);
    out.pBits = m_Data.data();
    return true;
}

bool CGlTexture::UnlockRect()
{
    if (!m_Locked)
    {
        return false;
    }
    m_Locked = false;
    if (!m_ReadOnly && m_Shared->Device)
    {
        m_Shared->Device->BindTextureUnit(0, m_Name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_Width), GLsizei(m_Height), GL_BGRA,
                        GL_UNSIGNED_BYTE, m_Data.data());
        if (m_Mipmaps)
        {
            UploadMipLevels(m_Data.data(), m_Width, m_Height);
        }
    }
    if (IsRenderTarget())
    {
        m_Data.clear();
        m_Data.shrink_to_fit();
    }
    return true;
}

} // namespace Orka::Pyre::Device

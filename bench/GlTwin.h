#pragma once
// Helpers for the benchmarks' plain OpenGL twins, which draw the engine's
// pictures with direct GL calls on the engine's own context: program
// building, a guard that puts back the GL state a twin changes (so that the
// device's cache of GL state stays true when both draw in turn), and reading
// the back buffer to check that both drew the same picture. Header-only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <epoxy/gl.h>
#include <iterator>
#include <vector>

namespace PyreBench
{

inline GLuint CompileShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

inline GLuint LinkProgram(const char* vs, const char* fs)
{
    GLuint program = glCreateProgram();
    GLuint v = CompileShader(GL_VERTEX_SHADER, vs);
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    return program;
}

// The back buffer's pixels, 4 bytes each, rows bottom first.
inline std::vector<std::uint8_t> ReadBackBuffer(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Pixels whose red, green or blue differ (alpha is ignored: the back buffer's
// alpha is not shown). Different sizes count every pixel of the larger.
inline std::size_t CountDifferentPixels(const std::vector<std::uint8_t>& a,
                                        const std::vector<std::uint8_t>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size()) / 4;
    std::size_t different = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4)
        different += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return different;
}

// Keeps the GL state the twins change and puts it back.
class CGlStateGuard
{
public:
    CGlStateGuard()
    {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_Vao);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_Program);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_ArrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_ActiveTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_Texture0);
        glGetIntegerv(GL_VIEWPORT, m_Viewport);
        glGetIntegerv(GL_SCISSOR_BOX, m_Scissor);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &m_DepthMask);
        glGetIntegerv(GL_BLEND_SRC_RGB, &m_BlendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &m_BlendDst);
        glGetFloatv(GL_BLEND_COLOR, m_BlendColor);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, m_ClearColor);
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &m_ClearDepth);
        for (std::size_t i = 0; i < std::size(kCaps); ++i)
            m_Enabled[i] = glIsEnabled(kCaps[i]);
    }
    ~CGlStateGuard()
    {
        glBindVertexArray(GLuint(m_Vao));
        glUseProgram(GLuint(m_Program));
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(m_ArrayBuffer));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, GLuint(m_Texture0));
        glActiveTexture(GLenum(m_ActiveTexture));
        glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
        glScissor(m_Scissor[0], m_Scissor[1], m_Scissor[2], m_Scissor[3]);
        glDepthMask(m_DepthMask);
        glBlendFunc(GLenum(m_BlendSrc), GLenum(m_BlendDst));
        glBlendColor(m_BlendColor[0], m_BlendColor[1], m_BlendColor[2], m_BlendColor[3]);
        glClearColor(m_ClearColor[0], m_ClearColor[1], m_ClearColor[2], m_ClearColor[3]);
        glClearDepth(m_ClearDepth);
        for (std::size_t i = 0; i < std::size(kCaps); ++i)
            m_Enabled[i] ? glEnable(kCaps[i]) : glDisable(kCaps[i]);
    }
    CGlStateGuard(const CGlStateGuard&) = delete;
    CGlStateGuard& operator=(const CGlStateGuard&) = delete;

private:
    static constexpr GLenum kCaps[] = {GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST, GL_CULL_FACE};
    GLint m_Vao = 0, m_Program = 0, m_ArrayBuffer = 0, m_ActiveTexture = 0, m_Texture0 = 0;
    GLint m_Viewport[4] = {}, m_Scissor[4] = {};
    GLboolean m_DepthMask = GL_TRUE;
    GLint m_BlendSrc = 0, m_BlendDst = 0;
    GLfloat m_BlendColor[4] = {}, m_ClearColor[4] = {};
    GLfloat m_ClearDepth = 1.0f;
    GLboolean m_Enabled[std::size(kCaps)] = {};
};

} // namespace PyreBench

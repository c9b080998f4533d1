#pragma once
// What GL has bound and enabled right now, as far as the backend set it: the
// device asks the cache before every GL state call, so a state only reaches GL
// when it changes. Values of -1 (or 0 names) mean "unknown, set it next time".
// One per context; only the render thread uses it.

#include "orka/pyre/device/Types.h"

#include <array>
#include <cstdint>
#include <epoxy/gl.h>

namespace Orka::Pyre::Device
{

// The vertex attribute set-up last made: which buffer, layout, stride and
// offset the attribute pointers use.
struct TGlAttribState
{
    GLuint Buffer = 0;
    std::uint32_t Fvf = 0;
    std::uint32_t Stride = 0;
    std::uintptr_t Offset = 0;
    GLuint Colors = 0; // the per-vertex colour buffer of a mesh draw; 0: none
    bool Valid = false;
};

class CGlStateCache
{
public:
    void BindArrayBuffer(GLuint name);
    void BindElementBuffer(GLuint name);
    // Binds name to unit, leaving unit active.
    void BindTextureUnit(GLuint unit, GLuint name);
    void BindFramebuffer(GLuint name);
    // GL has name bound as the framebuffer already (the context's default
    // one), or bound behind the cache's back: the cache notes it.
    void NoteFramebuffer(GLuint name) { m_Framebuffer = name; }
    // Binds name for reading and drawing even when the cache thinks it is
    // bound (after separate read and draw bindings).
    void RebindFramebuffer(GLuint name);
    GLuint Framebuffer() const { return m_Framebuffer; }
    void UseProgram(GLuint name);

    void EnableDepthTest(bool on) { SetEnabled(m_DepthTest, GL_DEPTH_TEST, on); }
    void EnableScissorTest(bool on) { SetEnabled(m_Scissor, GL_SCISSOR_TEST, on); }
    void EnableBlend(bool on) { SetEnabled(m_Blend, GL_BLEND, on); }
    void EnableCullFace(bool on) { SetEnabled(m_CullFace, GL_CULL_FACE, on); }
    // Someone changed GL's scissor enable behind the cache's back.
    void ForgetScissorTest() { m_Scissor = -1; }
    // True when the mask changed.
    bool SetDepthMask(bool on);
    void SetBlendFunc(GLenum src, GLenum dst);
    void SetBlendColor(Color factor);
    void SetFrontFace(GLenum front);
    void SetCullFace(GLenum mode);
    // Where clip space puts the first row: upper left for render targets.
    // Without clip control GL is left alone and only the choice is noted (the
    // vertex stage then mirrors instead).
    void SetClipOrigin(bool upperLeft, bool clipControl);

    // The vertex attribute set-up; false when it is the one GL has already.
    bool ChangeAttribs(const TGlAttribState& wanted);
    // Enables or disables the vertex attribute array index (below 16).
    void EnableAttribArray(GLuint index, bool on);
    // orka_ClipFix of an effect program: (ySign, 1) sent to location when the
    // program or the sign changed.
    void SetEffectClipFix(GLuint program, GLint location, float ySign);

    // A GL object was deleted: forget every binding of it (GL unbinds it by
    // itself). A deleted framebuffer that was bound goes back to fallback.
    void OnBufferDeleted(GLuint name);
    void OnTextureDeleted(GLuint name, GLuint framebuffer, GLuint fallback);
    void OnProgramDeleted(GLuint name);

private:
    static void SetEnabled(int& cached, GLenum capability, bool on);

    GLuint m_ArrayBuffer = 0;
    GLuint m_ElementBuffer = 0;
    GLuint m_Program = 0;
    GLuint m_Framebuffer = 0;
    GLuint m_ActiveUnit = 0;
    std::array<GLuint, 16> m_Units{};
    int m_DepthTest = -1;
    int m_DepthMask = -1;
    int m_Blend = -1;
    int m_CullFace = -1;
    GLenum m_CullMode = 0;
    GLenum m_FrontFace = 0;
    int m_Scissor = -1;
    GLenum m_BlendSrc = 0;
    GLenum m_BlendDst = 0;
    Color m_BlendColor = 0;
    bool m_BlendColorSet = false;
    TGlAttribState m_Attribs;
    std::array<int, 16> m_AttribArrays = MakeUnknown();
    int m_ClipUpperLeft = -1;
    // orka_ClipFix last sent to an effect program.
    GLuint m_EffectClipFixProgram = 0;
    float m_EffectClipFix = 0;

    static constexpr std::array<int, 16> MakeUnknown()
    {
        std::array<int, 16> unknown{};
        unknown.fill(-1);
        return unknown;
    }
};

} // namespace Orka::Pyre::Device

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
    void UseProgram(GLuint name);

    // A GL object was deleted: forget every binding of it (GL unbinds it by
    // itself). A deleted framebuffer that was bound goes back to fallback.
    void OnBufferDeleted(GLuint name);
    void OnTextureDeleted(GLuint name, GLuint framebuffer, GLuint fallback);
    void OnProgramDeleted(GLuint name);

    GLuint ArrayBuffer = 0;
    GLuint ElementBuffer = 0;
    GLuint Program = 0;
    GLuint Framebuffer = 0;
    GLuint ActiveUnit = 0;
    std::array<GLuint, 16> Units{};
    int DepthTest = -1;
    int DepthMask = -1;
    int Blend = -1;
    int CullFace = -1;
    GLenum CullMode = 0;
    GLenum FrontFace = 0;
    int Scissor = -1;
    GLenum BlendSrc = 0;
    GLenum BlendDst = 0;
    Color BlendColor = 0;
    bool BlendColorSet = false;
    TGlAttribState Attribs;
    int ColorAttribEnabled = -1;
    int NormalAttribEnabled = -1;
    int ClipUpperLeft = -1;
    // orka_ClipFix last sent to an effect program.
    GLuint EffectClipFixProgram = 0;
    float EffectClipFix[2] = {0, 0};
};

} // namespace Orka::Pyre::Device

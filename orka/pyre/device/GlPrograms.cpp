// The built-in programs that emulate the fixed pipeline, one variant per
// vertex format and shading built on first use, and the compilation of every
// GLSL program the backend links (effects included).

#include "orka/pyre/device/GlInternal.h"
#include "orka/system/DebugOutput.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace Orka::Pyre::Device
{

namespace
{

// The built-in program, specialised by defines: SCREEN (pre-transformed
// pixel vertices with a colour, else mesh vertices with white colour),
// SHADING (0: colour, 1: texture x colour with texture alpha, 2: glyphs),
// INSTANCED (mesh vertices whose world-view-projection matrix comes per copy
// from instance attributes instead of the uniform, the same product) and
// CLIP_FIX (y sign and depth 0..1 -> -1..1 in the vertex stage).
const char* const kBuiltinVertex = R"(
layout(location = 0) in vec4 inPosition;
#if SHADING != 0
layout(location = 2) in vec2 inTexCoord;
out vec2 vTexCoord;
#endif
#if SCREEN
layout(location = 3) in vec4 inColor;
uniform vec4 uViewport; // X, Y, Width, Height
out vec4 vColor;
#elif INSTANCED
layout(location = 4) in vec4 inWvp0;
layout(location = 5) in vec4 inWvp1;
layout(location = 6) in vec4 inWvp2;
layout(location = 7) in vec4 inWvp3;
#else
uniform mat4 uWorldViewProj;
#endif
#if CLIP_FIX
uniform float uYSign;
#endif
void main()
{
#if SCREEN
    float w = inPosition.w > 0.0 ? 1.0 / inPosition.w : 1.0;
    vec2 ndc = vec2((inPosition.x + 0.5 - uViewport.x) / uViewport.z * 2.0 - 1.0,
                    1.0 - (inPosition.y + 0.5 - uViewport.y) / uViewport.w * 2.0);
    gl_Position = vec4(ndc * w, inPosition.z * w, w);
    vColor = inColor;
#elif INSTANCED
    gl_Position = vec4(inPosition.xyz, 1.0) * mat4(inWvp0, inWvp1, inWvp2, inWvp3);
#else
    gl_Position = vec4(inPosition.xyz, 1.0) * uWorldViewProj;
#endif
#if SHADING != 0
    vTexCoord = inTexCoord;
#endif
#if CLIP_FIX
    gl_Position.y *= uYSign;
    gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;
#endif
}
)";

// The built-in program draws mesh vertices in white, as in the
// fixed-function default (a mesh's colour stream is read by effects).
const char* const kBuiltinFragment = R"(
out vec4 outColor;
#if SCREEN
in vec4 vColor;
#define COLOR vColor
#else
#define COLOR vec4(1.0)
#endif
#if SHADING != 0
uniform sampler2D uTexture;
in vec2 vTexCoord;
#endif
void main()
{
#if SHADING == 0
    outColor = COLOR;
#elif SHADING == 1
    vec4 t = texture(uTexture, vTexCoord);
    outColor = vec4(t.rgb * COLOR.rgb, t.a);
#else
    vec4 t = texture(uTexture, vTexCoord);
    outColor = vec4(COLOR.rgb, COLOR.a * t.a);
#endif
}
)";

// Returns 0 on failure, after deleting the shader object and appending the driver's message to log
// under the name of its stage. The caller owns, and must delete, any other result.
GLuint CompileShader(GLenum stage, const std::string& source, std::string& log)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // GL's length includes the terminating null and is 0 when there is no message, so the
        // buffer gets at least one byte.
        std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        log += (stage == GL_VERTEX_SHADER ? "vertex program: " : "fragment program: ");
        // Going through c_str() stops at GL's terminator; appending the whole string would put
        // null characters into the log.
        log += text.c_str();
        log += "\n";
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Wrapped around a vertex source, this pair renames its main to orka_UserMain and adds a new main
// that calls it and then corrects gl_Position. The prefix has to follow any #version line, which
// GLSL wants first.
const char* const kGlClipFixPrefix = "#define main orka_UserMain\n";
// Without the #undef the new main would be renamed too. The depth line maps 0..w to -w..w: with w
// = 2, z = 0 becomes -2 and z = 2 stays 2.
const char* const kGlClipFixSuffix =
    "\n#undef main\nuniform vec2 orka_ClipFix;\n"
    "void main()\n{\n    orka_UserMain();\n"
    "    gl_Position.y *= orka_ClipFix.x;\n"
    "    gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n}\n";

// Returns a linked program that the caller owns, or 0 with the reasons appended to log. Both
// stages are compiled before either is checked, so one call reports the errors of both.
GLuint GlBuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                      std::string& log)
{
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource, log);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!vs || !fs)
    {
        if (vs)
        {
            glDeleteShader(vs);
        }
        if (fs)
        {
            glDeleteShader(fs);
        }
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect only at link time, so these calls must precede
    // glLinkProgram. A layout(location) in the source wins over them, and a name the program lacks
    // is harmless.
    glBindAttribLocation(program, kAttribPosition, "inPosition");
    glBindAttribLocation(program, kAttribNormal, "inNormal");
    glBindAttribLocation(program, kAttribTexCoord, "inTexCoord");
    glBindAttribLocation(program, kAttribColor, "inColor");
    glLinkProgram(program);
    // The linked program keeps its own executable, so the shader objects can go whether or not the
    // link succeeded.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, text.data());
        log += "link: ";
        log += text.c_str();
        log += "\n";
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Builds a variant on first request and afterwards returns the cached entry, which stays owned by
// the device; null means that the variant failed to build. A fresh build leaves the program
// current but a cache hit does not, so callers can't rely on it being selected.
CGlDevice::TBuiltinProgram* CGlDevice::BuiltinProgram(bool screen, EBuiltinShading shading,
                                                      bool instanced)
{
    // The vertex source tests SCREEN before INSTANCED, so the flag would change nothing there;
    // clearing it lets both requests share one slot.
    instanced = instanced && !screen;
    const int shade = std::clamp(int(shading), 0, kShadingVariants - 1);
    const int kind = screen ? 1 : instanced ? 2 : 0;
    // Slots are grouped by vertex kind, then by shading: with three shadings, instanced glyphs
    // (kind 2, shade 2) use slot 2 * 3 + 2 = 8.
    TBuiltinProgram& program = m_Builtin[std::size_t(kind * kShadingVariants + shade)];
    if (program.Name)
    {
        return &program;
    }
    // A failure is remembered, so a broken variant costs one compilation and one message instead
    // of one per request.
    if (program.Failed)
    {
        return nullptr;
    }
    // Both stages get the same defines, which keeps the vertex outputs and fragment inputs
    // declared under matching conditions. #version comes first because GLSL requires it.
    const std::string defines = "#version 330 core\n#define SCREEN " +
                                std::to_string(screen ? 1 : 0) + "\n#define SHADING " +
                                std::to_string(shade) + "\n#define INSTANCED " +
                                std::to_string(instanced ? 1 : 0) + "\n#define CLIP_FIX " +
                                std::to_string(m_HasClipControl ? 0 : 1) + "\n";
    std::string log;
    const GLuint name = GlBuildProgram(defines + kBuiltinVertex, defines + kBuiltinFragment, log);
    if (!name)
    {
        program.Failed = true;
        Orka::DebugOutput("Error, the built-in program does not build: " + log);
        return nullptr;
    }
    program.Name = name;
    // A uniform that the variant doesn't declare gives -1, such as uWorldViewProj in a screen or
    // instanced program.
    program.LocWvp = glGetUniformLocation(name, "uWorldViewProj");
    program.LocViewport = glGetUniformLocation(name, "uViewport");
    program.LocClipFix = glGetUniformLocation(name, "uYSign");
    // glUniform calls act on the current program, so it must be selected before the defaults below
    // are set.
    UseProgram(name);
    const GLint texture = glGetUniformLocation(name, "uTexture");
    if (texture >= 0)
    {
        // The sampler reads unit 0; the program keeps that value, so once is enough.
        glUniform1i(texture, 0);
    }
    if (program.LocClipFix >= 0)
    {
        glUniform1f(program.LocClipFix, 1.0f);
    }
    // Records the sign just uploaded, so that the record and the uniform start out equal.
    program.ClipFix[0] = 1.0f;
    return &program;
}

// Only stores the two values: no GL call is made and the program does not become current here.
void CGlDevice::SetEffectProgram(GLuint program, GLint clipFixLocation)
{
    m_EffectProgram = program;
    m_EffectClipFix = clipFixLocation;
}

} // namespace Orka::Pyre::Device

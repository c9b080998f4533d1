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

// The built-in program, specialised by defines: SCREEN (pre-transformed
// pixel vertices with a colour, else mesh vertices with white colour),
// SHADING (0: colour, 1: texture x colour with texture alpha, 2: glyphs) and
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

// Mesh vertices have no colour: the vertex colour is white, as in the
// fixed-function default.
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

constexpr std::uint32_t kInitialStreamBytes = 1u << 20;
constexpr std::uint32_t kMaxStreamBytes = 64u << 20;

GLenum GlPrimitive(EPrimitive type)
{
    switch (type)
    {
    case EPrimitive::PointList:
        return GL_POINTS;
    case EPrimitive::LineList:
        return GL_LINES;
    case EPrimitive::LineStrip:
        return GL_LINE_STRIP;
    case EPrimitive::TriangleList:
        return GL_TRIANGLES;
    case EPrimitive::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case EPrimitive::TriangleFan:
        return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// Vertices used by count primitives; 0 for an unknown type.
std::uint64_t VertexCount(EPrimitive type, std::uint32_t count)
{
    if (count == 0)
    {
        return 0;
    }
    switch (type)
    {
    case EPrimitive::PointList:
        return count;
    case EPrimitive::LineList:
        return 2ull * count;
    case EPrimitive::LineStrip:
        return count + 1ull;
    case EPrimitive::TriangleList:
        return 3ull * count;
    case EPrimitive::TriangleStrip:
    case EPrimitive::TriangleFan:
        return count + 2ull;
    }
    return 0;
}

GLenum GlBlend(std::uint32_t blend)
{
    switch (static_cast<EBlend>(blend))
    {
    case EBlend::Zero:
        return GL_ZERO;
    case EBlend::One:
        return GL_ONE;
    case EBlend::SrcColor:
        return GL_SRC_COLOR;
    case EBlend::InvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case EBlend::SrcAlpha:
        return GL_SRC_ALPHA;
    case EBlend::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case EBlend::DestAlpha:
        return GL_DST_ALPHA;
    case EBlend::InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case EBlend::DestColor:
        return GL_DST_COLOR;
    case EBlend::InvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case EBlend::SrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    case EBlend::BothSrcAlpha:
        return GL_SRC_ALPHA;
    case EBlend::BothInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case EBlend::BlendFactor:
        return GL_CONSTANT_COLOR;
    case EBlend::InvBlendFactor:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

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
        std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        log += (stage == GL_VERTEX_SHADER ? "vertex program: " : "fragment program: ");
        log += text.c_str();
        log += "\n";
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

const char* const kGlClipFixPrefix = "#define main orka_UserMain\n";
const char* const kGlClipFixSuffix =
    "\n#undef main\nuniform vec2 orka_ClipFix;\n"
    "void main()\n{\n    orka_UserMain();\n"
    "    gl_Position.y *= orka_ClipFix.x;\n"
    "    gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n}\n";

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
    glBindAttribLocation(program, kAttribPosition, "inPosition");
    glBindAttribLocation(program, kAttribNormal, "inNormal");
    glBindAttribLocation(program, kAttribTexCoord, "inTexCoord");
    glBindAttribLocation(program, kAttribColor, "inColor");
    glLinkProgram(program);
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

Color TImage::At(std::uint32_t x, std::uint32_t y) const
{
    if (x >= Width || y >= Height || Rgba.size() < std::size_t(Width) * Height * 4)
    {
        return 0;
    }
    const std::uint8_t* p = &Rgba[(std::size_t(y) * Width + x) * 4];
    return MakeColor(p[3], p[0], p[1], p[2]);
}

// [SECTION] creation

std::unique_ptr<IDevice> CreateGlDevice(const TGlDeviceOptions& options)
{
    auto device = std::make_unique<CGlDevice>(options);
    std::string error;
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
    m_Shared->Device = this;
    m_World = m_View = m_Projection = Orka::Math::MatrixIdentity();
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
    if (epoxy_gl_version() < 33)
    {
        error = "OpenGL 3.3 or newer is needed, the context offers " +
                std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return false;
    }
    m_HasClipControl = !m_Options.ForceVertexStageClipFix &&
                       (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
    GLint fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    m_DefaultFramebuffer = static_cast<GLuint>(fb);
    m_Gl.Framebuffer = m_DefaultFramebuffer;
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
    glBindVertexArray(m_Vao);
    glEnableVertexAttribArray(kAttribPosition);
    glEnableVertexAttribArray(kAttribTexCoord);
    glVertexAttrib4f(kAttribColor, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(kAttribNormal, 0.0f, 0.0f, 0.0f, 0.0f);

    glGenBuffers(1, &m_StreamBuffer);
    BindArrayBuffer(m_StreamBuffer);
    m_StreamCapacity = kInitialStreamBytes;
    glBufferData(GL_ARRAY_BUFFER, m_StreamCapacity, nullptr, GL_STREAM_DRAW);

    const std::uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &m_WhiteTexture);
    BindTextureUnit(0, m_WhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDepthFunc(GL_LEQUAL);
    if (m_HasClipControl)
    {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        m_Gl.ClipUpperLeft = 0;
    }
    if (glGetError() != GL_NO_ERROR)
    {
        error = "GL reported an error while setting up";
        return false;
    }
    return true;
}

CGlDevice::~CGlDevice()
{
    m_Shared->Device = nullptr;
    for (GLsync fence : m_FrameFences)
    {
        glDeleteSync(fence);
    }
    m_Textures = {};
    m_RenderTarget.reset();
    m_Stream.reset();
    m_Indices.reset();
    if (m_Gl.Framebuffer != m_DefaultFramebuffer)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_DefaultFramebuffer);
    }
    glDeleteTextures(1, &m_WhiteTexture);
    glDeleteBuffers(1, &m_StreamBuffer);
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
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
}

// [SECTION] GL cache

void CGlDevice::BindArrayBuffer(GLuint name)
{
    if (m_Gl.ArrayBuffer != name)
    {
        glBindBuffer(GL_ARRAY_BUFFER, name);
        m_Gl.ArrayBuffer = name;
    }
}

void CGlDevice::BindElementBuffer(GLuint name)
{
    if (m_Gl.ElementBuffer != name)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        m_Gl.ElementBuffer = name;
    }
}

void CGlDevice::BindTextureUnit(GLuint unit, GLuint name)
{
    if (unit >= m_Gl.Units.size())
    {
        return;
    }
    if (m_Gl.Units[unit] != name)
    {
        if (m_Gl.ActiveUnit != unit)
        {
            glActiveTexture(GL_TEXTURE0 + unit);
            m_Gl.ActiveUnit = unit;
        }
        glBindTexture(GL_TEXTURE_2D, name);
        m_Gl.Units[unit] = name;
    }
    else if (m_Gl.ActiveUnit != unit)
    {
        // Callers bind in order to change the texture's parameters or data.
        glActiveTexture(GL_TEXTURE0 + unit);
        m_Gl.ActiveUnit = unit;
    }
}

void CGlDevice::BindFramebuffer(GLuint name)
{
    if (m_Gl.Framebuffer != name)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        m_Gl.Framebuffer = name;
    }
}

void CGlDevice::UseProgram(GLuint name)
{
    if (m_Gl.Program != name)
    {
        glUseProgram(name);
        m_Gl.Program = name;
    }
}

void CGlDevice::OnBufferDeleted(GLuint name)
{
    if (m_Gl.ArrayBuffer == name)
    {
        m_Gl.ArrayBuffer = 0;
    }
    if (m_Gl.ElementBuffer == name)
    {
        m_Gl.ElementBuffer = 0;
    }
    if (m_Gl.Attribs.Buffer == name)
    {
        m_Gl.Attribs.Valid = false;
    }
}

void CGlDevice::OnTextureDeleted(GLuint name, GLuint framebuffer)
{
    for (auto& unit : m_Gl.Units)
    {
        if (unit == name)
        {
            unit = 0;
        }
    }
    if (framebuffer && m_Gl.Framebuffer == framebuffer)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_DefaultFramebuffer);
        m_Gl.Framebuffer = m_DefaultFramebuffer;
    }
}

void CGlDevice::OnProgramDeleted(GLuint name)
{
    if (m_Gl.Program == name)
    {
        m_Gl.Program = 0;
    }
    if (m_EffectProgram == name)
    {
        m_EffectProgram = 0;
    }
    if (m_Gl.EffectClipFixProgram == name)
    {
        m_Gl.EffectClipFixProgram = 0;
    }
}

CGlDevice::TBuiltinProgram* CGlDevice::BuiltinProgram(bool screen, EBuiltinShading shading)
{
    const int shade = std::clamp(int(shading), 0, kShadingVariants - 1);
    TBuiltinProgram& program = m_Builtin[std::size_t((screen ? kShadingVariants : 0) + shade)];
    if (program.Name)
    {
        return &program;
    }
    if (program.Failed)
    {
        return nullptr;
    }
    const std::string defines = "#version 330 core\n#define SCREEN " +
                                std::to_string(screen ? 1 : 0) + "\n#define SHADING " +
                                std::to_string(shade) + "\n#define CLIP_FIX " +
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
    program.LocWvp = glGetUniformLocation(name, "uWorldViewProj");
    program.LocViewport = glGetUniformLocation(name, "uViewport");
    program.LocClipFix = glGetUniformLocation(name, "uYSign");
    UseProgram(name);
    const GLint texture = glGetUniformLocation(name, "uTexture");
    if (texture >= 0)
    {
        glUniform1i(texture, 0);
    }
    if (program.LocClipFix >= 0)
    {
        glUniform1f(program.LocClipFix, 1.0f);
    }
    program.ClipFix[0] = 1.0f;
    return &program;
}

void CGlDevice::SetEffectProgram(GLuint program, GLint clipFixLocation)
{
    m_EffectProgram = program;
    m_EffectClipFix = clipFixLocation;
}

// [SECTION] frame

void CGlDevice::Clear(std::uint32_t flags, Color color, float z)
{
    GLbitfield mask = 0;
    if (flags & kClearTarget)
    {
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearZBuffer)
    {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        if (m_Gl.DepthMask != 1)
        {
            glDepthMask(GL_TRUE);
            m_Gl.DepthMask = 1;
            m_StatesDirty = true;
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (!mask)
    {
        return;
    }
    ApplyClipOrigin();
    // The clear covers the viewport, cut to the scissor rectangle when it is on.
    std::int64_t l = m_Viewport.X, t = m_Viewport.Y;
    std::int64_t r = l + m_Viewport.Width, b = t + m_Viewport.Height;
    if (m_States[std::size_t(ERenderState::ScissorTestEnable)])
    {
        l = std::max<std::int64_t>(l, m_Scissor.left);
        t = std::max<std::int64_t>(t, m_Scissor.top);
        r = std::min<std::int64_t>(r, m_Scissor.right);
        b = std::min<std::int64_t>(b, m_Scissor.bottom);
    }
    if (r <= l || b <= t)
    {
        return;
    }
    const std::int64_t h = TargetHeight();
    const std::int64_t y = IsBackBuffer() ? h - b : t;
    if (m_Gl.Scissor != 1)
    {
        glEnable(GL_SCISSOR_TEST);
        m_Gl.Scissor = 1;
    }
    glScissor(GLint(l), GLint(y), GLsizei(r - l), GLsizei(b - t));
    glClear(mask);
    m_ViewportDirty = true;
    m_StatesDirty = true;
}

bool CGlDevice::BeginScene()
{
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
    if (index >= m_States.size() || !IsKnownState(state))
    {
        return;
    }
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
    m_ViewportDirty = true;
}

void CGlDevice::SetScissorRect(const TPixelRect& rect)
{
    m_Scissor = rect;
    m_ViewportDirty = true;
}

void CGlDevice::SetTexture(std::uint32_t stage, const TexturePtr& texture)
{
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
    if (target)
    {
        auto* gl = dynamic_cast<CGlTexture*>(target.get());
        if (!gl || !gl->IsRenderTarget() || !gl->Framebuffer())
        {
            return false;
        }
        BindFramebuffer(gl->Framebuffer());
    }
    else
    {
        BindFramebuffer(m_DefaultFramebuffer);
    }
    m_RenderTarget = target;
    m_Viewport = {0, 0, TargetWidth(), TargetHeight(), 0.0f, 1.0f};
    m_Scissor = {0, 0, std::int32_t(TargetWidth()), std::int32_t(TargetHeight())};
    m_ViewportDirty = true;
    m_StatesDirty = true; // the cull winding depends on the target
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
    m_BackWidth = std::max<std::uint32_t>(1, width);
    m_BackHeight = std::max<std::uint32_t>(1, height);
    if (!m_RenderTarget)
    {
        m_Viewport = {0, 0, m_BackWidth, m_BackHeight, 0.0f, 1.0f};
        m_Scissor = {0, 0, std::int32_t(m_BackWidth), std::int32_t(m_BackHeight)};
        m_ViewportDirty = true;
    }
}

TSurfaceDesc CGlDevice::BindTargetForReading(bool& bottomFirst)
{
    BindFramebuffer(m_RenderTarget ? static_cast<CGlTexture*>(m_RenderTarget.get())->Framebuffer()
                                   : m_DefaultFramebuffer);
    bottomFirst = IsBackBuffer();
    return GetRenderTargetDesc();
}

void CGlDevice::FinishFrame(std::uint32_t maxFramesInFlight)
{
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fence)
    {
        m_FrameFences.push_back(fence);
    }
    const std::size_t keep = std::max<std::uint32_t>(1, maxFramesInFlight) - 1;
    while (m_FrameFences.size() > keep)
    {
        GlWaitSync(m_FrameFences.front());
        glDeleteSync(m_FrameFences.front());
        m_FrameFences.pop_front();
    }
}

bool GlWaitSync(GLsync fence)
{
    constexpr GLuint64 kSlice = 100'000'000; // ns per wait
    GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
    for (;;)
    {
        const GLenum status = glClientWaitSync(fence, flags, kSlice);
        if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED)
        {
            return true;
        }
        if (status == GL_WAIT_FAILED)
        {
            return false;
        }
        flags = 0;
    }
}

TImage CGlDevice::ReadPixels()
{
    TImage image;
    image.Width = TargetWidth();
    image.Height = TargetHeight();
    image.Rgba.resize(std::size_t(image.Width) * image.Height * 4);
    BindFramebuffer(m_RenderTarget ? static_cast<CGlTexture*>(m_RenderTarget.get())->Framebuffer()
                                   : m_DefaultFramebuffer);
    glReadPixels(0, 0, GLsizei(image.Width), GLsizei(image.Height), GL_RGBA, GL_UNSIGNED_BYTE,
                 image.Rgba.data());
    if (IsBackBuffer())
    {
        // GL returns the bottom row first.
        const std::size_t row = std::size_t(image.Width) * 4;
        std::vector<std::uint8_t> line(row);
        for (std::uint32_t y = 0; y < image.Height / 2; ++y)
        {
            std::uint8_t* a = &image.Rgba[y * row];
            std::uint8_t* b = &image.Rgba[(image.Height - 1 - y) * row];
            std::memcpy(line.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, line.data(), row);
        }
    }
    return image;
}

// [SECTION] geometry

VertexBufferPtr CGlDevice::CreateVertexBuffer(std::uint32_t bytes)
{
    if (bytes == 0)
    {
        return nullptr;
    }
    return std::make_shared<CGlVertexBuffer>(m_Shared, bytes);
}

IndexBufferPtr CGlDevice::CreateIndexBuffer(std::uint32_t indexCount)
{
    if (indexCount == 0)
    {
        return nullptr;
    }
    return std::make_shared<CGlIndexBuffer>(m_Shared, indexCount);
}

void CGlDevice::SetFVF(std::uint32_t fvf)
{
    m_Fvf = fvf;
}

void CGlDevice::SetStreamSource(std::uint32_t stream, const VertexBufferPtr& buffer,
                                std::uint32_t offsetBytes, std::uint32_t stride)
{
    if (stream != 0)
    {
        return;
    }
    if (m_Stream != buffer)
    {
        m_Stream = buffer;
    }
    m_StreamOffset = offsetBytes;
    m_StreamStride = stride;
}

void CGlDevice::SetIndices(const IndexBufferPtr& indices)
{
    if (m_Indices != indices)
    {
        m_Indices = indices;
    }
}

void CGlDevice::ApplyClipOrigin()
{
    const int upperLeft = IsBackBuffer() ? 0 : 1;
    if (m_Gl.ClipUpperLeft == upperLeft)
    {
        return;
    }
    m_Gl.ClipUpperLeft = upperLeft;
    if (m_HasClipControl)
    {
        glClipControl(upperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
}

void CGlDevice::ApplyViewportAndScissor()
{
    const std::int64_t h = TargetHeight();
    const TViewport& vp = m_Viewport;
    const std::int64_t vy = IsBackBuffer() ? h - std::int64_t(vp.Y) - vp.Height : vp.Y;
    glViewport(GLint(vp.X), GLint(vy), GLsizei(vp.Width), GLsizei(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
    const std::int64_t w =
        std::max<std::int64_t>(0, std::int64_t(m_Scissor.right) - m_Scissor.left);
    const std::int64_t sh =
        std::max<std::int64_t>(0, std::int64_t(m_Scissor.bottom) - m_Scissor.top);
    const std::int64_t sy = IsBackBuffer() ? h - m_Scissor.top - sh : m_Scissor.top;
    glScissor(GLint(m_Scissor.left), GLint(sy), GLsizei(w), GLsizei(sh));
    m_ViewportDirty = false;
}

void CGlDevice::ApplyRenderStates()
{
    auto state = [this](ERenderState s) { return m_States[std::size_t(s)]; };

    const int depthTest = state(ERenderState::ZEnable) ? 1 : 0;
    if (m_Gl.DepthTest != depthTest)
    {
        depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        m_Gl.DepthTest = depthTest;
    }
    const int depthMask = state(ERenderState::ZWriteEnable) ? 1 : 0;
    if (m_Gl.DepthMask != depthMask)
    {
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
        m_Gl.DepthMask = depthMask;
    }
    const int scissor = state(ERenderState::ScissorTestEnable) ? 1 : 0;
    if (m_Gl.Scissor != scissor)
    {
        scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        m_Gl.Scissor = scissor;
    }
    const int blend = state(ERenderState::AlphaBlendEnable) ? 1 : 0;
    if (m_Gl.Blend != blend)
    {
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        m_Gl.Blend = blend;
    }
    if (blend)
    {
        const std::uint32_t srcBlend = state(ERenderState::SrcBlend);
        GLenum src = GlBlend(srcBlend);
        GLenum dst = GlBlend(state(ERenderState::DestBlend));
        if (srcBlend == std::uint32_t(EBlend::BothSrcAlpha))
        {
            dst = GL_ONE_MINUS_SRC_ALPHA;
        }
        else if (srcBlend == std::uint32_t(EBlend::BothInvSrcAlpha))
        {
            dst = GL_SRC_ALPHA;
        }
        if (m_Gl.BlendSrc != src || m_Gl.BlendDst != dst)
        {
            glBlendFunc(src, dst);
            m_Gl.BlendSrc = src;
            m_Gl.BlendDst = dst;
        }
        const Color factor = state(ERenderState::BlendFactor);
        if (!m_Gl.BlendColorSet || m_Gl.BlendColor != factor)
        {
            glBlendColor(float((factor >> 16) & 0xFF) / 255.0f,
                         float((factor >> 8) & 0xFF) / 255.0f, float(factor & 0xFF) / 255.0f,
                         float(factor >> 24) / 255.0f);
            m_Gl.BlendColor = factor;
            m_Gl.BlendColorSet = true;
        }
    }
    const auto cull = static_cast<ECull>(state(ERenderState::CullMode));
    const int cullFace = (cull == ECull::CW || cull == ECull::CCW) ? 1 : 0;
    if (m_Gl.CullFace != cullFace)
    {
        cullFace ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        m_Gl.CullFace = cullFace;
    }
    if (cullFace)
    {
        // The facing as seen on screen; a render target stored upside down sees
        // the mirror image unless glClipControl's upper-left origin accounts for it.
        const bool mirrored = !IsBackBuffer() && !m_HasClipControl;
        const bool cullCcw = (cull == ECull::CCW) != mirrored;
        const GLenum front = cullCcw ? GL_CW : GL_CCW;
        if (m_Gl.FrontFace != front)
        {
            glFrontFace(front);
            m_Gl.FrontFace = front;
        }
        if (m_Gl.CullMode != GL_BACK)
        {
            glCullFace(GL_BACK);
            m_Gl.CullMode = GL_BACK;
        }
    }
    m_StatesDirty = false;
}

void CGlDevice::SetupAttributes(GLuint buffer, std::uintptr_t offset, std::uint32_t stride)
{
    TAttribState& a = m_Gl.Attribs;
    if (a.Valid && a.Buffer == buffer && a.Fvf == m_Fvf && a.Stride == stride && a.Offset == offset)
    {
        return;
    }
    BindArrayBuffer(buffer);
    const auto base = [offset](std::uintptr_t field)
    { return reinterpret_cast<const void*>(offset + field); };
    const GLsizei s = GLsizei(stride);
    const bool screen = m_Fvf == kFvfScreen;
    if (screen)
    {
        glVertexAttribPointer(kAttribPosition, 4, GL_FLOAT, GL_FALSE, s, base(0));
        glVertexAttribPointer(kAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, base(16));
        glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, s, base(20));
    }
    else
    {
        glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, s, base(0));
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, s, base(12));
        glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, s, base(24));
    }
    const int color = screen ? 1 : 0;
    if (m_Gl.ColorAttribEnabled != color)
    {
        color ? glEnableVertexAttribArray(kAttribColor) : glDisableVertexAttribArray(kAttribColor);
        m_Gl.ColorAttribEnabled = color;
    }
    const int normal = screen ? 0 : 1;
    if (m_Gl.NormalAttribEnabled != normal)
    {
        normal ? glEnableVertexAttribArray(kAttribNormal)
               : glDisableVertexAttribArray(kAttribNormal);
        m_Gl.NormalAttribEnabled = normal;
    }
    a = {buffer, m_Fvf, stride, offset, true};
}

bool CGlDevice::PrepareDraw(std::uint32_t stride)
{
    const std::uint32_t needed = m_Fvf == kFvfScreen ? 28 : m_Fvf == kFvfMesh ? 32 : 0;
    if (needed == 0 || stride < needed)
    {
        return false;
    }
    ApplyClipOrigin();
    if (m_ViewportDirty)
    {
        ApplyViewportAndScissor();
    }
    if (m_StatesDirty)
    {
        ApplyRenderStates();
    }
    const float ySign = (!m_HasClipControl && !IsBackBuffer()) ? -1.0f : 1.0f;
    if (m_EffectProgram)
    {
        UseProgram(m_EffectProgram);
        if (m_EffectClipFix >= 0 &&
            (m_Gl.EffectClipFixProgram != m_EffectProgram || m_Gl.EffectClipFix[0] != ySign))
        {
            glUniform2f(m_EffectClipFix, ySign, 1.0f);
            m_Gl.EffectClipFixProgram = m_EffectProgram;
            m_Gl.EffectClipFix[0] = ySign;
        }
        return true;
    }
    const bool screen = m_Fvf == kFvfScreen;
    auto* texture = static_cast<CGlTexture*>(m_Textures[0].get());
    EBuiltinShading shading = m_BuiltinShading;
    if (shading == EBuiltinShading::Auto)
    {
        shading =
            texture && texture->Valid() ? EBuiltinShading::Textured : EBuiltinShading::Untextured;
    }
    TBuiltinProgram* program = BuiltinProgram(screen, shading);
    if (!program)
    {
        return false;
    }
    UseProgram(program->Name);
    if (screen)
    {
        const float vp[4] = {float(m_Viewport.X), float(m_Viewport.Y),
                             float(std::max<std::uint32_t>(1, m_Viewport.Width)),
                             float(std::max<std::uint32_t>(1, m_Viewport.Height))};
        if (std::memcmp(vp, program->Viewport, sizeof(vp)) != 0)
        {
            glUniform4fv(program->LocViewport, 1, vp);
            std::memcpy(program->Viewport, vp, sizeof(vp));
        }
    }
    else if (program->MatrixGeneration != m_MatrixGeneration)
    {
        if (m_WvpGeneration != m_MatrixGeneration)
        {
            m_Wvp = m_World * m_View * m_Projection;
            m_WvpGeneration = m_MatrixGeneration;
        }
        glUniformMatrix4fv(program->LocWvp, 1, GL_TRUE, &m_Wvp._11);
        program->MatrixGeneration = m_MatrixGeneration;
    }
    if (program->LocClipFix >= 0 && program->ClipFix[0] != ySign)
    {
        glUniform1f(program->LocClipFix, ySign);
        program->ClipFix[0] = ySign;
    }
    if (shading != EBuiltinShading::Untextured)
    {
        BindTextureUnit(0, texture && texture->Valid() ? texture->Name() : m_WhiteTexture);
    }
    return true;
}

bool CGlDevice::DrawPrimitive(EPrimitive type, std::uint32_t startVertex,
                              std::uint32_t primitiveCount)
{
    auto* vb = static_cast<CGlVertexBuffer*>(m_Stream.get());
    const std::uint64_t count = VertexCount(type, primitiveCount);
    if (!vb || count == 0 || m_StreamStride == 0)
    {
        return false;
    }
    const std::uint64_t end =
        std::uint64_t(m_StreamOffset) + (std::uint64_t(startVertex) + count) * m_StreamStride;
    if (end > vb->GetSize() || !PrepareDraw(m_StreamStride))
    {
        return false;
    }
    SetupAttributes(vb->Name(), m_StreamOffset, m_StreamStride);
    glDrawArrays(GlPrimitive(type), GLint(startVertex), GLsizei(count));
    return true;
}

bool CGlDevice::DrawIndexedPrimitive(EPrimitive type, std::int32_t baseVertex,
                                     std::uint32_t /*minIndex*/, std::uint32_t /*vertexCount*/,
                                     std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    auto* vb = static_cast<CGlVertexBuffer*>(m_Stream.get());
    auto* ib = static_cast<CGlIndexBuffer*>(m_Indices.get());
    const std::uint64_t count = VertexCount(type, primitiveCount);
    if (!vb || !ib || count == 0 || m_StreamStride == 0 || baseVertex < 0)
    {
        return false;
    }
    if (std::uint64_t(startIndex) + count > ib->GetCount())
    {
        return false;
    }
    // Every index must name a vertex inside the buffer (GL would read past it):
    // the buffer's largest index settles it, else the drawn range is scanned.
    if (ib->IsLocked())
    {
        return false;
    }
    const auto fits = [&](std::uint16_t maxIndex)
    {
        return std::uint64_t(m_StreamOffset) +
                   (std::uint64_t(baseVertex) + maxIndex + 1) * m_StreamStride <=
               vb->GetSize();
    };
    if (!fits(ib->MaxIndex()))
    {
        const std::uint16_t* indices = ib->Data();
        if (!fits(*std::max_element(indices + startIndex, indices + startIndex + count)))
        {
            return false;
        }
    }
    if (!PrepareDraw(m_StreamStride))
    {
        return false;
    }
    SetupAttributes(vb->Name(), m_StreamOffset, m_StreamStride);
    BindElementBuffer(ib->Name());
    glDrawElementsBaseVertex(GlPrimitive(type), GLsizei(count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::uintptr_t(startIndex) * 2),
                             GLint(baseVertex));
    return true;
}

bool CGlDevice::DrawPrimitiveUP(EPrimitive type, std::uint32_t primitiveCount, const void* vertices,
                                std::uint32_t stride)
{
    const std::uint64_t count = VertexCount(type, primitiveCount);
    if (!vertices || count == 0 || stride == 0)
    {
        return false;
    }
    const std::uint64_t bytes64 = count * stride;
    if (bytes64 > kMaxStreamBytes || !PrepareDraw(stride))
    {
        return false;
    }
    const auto bytes = std::uint32_t(bytes64);
    // Append to the stream buffer at a multiple of the stride so that the draw
    // can start at a vertex index; orphan the storage when it is full.
    std::uint32_t pos = (m_StreamPos + stride - 1) / stride * stride;
    BindArrayBuffer(m_StreamBuffer);
    if (bytes > m_StreamCapacity)
    {
        while (m_StreamCapacity < bytes)
        {
            m_StreamCapacity *= 2;
        }
        pos = m_StreamCapacity; // forces the orphaning below
    }
    if (std::uint64_t(pos) + bytes > m_StreamCapacity)
    {
        glBufferData(GL_ARRAY_BUFFER, m_StreamCapacity, nullptr, GL_STREAM_DRAW);
        pos = 0;
    }
    void* dst = glMapBufferRange(GL_ARRAY_BUFFER, pos, bytes,
                                 GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT |
                                     GL_MAP_UNSYNCHRONIZED_BIT);
    if (!dst)
    {
        return false;
    }
    std::memcpy(dst, vertices, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    m_StreamPos = pos + bytes;
    SetupAttributes(m_StreamBuffer, 0, stride);
    glDrawArrays(GlPrimitive(type), GLint(pos / stride), GLsizei(count));
    return true;
}

// [SECTION] textures, effects, fonts

TexturePtr CGlDevice::CreateTextureFromFile(const std::string& path)
{
    std::vector<char> bytes;
    std::string error;
    TexturePtr texture;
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
    if (width == 0 || height == 0 || width > std::uint32_t(maxSize) ||
        height > std::uint32_t(maxSize) ||
        (format != EFormat::X8R8G8B8 && format != EFormat::A8R8G8B8))
    {
        Orka::DebugOutput("Error, cannot create a texture of " + std::to_string(width) + "x" +
                          std::to_string(height) + "\n");
        return nullptr;
    }
    auto texture =
        std::make_shared<CGlTexture>(m_Shared, width, height, format, usage, nullptr, false);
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

} // namespace Orka::Pyre::Device

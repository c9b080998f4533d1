// Screen programs of the OpenGL backend: the user's fragment program after a
// prefix that defines orka_FragCoord(), a vertex stage that covers the
// viewport with one triangle made from gl_VertexID, and one sampler object per
// unit so that each channel samples as asked without touching the texture's
// own parameters (other draws keep theirs).

#include "orka/pyre/device/GlInternal.h"

#include <array>
#include <string>

namespace Orka::Pyre::Device
{

namespace
{

const char* const kScreenVertex = R"(#version 330 core
void main()
{
    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

const char* const kScreenFragmentPrefix = R"(#version 330 core
uniform vec3 orka_FragMap;
vec2 orka_FragCoord()
{
    return vec2(gl_FragCoord.x - orka_FragMap.x, orka_FragMap.y + orka_FragMap.z * gl_FragCoord.y);
}
)";

// Owns the linked program and its samplers. Uniforms go to GL at once, while textures are only
// recorded until Draw.
class CGlScreenProgram final : public IScreenProgram
{
public:
    CGlScreenProgram(std::shared_ptr<TGlShared> shared, GLuint program)
        : m_Shared(std::move(shared)), m_Program(program)
    {
        // Gives -1 when the user's program never uses orka_FragCoord(), as the linker then drops
        // the uniform; Draw skips the upload.
        m_LocFragMap = glGetUniformLocation(m_Program, "orka_FragMap");
        glGenSamplers(GLsizei(m_Samplers.size()), m_Samplers.data());
    }

    ~CGlScreenProgram() override
    {
        // With the device gone there is no context left to delete from.
        if (!m_Shared->Device)
            return;
        // GL may reuse a deleted program's number, so the device is told before the name is
        // released.
        m_Shared->Device->OnProgramDeleted(m_Program);
        glDeleteProgram(m_Program);
        glDeleteSamplers(GLsizei(m_Samplers.size()), m_Samplers.data());
    }

    int FindUniform(std::string_view name) const override
    {
        // The view need not be null-terminated, hence the copy. An unknown name gives -1, which
        // the setters ignore.
        return glGetUniformLocation(m_Program, std::string(name).c_str());
    }

    void SetInt(int location, std::int32_t value) override
    {
        if (location < 0 || !m_Shared->Device)
            return;
        m_Shared->Device->UseProgram(m_Program);
        glUniform1i(location, value);
    }

    // count is the number of array elements, so values must hold components * count floats.
    // Component counts outside 1 to 4 set nothing.
    void SetFloats(int location, const float* values, int components, int count) override
    {
        if (location < 0 || count < 1 || !m_Shared->Device)
            return;
        m_Shared->Device->UseProgram(m_Program);
        switch (components)
        {
        case 1:
            glUniform1fv(location, count, values);
            break;
        case 2:
            glUniform2fv(location, count, values);
            break;
        case 3:
            glUniform3fv(location, count, values);
            break;
        case 4:
            glUniform4fv(location, count, values);
            break;
        default:
            break;
        }
    }

    // Keeps the texture and sampling for later draws until the unit is set again. A null texture
    // still marks the unit as bound, and Draw then uses the white texture.
    void SetTexture(std::uint32_t unit, const TexturePtr& texture,
                    const TSamplerState& state) override
    {
        if (unit >= kScreenProgramUnits || !m_Shared->Device)
            return;
        TBinding& b = m_Units[unit];
        b.Texture = texture;
        b.State = state;
        b.Bound = true;
    }

    // False means that the device is gone. When PrepareScreenDraw declines, nothing is drawn but
    // the result is still true.
    bool Draw(EFragOrigin origin) override
    {
        CGlDevice* device = m_Shared->Device;
        if (device == nullptr)
            return false;
        float map[3] = {0, 0, 1};
        if (!device->PrepareScreenDraw(origin, map))
            return true;
        device->UseProgram(m_Program);
        // The stored map starts at zero, the value GL gives uniforms at link, so comparing is
        // right even on the first draw.
        if (m_LocFragMap >= 0 &&
            (map[0] != m_FragMap[0] || map[1] != m_FragMap[1] || map[2] != m_FragMap[2]))
        {
            glUniform3fv(m_LocFragMap, 1, map);
            m_FragMap = {map[0], map[1], map[2]};
        }
        for (std::uint32_t unit = 0; unit < kScreenProgramUnits; ++unit)
        {
            TBinding& b = m_Units[unit];
            if (!b.Bound)
                continue;
            // The cast is unchecked: textures given to SetTexture must belong to this backend.
            auto* texture = static_cast<CGlTexture*>(b.Texture.get());
            const bool valid = texture != nullptr && texture->Valid();
            device->BindTextureUnit(unit, valid ? texture->Name() : device->WhiteTexture());
            // Mip levels: a render target's are made from what was drawn; a
            // texture made without them is sampled linearly (a mipmap filter
            // over level 0 alone would read black).
            TSamplerState state = b.State;
            // glGenerateMipmap works on the texture bound to the active unit, so it has to follow
            // the bind above. It runs again on every draw that samples a render target this way.
            if (state.Filter == ESamplerFilter::Mipmap && valid && texture->IsRenderTarget())
                glGenerateMipmap(GL_TEXTURE_2D);
            else if (state.Filter == ESamplerFilter::Mipmap && (!valid || !texture->HasMipmaps()))
                state.Filter = ESamplerFilter::Linear;
            ApplySampler(unit, b, state);
            glBindSampler(unit, m_Samplers[unit]);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Other draws sample with their textures' own parameters.
        for (std::uint32_t unit = 0; unit < kScreenProgramUnits; ++unit)
            if (m_Units[unit].Bound)
                glBindSampler(unit, 0);
        return true;
    }

private:
    struct TBinding
    {
        TexturePtr Texture;
        TSamplerState State;   // as asked
        TSamplerState Applied; // what the sampler object holds
        bool Bound = false;
        bool SamplerSet = false; // Applied is valid
    };

    // Compares against the state after Draw's filter fallback, not the one asked for, so a texture
    // that gains or loses mip levels updates the sampler even if the request is unchanged.
    void ApplySampler(std::uint32_t unit, TBinding& b, const TSamplerState& state)
    {
        if (b.SamplerSet && b.Applied == state)
            return;
        const GLuint s = m_Samplers[unit];
        const GLint wrap = state.Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
        const GLint mag = state.Filter == ESamplerFilter::Nearest ? GL_NEAREST : GL_LINEAR;
        // Mip levels matter only when minifying; magnification uses linear for a Mipmap request.
        const GLint min = state.Filter == ESamplerFilter::Mipmap ? GL_LINEAR_MIPMAP_LINEAR : mag;
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min);
        b.Applied = state;
        b.SamplerSet = true;
    }

    std::shared_ptr<TGlShared> m_Shared;
    GLuint m_Program = 0;
    GLint m_LocFragMap = -1;
    // The map last uploaded to this program.
    std::array<float, 3> m_FragMap{0, 0, 0};
    std::array<GLuint, kScreenProgramUnits> m_Samplers{};
    std::array<TBinding, kScreenProgramUnits> m_Units{};
};

} // namespace

// Returns null if the build fails and then replaces *log, if given, with the messages; on success
// *log is untouched. The new object takes over the program.
ScreenProgramPtr CreateGlScreenProgram(CGlDevice& device, std::string_view fragmentSource,
                                       std::string* log)
{
    std::string text;
    const GLuint program =
        GlBuildProgram(kScreenVertex, kScreenFragmentPrefix + std::string(fragmentSource), text);
    if (!program)
    {
        if (log)
            *log = text;
        return nullptr;
    }
    return std::make_unique<CGlScreenProgram>(device.Shared(), program);
}

} // namespace Orka::Pyre::Device

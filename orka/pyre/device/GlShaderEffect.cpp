// Effects of the OpenGL backend: an effect file (format in EffectFile.cpp)
// parsed, every pass linked into a program, parameters kept by name and sent
// to the uniforms of the same name when a pass begins or while it runs.
//
// Effects whose passes have the same sources (every effect of one file) share
// the linked programs. A program's uniforms therefore hold what the effect
// that last began a pass sent: beginning a pass sends every uniform, the
// effect's own value or, for one it never set, the value the program was
// linked with, so that each effect draws as with a program of its own.

#include "orka/pyre/device/EffectFile.h"
#include "orka/pyre/device/GlInternal.h"
#include "orka/system/DebugOutput.h"

#include <array>
#include <map>
#include <set>
#include <unordered_map>

namespace Orka::Pyre::Device
{

namespace
{

// What ReadUniforms learns about one active uniform, so that Upload can send a value without
// asking GL again.
struct TUniform
{
    // Stays -1 for a uniform that has no location, such as a member of a uniform block; GL ignores
    // a glUniform call to -1.
    GLint Location = -1;
    GLenum Type = 0;
    GLint Unit = 0; // texture unit of a sampler
    // The value at link time of a float uniform (its first element).
    std::array<float, 16> Linked{};
};

} // namespace

// A linked program and the uniforms read from it. Passes own it through shared pointers while the
// device's map refers to it weakly, so the GL program is deleted with its last owner.
struct TGlEffectProgram
{
    std::shared_ptr<TGlShared> Shared;
    GLuint Program = 0;
    // Location of orka_ClipFix, or -1 when the linked program has no such active uniform. It is
    // kept out of Uniforms so that no effect parameter can reach it by name.
    GLint ClipFix = -1;
    std::map<std::string, TUniform, std::less<>> Uniforms;

    ~TGlEffectProgram()
    {
        // Shared can outlive the device, so its Device pointer is tested before any GL call.
        // Program is 0 after a failed build, which leaves nothing to delete.
        if (Shared->Device && Program)
        {
            // Told of the deletion because GL may reuse the number for a later program, which a
            // remembered number would then be mistaken for.
            Shared->Device->OnProgramDeleted(Program);
            glDeleteProgram(Program);
        }
    }
};

namespace
{

struct TPass
{
    std::shared_ptr<const TGlEffectProgram> Program;
    std::vector<std::pair<ERenderState, std::uint32_t>> States;
};

struct TTechnique
{
    std::string Name;
    std::vector<TPass> Passes;
};

// The last values set under one name. Matrix, Vector and Texture are separate members, so setting
// one leaves the others as they were; the type of the uniform, not Kind alone, decides which of
// them Upload reads.
struct TParam
{
    enum class EKind
    {
        Matrix,
        Vector,
        Float,
        Texture
    } Kind = EKind::Float;
    Orka::Math::TMatrix Matrix;
    Orka::Math::TVector4 Vector;
    TexturePtr Texture;
    bool MatrixSet = false; // Matrix holds a value that was set
};

// An effect in use goes through Begin, then BeginPass and EndPass for each pass, then End.
// Parameters may be set at any point: they are kept in m_Params, and one set during a pass is also
// sent at once to that pass's program.
class CGlShaderEffect final : public IShaderEffect
{
public:
    explicit CGlShaderEffect(CGlDevice& device) : m_Device(device), m_Shared(device.Shared()) {}

    ~CGlShaderEffect() override
    {
        // m_Device is a plain reference, so the shared block is asked first whether the device
        // still exists.
        if (!m_Shared->Device)
        {
            return;
        }
        if (m_ActivePass)
        {
            m_Device.SetEffectProgram(0, -1);
        }
    }

    // Links every pass of every technique and stops at the first that fails. The effect is then
    // only partly filled, and the caller has to drop it. Program indices are used unchecked, so
    // desc must come from a successful parse.
    bool Build(const TEffectFileDesc& desc, std::string_view sourceName, std::string& error)
    {
        const bool clipFix = m_Device.UsesVertexStageClipFix();
        for (const auto& techDesc : desc.Techniques)
        {
            TTechnique tech;
            tech.Name = techDesc.Name;
            for (const auto& passDesc : techDesc.Passes)
            {
                const auto& vs = desc.Programs[passDesc.VertexProgram];
                const auto& fs = desc.Programs[passDesc.FragmentProgram];
                std::string common;
                if (!desc.Common.empty())
                {
                    common = "#line " + std::to_string(desc.CommonLine) + "\n" + desc.Common + "\n";
                }
                // GLSL wants #version ahead of everything but comments and white space, so the
                // clip-fix prefix and the common text can only follow it.
                std::string vertex = "#version 330 core\n";
                if (clipFix)
                {
                    vertex += kGlClipFixPrefix;
                }
                vertex += common + "#line " + std::to_string(vs.Line) + "\n" + vs.Source;
                if (clipFix)
                {
                    vertex += kGlClipFixSuffix;
                }
                const std::string fragment = "#version 330 core\n" + common + "#line " +
                                             std::to_string(fs.Line) + "\n" + fs.Source;
                std::string log;
                TPass pass;
                pass.Program = Link(vertex, fragment, log);
                if (!pass.Program)
                {
                    // The caller's message gets just the first line of the log; the debug output
                    // below gets all of it.
                    const std::string firstLine = log.substr(0, log.find('\n'));
                    error = "does not compile (technique " + tech.Name + ", pass " + passDesc.Name +
                            ")" + (firstLine.empty() ? "" : ": " + firstLine);
                    Orka::DebugOutput("Error, effect file '" + std::string(sourceName) +
                                      "' does not compile (technique " + tech.Name + ", pass " +
                                      passDesc.Name + "):\n" + log);
                    return false;
                }
                for (const auto& [name, uniform] : pass.Program->Uniforms)
                {
                    (void)uniform;
                    // Names are gathered over all techniques, so a parameter used only by a
                    // technique that is not current is still accepted and kept.
                    m_Known.insert(name);
                }
                pass.States = passDesc.States;
                tech.Passes.push_back(std::move(pass));
            }
            m_Techniques.push_back(std::move(tech));
        }
        m_Current = 0;
        return true;
    }

    // Takes the first technique of that name; an unknown name leaves the current one in place.
    // Choose before Begin: Begin saves the render states of the technique current at that time,
    // while BeginPass looks its index up in whichever is current later.
    bool SetTechnique(std::string_view name) override
    {
        for (std::size_t i = 0; i < m_Techniques.size(); ++i)
        {
            if (m_Techniques[i].Name == name)
            {
                m_Current = i;
                return true;
            }
        }
        return false;
    }

    // Indexes without a check, so it relies on at least one technique having been built.
    const std::string& GetTechnique() const override { return m_Techniques[m_Current].Name; }

    std::vector<std::string> GetTechniqueNames() const override
    {
        std::vector<std::string> names;
        for (const auto& t : m_Techniques)
        {
            names.push_back(t.Name);
        }
        return names;
    }

    std::uint32_t Begin() override
    {
        if (!m_Shared->Device)
        {
            return 0;
        }
        // An effect still begun is ended first, which puts its saved states back. Otherwise the
        // values its passes set would be saved below as the ones to restore.
        if (m_Begun)
        {
            End();
        }
        const TTechnique& tech = m_Techniques[m_Current];
        m_Saved.clear();
        for (const auto& pass : tech.Passes)
        {
            for (const auto& [state, value] : pass.States)
            {
                (void)value;
                // All passes are covered before any of them sets a state. When two passes list the
                // same state, emplace keeps the single entry already there.
                m_Saved.emplace(state, m_Device.GetRenderState(state));
            }
        }
        m_Begun = true;
        return std::uint32_t(tech.Passes.size());
    }

    bool BeginPass(std::uint32_t index) override
    {
        if (!m_Begun || index >= m_Techniques[m_Current].Passes.size() || !m_Shared->Device)
        {
            return false;
        }
        TPass& pass = m_Techniques[m_Current].Passes[index];
        // States add up from pass to pass: one set by pass 0 and not listed by pass 1 keeps its
        // value during pass 1, until End restores it.
        for (const auto& [state, value] : pass.States)
        {
            m_Device.SetRenderState(state, value);
        }
        m_ActivePass = &pass;
        m_Device.SetEffectProgram(pass.Program->Program, pass.Program->ClipFix);
        // The glUniform calls in Upload act on the program in use, so this has to come before the
        // loop.
        m_Device.UseProgram(pass.Program->Program);
        for (const auto& [name, uniform] : pass.Program->Uniforms)
        {
            auto it = m_Params.find(name);
            Upload(uniform, it == m_Params.end() ? nullptr : &it->second);
        }
        return true;
    }

    void EndPass() override
    {
        if (m_ActivePass)
        {
            m_ActivePass = nullptr;
            m_Device.SetEffectProgram(0, -1);
        }
    }

    void End() override
    {
        // Runs even when nothing was begun; EndPass does nothing without an active pass.
        EndPass();
        if (!m_Begun)
        {
            return;
        }
        m_Begun = false;
        for (const auto& [state, value] : m_Saved)
        {
            m_Device.SetRenderState(state, value);
        }
        m_Saved.clear();
    }

    void SetMatrix(std::string_view name, const Orka::Math::TMatrix& value) override
    {
        if (TParam* p = Param(name))
        {
            p->Kind = TParam::EKind::Matrix;
            p->Matrix = value;
            // Stays true from here on, even if a vector is set under the same name later.
            p->MatrixSet = true;
            UploadIfActive(name, *p);
        }
    }

    void SetVector(std::string_view name, const Orka::Math::TVector4& value) override
    {
        if (TParam* p = Param(name))
        {
            p->Kind = TParam::EKind::Vector;
            p->Vector = value;
            UploadIfActive(name, *p);
        }
    }

    void SetFloat(std::string_view name, float value) override
    {
        if (TParam* p = Param(name))
        {
            p->Kind = TParam::EKind::Float;
            // Spread over all four components so that a vector uniform can be fed too: 0.5 reaches
            // a vec3 as (0.5, 0.5, 0.5).
            p->Vector = {value, value, value, value};
            UploadIfActive(name, *p);
        }
    }

    void SetTexture(std::string_view name, const TexturePtr& texture) override
    {
        if (TParam* p = Param(name))
        {
            p->Kind = TParam::EKind::Texture;
            p->Texture = texture;
            UploadIfActive(name, *p);
        }
    }

private:
    // The program of these sources: the one already linked while an effect
    // holds it, else a new one. Null with the log when it does not build.
    std::shared_ptr<const TGlEffectProgram> Link(const std::string& vertex,
                                                 const std::string& fragment, std::string& log)
    {
        auto& programs = m_Device.EffectPrograms();
        std::string key = vertex;
        // The zero character marks where the vertex source ends; without it, two pairs whose texts
        // join to the same string would share a key.
        key += '\0';
        key += fragment;
        if (auto found = programs.find(key); found != programs.end())
        {
            // The entry may have outlived its program. lock() then gives null, and the program is
            // built again below.
            if (auto shared = found->second.lock())
                return shared;
        }
        auto program = std::make_shared<TGlEffectProgram>();
        program->Shared = m_Shared;
        program->Program = GlBuildProgram(vertex, fragment, log);
        if (!program->Program)
            return nullptr;
        ReadUniforms(*program);
        // Programs no effect holds any more go from the map as others come.
        std::erase_if(programs, [](const auto& entry) { return entry.second.expired(); });
        // Stored only after a successful build, so a failed one is tried again the next time. The
        // map's pointer does not keep the program alive.
        programs[std::move(key)] = program;
        return program;
    }

    // Fills Uniforms and ClipFix once, straight after linking. The values read here are the
    // program's initial ones only because no effect has sent anything to it yet.
    void ReadUniforms(TGlEffectProgram& pass)
    {
        GLint count = 0;
        glGetProgramiv(pass.Program, GL_ACTIVE_UNIFORMS, &count);
        // Needed for glUniform1i below, which writes to the program in use.
        m_Device.UseProgram(pass.Program);
        GLint nextUnit = 1; // unit 0 belongs to the built-in pipeline's stage 0
        for (GLint i = 0; i < count; ++i)
        {
            char buffer[256];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(pass.Program, GLuint(i), sizeof(buffer), &length, &size, &type,
                               buffer);
            std::string name(buffer, std::size_t(length));
            // GL reports an array under the name of its first element. The suffix is cut so that
            // "Weights[0]" is found as "Weights".
            if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            {
                name.resize(name.size() - 3);
            }
            // Built-in uniforms have no location and cannot be set.
            if (name.rfind("gl_", 0) == 0)
            {
                continue;
            }
            if (name == "orka_ClipFix")
            {
                pass.ClipFix = glGetUniformLocation(pass.Program, "orka_ClipFix");
                continue;
            }
            TUniform u;
            u.Location = glGetUniformLocation(pass.Program, name.c_str());
            u.Type = type;
            if (type == GL_SAMPLER_2D)
            {
                // Samplers take units 1 to 15 in the order GL lists them; any beyond the fifteenth
                // get unit 15 as well. The unit is stored in the program here once, so Upload only
                // has to bind a texture to it.
                u.Unit = nextUnit < 16 ? nextUnit++ : 15;
                glUniform1i(u.Location, u.Unit);
            }
            else if (IsSentFloat(type) && u.Location >= 0)
            {
                // Writes as many floats as the type has, at most the 16 of a mat4, which is the
                // size of Linked. The location is tested first because reading from -1 is a GL
                // error.
                glGetUniformfv(pass.Program, u.Location, u.Linked.data());
            }
            pass.Uniforms.emplace(std::move(name), u);
        }
    }

    // Finds or creates the entry for a name. Entries appear only when a value is set, so a name
    // missing from m_Params tells BeginPass to send the value from link time. The pointer stays
    // good while other names are added, as map elements do not move.
    TParam* Param(std::string_view name)
    {
        if (m_Known.find(name) == m_Known.end())
        {
            return nullptr; // no program of the file uses it
        }
        auto it = m_Params.find(name);
        if (it == m_Params.end())
        {
            it = m_Params.emplace(std::string(name), TParam{}).first;
        }
        return &it->second;
    }

    // Outside a pass nothing is sent; the stored value waits for the next BeginPass. A name that
    // only other passes use is not found in this program and is skipped.
    void UploadIfActive(std::string_view name, const TParam& param)
    {
        if (!m_ActivePass || !m_Shared->Device)
        {
            return;
        }
        const TGlEffectProgram& program = *m_ActivePass->Program;
        auto it = program.Uniforms.find(name);
        if (it != program.Uniforms.end())
        {
            m_Device.UseProgram(program.Program);
            Upload(it->second, &param);
        }
    }

    // The uniform types Upload sends.
    static bool IsSentFloat(GLenum type)
    {
        return type == GL_FLOAT_MAT4 || type == GL_FLOAT_VEC4 || type == GL_FLOAT_VEC3 ||
               type == GL_FLOAT_VEC2 || type == GL_FLOAT;
    }

    // Sends a parameter (or, for a sampler without one, the white texture;
    // for another uniform without one, its value at link time).
    void Upload(const TUniform& u, const TParam* p)
    {
        if (u.Type == GL_SAMPLER_2D)
        {
            // White is the fallback for a parameter that is absent, null, not a texture or no
            // longer valid, so a shader that multiplies by the sample keeps its colour.
            GLuint name = m_Device.WhiteTexture();
            if (p && p->Kind == TParam::EKind::Texture && p->Texture)
            {
                auto* texture = static_cast<CGlTexture*>(p->Texture.get());
                if (texture->Valid())
                {
                    name = texture->Name();
                }
            }
            m_Device.BindTextureUnit(GLuint(u.Unit), name);
            return;
        }
        // For vectors and floats. The uniform's type sets how many components are read, so a vec2
        // takes x and y of a stored vector.
        const float* v = p ? &p->Vector.x : u.Linked.data();
        switch (u.Type)
        {
        case GL_FLOAT_MAT4:
            // A matrix is stored by rows; the value read back at link time
            // is GL's own, by columns.
            if (p && p->MatrixSet)
            {
                // GL_TRUE makes GL transpose the rows into its column order. MatrixSet is tested
                // because the entry may exist through SetVector or SetFloat alone.
                glUniformMatrix4fv(u.Location, 1, GL_TRUE, &p->Matrix._11);
            }
            else
            {
                glUniformMatrix4fv(u.Location, 1, GL_FALSE, u.Linked.data());
            }
            break;
        case GL_FLOAT_VEC4:
            glUniform4fv(u.Location, 1, v);
            break;
        case GL_FLOAT_VEC3:
            glUniform3fv(u.Location, 1, v);
            break;
        case GL_FLOAT_VEC2:
            glUniform2fv(u.Location, 1, v);
            break;
        case GL_FLOAT:
            glUniform1f(u.Location, v[0]);
            break;
        default:
            break;
        }
    }

    CGlDevice& m_Device;
    std::shared_ptr<TGlShared> m_Shared;
    std::vector<TTechnique> m_Techniques;
    std::size_t m_Current = 0;
    // Uniform names of all linked passes; Param turns away any other name.
    std::set<std::string, std::less<>> m_Known;
    std::map<std::string, TParam, std::less<>> m_Params;
    std::map<ERenderState, std::uint32_t> m_Saved;
    // Points into m_Techniques, which must not change once Build is done, or this pointer would
    // dangle during a pass.
    TPass* m_ActivePass = nullptr;
    bool m_Begun = false;
};

} // namespace

// Parses the text, then links it. Either failure returns null and, when error is given, puts the
// reason there.
ShaderEffectPtr CreateGlShaderEffect(CGlDevice& device, std::string_view text,
                                     std::string_view sourceName, std::string* error)
{
    TEffectFileDesc desc;
    std::string reason;
    if (!ParseEffectFile(text, desc, reason))
    {
        Orka::DebugOutput("Error, effect file '" + std::string(sourceName) + "': " + reason + "\n");
        if (error)
            *error = reason;
        return nullptr;
    }
    auto effect = std::make_unique<CGlShaderEffect>(device);
    // Build has already written the full log to the debug output, so only the short reason is
    // passed on here.
    if (!effect->Build(desc, sourceName, reason))
    {
        if (error)
            *error = reason;
        return nullptr;
    }
    return effect;
}

} // namespace Orka::Pyre::Device

/*
 * Turns a shader-art source into one effect in the group main. ImportShaderArt first has
 * CheckShaderArtFile read and check the source, and only then touches the document: it finds or
 * creates the group, picks a track and a free name, creates the effect and gives it the file path
 * and uniform parameters. Checking first is what keeps the document unchanged when a file is
 * refused.
 */
#include "lumo/document/ShaderArtImport.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/ShaderArtSource.h"
#include "lumo/document/ShaderUniforms.h"
#include "orka/system/FileAccess.h"
#include "orka/system/MessageBox.h"

#include <algorithm>
#include <array>

namespace Lumo
{
namespace
{
constexpr int kTracks = 8;

// Only / separates folders. art/rings.v2.glsl gives rings.v2, and a name whose only dot comes
// first, such as .glsl, is kept whole so that the result is not empty.
std::string Stem(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
} // namespace

bool CheckShaderArtFile(const std::string& path, std::string& error, TShaderArtSource& source)
{
    if (!ReadShaderArtFile(path, source, error))
        return false;
    for (const TShaderPass& pass : source.Passes)
        for (std::size_t c = 0; c < pass.Inputs.size(); ++c)
        {
            const TShaderInput& in = pass.Inputs[c];
            if (in.Kind != EShaderInput::Texture && in.Kind != EShaderInput::Video)
                continue;
            // in.File is a bare name, looked up as it stands rather than beside the source file. A
            // result here holds the reason the file was refused; none means it is there.
            if (const auto why = Orka::CheckRegularFile(in.File))
            {
                error = "pass \"" + pass.Name + "\" channel " + std::to_string(c) + ": " +
                        (in.Kind == EShaderInput::Texture ? "texture" : "video") + " \"" + in.File +
                        "\" is missing (" + *why + ")";
                return false;
            }
        }
    return true;
}

bool ImportShaderArt(CDocument& document, const std::string& path, std::string* error)
{
    std::string reason;
    auto fail = [&](const std::string& why)
    {
        const std::string line = path + ": " + why;
        if (error)
            *error = line;
        else
            Orka::ShowMessageBox("Error", line);
        return false;
    };
    TShaderArtSource source;
    if (!CheckShaderArtFile(path, reason, source))
        return fail(reason);
    CGroup* main = document.FindGroup("main");
    if (main == nullptr)
        main = document.CreateGroup("main");
    if (main == nullptr)
        return fail("the demo has no group \"main\"");

    std::array<bool, kTracks> used{};
    // Layers outside 0 to 7 are skipped, since they would index outside the array. With tracks 0,
    // 1 and 3 used the search below gives 2; with all eight used it gives 7, shared with what is
    // there.
    for (const IEffect* effect : main->m_Effects)
        if (effect->m_Layer >= 0 && effect->m_Layer < kTracks)
            used[std::size_t(effect->m_Layer)] = true;
    const auto free = std::find(used.begin(), used.end(), false);
    const int layer = free == used.end() ? kTracks - 1 : int(free - used.begin());

    const std::string stem = Stem(path);
    std::string name = stem;
    auto taken = [&](const std::string& n)
    {
        return std::any_of(main->m_Effects.begin(), main->m_Effects.end(),
                           [&](const IEffect* e) { return e->m_Name == n; });
    };
    for (int n = 2; taken(name); ++n)
        name = stem + "_" + std::to_string(n);

    IEffect* effect =
        document.CreateEffect(kShaderArtEffectType, name, "main", 0.0, main->m_Length, layer);
    if (effect == nullptr)
        return fail("the shader-art effect type is not registered");
    effect->SetValue<std::string>("source", path);
    // The uniforms are parameters from the start, so the demo saved now can
    // bind them to curves before the effect first compiles.
    std::vector<TShaderUniform> uniforms;
    // Common is searched along with every pass, since a uniform may be declared in either.
    FindShaderUniforms(source.Common, uniforms);
    for (const TShaderPass& pass : source.Passes)
        FindShaderUniforms(pass.Code, uniforms);
    AddUniformParameters(*effect, uniforms);
    return true;
}

} // namespace Lumo

#include "lumo/document/ShaderUniforms.h"

#include "orka/patterns/Parametrizable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Lumo
{
namespace
{

// The code with its comments replaced by spaces (line breaks kept).
std::string WithoutComments(std::string_view code)
{
    std::string out(code);
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
    {
        if (out[i] == '/' && out[i + 1] == '/')
        {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        }
        else if (out[i] == '/' && out[i + 1] == '*')
        {
            out[i] = out[i + 1] = ' ';
            for (i += 2;
                 i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'); ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            if (i + 1 < out.size())
                out[i] = out[i + 1] = ' ';
            ++i;
        }
    }
    return out;
}

// A number, or vecN(n, ...) spreading a single number over every component.
void ReadInitializer(const std::string& text, TShaderUniform& u)
{
    std::vector<float> values;
    const char* p = text.c_str();
    while (*p)
    {
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+' || *p == '.')
        {
            char* end = nullptr;
            const float v = std::strtof(p, &end);
            if (end == p)
                return;
            values.push_back(v);
            p = end;
            // a suffix such as "f" is not a number
            while (std::isalpha(static_cast<unsigned char>(*p)))
                ++p;
        }
        else if (std::isalpha(static_cast<unsigned char>(*p)))
        {
            // vecN is the only name an initializer may hold
            const char* start = p;
            while (std::isalnum(static_cast<unsigned char>(*p)))
                ++p;
            const std::string word(start, p);
            if (word != "vec2" && word != "vec3" && word != "vec4")
                return;
        }
        else
        {
            ++p;
        }
    }
    if (values.size() == 1)
        for (int i = 0; i < u.Components; ++i)
            u.Default[std::size_t(i)] = values[0];
    else if (int(values.size()) == u.Components)
        for (int i = 0; i < u.Components; ++i)
            u.Default[std::size_t(i)] = values[std::size_t(i)];
}

} // namespace

bool IsShaderInputName(std::string_view name)
{
    static constexpr std::string_view kInputs[] = {
        "iResolution", "iTime",     "iTimeDelta",  "iFrame",       "iFrameRate",
        "iMouse",      "iDate",     "iSampleRate", "iChannelTime", "iChannelResolution",
        "iChannel0",   "iChannel1", "iChannel2",   "iChannel3"};
    return std::find(std::begin(kInputs), std::end(kInputs), name) != std::end(kInputs);
}

void FindShaderUniforms(std::string_view code, std::vector<TShaderUniform>& out)
{
    const std::string text = WithoutComments(code);
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::size_t pos = 0;
    // The next word at or after pos (skipping spaces only), or "" at anything else.
    auto word = [&]() -> std::string
    {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && isWord(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    };
    for (std::size_t at = text.find("uniform"); at != std::string::npos;
         at = text.find("uniform", at + 1))
    {
        if ((at > 0 && isWord(text[at - 1])) || (at + 7 < text.size() && isWord(text[at + 7])))
            continue;
        pos = at + 7;
        std::string type = word();
        if (type == "lowp" || type == "mediump" || type == "highp")
            type = word();
        if (type != "float" && type != "vec2" && type != "vec3" && type != "vec4")
            continue;
        TShaderUniform u;
        u.Name = word();
        if (u.Name.empty() || std::isdigit(static_cast<unsigned char>(u.Name[0])))
            continue;
        u.Components = type == "float" ? 1 : type[3] - '0';
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        if (pos < text.size() && text[pos] == '=')
        {
            const std::size_t end = text.find(';', pos);
            if (end == std::string::npos)
                continue;
            ReadInitializer(text.substr(pos + 1, end - pos - 1), u);
        }
        else if (pos >= text.size() || text[pos] != ';')
        {
            continue; // an array, a list of names or not a declaration
        }
        if (IsShaderInputName(u.Name) ||
            std::any_of(out.begin(), out.end(),
                        [&](const TShaderUniform& o) { return o.Name == u.Name; }))
            continue;
        out.push_back(std::move(u));
    }
}

void AddUniformParameters(Orka::Patterns::CParametrizable& parameters,
                          const std::vector<TShaderUniform>& uniforms)
{
    using Vector = Orka::Math::TVector3<float>;
    for (const TShaderUniform& u : uniforms)
    {
        if (u.Components == 1)
        {
            if (!parameters.Kind<float>().Find(u.Name))
                parameters.Add(u.Name, u.Default[0]);
            continue;
        }
        if (!parameters.Kind<Vector>().Find(u.Name))
            parameters.Add(u.Name, Vector{u.Default[0], u.Default[1], u.Default[2]});
        if (u.Components == 4 && !parameters.Kind<float>().Find(u.Name + ".w"))
            parameters.Add(u.Name + ".w", u.Default[3]);
    }
}

} // namespace Lumo

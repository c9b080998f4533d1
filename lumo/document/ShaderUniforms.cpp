/*
 * Finds `uniform` declarations in shader text with a small hand-written scanner and turns them
 * into effect parameters. FindShaderUniforms blanks the comments, walks each declaration name by
 * name and takes defaults from the initializers through ReadNumbers. It appends to the caller's
 * list, so calling it once per pass with the same list gathers a whole program.
 * AddUniformParameters then adds what that list holds to a parameter set. Text that does not read
 * as a declaration up to its ";" is passed over without an error.
 */
#include "lumo/document/ShaderUniforms.h"

#include "orka/patterns/Parametrizable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_set>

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
            // Not reached by a comment that is never closed: the loop above has then blanked
            // everything to the end of the text.
            if (i + 1 < out.size())
                out[i] = out[i + 1] = ' ';
            ++i;
        }
    }
    return out;
}

// The numbers of an initializer, or none when it holds a name other than a
// constructor of the declared kinds (a call, a constant).
std::vector<float> ReadNumbers(const std::string& text)
{
    std::vector<float> values;
    const char* p = text.c_str();
    while (*p)
    {
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+' || *p == '.')
        {
            // strtof takes the sign, fraction and exponent together, so "-1e-3" is one number. A
            // sign with no number behind it, as in "-x", consumes nothing and gives up on the
            // whole initializer.
            char* end = nullptr;
            const float v = std::strtof(p, &end);
            if (end == p)
                return {};
            values.push_back(v);
            p = end;
            // a suffix such as "f" is not a number
            while (std::isalpha(static_cast<unsigned char>(*p)))
                ++p;
        }
        else if (*p == '[')
        {
            // the size of an array constructor, float[2](...)
            while (*p && *p != ']')
                ++p;
        }
        else if (std::isalpha(static_cast<unsigned char>(*p)))
        {
            const char* start = p;
            // Digits belong to the word, so the 3 of "vec3" is not taken for a value.
            while (std::isalnum(static_cast<unsigned char>(*p)))
                ++p;
            const std::string word(start, p);
            if (word != "float" && word != "vec2" && word != "vec3" && word != "vec4")
                return {};
        }
        else
        {
            // Commas, parentheses and spaces are stepped over, which flattens nested constructors:
            // "vec3(1.0, vec2(2.0, 3.0))" gives 1, 2, 3.
            ++p;
        }
    }
    return values;
}

// A number, or vecN(n, ...) spreading a single number over every component.
void ReadInitializer(const std::string& text, TShaderUniform& u)
{
    // For a vec3, "vec3(0.5)" reads as one value and fills all three components, while "vec3(1, 2,
    // 3)" fills them in order. Any other count, or none, leaves the zeros the uniform starts with.
    const std::vector<float> values = ReadNumbers(text);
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
    // Whole names are compared, with letter case.
    static constexpr std::string_view kInputs[] = {
        "iResolution", "iTime",     "iTimeDelta",  "iFrame",       "iFrameRate",
        "iMouse",      "iDate",     "iSampleRate", "iChannelTime", "iChannelResolution",
        "iChannel0",   "iChannel1", "iChannel2",   "iChannel3"};
    return std::find(std::begin(kInputs), std::end(kInputs), name) != std::end(kInputs);
}

void FindShaderUniforms(std::string_view code, std::vector<TShaderUniform>& out,
                        std::vector<std::string>* warnings)
{
    const std::string text = WithoutComments(code);
    // The cast matters: isalnum is undefined for negative char values, which bytes of non-ASCII
    // text can have.
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::size_t pos = 0;
    // This helper and the next one share pos and move it forward, so the order of their calls is
    // the order of the text.
    auto skipSpaces = [&]
    {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
    };
    // The next word at or after pos (skipping spaces only), or "" at anything else.
    auto word = [&]() -> std::string
    {
        skipSpaces();
        const std::size_t start = pos;
        while (pos < text.size() && isWord(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    };
    // Seeded with what out already holds, so a name met in an earlier call is not added again and
    // keeps its first type and default.
    std::unordered_set<std::string> listed;
    for (const TShaderUniform& u : out)
        listed.insert(u.Name);
    // The search goes on after what a declaration's names and initializers
    // took (or from the name where it stopped being one), so every part of
    // the code is read about once, whatever it holds.
    std::size_t from = 0;
    for (std::size_t at = text.find("uniform"); at != std::string::npos;
         at = text.find("uniform", from))
    {
        from = at + 1;
        // Accepts the keyword only as a whole word, not as a part of "uniforms" or "my_uniform"; 7
        // is the length of "uniform".
        if ((at > 0 && isWord(text[at - 1])) || (at + 7 < text.size() && isWord(text[at + 7])))
            continue;
        pos = at + 7;
        std::string type = word();
        if (type == "lowp" || type == "mediump" || type == "highp")
            type = word();
        // Other types, such as int or sampler2D, are skipped without a warning.
        if (type != "float" && type != "vec2" && type != "vec3" && type != "vec4")
            continue;
        // The fourth character of "vec3" is its digit, so '3' - '0' gives 3 components.
        const int components = type == "float" ? 1 : type[3] - '0';
        // Every name of the declaration ("a, b = 1.0, c[3];"), kept once its
        // ";" is reached: anything else is not a declaration.
        std::vector<TShaderUniform> declared;
        // Messages wait here until the ";" is seen, just as the names do, so text that turns out
        // not to be a declaration warns of nothing.
        std::vector<std::string> refused;
        bool complete = false;
        while (true)
        {
            skipSpaces();
            const std::size_t nameStart = pos;
            const std::string name = word();
            if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
                break;
            // Moves to the start of the name, not past it. In `uniform float uniform vec2 b;` the
            // second "uniform" is first read as a name, and the search must still find it there.
            from = std::max(from, nameStart);
            skipSpaces();
            long elements = 0; // 0: not an array
            std::string whyNot;
            if (pos < text.size() && text[pos] == '[')
            {
                // A size is short: "]" is looked for within a few characters.
                constexpr std::size_t kLongestSize = 64;
                const std::size_t found = text.substr(pos, kLongestSize).find(']');
                // Without a "]" within reach the declaration is dropped as a whole, with no
                // message.
                if (found == std::string::npos)
                    break;
                const std::size_t close = pos + found;
                const std::string size = text.substr(pos + 1, close - pos - 1);
                char* stop = nullptr;
                // strtol stops at the first character that is no digit: "4 " leaves a space and
                // passes, "2*2" leaves "*2" and "N" consumes nothing, so both are refused. A
                // number too large for long comes back as the largest long and fails the limit.
                elements = std::strtol(size.c_str(), &stop, 10);
                const char* end = stop;
                const bool literal = end != size.c_str() &&
                                     std::all_of(end, size.c_str() + size.size(),
                                                 [](char c) { return c == ' ' || c == '\t'; });
                if (!literal || elements <= 0)
                    whyNot = "its size is not a number";
                else if (elements > kShaderUniformArrayLimit)
                    whyNot = "it has more than " + std::to_string(kShaderUniformArrayLimit) +
                             " elements";
                // Reading goes on after a refused size too, so `a[N], b;` still yields b.
                pos = close + 1;
                from = std::max(from, pos);
                skipSpaces();
            }
            std::string initializer;
            if (pos < text.size() && text[pos] == '=')
            {
                // Up to the "," or ";" outside parentheses.
                int depth = 0;
                const std::size_t first = ++pos;
                while (pos < text.size() && !(depth == 0 && (text[pos] == ',' || text[pos] == ';')))
                {
                    // The depth keeps the comma in `a = vec2(1.0, 2.0), b` from ending the
                    // initializer early.
                    depth += text[pos] == '(' ? 1 : text[pos] == ')' ? -1 : 0;
                    ++pos;
                }
                initializer = text.substr(first, pos - first);
                from = std::max(from, pos);
            }
            if (!whyNot.empty())
            {
                refused.push_back("uniform \"" + name + "\" is not a parameter: " + whyNot);
            }
            else if (elements == 0)
            {
                TShaderUniform u{name, components};
                if (!initializer.empty())
                    ReadInitializer(initializer, u);
                declared.push_back(std::move(u));
            }
            else
            {
                // One parameter per element; an initializer gives every
                // element's components in order.
                const std::vector<float> values = ReadNumbers(initializer);
                // The count must match exactly; a single value is not spread here. `vec2 c[2] =
                // vec2[2](vec2(1, 2), vec2(3, 4))` gives 4 values for 2 * 2, and c[1] takes those
                // at 2 and 3. Otherwise the elements stay zero.
                const bool each = values.size() == std::size_t(elements * components);
                for (long e = 0; e < elements; ++e)
                {
                    TShaderUniform u{name + "[" + std::to_string(e) + "]", components};
                    for (int c = 0; each && c < components; ++c)
                        u.Default[std::size_t(c)] = values[std::size_t(e * components + c)];
                    declared.push_back(std::move(u));
                }
            }
            // Only "," or ";" may follow an entry. Leaving here keeps complete false, which drops
            // the names gathered so far.
            if (pos >= text.size() || (text[pos] != ',' && text[pos] != ';'))
                break;
            from = std::max(from, pos + 1);
            if (text[pos++] == ';')
            {
                complete = true;
                break;
            }
        }
        if (!complete)
            continue;
        // Inputs are tested first and so never enter listed.
        for (TShaderUniform& u : declared)
            if (!IsShaderInputName(u.Name) && listed.insert(u.Name).second)
                out.push_back(std::move(u));
        if (warnings != nullptr)
            for (std::string& message : refused)
                if (std::find(warnings->begin(), warnings->end(), message) == warnings->end())
                    warnings->push_back(std::move(message));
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
            // An existing parameter is left as it is, so running this again after the code changed
            // keeps the values already there.
            if (!parameters.Kind<float>().Find(u.Name))
                parameters.Add(u.Name, u.Default[0]);
            continue;
        }
        // A vec2 uses the same vector; its third component is the default's untouched 0.
        if (!parameters.Kind<Vector>().Find(u.Name))
            parameters.Add(u.Name, Vector{u.Default[0], u.Default[1], u.Default[2]});
        // Checked apart from the vector, so either half is added when just that one is missing. A
        // vec4 "tint" of (1, 0.5, 0, 0.8) becomes "tint" (1, 0.5, 0) and "tint.w" 0.8.
        if (u.Components == 4 && !parameters.Kind<float>().Find(u.Name + ".w"))
            parameters.Add(u.Name + ".w", u.Default[3]);
    }
}

} // namespace Lumo

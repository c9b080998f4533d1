// Effect file format
// ==================
//
// An effect file is UTF-8 text. Comments run from // to the end of the line or
// between /* and */. Outside comments it holds, in any order:
//
//   common <<< GLSL >>>                 GLSL put before every program (at most one)
//   vertex NAME <<< GLSL >>>            a vertex program
//   fragment NAME <<< GLSL >>>          a fragment program
//   technique NAME { pass NAME { ... } ... }
//
// A GLSL body runs from the line after "<<<" up to ">>>" and is taken
// verbatim: the device adds "#version 330 core" and a #line directive so that
// compiler messages name lines of this file. Inside a pass:
//
//   VertexShader = NAME;      required, a vertex program of this file
//   FragmentShader = NAME;    required, a fragment program of this file
//   STATE = VALUE;            a render state set when the pass begins
//
// STATE is one of ZEnable, ZWriteEnable, AlphaBlendEnable, SrcBlend,
// DestBlend, CullMode, Lighting, ScissorTestEnable, BlendFactor (names are
// case-insensitive). VALUE is true/false, a number (decimal or 0x hex), a
// blend name (Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha,
// DestAlpha, InvDestAlpha, DestColor, InvDestColor, SrcAlphaSat,
// BothSrcAlpha, BothInvSrcAlpha, BlendFactor, InvBlendFactor) or a cull name
// (None, CW, CCW).
//
// Programs see vertex attributes under fixed names: inPosition (vec3),
// inNormal (vec3), inTexCoord (vec2), inColor (vec4, 0xAARRGGBB as r, g, b, a).
// Matrices arrive as uploaded by the engine (row vectors), so a GLSL program
// writes "vec4(inPosition, 1.0) * matWorldViewProj", like mul(v, M).
// Parameters set by name become uniforms of the same name; a sampler2D
// uniform receives the texture set under its name.
//
// Names are letters, digits and '_' (not starting with a digit), at most 64
// characters. Technique names are unique, and so are program names per stage.
// A file holds at most 256 techniques, 64 passes per technique, 256 programs.

#include "orka/pyre/device/EffectFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Orka::Pyre::Device
{

namespace
{

// The error messages spell these limits out as numbers, so changing one here means changing its
// message too.
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxTechniques = 256;
constexpr std::size_t kMaxPasses = 64;
constexpr std::size_t kMaxPrograms = 256;
constexpr std::size_t kMaxStatesPerPass = 64;

// Compares without regard to case. The sizes are compared first because std::equal reads as many
// characters from b as a has. The casts keep bytes above 127 from reaching std::tolower as
// negative values, which would be undefined.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

struct TNamedValue
{
    const char* name;
    std::uint32_t value;
};

// The render states a pass can set. Each is stored as a plain number so that this table and
// kValues share one row type; ParsePass casts it back to ERenderState.
constexpr TNamedValue kStates[] = {
    {"ZEnable", std::uint32_t(ERenderState::ZEnable)},
    {"ZWriteEnable", std::uint32_t(ERenderState::ZWriteEnable)},
    {"AlphaBlendEnable", std::uint32_t(ERenderState::AlphaBlendEnable)},
    {"SrcBlend", std::uint32_t(ERenderState::SrcBlend)},
    {"DestBlend", std::uint32_t(ERenderState::DestBlend)},
    {"CullMode", std::uint32_t(ERenderState::CullMode)},
    {"Lighting", std::uint32_t(ERenderState::Lighting)},
    {"ScissorTestEnable", std::uint32_t(ERenderState::ScissorTestEnable)},
    {"BlendFactor", std::uint32_t(ERenderState::BlendFactor)},
};

// Value names for all states in one list. ParseValue searches it without knowing which state is
// being set and takes the first match, so a new name must not repeat one listed here with another
// number. BlendFactor can stand in both tables because state names and values are looked up at
// different places in a statement.
constexpr TNamedValue kValues[] = {
    {"true", 1},
    {"false", 0},
    {"Zero", std::uint32_t(EBlend::Zero)},
    {"One", std::uint32_t(EBlend::One)},
    {"SrcColor", std::uint32_t(EBlend::SrcColor)},
    {"InvSrcColor", std::uint32_t(EBlend::InvSrcColor)},
    {"SrcAlpha", std::uint32_t(EBlend::SrcAlpha)},
    {"InvSrcAlpha", std::uint32_t(EBlend::InvSrcAlpha)},
    {"DestAlpha", std::uint32_t(EBlend::DestAlpha)},
    {"InvDestAlpha", std::uint32_t(EBlend::InvDestAlpha)},
    {"DestColor", std::uint32_t(EBlend::DestColor)},
    {"InvDestColor", std::uint32_t(EBlend::InvDestColor)},
    {"SrcAlphaSat", std::uint32_t(EBlend::SrcAlphaSat)},
    {"BothSrcAlpha", std::uint32_t(EBlend::BothSrcAlpha)},
    {"BothInvSrcAlpha", std::uint32_t(EBlend::BothInvSrcAlpha)},
    {"BlendFactor", std::uint32_t(EBlend::BlendFactor)},
    {"InvBlendFactor", std::uint32_t(EBlend::InvBlendFactor)},
    {"None", std::uint32_t(ECull::None)},
    {"CW", std::uint32_t(ECull::CW)},
    {"CCW", std::uint32_t(ECull::CCW)},
};

enum class ETok
{
    End,
    Name,
    Number,
    Symbol, // one of { } = ;
    Body,   // <<< ... >>>
};

// Text is a view into the file's text, so a token is good only while that text lives. An End token
// has an empty Text, which is why Kind is tested before Text[0] is read. For a Body, Line is the
// first line of the GLSL, not the line of the "<<<".
struct TToken
{
    ETok Kind = ETok::End;
    std::string_view Text;
    int Line = 0;
};

// A recursive descent parser with no token of lookahead: each Parse method is entered after its
// keyword has been consumed and reads up to the end of its own construct. A method that returns
// false has already put the reason in error, so callers just pass the false on.
class CParser
{
public:
    CParser(std::string_view text, TEffectFileDesc& out) : m_Text(text), m_Out(out) {}

    bool Run(std::string& error)
    {
        // This message has no line number because it concerns the file as a whole. A file of
        // exactly the limit is accepted.
        if (m_Text.size() > kMaxEffectFileSize)
        {
            error = "larger than the limit of " + Orka::FormatByteLimit(kMaxEffectFileSize);
            return false;
        }
        if (m_Text.find('\0') != std::string_view::npos)
        {
            return Fail(error, 1, "file contains a NUL byte (not a text file)");
        }
        bool haveCommon = false;
        for (;;)
        {
            TToken t;
            if (!Next(t, error))
            {
                return false;
            }
            if (t.Kind == ETok::End)
            {
                break;
            }
            if (t.Kind != ETok::Name)
            {
                return Fail(error, t.Line,
                            "expected 'common', 'vertex', 'fragment' or 'technique', found '" +
                                Shown(t) + "'");
            }
            // Keywords are matched with their exact case, unlike state and value names inside a
            // pass.
            if (t.Text == "common")
            {
                if (haveCommon)
                {
                    return Fail(error, t.Line, "a second 'common' block");
                }
                TToken body;
                if (!Expect(ETok::Body, "'<<<' starting the common GLSL", body, error))
                {
                    return false;
                }
                // The GLSL is copied out of the text, so the description stays usable after the
                // caller frees the file's bytes.
                m_Out.Common = std::string(body.Text);
                m_Out.CommonLine = body.Line;
                haveCommon = true;
            }
            else if (t.Text == "vertex" || t.Text == "fragment")
            {
                if (!ParseProgram(t.Text == "vertex" ? EProgramStage::Vertex
                                                     : EProgramStage::Fragment,
                                  error))
                {
                    return false;
                }
            }
            else if (t.Text == "technique")
            {
                if (!ParseTechnique(error))
                {
                    return false;
                }
            }
            else
            {
                return Fail(error, t.Line,
                            "expected 'common', 'vertex', 'fragment' or 'technique', found '" +
                                Shown(t) + "'");
            }
        }
        // Also reached for an empty file or one with nothing but comments; m_Line is then the line
        // where the text ended.
        if (m_Out.Techniques.empty())
        {
            return Fail(error, m_Line, "the file defines no technique");
        }
        return true;
    }

private:
    // Gives a token's text for an error message. A body is shown by its opening mark and other
    // tokens are cut at 40 characters, so a message never carries a whole program.
    static std::string Shown(const TToken& t)
    {
        if (t.Kind == ETok::End)
        {
            return "end of file";
        }
        if (t.Kind == ETok::Body)
        {
            return "<<<";
        }
        return std::string(t.Text.substr(0, 40));
    }

    static bool Fail(std::string& error, int line, const std::string& what)
    {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    // Reads the next token and requires its kind. The token is consumed even when it is the wrong
    // one, since parsing stops at the first error anyway.
    bool Expect(ETok kind, const char* what, TToken& t, std::string& error)
    {
        if (!Next(t, error))
        {
            return false;
        }
        if (t.Kind != kind)
        {
            return Fail(error, t.Line,
                        std::string("expected ") + what + ", found '" + Shown(t) + "'");
        }
        return true;
    }

    bool ExpectSymbol(char c, TToken& t, std::string& error)
    {
        if (!Next(t, error))
        {
            return false;
        }
        // Kind is tested first, because the Text of an End token is empty and has no character 0.
        if (t.Kind != ETok::Symbol || t.Text[0] != c)
        {
            return Fail(error, t.Line,
                        std::string("expected '") + c + "', found '" + Shown(t) + "'");
        }
        return true;
    }

    bool ExpectName(const char* what, TToken& t, std::string& error)
    {
        if (!Expect(ETok::Name, what, t, error))
        {
            return false;
        }
        // Covers program, technique and pass names: 64 characters pass, 65 fail. Keywords and
        // state names do not come through here, but they have to match fixed words anyway.
        if (t.Text.size() > kMaxNameLength)
        {
            return Fail(error, t.Line, "name longer than 64 characters");
        }
        return true;
    }

    bool ParseProgram(EProgramStage stage, std::string& error)
    {
        TToken name, body;
        if (!ExpectName("a program name", name, error))
        {
            return false;
        }
        for (const auto& p : m_Out.Programs)
        {
            // Stage and name together identify a program, so a vertex and a fragment program may
            // both be called Main. The comparison heeds case, so Main and main are two programs.
            if (p.Stage == stage && p.Name == name.Text)
            {
                return Fail(error, name.Line,
                            "program '" + std::string(name.Text) + "' is defined twice");
            }
        }
        // The limit counts both stages together, as they share one list.
        if (m_Out.Programs.size() >= kMaxPrograms)
        {
            return Fail(error, name.Line, "more than 256 programs");
        }
        if (!Expect(ETok::Body, "'<<<' starting the GLSL body", body, error))
        {
            return false;
        }
        // Passes refer to programs by their position in this list, so entries may be appended but
        // not removed or reordered.
        m_Out.Programs.push_back(
            {std::string(name.Text), stage, std::string(body.Text), body.Line});
        return true;
    }

    bool ParseTechnique(std::string& error)
    {
        TToken name, t;
        if (!ExpectName("a technique name", name, error))
        {
            return false;
        }
        for (const auto& tech : m_Out.Techniques)
        {
            if (tech.Name == name.Text)
            {
                return Fail(error, name.Line,
                            "technique '" + std::string(name.Text) + "' is defined twice");
            }
        }
        if (m_Out.Techniques.size() >= kMaxTechniques)
        {
            return Fail(error, name.Line, "more than 256 techniques");
        }
        if (!ExpectSymbol('{', t, error))
        {
            return false;
        }
        // Built up locally and added to the output once its closing brace has been read and it is
        // known to have a pass.
        TEffectTechniqueDesc tech;
        tech.Name = std::string(name.Text);
        for (;;)
        {
            if (!Next(t, error))
            {
                return false;
            }
            if (t.Kind == ETok::Symbol && t.Text[0] == '}')
            {
                break;
            }
            if (t.Kind != ETok::Name || t.Text != "pass")
            {
                return Fail(error, t.Line, "expected 'pass' or '}', found '" + Shown(t) + "'");
            }
            // Checked on reading the word 'pass', so the 65th pass is refused before its contents
            // are parsed.
            if (tech.Passes.size() >= kMaxPasses)
            {
                return Fail(error, t.Line, "more than 64 passes in one technique");
            }
            TEffectPassDesc pass;
            if (!ParsePass(pass, error))
            {
                return false;
            }
            tech.Passes.push_back(std::move(pass));
        }
        if (tech.Passes.empty())
        {
            return Fail(error, name.Line, "technique '" + tech.Name + "' has no pass");
        }
        m_Out.Techniques.push_back(std::move(tech));
        return true;
    }

    // Turns a program name into its position in m_Out.Programs. The search covers just the
    // programs read so far, hence the order the error message asks for. On failure index keeps its
    // old value.
    bool FindProgram(EProgramStage stage, const TToken& name, std::size_t& index,
                     std::string& error)
    {
        for (std::size_t i = 0; i < m_Out.Programs.size(); ++i)
        {
            if (m_Out.Programs[i].Stage == stage && m_Out.Programs[i].Name == name.Text)
            {
                index = i;
                return true;
            }
        }
        return Fail(error, name.Line,
                    std::string("no ") + (stage == EProgramStage::Vertex ? "vertex" : "fragment") +
                        " program named '" + std::string(name.Text) +
                        "' (programs must come before the technique that uses them)");
    }

    // Reads a number or a value name as the 32-bit value of a render state. Signs and fractions
    // have no token of their own: a '-' or '.' is refused by Next as an unexpected character.
    bool ParseValue(std::uint32_t& value, std::string& error)
    {
        TToken t;
        if (!Next(t, error))
        {
            return false;
        }
        if (t.Kind == ETok::Number)
        {
            std::uint64_t v = 0;
            // A bare "0x" has size 2, so it is read as decimal and fails at the 'x'. A leading
            // zero does not mean octal: "010" gives 10.
            const bool hex =
                t.Text.size() > 2 && t.Text[0] == '0' && (t.Text[1] == 'x' || t.Text[1] == 'X');
            for (std::size_t i = hex ? 2 : 0; i < t.Text.size(); ++i)
            {
                const char c = t.Text[i];
                int digit = -1;
                if (c >= '0' && c <= '9')
                {
                    digit = c - '0';
                }
                else if (hex && c >= 'a' && c <= 'f')
                {
                    digit = c - 'a' + 10;
                }
                else if (hex && c >= 'A' && c <= 'F')
                {
                    digit = c - 'A' + 10;
                }
                if (digit < 0)
                {
                    return Fail(error, t.Line, "bad number '" + Shown(t) + "'");
                }
                // For "0x1F" v goes from 0 to 1 and then to 1 * 16 + 15 = 31.
                v = v * (hex ? 16 : 10) + std::uint64_t(digit);
                // Tested after each digit, so v is at most 0xFFFFFFFF before the next step, and
                // times 16 plus 15 still fits in 64 bits. However long the number, v cannot wrap:
                // 4294967295 passes and 4294967296 is refused.
                if (v > 0xFFFFFFFFull)
                {
                    return Fail(error, t.Line, "number out of range '" + Shown(t) + "'");
                }
            }
            if (hex && t.Text.size() == 2)
            {
                return Fail(error, t.Line, "bad number '" + Shown(t) + "'");
            }
            value = static_cast<std::uint32_t>(v);
            return true;
        }
        if (t.Kind == ETok::Name)
        {
            for (const auto& nv : kValues)
            {
                if (EqualsNoCase(t.Text, nv.name))
                {
                    value = nv.value;
                    return true;
                }
            }
            return Fail(error, t.Line, "unknown state value '" + Shown(t) + "'");
        }
        return Fail(error, t.Line, "expected a state value, found '" + Shown(t) + "'");
    }

    // Reads a pass from its name to its closing brace. Shader assignments and states share the
    // form NAME = VALUE; and may come in any order.
    bool ParsePass(TEffectPassDesc& pass, std::string& error)
    {
        TToken name, t;
        if (!ExpectName("a pass name", name, error))
        {
            return false;
        }
        pass.Name = std::string(name.Text);
        if (!ExpectSymbol('{', t, error))
        {
            return false;
        }
        // Flags record whether a shader was named, because the index alone cannot tell: 0 is the
        // position of the first program.
        bool haveVertex = false, haveFragment = false;
        for (;;)
        {
            TToken key;
            if (!Next(key, error))
            {
                return false;
            }
            if (key.Kind == ETok::Symbol && key.Text[0] == '}')
            {
                break;
            }
            if (key.Kind != ETok::Name)
            {
                return Fail(error, key.Line,
                            "expected a state name or '}', found '" + Shown(key) + "'");
            }
            if (!ExpectSymbol('=', t, error))
            {
                return false;
            }
            if (EqualsNoCase(key.Text, "VertexShader") || EqualsNoCase(key.Text, "FragmentShader"))
            {
                const bool vertex = EqualsNoCase(key.Text, "VertexShader");
                TToken prog;
                if (!ExpectName("a program name", prog, error))
                {
                    return false;
                }
                // The index goes straight into the pass, so if a shader is assigned twice the
                // later one replaces the earlier.
                if (!FindProgram(vertex ? EProgramStage::Vertex : EProgramStage::Fragment, prog,
                                 vertex ? pass.VertexProgram : pass.FragmentProgram, error))
                {
                    return false;
                }
                (vertex ? haveVertex : haveFragment) = true;
            }
            else
            {
                const TNamedValue* state = nullptr;
                for (const auto& s : kStates)
                {
                    if (EqualsNoCase(key.Text, s.name))
                    {
                        state = &s;
                    }
                }
                if (!state)
                {
                    return Fail(error, key.Line, "unknown render state '" + Shown(key) + "'");
                }
                std::uint32_t value = 0;
                if (!ParseValue(value, error))
                {
                    return false;
                }
                // Repeated states are not merged, so each assignment counts towards the limit,
                // even of a state set before.
                if (pass.States.size() >= kMaxStatesPerPass)
                {
                    return Fail(error, key.Line, "more than 64 states in one pass");
                }
                // Kept in file order, with an entry for each assignment.
                pass.States.emplace_back(static_cast<ERenderState>(state->value), value);
            }
            // The semicolon is required after the last statement too, before the closing brace.
            if (!ExpectSymbol(';', t, error))
            {
                return false;
            }
        }
        if (!haveVertex || !haveFragment)
        {
            return Fail(error, name.Line,
                        "pass '" + pass.Name + "' needs both VertexShader and FragmentShader");
        }
        return true;
    }

    // Skips white space and comments, then reads one token.
    bool Next(TToken& t, std::string& error)
    {
        // Each turn skips one blank, newline or comment, until a token starts or the text ends.
        // Skipped newlines must be counted here, since m_Line feeds the error messages and the
        // line numbers of the GLSL bodies.
        for (;;)
        {
            // The position stays at the end, so further calls return End again.
            if (m_Pos >= m_Text.size())
            {
                t = {ETok::End, {}, m_Line};
                return true;
            }
            const char c = m_Text[m_Pos];
            // Only '\n' counts as a line end; the '\r' of a Windows line end is skipped as a
            // blank, so such a line counts once.
            if (c == '\n')
            {
                ++m_Line;
                ++m_Pos;
            }
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')
            {
                ++m_Pos;
            }
            else if (m_Text.compare(m_Pos, 2, "//") == 0)
            {
                const std::size_t end = m_Text.find('\n', m_Pos);
                // Stops on the newline instead of after it, so that the next turn counts the line.
                m_Pos = end == std::string_view::npos ? m_Text.size() : end;
            }
            else if (m_Text.compare(m_Pos, 2, "/*") == 0)
            {
                const int startLine = m_Line;
                const std::size_t end = m_Text.find("*/", m_Pos + 2);
                if (end == std::string_view::npos)
                {
                    return Fail(error, startLine, "comment not closed with */");
                }
                m_Line += static_cast<int>(
                    std::count(m_Text.begin() + m_Pos, m_Text.begin() + end, '\n'));
                m_Pos = end + 2;
            }
            else
            {
                break;
            }
        }
        const std::size_t start = m_Pos;
        const char c = m_Text[m_Pos];
        t.Line = m_Line;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            while (
                m_Pos < m_Text.size() &&
                (std::isalnum(static_cast<unsigned char>(m_Text[m_Pos])) || m_Text[m_Pos] == '_'))
            {
                ++m_Pos;
            }
            t.Kind = ETok::Name;
        }
        else if (std::isdigit(static_cast<unsigned char>(c)))
        {
            // Takes letters as well as digits, for the 0x prefix and so that a malformed number
            // such as 12ab stays one token, which ParseValue then reports whole.
            while (m_Pos < m_Text.size() && std::isalnum(static_cast<unsigned char>(m_Text[m_Pos])))
            {
                ++m_Pos;
            }
            t.Kind = ETok::Number;
        }
        else if (c == '{' || c == '}' || c == '=' || c == ';')
        {
            ++m_Pos;
            t.Kind = ETok::Symbol;
        }
        else if (m_Text.compare(m_Pos, 3, "<<<") == 0)
        {
            // The body starts on the line after "<<<"; the rest of that line must be blank.
            std::size_t p = m_Pos + 3;
            // Steps over trailing blanks, including the '\r' of a Windows line end, to see that
            // nothing else follows on this line.
            while (p < m_Text.size() &&
                   (m_Text[p] == ' ' || m_Text[p] == '\t' || m_Text[p] == '\r'))
            {
                ++p;
            }
            if (p < m_Text.size() && m_Text[p] != '\n')
            {
                return Fail(error, m_Line, "'<<<' must end its line");
            }
            // Skips the newline itself. If the text ends right after the "<<<", there is none to
            // skip, and the search below fails as for any unclosed body.
            const std::size_t bodyStart = p < m_Text.size() ? p + 1 : p;
            // The first ">>>" closes the body, even one inside a GLSL comment, because the body is
            // not parsed.
            const std::size_t end = m_Text.find(">>>", bodyStart);
            if (end == std::string_view::npos)
            {
                return Fail(error, m_Line, "GLSL body not closed with >>>");
            }
            t.Kind = ETok::Body;
            t.Text = m_Text.substr(bodyStart, end - bodyStart);
            t.Line = m_Line + 1;
            m_Line +=
                static_cast<int>(std::count(m_Text.begin() + m_Pos, m_Text.begin() + end, '\n'));
            m_Pos = end + 3;
            // Returns here because Text is already set to the body without its marks; the shared
            // ending below would replace it with the whole span.
            return true;
        }
        else
        {
            // Large enough for the longest form, a backslash, 'x' and two hex digits plus the
            // terminating zero.
            char shown[8];
            if (std::isprint(static_cast<unsigned char>(c)))
            {
                std::snprintf(shown, sizeof(shown), "%c", c);
            }
            else
            {
                std::snprintf(shown, sizeof(shown), "\\x%02X", static_cast<unsigned char>(c));
            }
            return Fail(error, m_Line, std::string("unexpected character '") + shown + "'");
        }
        t.Text = m_Text.substr(start, m_Pos - start);
        return true;
    }

    // Not owned: the caller's text must outlive the parser and its tokens.
    std::string_view m_Text;
    // Filled as parsing goes on, so after a failure it holds whatever came before the error.
    TEffectFileDesc& m_Out;
    // Index of the next unread character. It moves together with m_Line: code that steps over a
    // newline has to count it.
    std::size_t m_Pos = 0;
    int m_Line = 1;
};

} // namespace

// Parses the text of an effect file into out. On failure out is left empty and error holds the
// reason; on success error is empty. The text must not point into out, which is reset before
// parsing starts.
bool ParseEffectFile(std::string_view text, TEffectFileDesc& out, std::string& error)
{
    out = TEffectFileDesc{};
    error.clear();
    // The parser writes to a separate description, so that a file failing halfway does not leave
    // its first techniques in out.
    TEffectFileDesc parsed;
    CParser parser(text, parsed);
    if (!parser.Run(error))
    {
        return false;
    }
    out = std::move(parsed);
    return true;
}

} // namespace Orka::Pyre::Device

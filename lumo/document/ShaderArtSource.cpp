/*
 * Reads shader-art sources, either plain GLSL or the JSON export of the web form, into a
 * TShaderArtSource. ReadShaderArtFile loads the bytes under a size limit and picks the parser by
 * extension; GLSL becomes a single Image pass, while JSON goes through ParseShaderJson, then
 * ReadPass for a drawn pass and ReadInput for each of its inputs. Refusals return false with a
 * reason in error, and ReadPass puts the pass name and channel in front of what ReadInput reports.
 * Nothing is kept between calls.
 */
#include "lumo/document/ShaderArtSource.h"

#include "orka/system/FileAccess.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>

namespace Lumo
{
namespace
{

using Json = nlohmann::json;

// The output ids the web form gives the four buffers, and the numbers its
// older exports use for them.
constexpr std::array<std::string_view, kShaderArtBuffers> kBufferIds = {"4dXGR8", "XsXGR8",
                                                                        "4sXGR8", "XdfGR8"};
constexpr int kFirstBufferNumber = 257;
// Image and Common count once each; the rest are buffers.
constexpr std::size_t kMaxDrawnPasses = kShaderArtBuffers + 1;

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    // The length test keeps the subtraction below inside text. Characters are cast to unsigned
    // char because tolower is undefined for other negative values than EOF.
    if (text.size() < end.size())
        return false;
    return std::equal(end.begin(), end.end(), text.end() - std::ptrdiff_t(end.size()),
                      [](char a, char b)
                      {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// A missing key and a value that is not a string both give an empty string, so callers test only
// for empty.
std::string Text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The buffer (0..3) an output or input id names, or -1.
int BufferOfId(const Json& id)
{
    // Stays -1 for any other JSON type and so fails the range test below.
    std::int64_t n = -1;
    if (id.is_string())
    {
        const std::string s = id.get<std::string>();
        for (int i = 0; i < kShaderArtBuffers; ++i)
            if (s == kBufferIds[std::size_t(i)])
                return i;
        // A number written as text ("257"): all of it, or nothing.
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (error != std::errc() || end != s.data() + s.size())
            return -1;
    }
    else if (id.is_number_integer())
        n = id.get<std::int64_t>();
    // 257 gives 0 for Buffer A and 260 gives 3 for Buffer D; 261 is outside and gives -1.
    if (n >= kFirstBufferNumber && n < kFirstBufferNumber + kShaderArtBuffers)
        return int(n - kFirstBufferNumber);
    return -1;
}

// The buffer a pass name names ("Buffer A", "Buf A"), or -1.
int BufferOfName(std::string_view name)
{
    // The length has to be exactly the prefix plus one letter: Buf C gives 2, while Buffer AB and
    // buffer a give -1.
    for (std::string_view prefix : {"Buffer ", "Buf "})
        if (name.size() == prefix.size() + 1 && name.substr(0, prefix.size()) == prefix &&
            name.back() >= 'A' && name.back() <= 'D')
            return name.back() - 'A';
    return -1;
}

// "true"/"false" as text or as a JSON boolean; anything else keeps fallback.
bool Flag(const Json& sampler, const char* key, bool fallback)
{
    const auto it = sampler.find(key);
    if (it == sampler.end())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_string())
        return it->get<std::string>() == "true"    ? true
               : it->get<std::string>() == "false" ? false
                                                   : fallback;
    return fallback;
}

std::string BaseName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// One input of a pass; error names what is refused (the caller adds the pass
// and channel).
bool ReadInput(const Json& in, TShaderInput& out, std::string& error)
{
    // type and filepath are preferred; ctype and src count only when those are missing, empty or
    // not strings.
    std::string type = Text(in, "type");
    if (type.empty())
        type = Text(in, "ctype");
    std::string path = Text(in, "filepath");
    if (path.empty())
        path = Text(in, "src");
    const auto sampler = in.find("sampler");
    // Without a sampler object, out keeps its filter, wrap and flip. With one, a missing filter
    // means mipmap and a missing wrap means repeat, but an unknown word is refused.
    if (sampler != in.end() && sampler->is_object())
    {
        const std::string filter = Text(*sampler, "filter");
        if (filter == "nearest")
            out.Filter = EShaderFilter::Nearest;
        else if (filter == "linear")
            out.Filter = EShaderFilter::Linear;
        else if (filter == "mipmap" || filter.empty())
            out.Filter = EShaderFilter::Mipmap;
        else
            return error = "unknown filter \"" + filter + "\"", false;
        const std::string wrap = Text(*sampler, "wrap");
        if (wrap == "clamp")
            out.Repeat = false;
        else if (wrap == "repeat" || wrap.empty())
            out.Repeat = true;
        else
            return error = "unknown wrap \"" + wrap + "\"", false;
        out.VFlip = Flag(*sampler, "vflip", out.VFlip);
    }
    if (type == "buffer")
    {
        int buffer = -1;
        // The id decides when it names a buffer; the picture path is tried only while buffer is
        // still below 0.
        if (const auto id = in.find("id"); id != in.end())
            buffer = BufferOfId(*id);
        // Older exports name the buffer by a picture path ending in buffer00..03.
        for (int i = 0; buffer < 0 && i < kShaderArtBuffers; ++i)
            if (EndsWithNoCase(path, "buffer0" + std::to_string(i) + ".png"))
                buffer = i;
        if (buffer < 0)
            return error = "the buffer it reads is not one of Buffer A to D", false;
        out.Kind = EShaderInput::Buffer;
        out.Buffer = buffer;
        return true;
    }
    if (type == "texture" || type == "video")
    {
        out.Kind = type == "texture" ? EShaderInput::Texture : EShaderInput::Video;
        // Only the last part of the path is kept, so media/a/noise.png becomes noise.png, and a
        // path ending in / is refused as naming no file.
        out.File = BaseName(path);
        if (out.File.empty())
            return error = "the " + type + " names no file", false;
        // BaseName cuts at / alone, so a backslash anywhere in the whole path is refused here,
        // even one in the folder part it dropped.
        if (!IsPlainFileName(out.File) || path.find('\\') != std::string::npos)
            return error = "the " + type + " name \"" + out.File + "\" leaves the demo folder",
                   false;
        return true;
    }
    if (type == "music" || type == "musicstream" || type == "mic")
        return out.Kind = EShaderInput::Sound, true;
    if (type == "keyboard")
        return out.Kind = EShaderInput::Keyboard, true;
    if (type == "cubemap")
        return error = "cube maps are not supported", false;
    if (type == "volume")
        return error = "volume textures are not supported", false;
    return error = "inputs of type \"" + type + "\" are not supported", false;
}

bool ReadPass(const Json& pass, TShaderPass& out, std::string& error)
{
    out.Code = Text(pass, "code");
    if (out.Code.size() > kShaderArtPassCodeLimit)
        return error = "pass \"" + out.Name + "\": code over " +
                       Orka::FormatByteLimit(kShaderArtPassCodeLimit),
               false;
    // A pass without inputs, or with null there, is valid and keeps its default channels.
    const auto inputs = pass.find("inputs");
    if (inputs == pass.end() || inputs->is_null())
        return true;
    if (!inputs->is_array())
        return error = "pass \"" + out.Name + "\": the input list is not a list", false;
    for (const Json& in : *inputs)
    {
        if (!in.is_object())
            return error = "pass \"" + out.Name + "\": an input is not an object", false;
        // The range is tested on the 64-bit value before the cast, so that c is a valid index into
        // Inputs. A channel written as 1.0 is a float to the JSON library and is refused.
        const auto channel = in.find("channel");
        if (channel == in.end() || !channel->is_number_integer() ||
            channel->get<std::int64_t>() < 0 || channel->get<std::int64_t>() > 3)
            return error = "pass \"" + out.Name + "\": an input has no channel 0 to 3", false;
        const int c = int(channel->get<std::int64_t>());
        std::string reason;
        if (!ReadInput(in, out.Inputs[std::size_t(c)], reason))
            return error = "pass \"" + out.Name + "\" channel " + std::to_string(c) + ": " + reason,
                   false;
    }
    return true;
}

} // namespace

bool IsShaderJsonFile(std::string_view path)
{
    return EndsWithNoCase(path, ".json");
}

bool IsShaderArtFile(std::string_view path)
{
    return IsShaderJsonFile(path) || EndsWithNoCase(path, ".glsl");
}

// Accepts one path component: empty names, . and .., either slash and control characters below
// 0x20 are refused. The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as
// negative and being refused.
bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c)
                        { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

bool ReadShaderGlsl(std::string_view text, TShaderArtSource& out, std::string& error)
{
    if (text.size() > kShaderArtPassCodeLimit)
        return error = "code over " + Orka::FormatByteLimit(kShaderArtPassCodeLimit), false;
    // out is reset only after the size test, so a refused text leaves it as it was.
    out = {};
    TShaderPass image;
    image.Name = "Image";
    image.Code = std::string(text);
    out.Passes.push_back(std::move(image));
    return true;
}

bool ParseShaderJson(std::string_view text, TShaderArtSource& out, std::string& error)
{
    if (text.size() > kShaderArtFileLimit)
        return error = "larger than the limit of " + Orka::FormatByteLimit(kShaderArtFileLimit),
               false;
    // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded())
        return error = "not JSON", false;
    // The shader object may be wrapped in a Shader member. It is moved to a local first because it
    // is part of the tree that the assignment to root replaces.
    if (root.is_object() && root.contains("Shader"))
    {
        Json inner = std::move(root["Shader"]);
        root = std::move(inner);
    }
    if (!root.is_object())
        return error = "not a shader object", false;
    const auto passes = root.find("renderpass");
    if (passes == root.end())
        return error = "no \"renderpass\" list", false;
    if (!passes->is_array())
        return error = "the pass list is not a list", false;

    // A refusal above leaves out untouched. One below can leave Common filled, but Passes stays
    // empty until every pass has been read.
    out = {};
    std::array<std::optional<TShaderPass>, kShaderArtBuffers> buffers;
    std::optional<TShaderPass> image;
    bool common = false;
    std::size_t drawn = 0;
    for (const Json& pass : *passes)
    {
        if (!pass.is_object())
            return error = "a pass is not an object", false;
        const std::string type = Text(pass, "type");
        const std::string name = Text(pass, "name");
        if (type == "common")
        {
            if (common)
                return error = "more than one Common pass", false;
            common = true;
            out.Common = Text(pass, "code");
            if (out.Common.size() > kShaderArtPassCodeLimit)
                return error = "pass \"Common\": code over " +
                               Orka::FormatByteLimit(kShaderArtPassCodeLimit),
                       false;
            continue;
        }
        // Common passes have already gone on to the next turn, so they are not counted. Five
        // passes get through; a sixth is refused here before its type is looked at.
        if (++drawn > kMaxDrawnPasses)
            return error = "more than the five passes plus Common", false;
        TShaderPass p;
        if (type == "image")
        {
            if (image)
                return error = "more than one Image pass", false;
            p.Name = "Image";
        }
        else if (type == "buffer")
        {
            // The id of the first output decides; the pass name is read only when that gives no
            // buffer. The buffer number then replaces the file's own name: 2 becomes Buffer C.
            int buffer = -1;
            const auto outputs = pass.find("outputs");
            if (outputs != pass.end() && outputs->is_array() && !outputs->empty() &&
                (*outputs)[0].is_object() && (*outputs)[0].contains("id"))
                buffer = BufferOfId((*outputs)[0]["id"]);
            if (buffer < 0)
                buffer = BufferOfName(name);
            if (buffer < 0)
                return error = "pass \"" + name + "\" is not one of Buffer A to D", false;
            if (buffers[std::size_t(buffer)])
                return error = std::string("more than one Buffer ") + char('A' + buffer), false;
            p.Name = std::string("Buffer ") + char('A' + buffer);
            p.Buffer = buffer;
        }
        else
        {
            return error =
                       "pass \"" + name + "\": passes of type \"" + type + "\" are not supported",
                   false;
        }
        if (!ReadPass(pass, p, error))
            return false;
        // p.Buffer is set above only for buffer passes, so a value below 0 marks the Image pass.
        if (p.Buffer >= 0)
            buffers[std::size_t(p.Buffer)] = std::move(p);
        else
            image = std::move(p);
    }
    if (!image)
        return error = "no Image pass", false;
    // The file's order is dropped: Image, Buffer C, Buffer A is stored as Buffer A, Buffer C,
    // Image. Image always comes last.
    for (auto& b : buffers)
        if (b)
            out.Passes.push_back(std::move(*b));
    out.Passes.push_back(std::move(*image));
    return true;
}

bool ReadShaderArtFile(const std::string& path, TShaderArtSource& out, std::string& error)
{
    std::vector<char> bytes;
    if (!Orka::ReadRegularFile(path, kShaderArtFileLimit, bytes, error))
        return false;
    // text only views bytes; both parsers copy what they keep, so nothing in out points into the
    // buffer once it is freed.
    const std::string_view text(bytes.data(), bytes.size());
    return IsShaderJsonFile(path) ? ParseShaderJson(text, out, error)
                                  : ReadShaderGlsl(text, out, error);
}

} // namespace Lumo

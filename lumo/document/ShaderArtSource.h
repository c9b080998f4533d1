#pragma once
// The source of a shader-art effect: full-screen fragment programs in the web
// form (a `mainImage(out vec4 fragColor, in vec2 fragCoord)` per pass), read
// from a `.glsl` file (one image pass) or from a `.json` file as the web API
// and its export tools give it (a shader object with "info" and "renderpass",
// or that object wrapped as {"Shader": ...}).
//
// A program has up to four buffer passes ("Buffer A" to "Buffer D", drawn in
// that order), the image pass drawn last, and the "Common" code put before
// every pass. Each pass has four input channels. Reading checks the limits
// below and names what it refuses; nothing here touches the device.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo
{

// Largest source file read, in bytes.
inline constexpr std::size_t kShaderArtFileLimit = 4u << 20;
// Largest code of one pass, in bytes.
inline constexpr std::size_t kShaderArtPassCodeLimit = 256u << 10;
// Buffer passes a program can have.
inline constexpr int kShaderArtBuffers = 4;

enum class EShaderInput : std::uint8_t
{
    None,
    Buffer,   // one of the four buffers
    Texture,  // an image file in the demo folder, by base name
    Sound,    // the 512x2 texture of the music playing
    Video,    // a video file in the demo folder, by base name
    Keyboard, // 256x3 key states (all up in a demo)
};

enum class EShaderFilter : std::uint8_t
{
    Nearest,
    Linear,
    Mipmap,
};

struct TShaderInput
{
    EShaderInput Kind = EShaderInput::None;
    int Buffer = 0;   // 0..3 for Buffer A..D
    std::string File; // base name of a texture or video
    EShaderFilter Filter = EShaderFilter::Mipmap;
    bool Repeat = true;
    bool VFlip = true;

    friend bool operator==(const TShaderInput&, const TShaderInput&) = default;
};

struct TShaderPass
{
    // "Buffer A" .. "Buffer D" or "Image", as messages name the pass.
    std::string Name;
    // 0..3 for a buffer pass, -1 for the image.
    int Buffer = -1;
    std::string Code;
    std::array<TShaderInput, 4> Inputs;
};

struct TShaderArtSource
{
    std::string Common;
    // Buffer passes in the order A..D, then the image pass (always last).
    std::vector<TShaderPass> Passes;
};

// Whether the path names a JSON source (".json", any letter case) rather than
// a single-pass ".glsl" file.
bool IsShaderJsonFile(std::string_view path);
// Whether the path has one of the two source extensions.
bool IsShaderArtFile(std::string_view path);

// A `.glsl` file's text as one image pass whose channels are left to the
// effect's parameters. False with error set when the code is too long.
bool ReadShaderGlsl(std::string_view text, TShaderArtSource& out, std::string& error);

// Parses the JSON form. False with one reason in error ("not JSON: ...", "the
// pass list is not a list", "more than ... passes", "pass \"Buffer A\" channel 1:
// cube maps are not supported", ...).
bool ParseShaderJson(std::string_view text, TShaderArtSource& out, std::string& error);

// Reads a source file (either form, by extension) with the size limit. False
// with the reason in error (without the path).
bool ReadShaderArtFile(const std::string& path, TShaderArtSource& out, std::string& error);

// Whether a texture or video name stays in the demo folder: a plain base name,
// not empty, no "." or "..", no separators or control characters.
bool IsPlainFileName(std::string_view name);

} // namespace Lumo

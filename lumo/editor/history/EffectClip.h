#pragma once
// Effects as clipboard text: a first line "pyre effects 1" and then, in
// base64, a count and one record per effect as the demo file stores it
// (type, name, start and end, track, parameter block). Text that does not
// start so, does not decode, names a type this build does not know or holds
// a record that does not read completely is refused as a whole, with the
// reason; a clip holds at most kMaxClipEffects effects.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo
{

class IEffect;

inline constexpr std::size_t kMaxClipEffects = 100000;

// One effect of a clip, its parameter block as the file's bytes.
struct SClipEffect
{
    std::string type;
    std::string name;
    double start = 0.0;
    double end = 0.0;
    int track = 0;
    std::string parameters;
};

std::string EncodeEffectClip(const std::vector<const IEffect*>& effects);
// The clip's effects, or none with the reason.
std::optional<std::vector<SClipEffect>> DecodeEffectClip(std::string_view text,
                                                         std::string& reason);
// Reads a clip effect's parameter block into an effect of its type.
bool ReadClipParameters(const SClipEffect& clip, IEffect& effect);

// base64 (RFC 4648, with padding); decoding refuses anything else.
std::string EncodeBase64(std::string_view bytes);
std::optional<std::string> DecodeBase64(std::string_view text);

} // namespace Lumo

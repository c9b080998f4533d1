/*
 * Turns effects into clipboard text and back. Encoding writes binary records through an archive
 * writer, converts the bytes to base64 and puts the plain header in front; decoding undoes these
 * steps in reverse and checks each one before the next. The caller gets the effects only after the
 * whole clip has been read, so a bad clip gives a reason and no partial result. Each parameter
 * block is kept as raw bytes, which ReadClipParameters later reads into an effect the caller
 * supplies. Fields must be written and read in the same order.
 */
#include "lumo/editor/history/EffectClip.h"

#include "lumo/document/Effect.h"
#include "orka/objects/Archive.h"
#include "orka/patterns/Builder.h"

#include <array>
#include <memory>

namespace Lumo
{
namespace
{

constexpr std::string_view kHeader = "pyre effects 1\n";
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// type, name, start, end, track, an empty parameter block (5 counts).
constexpr std::uint64_t kMinRecord = 4 + 4 + 4 + 4 + 4 + 5 * 4;

} // namespace

std::string EncodeBase64(std::string_view bytes)
{
    std::string out;
    // Each started group of three bytes becomes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            out.push_back(kAlphabet[(v >> shift) & 63]);
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0)
    {
        // The one or two bytes left over become the high bits of a group whose low bits are zero.
        // The bytes 4C 75 give v = 4C7500, hence the digits 19, 7 and 20 and the text "THU=".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::array<int, 256> value{};
    // -1 marks every character outside the alphabet, '=' and line breaks included.
    value.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4)
    {
        const bool last = i + 4 == text.size();
        int pad = 0;
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const char c = text[i + k];
            // Padding counts only as the third or fourth character of the last group; elsewhere
            // '=' goes on to the table and is refused. The shift still happens, so that the
            // earlier digits end up in their usual bits.
            if (c == '=' && last && k >= 2)
            {
                ++pad;
                v <<= 6;
                continue;
            }
            const int d = value[static_cast<unsigned char>(c)];
            // The test of pad refuses a digit after padding, as in "TH=U".
            if (d < 0 || pad > 0)
                return std::nullopt;
            v = v << 6 | static_cast<unsigned>(d);
        }
        // Each '=' takes one byte off the group: "THU=" has pad 1 and gives two bytes, "TA==" has
        // pad 2 and gives one.
        out.push_back(static_cast<char>(v >> 16 & 0xFF));
        if (pad < 2)
            out.push_back(static_cast<char>(v >> 8 & 0xFF));
        if (pad < 1)
            out.push_back(static_cast<char>(v & 0xFF));
    }
    return out;
}

std::string EncodeEffectClip(const std::vector<const IEffect*>& effects)
{
    using namespace Orka::Objects;
    std::string bytes;
    CArchiveWriter out(bytes);
    WriteUInt32(out, static_cast<std::uint32_t>(effects.size()));
    for (const IEffect* effect : effects)
    {
        WriteText(out, effect->m_TypeName);
        WriteText(out, effect->m_Name);
        // Times are stored as floats, so a double comes back rounded to float precision.
        WriteFloat(out, static_cast<float>(effect->m_Start));
        WriteFloat(out, static_cast<float>(effect->m_End));
        WriteInt32(out, effect->m_Layer);
        effect->WriteParameters(out);
    }
    return std::string(kHeader) + EncodeBase64(bytes) + "\n";
}

std::optional<std::vector<SClipEffect>> DecodeEffectClip(std::string_view text, std::string& reason)
{
    using namespace Orka::Objects;
    if (!text.starts_with(kHeader))
    {
        reason = "the clipboard holds no effects";
        return std::nullopt;
    }
    std::string_view body = text.substr(kHeader.size());
    // The line end that encoding adds must go first, since DecodeBase64 wants a length divisible
    // by 4. A line break inside the body is still refused.
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.remove_suffix(1);
    const std::optional<std::string> bytes = DecodeBase64(body);
    if (!bytes)
    {
        reason = "damaged effects on the clipboard: not base64";
        return std::nullopt;
    }
    CArchiveReader in(bytes->data(), bytes->size());
    std::uint32_t count = 0;
    // Two failures share this branch: the reader's own, which has an error text, and a readable
    // count above the limit, which needs one here.
    if (!in.ReadCount(count, kMinRecord, "effects") || count > kMaxClipEffects)
    {
        reason = "damaged effects on the clipboard: " +
                 (in.Failed() ? in.Error() : std::string("too many effects"));
        return std::nullopt;
    }
    std::vector<SClipEffect> clips;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SClipEffect clip;
        float start = 0.0f, end = 0.0f;
        std::int32_t track = 0;
        if (!ReadText(in, clip.type) || !ReadText(in, clip.name) || !ReadFloat(in, start) ||
            !ReadFloat(in, end) || !ReadInt32(in, track))
        {
            reason = "damaged effects on the clipboard: " + in.Error();
            return std::nullopt;
        }
        // The parameter block reads into an effect of its type, which is
        // thrown away: the document is touched only once all of it read.
        std::unique_ptr<IEffect, SEffectDeleter> probe(
            Orka::Patterns::IBuilder<IEffect>::CreateByName(clip.type));
        if (!probe)
        {
            reason = "unknown effect type \"" + clip.type + "\" on the clipboard";
            return std::nullopt;
        }
        probe->OnCreate();
        probe->OnRestoreDevice();
        // The block carries no length of its own here, so its extent is measured by how far the
        // probe reads. With 100 bytes in all, 60 remaining before and 24 after, it starts at 40
        // and is 36 long.
        const std::uint64_t before = in.Remaining();
        if (!probe->ReadParameters(in))
        {
            reason = "damaged effects on the clipboard: " + in.Error();
            return std::nullopt;
        }
        const std::size_t offset = bytes->size() - static_cast<std::size_t>(before);
        clip.parameters = bytes->substr(offset, static_cast<std::size_t>(before - in.Remaining()));
        clip.start = start;
        clip.end = end;
        clip.track = track;
        clips.push_back(std::move(clip));
    }
    if (in.Remaining() != 0)
    {
        reason = "damaged effects on the clipboard: bytes after the last effect";
        return std::nullopt;
    }
    return clips;
}

// The effect must be of clip.type, because only that type was tried on these bytes.
bool ReadClipParameters(const SClipEffect& clip, IEffect& effect)
{
    Orka::Objects::CArchiveReader in(clip.parameters.data(), clip.parameters.size());
    return effect.ReadParameters(in);
}

} // namespace Lumo

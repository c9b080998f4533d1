/*
 * Turns a chunk description into text and back. The text is a header line, then one "name value"
 * line per field in a fixed order, so writer and parser have to change together. The parser walks
 * a view of the text, and the two small readers cut off its front as they match.
 */
#include "orka/media/ChunkInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <string_view>

namespace Orka::Media
{
namespace
{

// The number is part of the compared bytes, so a text that begins "pyre-chunk 2" is refused.
constexpr std::string_view kHeader = "pyre-chunk 1\n";

// Reads a number and the one space or newline after it.
template <typename T> bool ReadNumber(std::string_view& text, T& value, char after)
{
    // An overflowing number is an error here, and so is "-1" for an unsigned field. The end of the
    // text is tested before *end is read.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data() + text.size() || *end != after)
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return true;
}

bool ReadField(std::string_view& text, std::string_view name)
{
    // On a mismatch text stays as it was, which lets the parser try an optional line.
    if (text.substr(0, name.size()) != name || text.size() <= name.size() ||
        text[name.size()] != ' ')
        return false;
    text.remove_prefix(name.size() + 1);
    return true;
}

} // namespace

std::string FormatChunkInfo(const TChunkInfo& info)
{
    std::string text(kHeader);
    // Seventeen significant digits bring a double back exactly, and the join compares rates and
    // music positions with ==.
    text += fmt::format("first {}\nend {}\nframes {}\ndemo {}\nfps {:.17g}\n", info.First, info.End,
                        info.Frames, info.DemoFrames, info.Fps);
    if (!info.Run.empty())
        text += fmt::format("run {}\n", info.Run);
    // A file name may hold any byte: it is stored with its length.
    for (const TMusicStart& start : info.Music)
        text += fmt::format("music {} {:.17g} {} {}\n", start.Frame, start.StreamSeconds,
                            start.File.size(), start.File);
    return text;
}

bool ParseChunkInfo(const std::string& whole, TChunkInfo& info, std::string& error)
{
    if (whole.size() > kMaxChunkInfoBytes)
        return error = "chunk description too long", false;
    std::string_view text(whole);
    if (text.substr(0, kHeader.size()) != kHeader)
        return error = "not a chunk of a ranged recording", false;
    text.remove_prefix(kHeader.size());
    TChunkInfo read;
    if (!ReadField(text, "first") || !ReadNumber(text, read.First, '\n') ||
        !ReadField(text, "end") || !ReadNumber(text, read.End, '\n') ||
        !ReadField(text, "frames") || !ReadNumber(text, read.Frames, '\n') ||
        !ReadField(text, "demo") || !ReadNumber(text, read.DemoFrames, '\n') ||
        !ReadField(text, "fps") || !ReadNumber(text, read.Fps, '\n'))
        return error = "damaged chunk description", false;
    // End > First is tested first, so End - First cannot wrap. The rate test is a negated range,
    // so NaN fails it too.
    if (read.End <= read.First || read.End > kMaxChunkFrame || read.DemoFrames > kMaxChunkFrame ||
        !(read.Fps >= kMinChunkFps && read.Fps <= kMaxChunkFps) ||
        read.Frames > read.End - read.First)
        return error = "damaged chunk description", false;
    // Without a run line Run stays empty and the same text goes on to the music loop.
    if (ReadField(text, "run"))
    {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos || end == 0 || end > kMaxRunIdentity ||
            text.substr(0, end).find_first_not_of("0123456789abcdef") != std::string_view::npos)
            return error = "damaged chunk description", false;
        read.Run.assign(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    while (!text.empty())
    {
        TMusicStart start;
        std::size_t bytes = 0;
        // For "8 song.ogg" and its newline, bytes is 8 and text[8] must be the newline. Since the
        // length rules, a newline inside a name does no harm.
        if (read.Music.size() >= kMaxChunkMusicStarts || !ReadField(text, "music") ||
            !ReadNumber(text, start.Frame, ' ') || !ReadNumber(text, start.StreamSeconds, ' ') ||
            !ReadNumber(text, bytes, ' ') || bytes >= text.size() || text[bytes] != '\n' ||
            start.Frame > kMaxChunkFrame || !std::isfinite(start.StreamSeconds) ||
            start.StreamSeconds > kMaxChunkMusicSeconds)
            return error = "damaged chunk description", false;
        // A position before the file's start plays from its start.
        start.StreamSeconds = std::max(0.0, start.StreamSeconds);
        start.File.assign(text.substr(0, bytes));
        text.remove_prefix(bytes + 1);
        read.Music.push_back(std::move(start));
    }
    // Only a fully checked description reaches the caller; on failure info is unchanged.
    info = std::move(read);
    return true;
}

} // namespace Orka::Media

/*
 * Writes the document's tracks to binary files, one per track, and reads them back. On export each
 * track name leads to a curve component, which becomes a track under the document's tempo, then
 * bytes, then a file whose name carries the encoded track name. On import the base's folder is
 * searched, file names and contents are decoded into a map, and only a complete map is applied to
 * the document. The reader accepts just the spelling of a name that the writer produces, so a name
 * and its file match one to one.
 */
#include "lumo/document/TrackFile.h"

#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"
#include "orka/system/AtomicFile.h"
#include "orka/system/FileAccess.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <system_error>
#include <vector>

namespace Lumo
{
namespace
{
namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".track";
// Upper case only, and HexValue takes no lower case, so an escaped byte has a single spelling.
constexpr char kHex[] = "0123456789ABCDEF";
// Folders below the base's that the reader walks, and files it looks at.
constexpr int kMaxFolderDepth = 16;
constexpr std::size_t kMaxTrackFiles = 100000;

// '-' is left out because it starts an escape.
bool IsPlain(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_';
}

// A `/` may stay when no part of the path it makes is empty, "." or "..".
bool SlashesAreSafe(std::string_view name)
{
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t slash = name.find('/', start);
        const std::string_view part = name.substr(start, slash - start);
        if (slash != std::string_view::npos && (part.empty() || part == "." || part == ".."))
            return false;
        // This is the last part. A start of 0 means the name has no slash at all; then even ".."
        // may pass, since the file name puts the base and "_" before it.
        if (slash == std::string_view::npos)
            return start == 0 || (!part.empty() && part != "." && part != "..");
        start = slash + 1;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void PutUInt32(std::string& out, std::uint32_t v)
{
    // Lowest byte first on every machine: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t GetUInt32(const char* p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

bool ReadTrackFile(const fs::path& file, const std::string& name,
                   std::map<std::string, TTrack>& tracks, std::string& error)
{
    std::vector<char> bytes;
    std::string reason;
    TTrack track;
    if (!Orka::ReadRegularFile(file.string(), kTrackFileLimit, bytes, reason) ||
        !DecodeTrackFile(std::string_view(bytes.data(), bytes.size()), track, reason))
    {
        error = file.string() + ": " + reason;
        return false;
    }
    tracks[name] = std::move(track);
    return true;
}
} // namespace

// Plain characters stay and others become '-' and two hex digits: "cam x" gives "cam-20x". Slashes
// are kept or escaped all together, so "a/../b" gives "a-2F..-2Fb" and makes no folders.
std::string EncodeTrackName(std::string_view name)
{
    const bool keepSlashes = SlashesAreSafe(name);
    std::string out;
    out.reserve(name.size());
    for (const char c : name)
    {
        if (IsPlain(c) || (c == '/' && keepSlashes))
            out.push_back(c);
        else
        {
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('-');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}

std::optional<std::string> DecodeTrackName(std::string_view encoded)
{
    std::string name;
    name.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i)
    {
        const char c = encoded[i];
        if (c != '-')
        {
            if (!IsPlain(c) && c != '/')
                return std::nullopt;
            name.push_back(c);
            continue;
        }
        // An escape needs two more characters after the '-'.
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const int high = HexValue(encoded[i + 1]);
        const int low = HexValue(encoded[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        // Plain bytes are never escaped; a slash only where it could not stay.
        if (IsPlain(byte))
            return std::nullopt;
        name.push_back(byte);
        i += 2;
    }
    // Encoding again catches what the loop cannot judge byte by byte, namely whether slashes
    // should have been escaped: "a-2Fb" decodes to "a/b", which encodes as "a/b", so it is
    // refused.
    if (EncodeTrackName(name) != encoded)
        return std::nullopt;
    return name;
}

std::string TrackFilePath(std::string_view base, std::string_view name)
{
    // Base "sync" and name "cam/x" give "sync_cam/x.track", a file in a folder "sync_cam".
    return std::string(base) + "_" + EncodeTrackName(name) + std::string(kExtension);
}

std::string EncodeTrackFile(const TTrack& track)
{
    std::string out;
    out.reserve(4 + track.size() * kTrackKeyBytes);
    PutUInt32(out, static_cast<std::uint32_t>(track.size()));
    for (const STrackKey& key : track)
    {
        // Each key takes 9 bytes: 4 for the row, 4 for the float's bits and 1 for the kind.
        // DecodeTrackFile reads at these same offsets.
        PutUInt32(out, key.row);
        PutUInt32(out, std::bit_cast<std::uint32_t>(key.value));
        out.push_back(static_cast<char>(key.kind));
    }
    return out;
}

bool DecodeTrackFile(std::string_view bytes, TTrack& track, std::string& reason)
{
    track.clear();
    if (bytes.size() < 4)
    {
        reason = "too short for a key count";
        return false;
    }
    const auto count = static_cast<std::int32_t>(GetUInt32(bytes.data()));
    // A negative count is taken as 0 here so that it cannot wrap to a huge size. The size must
    // match exactly, which refuses both cut-off files and trailing bytes before any memory is
    // reserved for the keys.
    const std::uint64_t expected = 4 + std::uint64_t(std::max(count, 0)) * kTrackKeyBytes;
    if (count < 0 || count > std::int32_t(kMaxTrackFileKeys) || expected != bytes.size())
    {
        reason = fmt::format("a count of {} keys does not match the file's {} bytes", count,
                             bytes.size());
        return false;
    }
    TTrack keys;
    keys.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        const char* p = bytes.data() + 4 + std::size_t(i) * kTrackKeyBytes;
        const auto row = static_cast<std::int32_t>(GetUInt32(p));
        const float value = std::bit_cast<float>(GetUInt32(p + 4));
        const auto kind = static_cast<std::uint8_t>(p[8]);
        if (row < 0)
            reason = fmt::format("key {}: negative row {}", i, row);
        else if (!keys.empty() && std::uint32_t(row) <= keys.back().row)
            reason = fmt::format("key {}: row {} is not after row {}", i, row, keys.back().row);
        else if (kind >= kTrackKindCount)
            reason = fmt::format("key {}: unknown kind {}", i, kind);
        else if (!std::isfinite(value))
            reason = fmt::format("key {}: value is not a finite number", i);
        // The reason doubles as the error flag, so it must be empty when the function is called.
        if (!reason.empty())
            return false;
        keys.push_back({std::uint32_t(row), value, kind});
    }
    track = std::move(keys);
    return true;
}

bool ExportTracks(const CDocument& document, const std::string& base, std::string& error)
{
    // Stops at the first failure; files written before it stay on disk.
    for (const std::string& name : DocumentTrackNames(document))
    {
        const std::optional<STrackTarget> target = FindTrackTarget(document, name);
        if (!target)
            continue;
        const std::string path = TrackFilePath(base, name);
        const TTrack track = CurveTrack(*document.FindTimedCurve(target->curve), target->component,
                                        document.GetTempo());
        std::error_code ec;
        const fs::path folder = fs::path(path).parent_path();
        // A base without a folder leaves nothing to create.
        if (!folder.empty())
            fs::create_directories(folder, ec);
        // A failed folder creation supplies the reason and skips the write.
        std::string reason = ec ? ec.message() : std::string();
        if (reason.empty() && !Orka::WriteFileAtomically(path, EncodeTrackFile(track), reason))
            reason = reason.empty() ? "cannot be written" : reason;
        if (!reason.empty())
        {
            error = path + ": " + reason;
            return false;
        }
    }
    return true;
}

bool ReadTrackFiles(const std::string& base, std::map<std::string, TTrack>& tracks,
                    std::string& error)
{
    tracks.clear();
    const fs::path basePath(base);
    // For a bare base such as "sync" the parent path is empty, and the iterator needs a folder to
    // open.
    const fs::path folder = basePath.has_parent_path() ? basePath.parent_path() : fs::path(".");
    const std::string prefix = basePath.filename().string() + "_";
    std::map<std::string, TTrack> read;
    std::size_t seen = 0;
    std::error_code ec;
    // What follows the base's folder: the prefix, the encoded name, the extension.
    auto consider = [&](const std::string& relative) -> bool
    {
        // Named as the base names its folder ("sync_x.track", not "./sync_x.track").
        const fs::path file = basePath.parent_path() / relative;
        if (++seen > kMaxTrackFiles)
        {
            error = folder.string() + ": more than " + std::to_string(kMaxTrackFiles) +
                    " files to look at";
            return false;
        }
        if (!relative.starts_with(prefix) || !relative.ends_with(kExtension))
            return true;
        // "sync_cam/x.track" leaves "cam/x". The prefix ends in '_', which the extension does not
        // contain, so the two cannot overlap and the length cannot wrap.
        const std::string encoded =
            relative.substr(prefix.size(), relative.size() - prefix.size() - kExtension.size());
        const std::optional<std::string> name = DecodeTrackName(encoded);
        // One file with the prefix and extension but an undecodable name fails the whole read
        // instead of being skipped.
        if (!name || name->empty())
        {
            error = file.string() + ": not a track's file name";
            return false;
        }
        return ReadTrackFile(file, *name, read, error);
    };
    fs::directory_iterator entries(folder, ec);
    if (ec)
    {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    for (const fs::directory_entry& entry : entries)
    {
        const std::string leaf = entry.path().filename().string();
        // Other files in the folder are dropped here, before they count towards kMaxTrackFiles.
        if (!leaf.starts_with(prefix))
            continue;
        if (leaf.ends_with(kExtension) && !consider(leaf))
            return false;
        // Links to folders are not followed, here or by the walk, whose default is the same.
        if (!entry.is_directory(ec) || entry.is_symlink(ec))
            continue;
        // A name with `/`: its first part is this folder.
        fs::recursive_directory_iterator walk(entry.path(), ec), end;
        for (; !ec && walk != end; walk.increment(ec))
        {
            // Depth is 0 directly inside the entry's folder; files at depth 16 are still looked
            // at, but folders there are not entered.
            if (walk.depth() >= kMaxFolderDepth)
                walk.disable_recursion_pending();
            const fs::path& file = walk->path();
            // The path is taken from the base's folder, so it begins with the prefix again, and
            // generic_string separates with '/' on Windows too, as track names do.
            if (file.filename().string().ends_with(kExtension) &&
                !consider(fs::relative(file, folder, ec).generic_string()))
                return false;
        }
        // An error ends the loop like the end of the walk does, so the two are told apart here.
        if (ec)
        {
            error = entry.path().string() + ": " + ec.message();
            return false;
        }
    }
    if (read.empty())
    {
        error = base + ": no track files " + prefix + "*" + std::string(kExtension);
        return false;
    }
    tracks = std::move(read);
    return true;
}

bool ImportTracks(CDocument& document, const std::string& base, std::string* error)
{
    std::map<std::string, TTrack> tracks;
    std::string reason;
    if (!ReadTrackFiles(base, tracks, reason) || !ApplyTracks(document, tracks, reason))
    {
        // Reasons from reading files already start with a path and ": "; one without that gets the
        // base in front so that the message says which import failed.
        if (reason.find(": ") == std::string::npos)
            reason = base + ": " + reason;
        if (error)
            *error = reason;
        else
            document.ShowMessage("Error", reason);
        return false;
    }
    return true;
}

std::optional<std::string> TrackFileBase(std::string_view path)
{
    // A path that is only the pattern is refused as well, since its base would be empty.
    if (path.size() <= kTrackFilePattern.size() || !path.ends_with(kTrackFilePattern))
        return std::nullopt;
    return std::string(path.substr(0, path.size() - kTrackFilePattern.size()));
}

} // namespace Lumo

#pragma once
// Track files, as sync clients write them: `BASE_NAME.track` per track,
// where every byte of NAME outside `A-Z a-z 0-9 . _ /` is written as `-` and
// two upper-case hex digits; the file is an int32 key count, then per key
// an int32 row, a float32 value and one byte of kind, little-endian.
//
// A `/` in a name makes folders, unless it would make an empty, "." or ".."
// part of the path (a name from a demo must not write outside the base's
// folder): then every `/` of that name is written as -2F.

#include "lumo/document/SyncTracks.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Lumo
{

class CDocument;

inline constexpr std::size_t kTrackKeyBytes = 4 + 4 + 1;
// The most keys a track file may hold, and so its size limit.
inline constexpr std::uint32_t kMaxTrackFileKeys = 1u << 20;
inline constexpr std::uint64_t kTrackFileLimit =
    4 + std::uint64_t(kMaxTrackFileKeys) * kTrackKeyBytes;
// What the File panel's import takes for the track files of BASE:
// "BASE" + kTrackFilePattern.
inline constexpr std::string_view kTrackFilePattern = "_*.track";

// NAME as it is written in a file name, and back; nothing for text that no
// name gives (a lone `-`, lower-case or missing hex digits, an escaped byte
// that needs none).
std::string EncodeTrackName(std::string_view name);
std::optional<std::string> DecodeTrackName(std::string_view encoded);
// "BASE_" + the encoded name + ".track".
std::string TrackFilePath(std::string_view base, std::string_view name);

std::string EncodeTrackFile(const TTrack& track);
// False with a reason for bytes that are not a track file: a count that does
// not match the size, a negative row or one not after the row before, a kind
// outside 0-3, a value that is not finite (track is then left empty).
bool DecodeTrackFile(std::string_view bytes, TTrack& track, std::string& reason);

// Writes every track of the document (DocumentTrackNames) to its file, each
// atomically, making the folders a `/` in a name asks for. False with one
// line "file: reason" at the first that fails.
bool ExportTracks(const CDocument& document, const std::string& base, std::string& error);
// Reads every BASE_*.track (in folders below too, for names with `/`). False
// with one line "file: reason" at the first file that is refused, or when
// there is none.
bool ReadTrackFiles(const std::string& base, std::map<std::string, TTrack>& tracks,
                    std::string& error);
// Reads the track files of base and writes them into the document's timed
// curves (ApplyTracks); nothing changes when any file is refused. The error
// goes to *error when given, else to the document's message (caption "Error").
bool ImportTracks(CDocument& document, const std::string& base, std::string* error = nullptr);
// "BASE_*.track" -> "BASE"; nothing for another path.
std::optional<std::string> TrackFileBase(std::string_view path);

} // namespace Lumo

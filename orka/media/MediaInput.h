#pragma once
// Opening the media files a demo names (music, video textures) with FFmpeg,
// safely: only a local regular file is opened, passed as a "file:" URL with
// "file" as the only allowed protocol, so that a name such as "http://..." or
// "pipe:" is a missing file and never a network connection or another
// protocol. Only the containers below are read: playlists (HLS, concat),
// image sequences and devices, which would open other files or block on
// them, are refused by name before FFmpeg reads their content. Probing reads
// a bounded amount, and no decoder makes a picture larger than the video
// limit, so a small file cannot claim gigabytes. FFmpeg's own log is kept
// quiet so that a damaged file gives one clear message (the caller's)
// instead of a stream of decoder complaints.

#include "orka/media/FfmpegOwners.h"

#include <cstdint>
#include <optional>
#include <string>

struct AVCodec;

namespace Orka::Media
{

// The containers read, as FFmpeg names its demuxers: Matroska and WebM, MP4
// and QuickTime (.mp4, .m4a, .mov), AVI, ASF (.asf, .wmv), MPEG program and
// transport streams, MP3, Ogg (Vorbis, Opus, FLAC), WAV, FLAC and ADTS AAC.
inline constexpr const char* kMediaContainers =
    "matroska,mov,avi,asf,mpeg,mpegts,mp3,ogg,wav,flac,aac";

// The largest video picture: pixels per frame (1920 x 1080) and per side.
inline constexpr std::uint64_t kMaxVideoPixels = 1920ull * 1080ull;
inline constexpr int kMaxVideoSide = 4096;

// Bytes and microseconds of the file read to find its streams' parameters.
inline constexpr std::int64_t kProbeBytes = 2 << 20;
inline constexpr std::int64_t kProbeMicroseconds = 3'000'000;

// What the caller will decode: a video input has its video streams' sizes
// checked against the limit before any frame is decoded.
enum class EMediaKind
{
    Audio,
    Video,
};

// Why path cannot be media, from the file alone and without FFmpeg: "file
// doesn't exist", "not a file", the system's reason, or "empty file" (what
// OpenLocalInput says of such a path first); nothing when it may be media.
std::optional<std::string> CheckMediaFile(const std::string& path);

// Why a file is not media when its first bytes are text (a playlist, notes,
// a file saved under the wrong name): "a text file, not audio or video",
// naming a playlist as such; nothing for an empty or binary file.
std::optional<std::string> TextFileReason(const std::string& path);

// Opens path and reads its stream information. On failure returns null and
// sets error to a short reason ("file doesn't exist", "not a file", "invalid
// data found when processing input", "unsupported container: hls", "video of
// 16000x16000 pixels is larger than the limit of 1920x1080 pixels ...").
InputPtr OpenLocalInput(const std::string& path, EMediaKind kind, std::string& error);

// Why a video picture of width x height is not played ("no usable picture size ...",
// "video of WxH pixels is larger than the limit of 1920x1080 pixels (and
// 4096 per side)"), or empty.
std::string CheckVideoSize(int width, int height);

// Opens a decoder for one stream of an opened input (threads 0: FFmpeg's
// choice), capped at the video limit, and makes the input drop every other
// stream's packets. Null with "cannot decode <what>: <reason>" on failure.
CodecContextPtr OpenStreamDecoder(AVFormatContext* format, int stream, const AVCodec* codec,
                                  int threads, const char* what, std::string& error);

// FFmpeg's text for an error code, in lower case like our other reasons.
std::string ErrorText(int code);

} // namespace Orka::Media

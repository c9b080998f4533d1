#pragma once
// Opening the media files a demo names (music, video textures) with FFmpeg,
// safely: only a local regular file is opened, passed as a "file:" URL with
// "file" as the only allowed protocol, so that a name such as "http://..." or
// "pipe:" is a missing file and never a network connection or another
// protocol. FFmpeg's own log is kept quiet so that a damaged file gives one
// clear message (the caller's) instead of a stream of decoder complaints.

#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;

namespace Orka::Media
{

// Opens path and reads its stream information. On failure returns null and
// sets error to a short reason ("file doesn't exist", "not a file", "invalid
// data found when processing input", ...).
AVFormatContext* OpenLocalInput(const std::string& path, std::string& error);

// Opens a decoder for one stream of an opened input (threads 0: FFmpeg's
// choice) and makes the input drop every other stream's packets. Null with
// "cannot decode <what>: <reason>" on failure.
AVCodecContext* OpenStreamDecoder(AVFormatContext* format, int stream, const AVCodec* codec,
                                  int threads, const char* what, std::string& error);

// Closes what OpenLocalInput returned (null is fine) and sets it to null.
void CloseInput(AVFormatContext*& format);

// FFmpeg's text for an error code, in lower case like our other reasons.
std::string ErrorText(int code);

} // namespace Orka::Media

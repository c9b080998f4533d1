#pragma once
// Reading back what a media file holds, to check what was written (a
// recording, a joined video, a tool's output): its streams as FFmpeg demuxes
// them and the pictures of its video.

#include <cstdint>
#include <string>
#include <vector>

namespace Orka::Media
{

struct TMediaStream
{
    std::string type;  // "video", "audio", ...
    std::string codec; // "h264", "aac", ...
    int packets = 0;   // packets demuxed from the file
    int width = 0;     // pictures' size (video)
    int height = 0;
};

// The streams of a media file, in file order; empty when the file cannot be
// opened.
std::vector<TMediaStream> ProbeMedia(const std::string& path);

// Every picture of the file's first video stream, in presentation order, as
// RGB bytes (rows top first); empty when the file cannot be decoded.
std::vector<std::vector<std::uint8_t>> DecodeVideoFrames(const std::string& path);

} // namespace Orka::Media

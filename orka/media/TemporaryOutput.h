#pragma once
// Where a muxer writes a media file: a temporary file created exclusively,
// under a fresh name beside the final one (orka/system/TemporaryFile.h), and
// handed to FFmpeg as an already open descriptor, so FFmpeg never creates or
// opens a path for writing and nothing planted at a name we might use (a
// link, a FIFO) is followed or reused. Finished, it is renamed into place;
// otherwise it is removed.

#include "orka/media/FfmpegOwners.h"

#include <string>

struct AVFormatContext;

namespace Orka::Media
{

class CTemporaryOutput
{
public:
    CTemporaryOutput() = default;
    // Closes the file and removes it unless Commit succeeded. Touches only
    // what is its own, so the format may be freed before or after.
    ~CTemporaryOutput();
    CTemporaryOutput(const CTemporaryOutput&) = delete;
    CTemporaryOutput& operator=(const CTemporaryOutput&) = delete;

    // Creates the temporary file for `path` and makes it format's output
    // (format->pb; format->url names it, for muxers that read their output
    // back, as an .mp4 moving its index to the front does). False with the
    // system's reason, in lower case like FFmpeg's.
    bool Open(AVFormatContext* format, const std::string& path, std::string& error);
    // Detaches the output from its format and closes the file, keeping it.
    // Call after av_write_trailer; false with the reason when the last data
    // cannot be written.
    bool Close(std::string& error);
    // Closes the file and renames it to the final name.
    bool Commit(std::string& error);

private:
    // Frees the I/O context and closes the file; the first error or 0.
    int Release();
    void Discard();

    AVFormatContext* m_Format = nullptr;
    IoContextPtr m_Io;
    int m_Fd = -1;
    std::string m_Path;
    std::string m_Temporary; // empty once renamed or removed
};

} // namespace Orka::Media

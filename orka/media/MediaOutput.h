#pragma once
// One media file being written with FFmpeg: its container, its encoded
// streams, and the one path by which frames reach the file (send a frame to
// the stream's encoder, then write every packet that comes out). Both the
// recorder and the content writers go through it.
//
// The file is written under a fresh temporary name beside the final one,
// created exclusively (TemporaryOutput.h: nothing planted at a name we might
// use, a link or a FIFO, is followed), and renamed over the name when
// finished, so the final name never holds a half-written file; a file that
// is not finished is removed when the output is destroyed.

#include "orka/media/FfmpegOwners.h"
#include "orka/media/TemporaryOutput.h"

#include <string>

struct AVCodec;
struct AVCodecParameters;
struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVOutputFormat;
struct AVPacket;

namespace Orka::Media
{

class CMediaOutput
{
public:
    CMediaOutput() = default;
    ~CMediaOutput();
    CMediaOutput(const CMediaOutput&) = delete;
    CMediaOutput& operator=(const CMediaOutput&) = delete;

    // Picks the container for path's extension. False with a short reason
    // ("unknown file type", "out of memory").
    bool Create(const std::string& path, std::string& error);
    const AVOutputFormat* Format() const;

    // A new encoder context for encoder, owned by the output, for the caller
    // to set up before AddStream; null when out of memory.
    AVCodecContext* CreateEncoder(const AVCodec* encoder);
    // Opens the encoder made by CreateEncoder and adds its stream; returns the
    // stream's index, or -1 with a reason ("cannot open the audio encoder").
    // kind names the stream in messages ("audio", "video").
    int AddStream(AVCodecContext* codec, const char* kind, std::string& error);

    // Adds a stream whose packets come already encoded (WritePacket), with
    // the parameters of the stream they come from; -1 with a reason.
    int AddCopiedStream(const AVCodecParameters* parameters, int timeBaseNum, int timeBaseDen,
                        std::string& error);

    // A metadata tag of the file; set before Finish.
    void SetMetadata(const std::string& key, const std::string& value);

    // Creates the temporary file and writes the header, with the muxer's
    // options (consumed; may be null).
    bool Start(AVDictionary** muxerOptions, std::string& error);
    bool IsStarted() const { return m_Started; }

    // Encodes frame on stream (null flushes its encoder) and writes every
    // packet that comes out, interleaved with the other streams.
    bool Encode(int stream, const AVFrame* frame, std::string& error);

    // Writes an encoded packet on a copied stream, its times in the given
    // time base; the packet is left blank.
    bool WritePacket(int stream, AVPacket* packet, int timeBaseNum, int timeBaseDen,
                     std::string& error);

    // Flushes every encoder, writes the trailer and puts the file in place.
    bool Finish(std::string& error);
    bool IsFinished() const { return m_Finished; }

private:
    static constexpr int kMaxStreams = 2;

    std::string m_Path;
    CTemporaryOutput m_File; // the file m_Format writes to
    OutputFormatPtr m_Format;
    PacketPtr m_Packet;
    CodecContextPtr m_Codecs[kMaxStreams];
    int m_Streams = 0;
    int m_Created = 0;
    bool m_Started = false;
    bool m_Finished = false;
};

// Appends FFmpeg's text for code to what: "what: reason".
bool MediaFail(std::string& error, const std::string& what, int code = 0);

} // namespace Orka::Media

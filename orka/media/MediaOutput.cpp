/*
 * Writes a media file whose streams are either encoded here or copied as ready packets. The order
 * is Create, then the streams, then Start, then Encode or WritePacket, then Finish. Slot i of
 * m_Codecs belongs to stream i: it holds an encoder for an encoded stream and null for a copied
 * one, and the writing methods use that to refuse the wrong kind. Failures go through MediaFail,
 * and the file is committed as the last step of Finish.
 */
#include "orka/media/MediaOutput.h"

#include "orka/media/FfmpegLibrary.h"
#include "orka/media/MediaInput.h"

namespace Orka::Media
{

// Returns false so that a caller can fail in one expression, or follow it with a comma and -1
// where an index is expected. FFmpeg's text is added for negative codes only.
bool MediaFail(std::string& error, const std::string& what, int code)
{
    error = what;
    if (code < 0)
        error += ": " + ErrorText(code);
    return false;
}

// The encoders, the packet and the format go before m_File, which removes an
// unfinished file.
CMediaOutput::~CMediaOutput() = default;

bool CMediaOutput::Create(const std::string& path, std::string& error)
{
    m_Path = path;
    if (!LoadFfmpeg(error))
        return false;
    // The container is chosen from the file name alone. Formats flagged AVFMT_NOFILE do their own
    // output and would bypass m_File, so they are refused.
    const AVOutputFormat* format = Ff().av_guess_format(nullptr, path.c_str(), nullptr);
    if (!format || (format->flags & AVFMT_NOFILE))
        return MediaFail(error, "unknown file type");
    // The file itself is made by Start (m_File), which also names it here.
    AVFormatContext* context = nullptr;
    const int rc = Ff().avformat_alloc_output_context2(&context, format, nullptr, nullptr);
    m_Format.reset(context);
    if (rc < 0 || !m_Format)
        return MediaFail(error, "out of memory");
    m_Packet = MakePacket();
    return m_Packet != nullptr || MediaFail(error, "out of memory");
}

const AVOutputFormat* CMediaOutput::Format() const
{
    return m_Format->oformat;
}

// The slot keeps ownership; the caller gets a plain pointer to fill in before AddStream opens the
// encoder. Null means that the slots are used up or memory ran out.
AVCodecContext* CMediaOutput::CreateEncoder(const AVCodec* encoder)
{
    if (m_Created >= kMaxStreams)
        return nullptr;
    AVCodecContext* codec = Ff().avcodec_alloc_context3(encoder);
    if (codec)
        m_Codecs[m_Created++].reset(codec);
    return codec;
}

int CMediaOutput::AddStream(AVCodecContext* codec, const char* kind, std::string& error)
{
    const std::string name(kind);
    // Must precede avcodec_open2: with this flag the encoder puts its headers in extradata, which
    // the parameters copied below carry to the container.
    if (m_Format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = Ff().avcodec_open2(codec, codec->codec, nullptr);
    if (rc < 0)
        return MediaFail(error, "cannot open the " + name + " encoder", rc), -1;
    AVStream* stream = Ff().avformat_new_stream(m_Format.get(), nullptr);
    if (!stream)
        return MediaFail(error, "out of memory"), -1;
    // A request only: writing the header may change the stream's time base, which is why packets
    // are rescaled when they are written.
    stream->time_base = codec->time_base;
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO)
        stream->avg_frame_rate = codec->framerate;
    rc = Ff().avcodec_parameters_from_context(stream->codecpar, codec);
    if (rc < 0)
        return MediaFail(error, "cannot set up the " + name + " stream", rc), -1;
    // Streams are numbered as they are added: each encoder is added right
    // after it is made, so encoder i feeds stream i.
    if (stream->index >= m_Created || m_Codecs[stream->index].get() != codec)
        return MediaFail(error, "the " + name + " stream was added out of order"), -1;
    // Encode and WritePacket accept indexes below this count, so a stream becomes usable once its
    // setup has succeeded.
    m_Streams = stream->index + 1;
    return stream->index;
}

int CMediaOutput::AddCopiedStream(const AVCodecParameters* parameters, int timeBaseNum,
                                  int timeBaseDen, std::string& error)
{
    if (m_Created >= kMaxStreams)
        return MediaFail(error, "too many streams"), -1;
    AVStream* stream = Ff().avformat_new_stream(m_Format.get(), nullptr);
    if (!stream)
        return MediaFail(error, "out of memory"), -1;
    const int rc = Ff().avcodec_parameters_copy(stream->codecpar, parameters);
    if (rc < 0)
        return MediaFail(error, "cannot set up the copied stream", rc), -1;
    stream->codecpar->codec_tag = 0; // the container picks its own
    stream->time_base = AVRational{timeBaseNum, timeBaseDen};
    // Stream i is fed by slot i: this one by packets, not an encoder.
    m_Codecs[m_Created++].reset();
    // An encoder made but not yet added shows up here: it holds slot 0, this stream takes slot 1
    // but gets index 0, and the call fails.
    if (stream->index != m_Created - 1)
        return MediaFail(error, "the copied stream was added out of order"), -1;
    m_Streams = stream->index + 1;
    return stream->index;
}

void CMediaOutput::SetMetadata(const std::string& key, const std::string& value)
{
    // FFmpeg copies both strings, and a later value for the same key replaces the earlier one.
    Ff().av_dict_set(&m_Format->metadata, key.c_str(), value.c_str(), 0);
}

bool CMediaOutput::WritePacket(int index, AVPacket* packet, int timeBaseNum, int timeBaseDen,
                               std::string& error)
{
    if (index < 0 || index >= m_Streams || m_Codecs[index] != nullptr)
        return MediaFail(error, "not a copied stream");
    AVStream* stream = m_Format->streams[index];
    // Timestamps go from the source's ticks to the stream's current ones: 512 at 1/12800 becomes
    // 3600 at 1/90000.
    Ff().av_packet_rescale_ts(packet, AVRational{timeBaseNum, timeBaseDen}, stream->time_base);
    packet->stream_index = index;
    // The byte offset belonged to the source file, so it is marked unknown.
    packet->pos = -1;
    // The muxer takes over the packet's data, even on failure, and the caller gets a blank packet
    // back.
    const int rc = Ff().av_interleaved_write_frame(m_Format.get(), packet);
    return rc >= 0 || MediaFail(error, "writing failed", rc);
}

bool CMediaOutput::Start(AVDictionary** muxerOptions, std::string& error)
{
    if (!m_File.Open(m_Format.get(), m_Path, error))
        return false;
    m_Started = true;
    // FFmpeg takes out the options it recognises and leaves the rest in the caller's dictionary,
    // which the caller still has to free.
    const int rc = Ff().avformat_write_header(m_Format.get(), muxerOptions);
    return rc >= 0 || MediaFail(error, "cannot write the header", rc);
}

bool CMediaOutput::Encode(int index, const AVFrame* frame, std::string& error)
{
    if (index < 0 || index >= m_Streams || !m_Codecs[index])
        return MediaFail(error, "not an encoded stream");
    AVCodecContext* codec = m_Codecs[index].get();
    AVStream* stream = m_Format->streams[index];
    // A null frame starts the flush. The encoder has room for a new frame because the previous
    // successful call drained it until it asked for more.
    int rc = Ff().avcodec_send_frame(codec, frame);
    if (rc < 0)
        return MediaFail(error, "encoding failed", rc);
    // One frame may yield no packet or several, since encoders can hold frames back.
    while ((rc = Ff().avcodec_receive_packet(codec, m_Packet.get())) >= 0)
    {
        // Video codecs here tick once a frame: a frame lasts one tick. Without
        // it the MP4 muxer's edit list ends where the last frame starts, and
        // readers drop that frame.
        if (m_Packet->duration <= 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO)
            m_Packet->duration = 1;
        // Comes after the duration is set, as that one tick is in codec time: with 1/25 for the
        // codec and 1/12800 for the stream it becomes 512.
        Ff().av_packet_rescale_ts(m_Packet.get(), codec->time_base, stream->time_base);
        m_Packet->stream_index = stream->index;
        rc = Ff().av_interleaved_write_frame(m_Format.get(), m_Packet.get());
        if (rc < 0)
            return MediaFail(error, "writing failed", rc);
    }
    // EAGAIN means that the encoder wants another frame and EOF that a flush is complete; both are
    // normal ends of the loop.
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF || MediaFail(error, "encoding failed", rc);
}

bool CMediaOutput::Finish(std::string& error)
{
    // A repeated call after success does nothing, so the trailer is not written twice.
    if (m_Finished)
        return true;
    if (!m_Started)
        return MediaFail(error, "not open");
    // Frames still held in the encoders must come out before the trailer. Copied streams have a
    // null slot and nothing to flush.
    for (int i = 0; i < m_Streams; ++i)
        if (m_Codecs[i] && !Encode(i, nullptr, error))
            return false;
    const int rc = Ff().av_write_trailer(m_Format.get());
    if (rc < 0)
        return MediaFail(error, "cannot finish the file", rc);
    std::string reason;
    // Committed only after the trailer is written, so a failure above leaves the file unfinished.
    if (!m_File.Commit(reason))
        return MediaFail(error, "cannot finish the file: " + reason);
    m_Finished = true;
    return true;
}

} // namespace Orka::Media

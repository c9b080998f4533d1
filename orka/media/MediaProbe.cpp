/*
 * Opens a local media file through OpenLocalInput and reads it to its end, once for each call.
 * ProbeMedia only demuxes: it lists the streams, then counts the packets that belong to each.
 * DecodeVideoFrames feeds the packets of one video stream to a decoder and converts what comes out
 * to packed RGB. The two share no state, and both answer a file that cannot be opened with an
 * empty result.
 */
#include "orka/media/MediaProbe.h"

#include "orka/media/FfmpegLibrary.h"
#include "orka/media/FfmpegOwners.h"
#include "orka/media/MediaInput.h"

namespace Orka::Media
{

std::vector<TMediaStream> ProbeMedia(const std::string& path)
{
    std::string error;
    const InputPtr format = OpenLocalInput(path, EMediaKind::Audio, error);
    std::vector<TMediaStream> streams;
    if (!format)
        return streams;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        const char* type = Ff().av_get_media_type_string(p->codec_type);
        // The packet count starts at 0 and is filled in by the read loop below.
        streams.push_back(
            {type ? type : "?", Ff().avcodec_get_name(p->codec_id), 0, p->width, p->height});
    }
    const PacketPtr packet = MakePacket();
    while (packet && Ff().av_read_frame(format.get(), packet.get()) >= 0)
    {
        // The index is checked because a demuxer may announce a stream only while packets are
        // being read, after the list was made.
        if (packet->stream_index >= 0 && std::size_t(packet->stream_index) < streams.size())
            ++streams[std::size_t(packet->stream_index)].packets;
        Ff().av_packet_unref(packet.get());
    }
    return streams;
}

std::vector<std::vector<std::uint8_t>> DecodeVideoFrames(const std::string& path)
{
    std::vector<std::vector<std::uint8_t>> frames;
    std::string error;
    const InputPtr format = OpenLocalInput(path, EMediaKind::Audio, error);
    if (!format)
        return frames;
    const AVCodec* codec = nullptr;
    const int stream =
        Ff().av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    const CodecContextPtr decoder =
        stream >= 0 ? OpenStreamDecoder(format.get(), stream, codec, 1, "video", error) : nullptr;
    const PacketPtr packet = MakePacket();
    const FramePtr frame = MakeFrame();
    ScalerPtr scaler;
    const auto drain = [&]
    {
        // Stops on the first negative code, which is also how the decoder says that it needs
        // another packet or has reached its end.
        while (Ff().avcodec_receive_frame(decoder.get(), frame.get()) >= 0)
        {
            // sws_getCachedContext either returns the context it is given or frees it and makes
            // another, so ownership is released to it and the result taken back. A change of
            // picture size or format in mid-stream is handled this way.
            scaler.reset(Ff().sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                                   AVPixelFormat(frame->format), frame->width,
                                                   frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR,
                                                   nullptr, nullptr, nullptr));
            if (!scaler)
                break;
            std::vector<std::uint8_t> rgb(std::size_t(frame->width) * frame->height * 3);
            std::uint8_t* out[1] = {rgb.data()};
            const int stride[1] = {frame->width * 3};
            Ff().sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, out,
                           stride);
            frames.push_back(std::move(rgb));
            Ff().av_frame_unref(frame.get());
        }
    };
    while (decoder && packet && frame && Ff().av_read_frame(format.get(), packet.get()) >= 0)
    {
        if (packet->stream_index == stream)
            Ff().avcodec_send_packet(decoder.get(), packet.get());
        Ff().av_packet_unref(packet.get());
        // Emptying the decoder after each packet leaves it room to accept the next one.
        drain();
    }
    if (decoder)
    {
        // A null packet tells the decoder that no more input comes, so it gives up the pictures it
        // held back for reordering.
        Ff().avcodec_send_packet(decoder.get(), nullptr);
        drain();
    }
    return frames;
}

} // namespace Orka::Media

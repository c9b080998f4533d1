#include "tests/support/OutputReadBack.h"

#include "orka/media/MediaInput.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace PyreTest
{

bool ReadPng(const std::filesystem::path& path, TPngImage& image, int wanted)
{
    image = {};
    unsigned char* data =
        stbi_load(path.c_str(), &image.width, &image.height, &image.channels, wanted);
    if (data == nullptr)
        return false;
    const int perPixel = wanted != 0 ? wanted : image.channels;
    image.pixels.assign(data, data + static_cast<std::size_t>(image.width) *
                                         static_cast<std::size_t>(image.height) *
                                         static_cast<std::size_t>(perPixel));
    stbi_image_free(data);
    return true;
}

std::vector<TMediaStream> ProbeMedia(const std::filesystem::path& path)
{
    std::string error;
    AVFormatContext* format =
        Orka::Media::OpenLocalInput(path.string(), Orka::Media::EMediaKind::Audio, error);
    std::vector<TMediaStream> streams;
    if (format == nullptr)
        return streams;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        const char* type = av_get_media_type_string(p->codec_type);
        streams.push_back(
            {type ? type : "?", avcodec_get_name(p->codec_id), 0, p->width, p->height});
    }
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(format, packet) >= 0)
    {
        if (packet->stream_index >= 0 && std::size_t(packet->stream_index) < streams.size())
            ++streams[std::size_t(packet->stream_index)].packets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    Orka::Media::CloseInput(format);
    return streams;
}

std::vector<std::vector<std::uint8_t>> DecodeVideoFrames(const std::filesystem::path& path)
{
    std::vector<std::vector<std::uint8_t>> frames;
    std::string error;
    AVFormatContext* format =
        Orka::Media::OpenLocalInput(path.string(), Orka::Media::EMediaKind::Audio, error);
    if (!format)
        return frames;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder =
        stream >= 0 ? Orka::Media::OpenStreamDecoder(format, stream, codec, 1, "video", error)
                    : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    const auto drain = [&]
    {
        while (avcodec_receive_frame(decoder, frame) >= 0)
        {
            scaler = sws_getCachedContext(
                scaler, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            std::vector<std::uint8_t> rgb(std::size_t(frame->width) * frame->height * 3);
            std::uint8_t* out[1] = {rgb.data()};
            const int stride[1] = {frame->width * 3};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out, stride);
            frames.push_back(std::move(rgb));
            av_frame_unref(frame);
        }
    };
    while (decoder && packet && frame && av_read_frame(format, packet) >= 0)
    {
        if (packet->stream_index == stream)
            avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        drain();
    }
    if (decoder)
    {
        avcodec_send_packet(decoder, nullptr);
        drain();
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    Orka::Media::CloseInput(format);
    return frames;
}

} // namespace PyreTest

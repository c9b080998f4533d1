#include "orka/media/FfmpegOwners.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Orka::Media
{

void SFfmpegFree::operator()(AVAudioFifo* fifo) const
{
    av_audio_fifo_free(fifo);
}

void SFfmpegFree::operator()(AVCodecContext* codec) const
{
    avcodec_free_context(&codec);
}

void SFfmpegFree::operator()(AVCodecParameters* parameters) const
{
    avcodec_parameters_free(&parameters);
}

void SFfmpegFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

void SFfmpegFree::operator()(AVIOContext* io) const
{
    av_freep(&io->buffer);
    avio_context_free(&io);
}

void SFfmpegFree::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

void SFfmpegFree::operator()(AVTXContext* transform) const
{
    av_tx_uninit(&transform);
}

void SFfmpegFree::operator()(SwrContext* resampler) const
{
    swr_free(&resampler);
}

void SFfmpegFree::operator()(SwsContext* scaler) const
{
    sws_freeContext(scaler);
}

void SCloseInput::operator()(AVFormatContext* format) const
{
    avformat_close_input(&format);
}

void SFreeOutput::operator()(AVFormatContext* format) const
{
    avformat_free_context(format);
}

FramePtr MakeFrame()
{
    return FramePtr(av_frame_alloc());
}

PacketPtr MakePacket()
{
    return PacketPtr(av_packet_alloc());
}

} // namespace Orka::Media

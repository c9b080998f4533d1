/*
 * Each deleter passes its object to the FFmpeg function that releases that type, through the
 * function table the library loader fills, so owners elsewhere need no FFmpeg headers. Most of
 * these functions take the address of a pointer and null it; here that clears just the parameter's
 * own copy.
 */
#include "orka/media/FfmpegOwners.h"

#include "orka/media/FfmpegLibrary.h"

namespace Orka::Media
{

void SFfmpegFree::operator()(AVAudioFifo* fifo) const
{
    Ff().av_audio_fifo_free(fifo);
}

void SFfmpegFree::operator()(AVCodecContext* codec) const
{
    Ff().avcodec_free_context(&codec);
}

void SFfmpegFree::operator()(AVCodecParameters* parameters) const
{
    Ff().avcodec_parameters_free(&parameters);
}

void SFfmpegFree::operator()(AVFrame* frame) const
{
    Ff().av_frame_free(&frame);
}

void SFfmpegFree::operator()(AVIOContext* io) const
{
    // Freeing the context leaves its buffer allocated, so the buffer goes first. It is read from
    // the context because FFmpeg may have replaced the one it was created with.
    Ff().av_freep(&io->buffer);
    Ff().avio_context_free(&io);
}

void SFfmpegFree::operator()(AVPacket* packet) const
{
    Ff().av_packet_free(&packet);
}

void SFfmpegFree::operator()(AVTXContext* transform) const
{
    Ff().av_tx_uninit(&transform);
}

void SFfmpegFree::operator()(SwrContext* resampler) const
{
    Ff().swr_free(&resampler);
}

void SFfmpegFree::operator()(SwsContext* scaler) const
{
    Ff().sws_freeContext(scaler);
}

void SCloseInput::operator()(AVFormatContext* format) const
{
    Ff().avformat_close_input(&format);
}

void SFreeOutput::operator()(AVFormatContext* format) const
{
    Ff().avformat_free_context(format);
}

FramePtr MakeFrame()
{
    // Asking the loader first turns missing libraries into a null owner; Ff() alone would end the
    // program.
    std::string unloaded;
    return FramePtr(LoadFfmpeg(unloaded) ? Ff().av_frame_alloc() : nullptr);
}

PacketPtr MakePacket()
{
    std::string unloaded;
    return PacketPtr(LoadFfmpeg(unloaded) ? Ff().av_packet_alloc() : nullptr);
}

} // namespace Orka::Media

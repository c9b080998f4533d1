#pragma once
// Owners of FFmpeg's objects: every media file holds what it allocates in
// one of these, and each frees its object with FFmpeg's own function when it
// goes (null is fine). Only forward declarations here, so a header may hold
// one without FFmpeg's headers.

#include <memory>

struct AVAudioFifo;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVTXContext;
struct SwrContext;
struct SwsContext;

namespace Orka::Media
{

struct SFfmpegFree
{
    void operator()(AVAudioFifo* fifo) const;
    void operator()(AVCodecContext* codec) const;
    void operator()(AVCodecParameters* parameters) const;
    void operator()(AVFrame* frame) const;
    // With its buffer.
    void operator()(AVIOContext* io) const;
    void operator()(AVPacket* packet) const;
    void operator()(AVTXContext* transform) const;
    void operator()(SwrContext* resampler) const;
    void operator()(SwsContext* scaler) const;
};

// An opened input closes (avformat_close_input); an output's context is only
// freed (avformat_free_context): its file is the writer's to close.
struct SCloseInput
{
    void operator()(AVFormatContext* format) const;
};
struct SFreeOutput
{
    void operator()(AVFormatContext* format) const;
};

using InputPtr = std::unique_ptr<AVFormatContext, SCloseInput>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, SFreeOutput>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, SFfmpegFree>;
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, SFfmpegFree>;
using FramePtr = std::unique_ptr<AVFrame, SFfmpegFree>;
using PacketPtr = std::unique_ptr<AVPacket, SFfmpegFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, SFfmpegFree>;
using ScalerPtr = std::unique_ptr<SwsContext, SFfmpegFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, SFfmpegFree>;
using IoContextPtr = std::unique_ptr<AVIOContext, SFfmpegFree>;
using TransformPtr = std::unique_ptr<AVTXContext, SFfmpegFree>;

// New empty ones; null when out of memory.
FramePtr MakeFrame();
PacketPtr MakePacket();

} // namespace Orka::Media

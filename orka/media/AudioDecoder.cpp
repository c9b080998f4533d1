#include "orka/media/AudioDecoder.h"

#include "orka/media/FfmpegLibrary.h"
#include "orka/media/FfmpegOwners.h"
#include "orka/media/MediaInput.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Orka::Media
{

namespace
{

// More damaged packets in a row than this end the stream: the file is not
// worth decoding further.
constexpr int MaxConsecutiveErrors = 64;
// Decoded frames larger than this are damaged (real codecs stay far below).
constexpr int MaxFrameSamples = 1 << 20;
// A decoded frame is resampled this many input samples at a time, so that
// the converted samples held stay small whatever the frame and the rates.
constexpr int SliceSamples = 4096;

// A resampler from the given input to 16-bit stereo at OutputRate; none when
// the input cannot be mixed to stereo. A stream whose channels have no
// known order is mixed as if they had the default order for their count.
ResamplerPtr MakeResampler(const AVChannelLayout& layout, int format, int rate)
{
    AVChannelLayout inLayout{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        Ff().av_channel_layout_default(&inLayout, layout.nb_channels);
    else
        Ff().av_channel_layout_copy(&inLayout, &layout);
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    const int rc =
        Ff().swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, OutputRate, &inLayout,
                                 static_cast<AVSampleFormat>(format), rate, 0, nullptr);
    ResamplerPtr swr(raw);
    Ff().av_channel_layout_uninit(&inLayout);
    if (rc < 0 || Ff().swr_init(swr.get()) < 0)
        return nullptr;
    return swr;
}

} // namespace

struct CAudioDecoder::SState
{
    InputPtr format;
    CodecContextPtr codec;
    ResamplerPtr swr;
    PacketPtr packet;
    FramePtr frame;
    int stream = -1;

    // The input format the resampler was built for; a frame in another
    // format rebuilds it.
    int swrFormat = -1;
    int swrRate = 0;
    AVChannelLayout swrLayout{};

    // Converted samples not yet handed out.
    std::vector<std::int16_t> pending;
    // Both count frames (one sample per channel), not samples. The vector is sized for the
    // resampler's upper estimate, so pendingFrames and not its size tells how much is valid.
    std::size_t pendingFrames = 0;
    std::size_t pendingOffset = 0;

    // The decoded frame being converted, and how far.
    bool frameHeld = false;
    int frameOffset = 0;

    // The end arrives in three stages: the file has no more packets, the decoder has given up its
    // delayed frames, and the resampler has given up its remainder.
    bool demuxEnded = false;
    bool decoderEnded = false;
    bool resamplerDrained = false;
    // Reset by each frame that converts, so scattered damage does not add up to an early end.
    int consecutiveErrors = 0;

    // A layout never set holds nothing; freeing it must not need FFmpeg,
    // which an open that failed to load it returns through.
    ~SState()
    {
        if (swrLayout.nb_channels != 0)
            Ff().av_channel_layout_uninit(&swrLayout);
    }
};

CAudioDecoder::CAudioDecoder() = default;
// Defined here, where SState is a complete type, because destroying the state needs its
// destructor.
CAudioDecoder::~CAudioDecoder() = default;

bool CAudioDecoder::IsOpen() const
{
    return m_State != nullptr;
}

void CAudioDecoder::Close()
{
    m_State.reset();
    m_Position = 0;
}

bool CAudioDecoder::LoadLibraries(std::string& error)
{
    return LoadFfmpeg(error);
}

bool CAudioDecoder::Open(const std::string& path, std::string& error)
{
    Close();
    auto state = std::make_unique<SState>();
    state->format = Media::OpenLocalInput(path, Media::EMediaKind::Audio, error);
    if (!state->format)
        return false;
    const AVCodec* decoder = nullptr;
    state->stream =
        Ff().av_find_best_stream(state->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (state->stream < 0 || !decoder)
    {
        error = "no audio stream";
        return false;
    }
    const AVCodecParameters* parameters = state->format->streams[state->stream]->codecpar;
    if (parameters->ch_layout.nb_channels < 1 || parameters->ch_layout.nb_channels > 64 ||
        parameters->sample_rate < 1 || parameters->sample_rate > MaxSampleRate)
    {
        error = "unsupported audio format";
        return false;
    }
    if (parameters->sample_rate < MinSampleRate)
    {
        error = "a sample rate of " + std::to_string(parameters->sample_rate) +
                " Hz, below the 8000 Hz of music";
        return false;
    }
    state->codec =
        Media::OpenStreamDecoder(state->format.get(), state->stream, decoder, 0, "audio", error);
    if (!state->codec)
        return false;
    // Whether it can be mixed to stereo is known now: a file that cannot
    // be is refused here rather than played silent.
    if (state->codec->sample_fmt != AV_SAMPLE_FMT_NONE &&
        !MakeResampler(state->codec->ch_layout, state->codec->sample_fmt,
                       state->codec->sample_rate))
    {
        error = "cannot mix its " + std::to_string(state->codec->ch_layout.nb_channels) +
                " channels to stereo";
        return false;
    }
    state->packet = MakePacket();
    state->frame = MakeFrame();
    if (!state->packet || !state->frame)
    {
        error = "out of memory";
        return false;
    }
    m_State = std::move(state);
    m_Path = path;
    m_Position = 0;
    return true;
}

double CAudioDecoder::DurationSeconds() const
{
    if (!m_State)
        return 0.0;
    const AVStream* stream = m_State->format->streams[m_State->stream];
    // Stream durations count ticks of the stream's own time base: 441000 ticks of 1/44100 s are 10
    // seconds.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    // The container's duration is in AV_TIME_BASE units, microseconds: 2500000 is 2.5 seconds. If
    // neither is known the result is 0, the same as for a closed decoder.
    if (m_State->format->duration != AV_NOPTS_VALUE && m_State->format->duration > 0)
        return static_cast<double>(m_State->format->duration) / AV_TIME_BASE;
    return 0.0;
}

bool CAudioDecoder::PrepareResampler()
{
    SState& s = *m_State;
    AVFrame* frame = s.frame.get();
    if (frame->nb_samples <= 0 || frame->nb_samples > MaxFrameSamples ||
        frame->sample_rate < MinSampleRate || frame->sample_rate > MaxSampleRate ||
        frame->ch_layout.nb_channels < 1 || frame->ch_layout.nb_channels > 64)
        return false;
    if (!s.swr || frame->format != s.swrFormat || frame->sample_rate != s.swrRate ||
        Ff().av_channel_layout_compare(&frame->ch_layout, &s.swrLayout) != 0)
    {
        s.swr.reset();
        s.swr = MakeResampler(frame->ch_layout, frame->format, frame->sample_rate);
        if (!s.swr)
            return false;
        s.swrFormat = frame->format;
        s.swrRate = frame->sample_rate;
        Ff().av_channel_layout_uninit(&s.swrLayout);
        Ff().av_channel_layout_copy(&s.swrLayout, &frame->ch_layout);
    }
    return true;
}

bool CAudioDecoder::ConvertSlice()
{
    SState& s = *m_State;
    AVFrame* frame = s.frame.get();
    const int count = std::min(SliceSamples, frame->nb_samples - s.frameOffset);
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = Ff().av_sample_fmt_is_planar(format) != 0;
    const std::size_t step = static_cast<std::size_t>(Ff().av_get_bytes_per_sample(format)) *
                             static_cast<std::size_t>(planar ? 1 : channels) *
                             static_cast<std::size_t>(s.frameOffset);
    // Where the slice starts in every plane (one plane for packed samples).
    std::vector<const std::uint8_t*> in(static_cast<std::size_t>(planar ? channels : 1));
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = frame->extended_data[i] + step;
    s.frameOffset += count;
    const int capacity = Ff().swr_get_out_samples(s.swr.get(), count);
    if (capacity <= 0)
        return true;
    s.pending.resize(static_cast<std::size_t>(capacity) * OutputChannels);
    auto* out = reinterpret_cast<std::uint8_t*>(s.pending.data());
    const int produced = Ff().swr_convert(s.swr.get(), &out, capacity, in.data(), count);
    if (produced < 0)
        return false;
    s.pendingFrames = static_cast<std::size_t>(produced);
    s.pendingOffset = 0;
    return true;
}

// Produces the next batch of converted samples into pending; false at the end.
bool CAudioDecoder::DecodeMore()
{
    SState& s = *m_State;
    while (!s.decoderEnded)
    {
        if (s.frameHeld)
        {
            const bool converted = s.frameOffset < s.frame->nb_samples && ConvertSlice();
            if (!converted || s.frameOffset >= s.frame->nb_samples)
            {
                Ff().av_frame_unref(s.frame.get());
                s.frameHeld = false;
            }
            if (!converted)
            {
                if (++s.consecutiveErrors > MaxConsecutiveErrors)
                    break;
                continue;
            }
            if (s.pendingFrames > 0)
                return true;
            continue;
        }
        const int rc = Ff().avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (rc >= 0)
        {
            if (!PrepareResampler())
            {
                Ff().av_frame_unref(s.frame.get());
                if (++s.consecutiveErrors > MaxConsecutiveErrors)
                    break;
                continue;
            }
            s.consecutiveErrors = 0;
            s.frameHeld = true;
            s.frameOffset = 0;
            continue;
        }
        if (rc == AVERROR_EOF)
        {
            s.decoderEnded = true;
            break;
        }
        if (rc != AVERROR(EAGAIN))
        {
            // A broken frame: the decoder goes on with the next packet.
            if (++s.consecutiveErrors > MaxConsecutiveErrors)
                break;
        }
        if (s.demuxEnded)
        {
            // EAGAIN after the flush packet cannot happen; treat it as the end.
            s.decoderEnded = true;
            break;
        }
        const int read = Ff().av_read_frame(s.format.get(), s.packet.get());
        if (read < 0)
        {
            s.demuxEnded = true;
            Ff().avcodec_send_packet(s.codec.get(), nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream)
        {
            const int sent = Ff().avcodec_send_packet(s.codec.get(), s.packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && ++s.consecutiveErrors > MaxConsecutiveErrors)
            {
                Ff().av_packet_unref(s.packet.get());
                break;
            }
        }
        Ff().av_packet_unref(s.packet.get());
    }
    s.decoderEnded = true;
    // The resampler keeps a few samples of look-ahead; hand them out last.
    if (s.swr && !s.resamplerDrained)
    {
        s.resamplerDrained = true;
        const int capacity = Ff().swr_get_out_samples(s.swr.get(), 0);
        if (capacity > 0)
        {
            s.pending.resize(static_cast<std::size_t>(capacity) * OutputChannels);
            auto* out = reinterpret_cast<std::uint8_t*>(s.pending.data());
            const int produced = Ff().swr_convert(s.swr.get(), &out, capacity, nullptr, 0);
            if (produced > 0)
            {
                s.pendingFrames = static_cast<std::size_t>(produced);
                s.pendingOffset = 0;
                return true;
            }
        }
    }
    return false;
}

// Returns fewer frames than asked only when the stream has ended. A null out discards the samples
// but still advances the position, which SeekFrame relies on.
std::size_t CAudioDecoder::Read(std::int16_t* out, std::size_t frames)
{
    if (!m_State)
        return 0;
    SState& s = *m_State;
    std::size_t produced = 0;
    while (produced < frames)
    {
        if (s.pendingOffset >= s.pendingFrames)
        {
            // The count has to be cleared before decoding, because ConvertFrame can succeed
            // without setting it and DecodeMore would then take the old count for new samples.
            s.pendingFrames = s.pendingOffset = 0;
            if (!DecodeMore())
                break;
            continue;
        }
        // Asked for 1000 frames with 300 pending, this pass copies 300 and leaves up to 700 for
        // the next batch.
        const std::size_t count = std::min(frames - produced, s.pendingFrames - s.pendingOffset);
        if (out)
            std::memcpy(out + produced * OutputChannels,
                        s.pending.data() + s.pendingOffset * OutputChannels,
                        count * OutputChannels * sizeof(std::int16_t));
        s.pendingOffset += count;
        produced += count;
    }
    m_Position += static_cast<std::int64_t>(produced);
    return produced;
}

bool CAudioDecoder::SeekFrame(std::int64_t frame)
{
    if (!m_State)
        return false;
    frame = std::max<std::int64_t>(frame, 0);
    if (frame < m_Position)
    {
        // Going back: start the decode again from the beginning of the file,
        // so that every position is counted the way a linear decode counts it.
        const std::string path = m_Path;
        std::string error;
        // Open closes the current file first, so if reopening fails the decoder stays closed.
        if (!Open(path, error))
            return false;
    }
    while (m_Position < frame)
    {
        // Skips in steps of at most 1048576 frames: going 2500000 ahead takes two full steps and
        // one of 402848.
        const auto wanted =
            static_cast<std::size_t>(std::min<std::int64_t>(frame - m_Position, 1 << 20));
        // Nothing read means the stream ends before the wanted frame; the position then stays at
        // that end.
        if (Read(nullptr, wanted) == 0)
            return false;
    }
    return true;
}

} // namespace Orka::Media

#include "orka/media/VideoRecorder.h"

#include "orka/media/AudioDecoder.h"
#include "orka/media/MediaInput.h"
#include "orka/media/MediaOutput.h"
#include "orka/system/DebugOutput.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <mutex>
#include <system_error>
#include <vector>

namespace Orka::Media
{
namespace
{

constexpr int kRate = OutputRate;
constexpr int kChannels = OutputChannels;

struct TMusicStart
{
    std::string File;
    double StreamSeconds = 0.0;
    std::uint64_t Frame = 0;
};

// One music file being mixed in: its decoder stands at the sample that
// belongs at output sample Next.
struct TTrack
{
    std::string File;
    std::unique_ptr<CAudioDecoder> Decoder;
    std::int64_t Next = 0;
};

// The sample formats we can fill from 16-bit stereo, best first.
bool IsFillable(AVSampleFormat format)
{
    return format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT ||
           format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P;
}

} // namespace

struct CVideoRecorder::TState
{
    TRecordOptions Options;
    CMediaOutput File;
    AVCodecContext* Video = nullptr; // owned by File
    AVCodecContext* Audio = nullptr; // owned by File
    int VideoStream = -1;
    int AudioStream = -1;
    AVFrame* Picture = nullptr;
    AVFrame* Sound = nullptr;
    SwsContext* Scaler = nullptr;

    // Audio: samples mixed and not yet encoded (interleaved stereo), the
    // output sample the mix has reached, the next audio frame's pts.
    std::vector<std::int16_t> Mixed;
    std::int64_t MixedUpTo = 0;
    std::int64_t AudioPts = 0;
    std::vector<TTrack> Tracks;
    std::vector<std::int16_t> Scratch;

    std::mutex MusicMutex;
    std::vector<TMusicStart> Music;

    std::uint64_t FramesWritten = 0;

    ~TState()
    {
        sws_freeContext(Scaler);
        av_frame_free(&Picture);
        av_frame_free(&Sound);
    }

    // The first output sample of frame k.
    std::int64_t SampleOfFrame(std::uint64_t frame) const
    {
        return std::llround(static_cast<double>(frame) * kRate / Options.Fps);
    }

    bool Fail(std::string& error, const std::string& what, int code = 0) const
    {
        MediaFail(error, what, code);
        error = fmt::format("cannot record to {}: {}", Options.Path, error);
        return false;
    }

    // The output's own reason, said as the recorder's.
    bool Fail(std::string& error) const
    {
        error = fmt::format("cannot record to {}: {}", Options.Path, error);
        return false;
    }

    bool OpenVideo(std::string& error);
    bool OpenAudio(std::string& error);
    void StartMusic(const TMusicStart& start);
    void MixUpTo(std::int64_t end);
    bool EncodeAudio(bool last, std::string& error);
};

CVideoRecorder::CVideoRecorder() : m(std::make_unique<TState>()) {}

CVideoRecorder::~CVideoRecorder() = default;

bool CVideoRecorder::TState::OpenVideo(std::string& error)
{
    const AVCodec* encoder = nullptr;
    if (avformat_query_codec(File.Format(), AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL) == 1)
        encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        return Fail(error, "no video encoder (neither libx264 nor MPEG-4) in this FFmpeg");
    Video = File.CreateEncoder(encoder);
    Picture = av_frame_alloc();
    if (!Video || !Picture)
        return Fail(error, "out of memory");
    // yuv420p halves both sides of the colour planes: the size must be even.
    Video->width = static_cast<int>(std::max<std::uint32_t>(2, Options.Width & ~1u));
    Video->height = static_cast<int>(std::max<std::uint32_t>(2, Options.Height & ~1u));
    Video->pix_fmt = AV_PIX_FMT_YUV420P;
    Video->framerate = av_d2q(Options.Fps, 1'000'000);
    Video->time_base = av_inv_q(Video->framerate);
    Video->sample_aspect_ratio = AVRational{1, 1};
    // What swscale's RGB to YUV conversion produces.
    Video->colorspace = AVCOL_SPC_SMPTE170M;
    Video->color_primaries = AVCOL_PRI_SMPTE170M;
    Video->color_trc = AVCOL_TRC_SMPTE170M;
    Video->color_range = AVCOL_RANGE_MPEG;
    const int crf = Options.Crf >= 0 ? Options.Crf : kDefaultCrf;
    if (encoder->id == AV_CODEC_ID_H264)
    {
        // Fast enough to record faster than real time on a small machine;
        // the rate factor keeps the quality.
        av_opt_set(Video->priv_data, "preset", "veryfast", 0);
        av_opt_set_double(Video->priv_data, "crf", crf, 0);
    }
    else
    {
        // MPEG-4 part 2 has no rate factor: a fixed quantiser from the same scale.
        Video->flags |= AV_CODEC_FLAG_QSCALE;
        Video->global_quality = FF_QP2LAMBDA * std::clamp((crf + 2) / 5, 1, 31);
        Video->gop_size = std::max(1, static_cast<int>(std::lround(Options.Fps * 2)));
        Video->max_b_frames = 0;
    }
    VideoStream = File.AddStream(Video, "video", error);
    if (VideoStream < 0)
        return Fail(error);

    Picture->format = Video->pix_fmt;
    Picture->width = Video->width;
    Picture->height = Video->height;
    const int rc = av_frame_get_buffer(Picture, 0);
    if (rc < 0)
        return Fail(error, "out of memory", rc);
    Scaler =
        sws_getContext(Video->width, Video->height, AV_PIX_FMT_RGBA, Video->width, Video->height,
                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    return Scaler != nullptr || Fail(error, "cannot convert the pixels");
}

bool CVideoRecorder::TState::OpenAudio(std::string& error)
{
    const AVCodec* encoder = nullptr;
    if (avformat_query_codec(File.Format(), AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) == 1)
        encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder && File.Format()->audio_codec != AV_CODEC_ID_NONE)
        encoder = avcodec_find_encoder(File.Format()->audio_codec);
    if (!encoder)
        return Fail(error, "no audio encoder for this file type");
    Audio = File.CreateEncoder(encoder);
    Sound = av_frame_alloc();
    if (!Audio || !Sound)
        return Fail(error, "out of memory");
    Audio->sample_fmt = AV_SAMPLE_FMT_NONE;
    for (const AVSampleFormat* f = encoder->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (IsFillable(*f))
        {
            Audio->sample_fmt = *f;
            break;
        }
    if (Audio->sample_fmt == AV_SAMPLE_FMT_NONE)
        return Fail(error,
                    fmt::format("the {} encoder takes no sample format we make", encoder->name));
    Audio->sample_rate = kRate;
    Audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    Audio->bit_rate = 192'000;
    Audio->time_base = AVRational{1, kRate};
    AudioStream = File.AddStream(Audio, "audio", error);
    return AudioStream >= 0 || Fail(error);
}

bool CVideoRecorder::Open(const TRecordOptions& options, std::string& error)
{
    m->Options = options;
    // Encoder statistics and warnings are not for the user; failures are
    // reported here, in one line.
    av_log_set_level(AV_LOG_FATAL);
    if (!(options.Fps > 0.0) || options.Width < 2 || options.Height < 2)
        return m->Fail(error, "bad frame size or rate");
    const AVOutputFormat* format = av_guess_format(nullptr, options.Path.c_str(), nullptr);
    if (!format || format->video_codec == AV_CODEC_ID_NONE || (format->flags & AVFMT_NOFILE))
        return m->Fail(error, "unknown video file type (use .mp4 or .mkv)");
    if (!m->File.Create(options.Path, error))
        return m->Fail(error);
    if (!m->OpenVideo(error) || !m->OpenAudio(error))
        return false;
    AVDictionary* muxerOptions = nullptr;
    if (std::string_view(format->name).find("mp4") != std::string_view::npos ||
        std::string_view(format->name).find("mov") != std::string_view::npos)
        av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    const bool started = m->File.Start(&muxerOptions, error);
    av_dict_free(&muxerOptions);
    if (!started)
        return m->Fail(error);
    const auto width = static_cast<std::uint32_t>(m->Video->width);
    const auto height = static_cast<std::uint32_t>(m->Video->height);
    if (width != options.Width || height != options.Height)
        fmt::print(stderr, "{}: recorded at {}x{}, not {}x{}: the video's sides must be even\n",
                   options.Path, width, height, options.Width, options.Height);
    return true;
}

void CVideoRecorder::AddMusic(const std::string& file, double streamSeconds, std::uint64_t frame)
{
    std::lock_guard lock(m->MusicMutex);
    m->Music.push_back({file, streamSeconds, frame});
}

void CVideoRecorder::TState::StartMusic(const TMusicStart& start)
{
    TTrack track;
    track.File = start.File;
    track.Next = SampleOfFrame(start.Frame);
    track.Decoder = std::make_unique<CAudioDecoder>();
    std::string reason;
    if (!track.Decoder->Open(start.File, reason))
    {
        Orka::DebugOutput(fmt::format("recording without the music {}: {}\n", start.File, reason));
        return;
    }
    track.Decoder->SeekFrame(std::llround(std::max(0.0, start.StreamSeconds) * kRate));
    // A new start of the same file takes over from the old one.
    std::erase_if(Tracks, [&](const TTrack& t) { return t.File == start.File; });
    Tracks.push_back(std::move(track));
}

void CVideoRecorder::TState::MixUpTo(std::int64_t end)
{
    if (end <= MixedUpTo)
        return;
    const std::size_t begin = Mixed.size();
    Mixed.resize(begin + static_cast<std::size_t>(end - MixedUpTo) * kChannels, 0);
    for (TTrack& track : Tracks)
    {
        const std::int64_t from = std::max(track.Next, MixedUpTo);
        if (from >= end)
            continue;
        const auto frames = static_cast<std::size_t>(end - from);
        Scratch.resize(frames * kChannels);
        const std::size_t got = track.Decoder->Read(Scratch.data(), frames);
        std::int16_t* out = &Mixed[begin + static_cast<std::size_t>(from - MixedUpTo) * kChannels];
        for (std::size_t i = 0; i < got * kChannels; ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(out[i] + Scratch[i], -32768, 32767));
        track.Next = end;
    }
    MixedUpTo = end;
}

bool CVideoRecorder::TState::EncodeAudio(bool last, std::string& error)
{
    const bool variable = Audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    const int frameSize = Audio->frame_size > 0 && !variable ? Audio->frame_size : 1024;
    const bool smallLast = variable || (Audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    std::size_t used = 0;
    const std::size_t available = Mixed.size() / kChannels;
    while (available - used >= static_cast<std::size_t>(frameSize) || (last && used < available))
    {
        const int count = static_cast<int>(std::min<std::size_t>(frameSize, available - used));
        av_frame_unref(Sound);
        Sound->nb_samples = smallLast ? count : frameSize;
        Sound->format = Audio->sample_fmt;
        Sound->sample_rate = Audio->sample_rate;
        av_channel_layout_copy(&Sound->ch_layout, &Audio->ch_layout);
        int rc = av_frame_get_buffer(Sound, 0);
        if (rc < 0)
            return Fail(error, "out of memory", rc);
        av_samples_set_silence(Sound->extended_data, 0, Sound->nb_samples, kChannels,
                               Audio->sample_fmt);
        const std::int16_t* in = &Mixed[used * kChannels];
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < kChannels; ++c)
            {
                const std::int16_t s = in[i * kChannels + c];
                switch (Audio->sample_fmt)
                {
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(Sound->extended_data[c])[i] = s / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(Sound->data[0])[i * kChannels + c] = s / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<std::int16_t*>(Sound->extended_data[c])[i] = s;
                    break;
                default:
                    reinterpret_cast<std::int16_t*>(Sound->data[0])[i * kChannels + c] = s;
                    break;
                }
            }
        Sound->pts = AudioPts;
        AudioPts += count;
        used += static_cast<std::size_t>(count);
        if (!File.Encode(AudioStream, Sound, error))
            return Fail(error);
    }
    Mixed.erase(Mixed.begin(), Mixed.begin() + static_cast<std::ptrdiff_t>(used * kChannels));
    return true;
}

bool CVideoRecorder::Write(std::uint64_t index, const std::uint8_t* rgba, std::uint32_t width,
                           std::uint32_t height, std::string& error)
{
    if (!m->File.IsStarted())
        return m->Fail(error, "not open");
    std::vector<TMusicStart> starts;
    {
        std::lock_guard lock(m->MusicMutex);
        auto due = std::stable_partition(m->Music.begin(), m->Music.end(),
                                         [&](const TMusicStart& s) { return s.Frame <= index; });
        starts.assign(m->Music.begin(), due);
        m->Music.erase(m->Music.begin(), due);
    }
    for (const TMusicStart& start : starts)
        m->StartMusic(start);

    if (!rgba || width < static_cast<std::uint32_t>(m->Video->width) ||
        height < static_cast<std::uint32_t>(m->Video->height))
        return m->Fail(error, "the frame size changed while recording");
    int rc = av_frame_make_writable(m->Picture);
    if (rc < 0)
        return m->Fail(error, "out of memory", rc);
    const std::uint8_t* source[1] = {rgba};
    const int stride[1] = {static_cast<int>(width) * 4};
    sws_scale(m->Scaler, source, stride, 0, m->Video->height, m->Picture->data,
              m->Picture->linesize);
    m->Picture->pts = static_cast<std::int64_t>(index);
    if (!m->File.Encode(m->VideoStream, m->Picture, error))
        return m->Fail(error);

    // The sound that plays during this frame.
    m->MixUpTo(m->SampleOfFrame(index + 1));
    if (!m->EncodeAudio(false, error))
        return false;
    ++m->FramesWritten;
    return true;
}

bool CVideoRecorder::Finish(bool complete, std::string& error)
{
    if (!m->File.IsStarted() || m->File.IsFinished())
        return !complete || m->File.IsFinished();
    if (!complete)
        return true; // the output removes the temporary file
    if (!m->EncodeAudio(true, error))
        return false;
    return m->File.Finish(error) || m->Fail(error);
}

std::string CVideoRecorder::Summary() const
{
    const double seconds = static_cast<double>(m->FramesWritten) / m->Options.Fps;
    return fmt::format("{} frames ({:.2f} s) recorded to {} ({}, {})", m->FramesWritten, seconds,
                       std::filesystem::absolute(m->Options.Path).string(), GetVideoCodecName(),
                       m->Audio ? m->Audio->codec->name : "no audio");
}

std::string CVideoRecorder::GetVideoCodecName() const
{
    return m->Video ? avcodec_get_name(m->Video->codec_id) : "";
}

} // namespace Orka::Media

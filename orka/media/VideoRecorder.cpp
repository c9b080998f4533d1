#include "orka/media/VideoRecorder.h"

#include "orka/media/ChunkInfo.h"
#include "orka/media/FfmpegLibrary.h"
#include "orka/media/FfmpegOwners.h"
#include "orka/media/MediaInput.h"
#include "orka/media/MediaOutput.h"
#include "orka/media/MusicTrack.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/UsableCores.h"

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
struct CVideoRecorder::TState
{
    TRecordOptions Options;
    CMediaOutput File;
    AVCodecContext* Video = nullptr; // owned by File
    int VideoStream = -1;
    FramePtr Picture;
    // The conversions to YUV from RGBA and from BGRA, made when first used.
    ScalerPtr Scalers[2];
    std::unique_ptr<CMusicTrack> Music; // none in a chunk
    CMissingMusic MissingMusic{false};

    std::mutex MusicMutex;
    std::vector<TMusicStart> Pending;
    // Every start told, for a chunk's description.
    std::vector<TMusicStart> Started;
    std::uint64_t DemoFrames = 0;
    std::string Run;

    std::uint64_t FramesWritten = 0;

    // The path is put before the reason here, so an error that already went through Fail must be
    // returned as it is, as Open does with OpenVideo's.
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
    // The conversion from RGBA (or BGRA) to the video's pixels; null when
    // it cannot be made.
    SwsContext* Scaler(bool bgra);
    // Starts the music due by frame index (in the order told); false with
    // the reason when a file cannot be read and that is not allowed.
    bool StartDueMusic(std::uint64_t index, std::string& error);
    // Starts one; false with the reason as StartDueMusic.
    bool StartMusic(const TMusicStart& start, std::string& error);
};

SwsContext* CVideoRecorder::TState::Scaler(bool bgra)
{
    ScalerPtr& made = Scalers[bgra ? 1 : 0];
    if (made)
        return made.get();
    // In slices on the cores the process may use (the result is the same as
    // in one piece).
    made.reset(Ff().sws_alloc_context());
    if (!made)
        return nullptr;
    SwsContext* scaler = made.get();
    Ff().av_opt_set_int(scaler, "srcw", Video->width, 0);
    Ff().av_opt_set_int(scaler, "srch", Video->height, 0);
    Ff().av_opt_set_pixel_fmt(scaler, "src_format", bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA, 0);
    Ff().av_opt_set_int(scaler, "dstw", Video->width, 0);
    Ff().av_opt_set_int(scaler, "dsth", Video->height, 0);
    Ff().av_opt_set_pixel_fmt(scaler, "dst_format", Video->pix_fmt, 0);
    Ff().av_opt_set_int(scaler, "sws_flags", SWS_BILINEAR, 0);
    Ff().av_opt_set_int(scaler, "threads", std::min(8u, Orka::UsableCores()), 0);
    if (Ff().sws_init_context(scaler, nullptr, nullptr) < 0)
        made.reset();
    return made.get();
}

bool CVideoRecorder::TState::StartDueMusic(std::uint64_t index, std::string& error)
{
    std::vector<TMusicStart> starts;
    {
        std::lock_guard lock(MusicMutex);
        auto due = std::stable_partition(Pending.begin(), Pending.end(),
                                         [&](const TMusicStart& s) { return s.Frame <= index; });
        starts.assign(Pending.begin(), due);
        Pending.erase(Pending.begin(), due);
    }
    for (const TMusicStart& start : starts)
        if (!StartMusic(start, error))
            return false;
    return true;
}

bool CVideoRecorder::TState::StartMusic(const TMusicStart& start, std::string& error)
{
    if (std::string reason; Music && !MissingMusic.Start(*Music, start, reason))
    {
        error = reason;
        return false;
    }
    return true;
}

CVideoRecorder::CVideoRecorder() : m(std::make_unique<TState>()) {}

CVideoRecorder::~CVideoRecorder() = default;

std::string CVideoRecorder::Mp4VideoCodecName()
{
    std::string unloaded;
    return LoadFfmpeg(unloaded) && Ff().avcodec_find_encoder_by_name("libx264") != nullptr
               ? "h264"
               : "mpeg4";
}

bool CVideoRecorder::TState::OpenVideo(std::string& error)
{
    const AVCodec* encoder = nullptr;
    if (Ff().avformat_query_codec(File.Format(), AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL) == 1)
        encoder = Ff().avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        encoder = Ff().avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        return Fail(error, "no video encoder (neither libx264 nor MPEG-4) in this FFmpeg");
    Video = File.CreateEncoder(encoder);
    Picture = MakeFrame();
    if (!Video || !Picture)
        return Fail(error, "out of memory");
    // yuv420p halves both sides of the colour planes: the size must be even.
    Video->width = static_cast<int>(std::max<std::uint32_t>(2, Options.Width & ~1u));
    Video->height = static_cast<int>(std::max<std::uint32_t>(2, Options.Height & ~1u));
    Video->pix_fmt = AV_PIX_FMT_YUV420P;
    Video->framerate = Ff().av_d2q(Options.Fps, 1'000'000);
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
        Ff().av_opt_set(Video->priv_data, "preset", "veryfast", 0);
        // One thread per core the process may use (the encoder's own choice
        // is half as many again, counted over the whole machine).
        Video->thread_count = static_cast<int>(Orka::UsableCores());
        Ff().av_opt_set_double(Video->priv_data, "crf", crf, 0);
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
    const int rc = Ff().av_frame_get_buffer(Picture.get(), 0);
    if (rc < 0)
        return Fail(error, "out of memory", rc);
    return true;
}

bool CVideoRecorder::Open(const TRecordOptions& options, std::string& error)
{
    m->Options = options;
    m->MissingMusic = CMissingMusic(options.AllowMissingMusic);
    if (std::string reason; !LoadFfmpeg(reason))
        return m->Fail(error, reason);
    // Encoder statistics and warnings are not for the user; failures are
    // reported here, in one line.
    Ff().av_log_set_level(AV_LOG_FATAL);
    if (!(options.Fps > 0.0) || options.Width < 2 || options.Height < 2)
        return m->Fail(error, "bad frame size or rate");
    const AVOutputFormat* format = Ff().av_guess_format(nullptr, options.Path.c_str(), nullptr);
    if (!format || format->video_codec == AV_CODEC_ID_NONE || (format->flags & AVFMT_NOFILE))
        return m->Fail(error, "unknown video file type (use .mp4 or .mkv)");
    // The chunk's description is written with the index at the end, which
    // only MP4 and QuickTime files keep there.
    const bool described = options.VideoOnly || options.MusicOnly;
    if (described && std::string_view(format->name).find("mp4") == std::string_view::npos &&
        std::string_view(format->name).find("mov") == std::string_view::npos)
        return m->Fail(error, options.MusicOnly
                                  ? "the music for a join of chunks must be an .mp4 file"
                                  : "a chunk of a ranged recording must be an .mp4 file");
    if (!m->File.Create(options.Path, error))
        return m->Fail(error);
    if (!options.MusicOnly && !m->OpenVideo(error))
        return false;
    if (!options.VideoOnly)
    {
        m->Music = std::make_unique<CMusicTrack>(options.Fps);
        if (!m->Music->Open(m->File, error))
            return m->Fail(error);
    }
    AVDictionary* muxerOptions = nullptr;
    const bool isMov = std::string_view(format->name).find("mp4") != std::string_view::npos ||
                       std::string_view(format->name).find("mov") != std::string_view::npos;
    // A chunk describes itself in a metadata tag of its own name.
    if (isMov)
        Ff().av_dict_set(&muxerOptions, "movflags",
                         described ? "+faststart+use_metadata_tags" : "+faststart", 0);
    const bool started = m->File.Start(&muxerOptions, error);
    Ff().av_dict_free(&muxerOptions);
    if (!started)
        return m->Fail(error);
    if (m->Video)
    {
        const auto width = static_cast<std::uint32_t>(m->Video->width);
        const auto height = static_cast<std::uint32_t>(m->Video->height);
        if (width != options.Width || height != options.Height)
            fmt::print(stderr, "{}: recorded at {}x{}, not {}x{}: the video's sides must be even\n",
                       options.Path, width, height, options.Width, options.Height);
    }
    return true;
}

void CVideoRecorder::AddMusic(const std::string& file, double streamSeconds, std::uint64_t frame)
{
    std::lock_guard lock(m->MusicMutex);
    m->Pending.push_back({file, streamSeconds, frame});
    m->Started.push_back({file, streamSeconds, frame});
}

void CVideoRecorder::SetDemoFrames(std::uint64_t frames)
{
    m->DemoFrames = frames;
}

void CVideoRecorder::SetRunIdentity(const std::string& identity)
{
    m->Run = identity;
}

bool CVideoRecorder::Write(std::uint64_t index, const std::uint8_t* rgba, std::uint32_t width,
                           std::uint32_t height, std::string& error, const TPixelOrder& order)
{
    if (!m->File.IsStarted())
        return m->Fail(error, "not open");
    if (m->Options.MusicOnly)
        return m->Fail(error, "a frame for the music alone");
    if (std::string reason; !m->StartDueMusic(index, reason))
        return m->Fail(error, reason);
    // A chunk's frames are numbered from its first frame of the whole run.
    if (index < m->Options.FirstFrame)
        return m->Fail(error, "a frame before the recorded range");
    const std::uint64_t position = index - m->Options.FirstFrame;

    if (!rgba || width < static_cast<std::uint32_t>(m->Video->width) ||
        height < static_cast<std::uint32_t>(m->Video->height))
        return m->Fail(error, "the frame size changed while recording");
    int rc = Ff().av_frame_make_writable(m->Picture.get());
    if (rc < 0)
        return m->Fail(error, "out of memory", rc);
    SwsContext* scaler = m->Scaler(order.Bgra);
    if (!scaler)
        return m->Fail(error, "cannot convert the pixels");
    // The frame's pixels as a source frame, borrowed: its buffer frees
    // nothing. Rows that come bottom first are read upwards from the last.
    const int stride = static_cast<int>(width) * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * height;
    auto* pixels = const_cast<std::uint8_t*>(rgba);
    FramePtr source(Ff().av_frame_alloc());
    if (!source)
        return m->Fail(error, "out of memory");
    source->buf[0] = Ff().av_buffer_create(
        pixels, bytes, [](void*, std::uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    if (!source->buf[0])
        return m->Fail(error, "out of memory");
    source->data[0] = order.BottomFirst ? pixels + bytes - stride : pixels;
    source->linesize[0] = order.BottomFirst ? -stride : stride;
    source->width = m->Video->width;
    source->height = m->Video->height;
    source->format = order.Bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    rc = Ff().sws_scale_frame(scaler, m->Picture.get(), source.get());
    if (rc < 0)
        return m->Fail(error, "cannot convert the pixels", rc);
    m->Picture->pts = static_cast<std::int64_t>(position);
    if (!m->File.Encode(m->VideoStream, m->Picture.get(), error))
        return m->Fail(error);

    // The sound that plays during this frame.
    if (m->Music && !m->Music->EncodeUpTo(index + 1, error))
        return m->Fail(error);
    ++m->FramesWritten;
    return true;
}

bool CVideoRecorder::Finish(bool complete, std::string& error)
{
    if (!m->File.IsStarted() || m->File.IsFinished())
        return !complete || m->File.IsFinished();
    if (!complete)
        return true; // the output removes the temporary file
    if (m->Options.MusicOnly)
    {
        // Frame by frame, as the join would mix and encode it. The run told
        // every start: in frame order (each frame's in the order told), they
        // are walked once.
        std::vector<TMusicStart> starts;
        {
            std::lock_guard lock(m->MusicMutex);
            starts.swap(m->Pending);
        }
        std::stable_sort(starts.begin(), starts.end(),
                         [](const TMusicStart& a, const TMusicStart& b)
                         { return a.Frame < b.Frame; });
        std::size_t next = 0;
        std::string reason;
        const auto startDue = [&](std::uint64_t frame)
        {
            for (; next < starts.size() && starts[next].Frame <= frame; ++next)
                if (!m->StartMusic(starts[next], reason))
                    return false;
            return true;
        };
        for (std::uint64_t frame = 0; frame < m->DemoFrames; ++frame)
            if (!startDue(frame) || !m->Music->EncodeUpTo(frame + 1, reason))
                return m->Fail(error, reason);
        if (!startDue(m->DemoFrames))
            return m->Fail(error, reason);
    }
    if (m->Music && !m->Music->Flush(error))
        return m->Fail(error);
    if (m->Options.VideoOnly || m->Options.MusicOnly)
    {
        TChunkInfo info;
        info.First = m->Options.MusicOnly ? 0 : m->Options.FirstFrame;
        info.End =
            m->Options.MusicOnly ? std::max<std::uint64_t>(1, m->DemoFrames) : m->Options.EndFrame;
        info.Frames = m->FramesWritten;
        info.DemoFrames = m->DemoFrames;
        info.Fps = m->Options.Fps;
        info.Run = m->Run;
        {
            std::lock_guard lock(m->MusicMutex);
            info.Music = m->Started;
        }
        m->File.SetMetadata(kChunkMetadataKey, FormatChunkInfo(info));
    }
    return m->File.Finish(error) || m->Fail(error);
}

std::string CVideoRecorder::Summary() const
{
    if (m->Options.MusicOnly)
        return fmt::format("the music of {} frames ({:.2f} s) recorded to {} ({})", m->DemoFrames,
                           static_cast<double>(m->DemoFrames) / m->Options.Fps,
                           std::filesystem::absolute(m->Options.Path).string(),
                           m->Music ? m->Music->GetCodecName() : "no audio");
    const double seconds = static_cast<double>(m->FramesWritten) / m->Options.Fps;
    return fmt::format("{} frames ({:.2f} s) recorded to {} ({}, {})", m->FramesWritten, seconds,
                       std::filesystem::absolute(m->Options.Path).string(), GetVideoCodecName(),
                       m->Music ? m->Music->GetCodecName() : "no audio");
}

std::string CVideoRecorder::GetVideoCodecName() const
{
    return m->Video ? Ff().avcodec_get_name(m->Video->codec_id) : "";
}

} // namespace Orka::Media

#include "orka/pyre/VideoPlayer.h"

#include "orka/media/MediaInput.h"
#include "orka/system/FileAccess.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace Orka::Pyre
{

namespace
{

constexpr double Never = std::numeric_limits<double>::infinity();
// More broken packets or frames in a row than this end the video.
constexpr int MaxConsecutiveErrors = 64;
// How long a fixed-step frame waits for its video frame at most.
constexpr std::chrono::seconds MaxWait{10};

} // namespace

// What the decoding thread and the render thread share, under the mutex.
struct CVideoPlayer::SShared
{
    std::mutex mutex;
    std::condition_variable wake;
    double target = -Never; // fixed step: the video time the render thread wants
    // The frame shown (front), its time, and the time of the frame after it.
    std::vector<std::uint8_t> front; // texels, texture layout
    double stagedTime = -1.0;
    double validUntil = -Never;
    std::uint64_t serial = 0; // counts the frames shown
    // The next frame, converted ahead by the decoder; the render thread
    // shows it when it is due.
    std::vector<std::uint8_t> ready;
    double readyTime = 0.0;
    double readyNext = Never;
    bool hasReady = false;
    bool ended = false; // the decoder has no more frames
    bool quit = false;
    std::thread thread;
};

// The decoding thread's own state.
struct CVideoPlayer::SDecoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* pending = nullptr;
    AVFrame* next = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    double frameDuration = 1.0 / 25.0;
    double origin = Never; // timestamp of the first frame: video time 0
    double lastTime = -Never;
    bool demuxEnded = false;
    int consecutiveErrors = 0;
    std::vector<std::uint8_t> dib;  // the frame as a bottom-up 24-bit DIB
    std::vector<std::uint8_t> back; // converted texels, swapped with the front

    ~SDecoder()
    {
        sws_freeContext(sws);
        av_frame_free(&next);
        av_frame_free(&pending);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        Media::CloseInput(format);
    }

    // Decodes the next frame into out with its video time; false at the end.
    bool DecodeNext(AVFrame* out, double& time)
    {
        while (consecutiveErrors <= MaxConsecutiveErrors)
        {
            const int rc = avcodec_receive_frame(codec, out);
            if (rc >= 0)
            {
                if (out->width <= 0 || out->height <= 0 ||
                    static_cast<std::uint64_t>(out->width) * out->height > MaxPixels)
                {
                    av_frame_unref(out);
                    ++consecutiveErrors;
                    continue;
                }
                consecutiveErrors = 0;
                time = FrameTime(out);
                return true;
            }
            if (rc == AVERROR_EOF)
                return false;
            if (rc != AVERROR(EAGAIN))
                ++consecutiveErrors;
            if (demuxEnded)
                return false;
            if (av_read_frame(format, packet) < 0)
            {
                demuxEnded = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) < 0)
                ++consecutiveErrors;
            av_packet_unref(packet);
        }
        return false;
    }

    double FrameTime(const AVFrame* frame)
    {
        double time = lastTime + frameDuration;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        {
            const double stamp =
                static_cast<double>(frame->best_effort_timestamp) * av_q2d(timeBase);
            if (origin == Never)
                origin = stamp;
            time = stamp - origin;
        }
        else if (lastTime == -Never)
        {
            time = 0.0;
        }
        // Times only go forward, whatever the file says.
        if (time < lastTime)
            time = lastTime;
        lastTime = time;
        return time;
    }

    // Converts the pending frame into texels in the back buffer.
    bool Convert(std::uint32_t width, std::uint32_t height, const SVideoLayout& layout)
    {
        sws = sws_getCachedContext(sws, pending->width, pending->height,
                                   static_cast<AVPixelFormat>(pending->format),
                                   static_cast<int>(width), static_cast<int>(height),
                                   AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws)
            return false;
        const std::size_t pitch = DibPitch(width);
        // Bottom-up: the picture's top row goes to the last DIB row.
        std::uint8_t* bottomRow = dib.data() + (height - 1) * pitch;
        std::uint8_t* planes[4] = {bottomRow, nullptr, nullptr, nullptr};
        const int strides[4] = {-static_cast<int>(pitch), 0, 0, 0};
        if (sws_scale(sws, pending->data, pending->linesize, 0, pending->height, planes, strides) <=
            0)
            return false;
        ConvertDibRows(dib.data(), pitch, width, height, back.data(),
                       static_cast<std::size_t>(layout.textureWidth) * 4);
        return true;
    }
};

CVideoPlayer::CVideoPlayer() : m_Shared(std::make_unique<SShared>()) {}

CVideoPlayer::~CVideoPlayer()
{
    {
        std::lock_guard lock(m_Shared->mutex);
        m_Shared->quit = true;
    }
    m_Shared->wake.notify_all();
    if (m_Shared->thread.joinable())
        m_Shared->thread.join();
}

bool CVideoPlayer::Open(const std::string& path, bool powerOfTwo, std::string& error)
{
    auto decoder = std::make_unique<SDecoder>();
    decoder->format = Media::OpenLocalInput(path, Media::EMediaKind::Video, error);
    if (!decoder->format)
        return false;
    const AVCodec* codec = nullptr;
    decoder->stream = av_find_best_stream(decoder->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (decoder->stream < 0 || !codec ||
        (decoder->format->streams[decoder->stream]->disposition & AV_DISPOSITION_ATTACHED_PIC))
    {
        error = "no video stream";
        return false;
    }
    AVStream* stream = decoder->format->streams[decoder->stream];
    const AVCodecParameters* parameters = stream->codecpar;
    error = Media::CheckVideoSize(parameters->width, parameters->height);
    if (!error.empty())
        return false;
    // One thread: frames come out as soon as they are decoded.
    decoder->codec =
        Media::OpenStreamDecoder(decoder->format, decoder->stream, codec, 1, "video", error);
    if (!decoder->codec)
        return false;
    decoder->packet = av_packet_alloc();
    decoder->pending = av_frame_alloc();
    decoder->next = av_frame_alloc();
    if (!decoder->packet || !decoder->pending || !decoder->next)
    {
        error = "out of memory";
        return false;
    }
    decoder->timeBase = stream->time_base;
    const AVRational rate = av_guess_frame_rate(decoder->format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0)
        decoder->frameDuration = av_q2d(av_inv_q(rate));

    m_Path = path;
    m_Width = static_cast<std::uint32_t>(parameters->width);
    m_Height = static_cast<std::uint32_t>(parameters->height);
    m_Layout = ComputeVideoLayout(m_Width, m_Height, powerOfTwo);
    const std::size_t texels =
        static_cast<std::size_t>(m_Layout.textureWidth) * m_Layout.textureHeight * 4;
    decoder->dib.assign(DibPitch(m_Width) * m_Height, 0);
    decoder->back.assign(texels, 0);
    m_Shared->front.assign(texels, 0);
    m_Shared->ready.assign(texels, 0);
    m_Decoder = std::move(decoder);
    return true;
}

void CVideoPlayer::Start(double clockTime, bool fixedStep)
{
    if (!m_Decoder || m_Shared->thread.joinable())
        return;
    m_Start = clockTime;
    m_WallStart = std::chrono::steady_clock::now();
    m_FixedStep = fixedStep;
    m_Shared->thread = std::thread([this] { Decode(); });
}

void CVideoPlayer::Decode()
{
    SDecoder& d = *m_Decoder;
    SShared& s = *m_Shared;
    // The frame to hand over next (pending), and the one after it (next, read
    // ahead to know how long the pending one stands and whether it is late).
    double pendingTime = 0.0, nextTime = 0.0;
    bool havePending = d.DecodeNext(d.pending, pendingTime);
    if (!havePending)
        ReportLoadError(m_Path, "no picture could be decoded (the file is cut short or damaged)");
    bool haveNext = false, lookedAhead = false, prepared = false, convertedOk = false;
    std::unique_lock lock(s.mutex);
    while (!s.quit)
    {
        if (!havePending)
        {
            s.ended = true;
            s.wake.notify_all();
            s.wake.wait(lock, [&] { return s.quit; });
            break;
        }
        if (!lookedAhead)
        {
            lock.unlock();
            haveNext = d.DecodeNext(d.next, nextTime);
            lock.lock();
            lookedAhead = true;
            continue;
        }
        const double target = m_FixedStep ? s.target : WallTime();
        if (haveNext && nextTime <= target)
        {
            // The frame after the pending one is due already: the pending
            // one is late and is dropped unconverted.
            std::swap(d.pending, d.next);
            pendingTime = nextTime;
            lookedAhead = prepared = false;
            continue;
        }
        if (!prepared)
        {
            lock.unlock();
            convertedOk = d.Convert(m_Width, m_Height, m_Layout);
            lock.lock();
            prepared = true;
            continue;
        }
        if (s.hasReady)
        {
            // The render thread has not taken the last one yet. With the wall
            // clock it is replaced once the frame after it is due (it would
            // only be shown late); with a fixed step it is waited for.
            if (m_FixedStep)
            {
                s.wake.wait(lock);
                continue;
            }
            const double now = WallTime();
            if (s.readyNext > now)
            {
                s.wake.wait_for(lock, std::chrono::duration<double>(s.readyNext - now));
                continue;
            }
            s.hasReady = false;
        }
        if (convertedOk)
        {
            std::swap(s.ready, d.back);
            s.readyTime = pendingTime;
            s.readyNext = haveNext ? nextTime : Never;
            s.hasReady = true;
            s.wake.notify_all();
        }
        std::swap(d.pending, d.next);
        pendingTime = nextTime;
        havePending = haveNext;
        lookedAhead = prepared = false;
    }
}

double CVideoPlayer::WallTime() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_WallStart).count();
}

bool CVideoPlayer::HasNewFrame(double clockTime)
{
    SShared& s = *m_Shared;
    std::unique_lock lock(s.mutex);
    if (!s.thread.joinable())
        return false;
    const double videoTime = m_FixedStep ? clockTime - m_Start : WallTime();
    if (m_FixedStep && videoTime > s.target)
    {
        s.target = videoTime;
        s.wake.notify_all();
    }
    const auto deadline = std::chrono::steady_clock::now() + MaxWait;
    while (true)
    {
        if (s.hasReady && s.readyTime <= videoTime)
        {
            // Due: show it, and let the decoder prepare the one after it.
            std::swap(s.front, s.ready);
            s.stagedTime = s.readyTime;
            s.validUntil = s.readyNext;
            s.hasReady = false;
            ++s.serial;
            s.wake.notify_all();
            continue;
        }
        // With the wall clock, what is not ready now is late; with a fixed
        // step, the frame due at this time is waited for.
        if (!m_FixedStep || s.validUntil > videoTime || (s.ended && !s.hasReady) ||
            (s.hasReady && s.readyTime > videoTime))
            break;
        if (s.wake.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    }
    return s.serial != m_CopiedSerial;
}

void CVideoPlayer::CopyNewestFrame(std::uint8_t* destination, std::size_t pitch)
{
    SShared& s = *m_Shared;
    std::lock_guard lock(s.mutex);
    const std::size_t rowBytes = static_cast<std::size_t>(m_Layout.textureWidth) * 4;
    for (std::uint32_t row = 0; row < m_Layout.textureHeight; ++row)
        std::memcpy(destination + row * pitch, s.front.data() + row * rowBytes, rowBytes);
    m_CopiedSerial = s.serial;
    m_ShownTime = s.stagedTime;
}

} // namespace Orka::Pyre

#include "orka/media/VideoPlayer.h"

#include "orka/media/FfmpegLibrary.h"
#include "orka/media/FfmpegOwners.h"
#include "orka/media/MediaInput.h"
#include "orka/system/FileAccess.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace Orka::Media
{

namespace
{

constexpr double Never = std::numeric_limits<double>::infinity();
// More broken packets or frames in a row than this end the video.
constexpr int MaxConsecutiveErrors = 64;
// How long an exact frame waits for its video frame at most.
constexpr std::chrono::seconds MaxWait{10};
// A frame due this close to the time asked for counts as due (timestamps
// and clock steps are both rounded).
constexpr double DueSlack = 1e-6;
// A time this far beyond the decoder is reached by seeking rather than by
// decoding every frame up to it.
constexpr double ForwardSeekGap = 2.0;

} // namespace

// What the decoding thread and the render thread share, under the mutex.
struct CVideoPlayer::SShared
{
    std::mutex mutex;
    std::condition_variable wake;
    double target = 0.0; // the video time the render thread wants
    // Seek requests: counted, the latest time, and whether the decoder has
    // yet to hand over a frame from the newest one.
    std::uint64_t seekRequests = 0;
    double seekTo = 0.0;
    bool seeking = false;
    bool seekable = true; // false once the file failed to seek: it only plays on
    // Time of the frame the decoder holds next (frames before it are gone).
    double decodedTime = 0.0;
    // The frame shown (front), its time, and the time of the frame after it;
    // stale after a seek until a frame from the new position is shown.
    std::vector<std::uint8_t> front; // texels, texture layout
    double stagedTime = -1.0;
    double validUntil = -Never;
    bool frontCurrent = false;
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
    InputPtr format;
    CodecContextPtr codec;
    PacketPtr packet;
    FramePtr pending;
    FramePtr next;
    ScalerPtr sws;
    int stream = -1;
    AVRational timeBase{1, 1};
    double frameDuration = 1.0 / 25.0;
    std::int64_t origin = AV_NOPTS_VALUE; // timestamp of the first frame: video time 0
    double lastTime = -Never;
    bool demuxEnded = false;
    int consecutiveErrors = 0;
    std::vector<std::uint8_t> dib;  // the frame as a bottom-up 24-bit DIB
    std::vector<std::uint8_t> back; // converted texels, swapped with the front

    // Decodes the next frame into out with its video time; false at the end.
    bool DecodeNext(AVFrame* out, double& time)
    {
        while (consecutiveErrors <= MaxConsecutiveErrors)
        {
            const int rc = Ff().avcodec_receive_frame(codec.get(), out);
            if (rc >= 0)
            {
                if (out->width <= 0 || out->height <= 0 ||
                    static_cast<std::uint64_t>(out->width) * out->height > MaxPixels)
                {
                    Ff().av_frame_unref(out);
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
            if (Ff().av_read_frame(format.get(), packet.get()) < 0)
            {
                demuxEnded = true;
                Ff().avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream &&
                Ff().avcodec_send_packet(codec.get(), packet.get()) < 0)
                ++consecutiveErrors;
            Ff().av_packet_unref(packet.get());
        }
        return false;
    }

    double FrameTime(const AVFrame* frame)
    {
        double time = lastTime + frameDuration;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        {
            if (origin == AV_NOPTS_VALUE)
                origin = frame->best_effort_timestamp;
            // Ticks times the time base as a fraction: whole ticks give exact
            // seconds (25 ticks of 1/25 s are 1.0 s, not 1.0000000000000002).
            time = static_cast<double>(frame->best_effort_timestamp - origin) * timeBase.num /
                   timeBase.den;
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

    // Moves the demuxer to the key frame at or before video time `at` and
    // forgets what the decoder held. A file without timestamps can only go
    // back to its beginning. False when the file cannot seek.
    bool SeekDemuxer(double at)
    {
        std::int64_t stamp = 0;
        if (origin != AV_NOPTS_VALUE)
            stamp =
                origin + static_cast<std::int64_t>(std::floor(at * timeBase.den / timeBase.num));
        else if (format->streams[stream]->start_time != AV_NOPTS_VALUE)
            stamp = format->streams[stream]->start_time;
        if (Ff().av_seek_frame(format.get(), stream, stamp, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        Ff().avcodec_flush_buffers(codec.get());
        demuxEnded = false;
        consecutiveErrors = 0;
        lastTime = -Never;
        return true;
    }

    // Positions the decoder so that pending holds the last frame due at
    // `to` or one before it (the frames after it follow in order). Key frames
    // an index places too late are made up for by starting further back; a
    // file that cannot seek to a time starts over from its beginning. False
    // when no frame could be decoded; seekable tells whether the file moved.
    bool SeekTo(double to, double& pendingTime, bool& seekable)
    {
        seekable = true;
        double back = 0.0;
        while (true)
        {
            const double at = origin != AV_NOPTS_VALUE ? std::max(0.0, to - back) : 0.0;
            if (!SeekDemuxer(at))
            {
                if (at == 0.0)
                {
                    seekable = false;
                    return false;
                }
                back = to;
                continue;
            }
            const bool decoded = DecodeNext(pending.get(), pendingTime);
            if (at == 0.0 || (decoded && pendingTime <= to + DueSlack))
                return decoded;
            back = back == 0.0 ? 1.0 : back * 2.0;
        }
    }

    // Converts the pending frame into texels in the back buffer.
    bool Convert(std::uint32_t width, std::uint32_t height, const SVideoLayout& layout)
    {
        // A new context frees the old one.
        sws.reset(Ff().sws_getCachedContext(
            sws.release(), pending->width, pending->height,
            static_cast<AVPixelFormat>(pending->format), static_cast<int>(width),
            static_cast<int>(height), AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws)
            return false;
        const std::size_t pitch = DibPitch(width);
        // Bottom-up: the picture's top row goes to the last DIB row.
        std::uint8_t* bottomRow = dib.data() + (height - 1) * pitch;
        std::uint8_t* planes[4] = {bottomRow, nullptr, nullptr, nullptr};
        const int strides[4] = {-static_cast<int>(pitch), 0, 0, 0};
        if (Ff().sws_scale(sws.get(), pending->data, pending->linesize, 0, pending->height, planes,
                           strides) <= 0)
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
    decoder->stream =
        Ff().av_find_best_stream(decoder->format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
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
        Media::OpenStreamDecoder(decoder->format.get(), decoder->stream, codec, 1, "video", error);
    if (!decoder->codec)
        return false;
    decoder->packet = MakePacket();
    decoder->pending = MakeFrame();
    decoder->next = MakeFrame();
    if (!decoder->packet || !decoder->pending || !decoder->next)
    {
        error = "out of memory";
        return false;
    }
    decoder->timeBase = stream->time_base;
    const AVRational rate = Ff().av_guess_frame_rate(decoder->format.get(), stream, nullptr);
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

void CVideoPlayer::Start(double videoTime)
{
    if (!m_Decoder || m_Shared->thread.joinable())
        return;
    videoTime = videoTime > 0.0 ? std::min(videoTime, MaxTime) : 0.0;
    m_Shared->target = videoTime;
    // Started late (a texture made while the demo plays): go there at once.
    if (videoTime > ForwardSeekGap)
    {
        m_Shared->seekTo = videoTime;
        m_Shared->seekRequests = 1;
        m_Shared->seeking = true;
    }
    m_Shared->thread = std::thread([this] { Decode(); });
}

void CVideoPlayer::Decode()
{
    SDecoder& d = *m_Decoder;
    SShared& s = *m_Shared;
    // The frame to hand over next (pending), and the one after it (next, read
    // ahead to know how long the pending one stands and whether it is late).
    // The first frame fixes the video's time origin, which seeking needs.
    double pendingTime = 0.0, nextTime = 0.0;
    bool havePending = d.DecodeNext(d.pending.get(), pendingTime);
    if (!havePending)
        ReportLoadError(m_Path, "no picture could be decoded (the file is cut short or damaged)");
    bool haveNext = false, lookedAhead = false, prepared = false, convertedOk = false;
    std::uint64_t seeksDone = 0;
    std::unique_lock lock(s.mutex);
    // Every step that unlocks starts over here, so that a seek asked for
    // meanwhile comes first and nothing from before it is handed over.
    while (!s.quit)
    {
        if (s.seekRequests != seeksDone)
        {
            seeksDone = s.seekRequests;
            const double to = s.seekTo;
            bool seekable = true;
            lock.unlock();
            havePending = d.SeekTo(to, pendingTime, seekable);
            lock.lock();
            s.seekable = seekable;
            lookedAhead = prepared = false;
            if (havePending)
                s.decodedTime = pendingTime;
            continue;
        }
        if (!havePending)
        {
            s.ended = true;
            s.seeking = false;
            s.wake.notify_all();
            s.wake.wait(lock, [&] { return s.quit || s.seekRequests != seeksDone; });
            continue;
        }
        if (!lookedAhead)
        {
            lock.unlock();
            haveNext = d.DecodeNext(d.next.get(), nextTime);
            lock.lock();
            lookedAhead = true;
            continue;
        }
        if (haveNext && nextTime <= s.target + DueSlack)
        {
            // The frame after the pending one is due already: the pending
            // one is late and is dropped unconverted.
            std::swap(d.pending, d.next);
            pendingTime = nextTime;
            s.decodedTime = pendingTime;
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
            // The render thread has not taken the last one yet; once the
            // frame after it is due it would only be shown late: replace it.
            if (s.readyNext > s.target + DueSlack)
            {
                s.wake.wait(lock);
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
            s.seeking = false;
            s.wake.notify_all();
        }
        std::swap(d.pending, d.next);
        pendingTime = nextTime;
        havePending = haveNext;
        if (havePending)
            s.decodedTime = pendingTime;
        lookedAhead = prepared = false;
    }
}

bool CVideoPlayer::NeedsSeek(double videoTime) const
{
    const SShared& s = *m_Shared;
    const bool frontHasIt = s.frontCurrent && s.stagedTime <= videoTime + DueSlack &&
                            videoTime + DueSlack < s.validUntil;
    const bool readyHasIt =
        s.hasReady && s.readyTime <= videoTime + DueSlack && videoTime + DueSlack < s.readyNext;
    if (!s.seekable || frontHasIt || readyHasIt)
        return false;
    // Frames before the one the decoder holds are gone; while a seek is on
    // its way, its position counts.
    const double position = s.seeking ? s.seekTo : s.decodedTime;
    return videoTime + DueSlack < position || videoTime > position + ForwardSeekGap;
}

bool CVideoPlayer::HasNewFrame(double videoTime, bool exact)
{
    SShared& s = *m_Shared;
    std::unique_lock lock(s.mutex);
    if (!s.thread.joinable())
        return false;
    // Not a number counts as 0.
    videoTime = videoTime > 0.0 ? std::min(videoTime, MaxTime) : 0.0;
    if (NeedsSeek(videoTime))
    {
        s.seekTo = videoTime;
        ++s.seekRequests;
        s.seeking = true;
        s.hasReady = false;
        s.ended = false;
        s.frontCurrent = false;
        s.wake.notify_all();
    }
    if (videoTime != s.target)
    {
        s.target = videoTime;
        s.wake.notify_all();
    }
    const auto deadline = std::chrono::steady_clock::now() + MaxWait;
    while (true)
    {
        // Due, or the first frame from a new position (even one a little
        // late: better than the picture from before the seek).
        if (s.hasReady && (s.readyTime <= videoTime + DueSlack || !s.frontCurrent))
        {
            std::swap(s.front, s.ready);
            s.stagedTime = s.readyTime;
            s.validUntil = s.readyNext;
            s.frontCurrent = true;
            s.hasReady = false;
            ++s.serial;
            s.wake.notify_all();
            continue;
        }
        // Without exact, what is not ready now shows later; with exact, the
        // frame due at this time is waited for.
        const bool frontHasIt = s.frontCurrent && videoTime + DueSlack < s.validUntil;
        if (!exact || frontHasIt || (s.ended && !s.hasReady))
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

} // namespace Orka::Media

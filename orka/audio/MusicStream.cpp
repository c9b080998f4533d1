/*
 * Plays one music file, either through the output device or silently against the steady clock.
 * Open picks the back end, a ring buffer player or a clock that computes a position, and later
 * calls forward play state, rate and seeks to it. With a device, samples go from the decoder
 * through a chunk into the ring, and the audio callback adds them to its mix. The decoding thread,
 * the callback and the calling thread share the ring and its counters under one mutex. A
 * generation number lets the decoding thread drop a chunk that a seek has overtaken.
 */
#include "orka/audio/MusicStream.h"

#include "orka/audio/AudioOutput.h"
#include "orka/media/AudioDecoder.h"
#include "orka/media/MediaInput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Orka::Audio
{

using Orka::Media::CAudioDecoder;
using Orka::Media::OutputChannels;
using Orka::Media::OutputFrameBytes;
using Orka::Media::OutputRate;

namespace
{

// About 0.75 s of decoded audio ahead of the output.
constexpr std::size_t RingFrames = 32768;
// Frames decoded per step of the decoding thread.
constexpr std::size_t ChunkFrames = 4096;

} // namespace

// Plays through the audio output: a decoding thread fills a ring buffer from
// the decoder, the audio callback copies from it and counts what it took.
class CMusicStream::CPlayer : public IOutputSource
{
public:
    explicit CPlayer(std::unique_ptr<CAudioDecoder> decoder)
        : m_Decoder(std::move(decoder)), m_Ring(RingFrames * OutputChannels)
    {
        // Started in the body, when the members the thread uses already exist. The ring fills
        // before playback starts, because MixInto takes nothing until SetPlaying(true).
        m_Thread = std::thread([this] { Decode(); });
        AddOutputSource(this);
    }

    ~CPlayer() override
    {
        // Leaves the mixer first, then stops the thread; the join has to finish before the ring,
        // the mutex and the decoder are destroyed.
        RemoveOutputSource(this);
        {
            std::lock_guard lock(m_Mutex);
            // Set under the mutex so that the thread cannot check the flag, miss the notification
            // and then sleep for good.
            m_Quit = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }

    void SetPlaying(bool playing)
    {
        std::lock_guard lock(m_Mutex);
        m_Playing = playing;
    }

    void SetRate(double rate)
    {
        std::lock_guard lock(m_Mutex);
        m_Rate = rate;
        m_Phase = 0.0;
    }

    // Counts frames handed to the callback, not frames decoded: after a seek to frame 44100 and
    // 512 frames taken it gives 44612.
    std::int64_t Position()
    {
        std::lock_guard lock(m_Mutex);
        return m_Base + m_Taken;
    }

    // The reported position jumps at once, while the decoder follows later on its own thread.
    // Until new samples arrive the ring is empty, so the callback adds nothing and the position
    // stands still.
    void Seek(std::int64_t frame)
    {
        {
            std::lock_guard lock(m_Mutex);
            m_SeekTarget = frame;
            m_SeekPending = true;
            // Marks a chunk being decoded right now as stale; without this, old samples would land
            // in the emptied ring as if they came from the new position.
            ++m_Generation;
            m_Head = m_Count = 0;
            m_Base = frame;
            m_Taken = 0;
            m_Phase = 0.0;
            // A stream that had reached its end must decode again after a seek.
            m_Ended = false;
        }
        m_Wake.notify_all();
    }

    void MixInto(std::int32_t* mix, std::size_t frames) override
    {
        std::lock_guard lock(m_Mutex);
        if (!m_Playing)
            return;
        if (m_Rate != 1.0)
        {
            MixResampled(mix, frames);
            return;
        }
        // When the ring runs short, the rest of the mix is left untouched and the position counts
        // just what was copied: 300 ready frames for a request of 1024 advance it by 300.
        const std::size_t count = std::min(frames, m_Count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::size_t at = ((m_Head + i) % RingFrames) * OutputChannels;
            mix[i * OutputChannels] += m_Ring[at];
            mix[i * OutputChannels + 1] += m_Ring[at + 1];
        }
        m_Head = (m_Head + count) % RingFrames;
        m_Count -= count;
        m_Taken += static_cast<std::int64_t>(count);
        if (count > 0)
            m_Wake.notify_one();
    }

private:
    // At another rate: each output frame is read at a fractional place of
    // the ring, between its two nearest frames, and the frames passed over
    // count as taken. The place past the last whole frame carries over.
    void MixResampled(std::int32_t* mix, std::size_t frames)
    {
        // With rate 1.5, phase 0 and three output frames, the places read are 0, 1.5 and 3. The
        // place ends at 4.5, so 4 frames are consumed and 0.5 carries over.
        double place = m_Phase;
        std::size_t i = 0;
        for (; i < frames; ++i)
        {
            const auto whole = static_cast<std::size_t>(place);
            // Interpolation needs the following frame too, so the last ready frame waits for its
            // neighbour.
            if (whole + 1 >= m_Count)
                break;
            const float part = static_cast<float>(place - static_cast<double>(whole));
            const std::size_t a = ((m_Head + whole) % RingFrames) * OutputChannels;
            const std::size_t b = ((m_Head + whole + 1) % RingFrames) * OutputChannels;
            for (std::size_t c = 0; c < static_cast<std::size_t>(OutputChannels); ++c)
                mix[i * OutputChannels + c] += static_cast<std::int32_t>(
                    static_cast<float>(m_Ring[a + c]) +
                    part * static_cast<float>(m_Ring[b + c] - m_Ring[a + c]));
            place += m_Rate;
        }
        // The final step may pass the ready frames, and the cap keeps the unsigned count from
        // wrapping. At rate 4 with ten ready, a last read at 8 steps to 12: 10 are consumed and 2
        // carry over.
        const std::size_t consumed = std::min(static_cast<std::size_t>(place), m_Count);
        m_Phase = place - static_cast<double>(consumed);
        // After a shortage the carried place is dropped, and the next call starts exactly at the
        // head.
        if (i < frames)
            m_Phase = 0.0;
        m_Head = (m_Head + consumed) % RingFrames;
        m_Count -= consumed;
        m_Taken += static_cast<std::int64_t>(consumed);
        if (consumed > 0)
            m_Wake.notify_one();
    }

    // The decoding thread: seeks when asked, otherwise keeps the ring full.
    // The decoder is used outside the lock, so the callback never waits for it.
    void Decode()
    {
        std::vector<std::int16_t> chunk(ChunkFrames * OutputChannels);
        std::unique_lock lock(m_Mutex);
        while (!m_Quit)
        {
            // Handled before the end and space checks. The flag is cleared before unlocking, so a
            // seek that arrives while the decoder moves sets it again and gets its own turn; of
            // several waiting seeks, the last target wins.
            if (m_SeekPending)
            {
                const std::int64_t target = m_SeekTarget;
                m_SeekPending = false;
                lock.unlock();
                m_Decoder->SeekFrame(target);
                lock.lock();
                continue;
            }
            // Reads only when a whole chunk fits, that is with at most 28672 frames ready. At the
            // end of the file the thread sleeps here until a seek or the destructor changes the
            // state.
            if (m_Ended || RingFrames - m_Count < ChunkFrames)
            {
                m_Wake.wait(lock);
                continue;
            }
            const std::uint64_t generation = m_Generation;
            lock.unlock();
            const std::size_t produced = m_Decoder->Read(chunk.data(), ChunkFrames);
            lock.lock();
            if (generation != m_Generation)
                continue; // positioned meanwhile: this chunk is from before
            if (produced == 0)
            {
                // Frames already in the ring still play out.
                m_Ended = true;
                continue;
            }
            for (std::size_t i = 0; i < produced; ++i)
            {
                // The head may have moved during the read, so the place is worked out afresh. The
                // space checked earlier is still free, since no other thread adds frames.
                const std::size_t at = ((m_Head + m_Count + i) % RingFrames) * OutputChannels;
                m_Ring[at] = chunk[i * OutputChannels];
                m_Ring[at + 1] = chunk[i * OutputChannels + 1];
            }
            m_Count += produced;
        }
    }

    std::unique_ptr<CAudioDecoder> m_Decoder; // used by the decoding thread only
    std::mutex m_Mutex;                       // guards everything below
    std::condition_variable m_Wake;
    std::vector<std::int16_t> m_Ring;
    std::size_t m_Head = 0;   // first unread frame
    std::size_t m_Count = 0;  // frames ready
    std::int64_t m_Base = 0;  // frame of the last positioning
    std::int64_t m_Taken = 0; // frames the output took since then
    std::int64_t m_SeekTarget = 0;
    std::uint64_t m_Generation = 0;
    bool m_SeekPending = false;
    bool m_Ended = false;
    bool m_Playing = false;
    bool m_Quit = false;
    double m_Rate = 1.0;  // frames taken per frame played
    double m_Phase = 0.0; // place past the head when resampling
    std::thread m_Thread;
};

// Keeps the position of a silent stream: it advances with the steady clock
// while playing and stops at the end of the file when its length is known.
class CMusicStream::CClock
{
public:
    // A limit of -1 means the length is unknown and the clock runs on without an end.
    explicit CClock(double duration) : m_Limit(duration > 0.0 ? SecondsToFrame(duration) : -1) {}

    void SetPlaying(bool playing)
    {
        // The time elapsed so far is folded into the base while the old play state still applies;
        // changing m_Playing first would lose or invent time.
        m_Base = Position();
        m_Since = Clock::now();
        m_Playing = playing;
    }

    void SetRate(double rate)
    {
        // Elapsed time is settled at the old rate first. After 2 s at rate 1 the base is 88200,
        // and a new rate of 0.5 adds 22050 frames per second from there.
        m_Base = Position();
        m_Since = Clock::now();
        m_Rate = rate;
    }

    std::int64_t Position() const
    {
        std::int64_t frame = m_Base;
        if (m_Playing)
            frame += static_cast<std::int64_t>(
                std::chrono::duration<double>(Clock::now() - m_Since).count() * OutputRate *
                m_Rate);
        // A seek beyond the end holds its place instead of jumping back: with a limit of 441000
        // and a base of 500000 the result stays 500000.
        return m_Limit >= 0 ? std::min(frame, std::max(m_Limit, m_Base)) : frame;
    }

    void Seek(std::int64_t frame)
    {
        m_Base = frame;
        m_Since = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    static std::int64_t SecondsToFrame(double seconds)
    {
        return static_cast<std::int64_t>(std::floor(seconds * OutputRate));
    }

    std::int64_t m_Limit;
    double m_Rate = 1.0;
    std::int64_t m_Base = 0;
    Clock::time_point m_Since = Clock::now();
    bool m_Playing = false;
};

CMusicStream::CMusicStream() = default;

CMusicStream::~CMusicStream()
{
    Close();
}

namespace
{
// Shared by all streams and read in Open, so a change leaves streams that are already open as they
// are.
bool g_SilentByName = false;
} // namespace

bool CMusicStream::SetSilentByName(bool byName)
{
    return std::exchange(g_SilentByName, byName);
}

bool CMusicStream::Open(const std::string& path, std::string& error)
{
    Close();
    if (g_SilentByName && !HasOutputDevice())
    {
        std::optional<std::string> reason = Orka::Media::CheckMediaFile(path);
        if (!reason)
            reason = Orka::Media::TextFileReason(path);
        if (reason)
        {
            error = std::move(*reason);
            return false;
        }
        m_FileName = path;
        // No decoder has read the length, so the clock gets no limit.
        m_Clock = std::make_unique<CClock>(0.0);
        if (m_Rate != 1.0)
            SetRate(m_Rate);
        return true;
    }
    // Opened even when no device exists: it rejects files it cannot decode and supplies the length
    // that stops the clock. In the silent case it is discarded on return.
    auto decoder = std::make_unique<CAudioDecoder>();
    if (!decoder->Open(path, error))
        return false;
    m_FileName = path;
    m_Duration = decoder->DurationSeconds();
    if (HasOutputDevice())
        m_Player = std::make_unique<CPlayer>(std::move(decoder));
    else
        m_Clock = std::make_unique<CClock>(m_Duration);
    // A new player or clock starts at rate 1, so a rate chosen earlier has to be passed on.
    if (m_Rate != 1.0)
        SetRate(m_Rate);
    return true;
}

void CMusicStream::SetRate(double rate)
{
    m_Rate = std::clamp(rate, 0.25, 4.0);
    if (m_Player)
        m_Player->SetRate(m_Rate);
    else if (m_Clock)
        m_Clock->SetRate(m_Rate);
}

void CMusicStream::Close()
{
    // Destroying the player joins its decoding thread, so this can wait for a read in progress.
    // m_Rate is deliberately absent from the resets below, as it outlasts the file.
    m_Player.reset();
    m_Clock.reset();
    m_FileName.clear();
    m_Duration = 0.0;
    m_Playing = false;
}

bool CMusicStream::IsOpen() const
{
    return m_Player || m_Clock;
}

bool CMusicStream::IsAudible() const
{
    return m_Player != nullptr;
}

void CMusicStream::Play()
{
    // A second Play while playing returns here, so the listener does not hear of the same start
    // twice.
    if (!IsOpen() || m_Playing)
        return;
    // Read before playback starts, since the callback may advance the position right afterwards.
    const double from = GetPositionSeconds();
    m_Playing = true;
    if (m_Player)
        m_Player->SetPlaying(true);
    else
        m_Clock->SetPlaying(true);
    NotifyMusicStart(m_FileName, from);
}

void CMusicStream::Pause()
{
    if (!IsOpen() || !m_Playing)
        return;
    m_Playing = false;
    if (m_Player)
        m_Player->SetPlaying(false);
    else
        m_Clock->SetPlaying(false);
}

std::int64_t CMusicStream::SecondsToBytes(double seconds)
{
    // The negated comparison also turns NaN into 0. Half a second gives 22050 frames, or 88200
    // bytes.
    if (!(seconds > 0.0))
        return 0;
    return static_cast<std::int64_t>(std::floor(seconds * OutputRate)) * OutputFrameBytes;
}

double CMusicStream::BytesToSeconds(std::int64_t bytes)
{
    // The integer division drops a partial frame: 88203 bytes count as 22050 frames, or 0.5 s.
    return static_cast<double>(bytes / OutputFrameBytes) / OutputRate;
}

std::int64_t CMusicStream::GetPosition() const
{
    if (m_Player)
        return m_Player->Position() * OutputFrameBytes;
    if (m_Clock)
        return m_Clock->Position() * OutputFrameBytes;
    return 0;
}

bool CMusicStream::SetPosition(std::int64_t bytes)
{
    if (!IsOpen())
        return false;
    // Negative offsets become 0, but there is no check against the file's length.
    const std::int64_t frame = std::max<std::int64_t>(bytes, 0) / OutputFrameBytes;
    if (m_Player)
        m_Player->Seek(frame);
    else
        m_Clock->Seek(frame);
    // Reports the position rounded to a frame, not the bytes passed in. A paused stream says
    // nothing here; Play reports the position later.
    if (m_Playing)
        NotifyMusicStart(m_FileName, BytesToSeconds(frame * OutputFrameBytes));
    return true;
}

} // namespace Orka::Audio

#pragma once
// Frame output without stalling the renderer: after each frame the screen is
// read back asynchronously (IReadBackQueue), and the
// frames that have arrived go to the sinks on worker threads: several for
// sinks that take frames in any order (PNG files), one per ordered sink (a
// video). The queues are bounded, so the renderer waits when the sinks fall
// behind and memory stays flat. Used on the render thread only.

#include "orka/output/FrameSink.h"
#include "orka/output/WorkerQueue.h"
#include "orka/pyre/device/Device.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Orka::Output
{

class CFramePipeline
{
public:
    // screenUnseen: nobody looks at the back buffer (a headless run); the
    // device may then draw the frames into targets of its own, which the
    // driver reads without holding the next frame back.
    CFramePipeline(Orka::Pyre::Device::IDevice& device,
                   std::vector<std::unique_ptr<IFrameSink>> sinks, bool screenUnseen = false);
    // Finishes as complete if Finish was not called.
    ~CFramePipeline();
    CFramePipeline(const CFramePipeline&) = delete;
    CFramePipeline& operator=(const CFramePipeline&) = delete;

    // After a frame was rendered into the back buffer: starts reading it back
    // and hands the frames already read to the sinks. False once a sink has
    // failed (GetError says why); the run should then stop.
    bool Capture(std::uint64_t index, double time);
    // Hands over the frames still being read back, waits for the sinks and
    // completes them; with complete false (or after a failure) removes what
    // is half written instead. False when a sink failed.
    bool Finish(bool complete = true);

    bool Failed() const { return m_Failed.load(); }
    std::string GetError() const;
    // One line per sink, in the order given.
    std::vector<std::string> Summaries() const;

private:
    struct TPending
    {
        std::uint64_t Index;
        double Time;
    };

    // Waits for the oldest read-back and hands it to the sinks.
    void TakeOldest();
    void Dispatch(std::shared_ptr<const TFrame> frame);
    void Fail(const std::string& error);

    // A frame whose pixel buffer comes from the pool and returns to it.
    std::shared_ptr<TFrame> NewFrame(std::uint64_t index, double time);

    Orka::Pyre::Device::IDevice& m_Device;
    // Pixel buffers of frames that were written, for the next frames: a new
    // buffer per frame would cost page faults and clearing.
    std::mutex m_BufferMutex;
    std::vector<std::vector<std::uint8_t>> m_Buffers;
    std::vector<std::unique_ptr<IFrameSink>> m_Sinks;
    std::unique_ptr<Orka::Pyre::Device::IReadBackQueue> m_ReadBack;
    // Frames read back ahead, and frames each queue holds, before the renderer waits.
    std::size_t m_Held;
    std::deque<TPending> m_Pending;
    // One queue per ordered sink, in sink order; one shared by the others.
    std::vector<std::unique_ptr<CWorkerQueue>> m_OrderedQueues;
    std::unique_ptr<CWorkerQueue> m_FreeQueue;
    std::atomic<bool> m_Failed{false};
    mutable std::mutex m_ErrorMutex;
    std::string m_Error;
    bool m_Finished = false;
};

} // namespace Orka::Output

#include "orka/output/FramePipeline.h"

#include "orka/system/UsableCores.h"

#include <algorithm>

namespace Orka::Output
{
namespace
{

// Frames being read back before the oldest is taken (the renderer draws the
// next frames meanwhile), and frames waiting for each queue's workers before
// the renderer waits: two each, one each on one or two cores, where nothing
// runs beside the renderer to gain from them and each frame held costs its
// pixels (3 MiB at 1024x768; a farm chunk's memory).
std::size_t FramesHeld()
{
    return Orka::UsableCores() <= 2 ? 1 : 2;
}

// Whether the screen is drawn into targets of its own and read on a thread
// of its own: only where nobody sees it and there are more than two cores.
// On one or two nothing runs beside the renderer to gain from drawing and
// reading side by side, and the targets and the reader's context cost 10-25
// MB (a render-farm chunk's memory).
bool DrawsOffscreen(bool screenUnseen)
{
    return screenUnseen && Orka::UsableCores() > 2;
}

// Workers for the sinks that take frames in any order (PNG files): as many
// as the cores the process may use, two to four, and on many cores two for
// every five, up to six. Compressing a frame costs about as much as
// rasterising it; with the frames read back beside the drawing, four
// workers held a 15-core run back (--png of the sample: 4.8 s with four,
// 3.9 s with six, 4.0 s with eight).
std::size_t FreeWorkerCount()
{
    const std::size_t cores = Orka::UsableCores();
    return std::clamp<std::size_t>(
        std::max<std::size_t>(std::min<std::size_t>(cores, 4), cores * 2 / 5), 2, 6);
}

} // namespace

CFramePipeline::CFramePipeline(Orka::Pyre::Device::IDevice& device,
                               std::vector<std::unique_ptr<IFrameSink>> sinks, bool screenUnseen)
    : m_Device(device), m_Sinks(std::move(sinks)),
      m_ReadBack(device.CreateReadBackQueue(DrawsOffscreen(screenUnseen))), m_Held(FramesHeld())
{
    bool anyFree = false;
    for (const auto& sink : m_Sinks)
    {
        if (sink->IsOrdered())
            m_OrderedQueues.push_back(std::make_unique<CWorkerQueue>(1, m_Held));
        else
            anyFree = true;
    }
    if (anyFree)
        m_FreeQueue = std::make_unique<CWorkerQueue>(FreeWorkerCount(), m_Held);
}

CFramePipeline::~CFramePipeline()
{
    if (!m_Finished)
        Finish();
}

bool CFramePipeline::Capture(std::uint64_t index, double time)
{
    if (Failed())
        return false;
    m_Device.SetRenderTarget(nullptr);
    if (!m_ReadBack)
    {
        auto frame = NewFrame(index, time);
        frame->Image = m_Device.ReadPixels();
        Dispatch(std::move(frame));
        return !Failed();
    }
    m_ReadBack->Push();
    m_Pending.push_back({index, time});
    while (m_ReadBack->Size() > m_Held && !Failed())
        TakeOldest();
    return !Failed();
}

bool CFramePipeline::Finish(bool complete)
{
    if (m_Finished)
        return !Failed();
    m_Finished = true;
    while (complete && m_ReadBack && m_ReadBack->Size() > 0 && !Failed())
        TakeOldest();
    // Workers call Write on the sinks, so they must be idle before a sink is finished.
    for (auto& queue : m_OrderedQueues)
        queue->Wait();
    if (m_FreeQueue)
        m_FreeQueue->Wait();
    const bool keep = complete && !Failed();
    for (auto& sink : m_Sinks)
    {
        std::string error;
        if (!sink->Finish(keep, error) && keep)
            Fail(error);
    }
    return !Failed();
}

void CFramePipeline::TakeOldest()
{
    auto frame = NewFrame(m_Pending.front().Index, m_Pending.front().Time);
    m_Pending.pop_front();
    if (m_ReadBack->Pop(frame->Image))
        Dispatch(std::move(frame));
    else
        Fail("cannot read the frame back from the graphics driver");
}

std::shared_ptr<TFrame> CFramePipeline::NewFrame(std::uint64_t index, double time)
{
    auto* frame = new TFrame;
    frame->Index = index;
    frame->Time = time;
    {
        std::lock_guard lock(m_BufferMutex);
        if (!m_Buffers.empty())
        {
            frame->Image.Rgba = std::move(m_Buffers.back());
            m_Buffers.pop_back();
        }
    }
    // The deleter runs on whichever thread drops the last reference, often a worker, hence the
    // lock. It uses this, so the pipeline must outlive its frames.
    return std::shared_ptr<TFrame>(frame,
                                   [this](TFrame* done)
                                   {
                                       {
                                           std::lock_guard lock(m_BufferMutex);
                                           m_Buffers.push_back(std::move(done->Image.Rgba));
                                       }
                                       delete done;
                                   });
}

void CFramePipeline::Dispatch(std::shared_ptr<const TFrame> frame)
{
    // Counts through the ordered sinks in the order the constructor made their queues, which pairs
    // each with its own.
    std::size_t ordered = 0;
    for (auto& sink : m_Sinks)
    {
        CWorkerQueue& queue = sink->IsOrdered() ? *m_OrderedQueues[ordered++] : *m_FreeQueue;
        queue.Push(
            [this, frame, target = sink.get()]
            {
                if (Failed())
                    return;
                std::string error;
                if (!target->Write(*frame, error))
                    Fail(error);
            });
    }
}

void CFramePipeline::Fail(const std::string& error)
{
    std::lock_guard lock(m_ErrorMutex);
    // Later failures keep the first message. Flag and text change under one lock, so GetError
    // cannot see the flag's message half set.
    if (!m_Failed.exchange(true))
        m_Error = error;
}

std::string CFramePipeline::GetError() const
{
    std::lock_guard lock(m_ErrorMutex);
    return m_Error;
}

std::vector<std::string> CFramePipeline::Summaries() const
{
    std::vector<std::string> lines;
    for (const auto& sink : m_Sinks)
        lines.push_back(sink->Summary());
    return lines;
}

} // namespace Orka::Output

#pragma once
// The video recorder as a frame sink: frames read back from the GPU go to
// the recorder one at a time, in order.

#include "orka/media/VideoRecorder.h"
#include "orka/output/FrameSink.h"

#include <cstddef>
#include <string>

namespace Orka::Output
{

class CRecordingSink final : public IFrameSink
{
public:
    Orka::Media::CVideoRecorder& Recorder() { return m_Recorder; }

    bool IsOrdered() const override { return true; }
    bool Write(const TFrame& frame, std::string& error) override
    {
        const Orka::Pyre::Device::TImage& image = frame.Image;
        const bool whole = image.Rgba.size() >= std::size_t(image.Width) * image.Height * 4;
        return m_Recorder.Write(frame.Index, whole ? image.Rgba.data() : nullptr, image.Width,
                                image.Height, error,
                                {.Bgra = image.Bgra, .BottomFirst = image.BottomFirst});
    }
    bool Finish(bool complete, std::string& error) override
    {
        return m_Recorder.Finish(complete, error);
    }
    std::string Summary() const override { return m_Recorder.Summary(); }

private:
    Orka::Media::CVideoRecorder m_Recorder;
};

} // namespace Orka::Output

#pragma once
// Where rendered frames go (PNG files, a video): the frame pipeline hands
// every frame read back from the GPU to each sink on a worker thread.

#include "orka/pyre/device/Device.h"

#include <cstdint>
#include <string>

namespace Orka::Output
{

struct TFrame
{
    // Frame number from 0 and the clock's time of the frame, in seconds.
    std::uint64_t Index = 0;
    double Time = 0.0;
    // The whole back buffer: RGBA, rows top first.
    Orka::Pyre::Device::TImage Image;
};

class IFrameSink
{
public:
    virtual ~IFrameSink() = default;

    // True: frames arrive one at a time and in order (a video stream). False:
    // several at once in any order (a file each).
    virtual bool IsOrdered() const = 0;
    // Writes one frame, on a worker thread; false with a reason on failure.
    virtual bool Write(const TFrame& frame, std::string& error) = 0;
    // After the last frame, on the render thread: completes the output when
    // complete is true, else removes what is half written.
    virtual bool Finish(bool complete, std::string& error) = 0;
    // What went where, for the run's last line ("601 frames written to ...").
    virtual std::string Summary() const = 0;
};

} // namespace Orka::Output

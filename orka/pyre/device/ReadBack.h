#pragma once
// Reading frames back without stalling them: Push starts copying the current
// render target into a buffer the driver fills when the frame is drawn, and
// returns at once; Pop waits for the oldest copy and hands its pixels over.
// Keeping two or three copies in the queue lets the next frames render while
// the older ones finish. Made by the device (IDevice::CreateReadBackQueue) and
// used on its thread only.

#include <cstddef>

namespace Orka::Pyre::Device
{

struct TImage;

class IReadBackQueue
{
public:
    virtual ~IReadBackQueue() = default;

    // Starts copying the whole current render target (back buffer or texture).
    virtual void Push() = 0;
    // Copies started and not yet taken.
    virtual std::size_t Size() const = 0;
    // Waits for the oldest copy and moves its pixels into image: 4 bytes a
    // pixel, no padding, in the driver's order (TImage::Bgra, BottomFirst),
    // so that the render thread only copies them. False when the queue is
    // empty.
    virtual bool Pop(TImage& image) = 0;
};

} // namespace Orka::Pyre::Device

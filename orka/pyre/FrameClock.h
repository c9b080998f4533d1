#pragma once
// The clock that what plays along with the demo (video textures) follows:
// the demo time of the frame being rendered, 0 before the first frame. The
// shell sets it before the device is created; the application's demo clock
// sets it before every frame (the editor's transport time may hold, paused,
// or jump, a seek). With a fixed-step clock a video shows exactly the frame due
// at that time, waiting for the decoder if need be, so that two runs render
// the same pictures; otherwise it shows the newest due frame it has.

namespace Orka::Pyre
{

struct SFrameClock
{
    double time = 0.0;      // demo time in seconds
    bool fixedStep = false; // frame k at k / N seconds
};

void SetFrameClock(const SFrameClock& clock);
SFrameClock GetFrameClock();

} // namespace Orka::Pyre

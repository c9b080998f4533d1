#pragma once
// The time of the frame being rendered, as the shell's clock gives it, for
// what plays along with the demo (video textures). With a fixed-step clock a
// video shows exactly the frame due at that time, so that two runs render the
// same pictures; with the wall clock it plays in real time.

namespace Orka::Pyre
{

struct SFrameClock
{
    double time = 0.0;      // seconds
    bool fixedStep = false; // frame k at k / N seconds
};

// Set by the shell before every frame.
void SetFrameClock(const SFrameClock& clock);
SFrameClock GetFrameClock();

} // namespace Orka::Pyre

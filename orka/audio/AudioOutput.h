#pragma once
// The process-wide audio output: one SDL audio device at 44100 Hz, 16-bit
// stereo, whose callback mixes every playing music stream. The callback only
// copies from the streams' ring buffers (decoding runs on each stream's own
// thread), so it never waits for a file.
//
// Headless runs (SDL's offscreen or dummy video driver) open no device, and
// neither do machines where no device can be opened: music streams then run
// silent on a clock of their own, keeping their positions. Either case is
// said once on the debug output; a device that was wanted but cannot be
// opened is also said in one line on standard error (and nothing else: the
// sound system's own complaints are kept quiet).

#include <cstddef>
#include <cstdint>

namespace Orka::Audio
{

class IOutputSource
{
public:
    virtual ~IOutputSource() = default;
    // Adds up to frames sample frames of the source into mix (interleaved
    // stereo); called on the audio thread, must not block for long.
    virtual void MixInto(std::int32_t* mix, std::size_t frames) = 0;
};

enum class EOutputMode
{
    Auto,   // a device unless the run is headless
    Device, // a device even when headless (tests with SDL's "dummy"/"disk" audio drivers)
    Silent  // never a device
};

// Chooses how the next InitialiseOutput decides (Auto by default); returns
// the previous choice.
EOutputMode SetOutputMode(EOutputMode mode);

// Opens the output once (later calls return the first answer until
// ShutdownOutput). True when a device plays or the run is silent by choice
// (headless); false when a device was wanted but could not be opened, in
// which case streams run silent.
bool InitialiseOutput();
// True while a device is open.
bool HasOutputDevice();
// Closes the device; streams that were playing through it stop hearing the
// callback. The next InitialiseOutput decides again.
void ShutdownOutput();

// Sources the callback mixes; a source removes itself before it goes away.
void AddOutputSource(IOutputSource* source);
void RemoveOutputSource(IOutputSource* source);

} // namespace Orka::Audio

/*
 * Keeps one audio output for the whole process and mixes all registered sources into it.
 * InitialiseOutput settles on a silent run or opens an SDL device, and remembers the answer until
 * ShutdownOutput. The device then calls Callback on SDL's audio thread, which adds up the sources
 * and clamps the sum. The mutex covers only the source list and the mix buffer; the remaining
 * state is used without a lock.
 */
#include "orka/audio/AudioOutput.h"

#include "orka/audio/AlsaMessages.h"
#include "orka/media/AudioDecoder.h"
#include "orka/system/DebugOutput.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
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

// The process-wide output state. Never destroyed: SDL's audio thread may
// still run the callback while the process exits.
struct SOutput
{
    std::mutex mutex; // guards sources and mix against the audio thread
    std::vector<IOutputSource*> sources;
    std::vector<std::int32_t> mix;
    EOutputMode mode = EOutputMode::Auto;
    bool initialised = false;
    bool answer = false;
    SDL_AudioDeviceID device = 0;
    // True while this code holds its own start of SDL's audio subsystem, so that each start is
    // matched by one quit.
    bool audioSubsystem = false;
};

SOutput& Output()
{
    static SOutput* output = new SOutput;
    return *output;
}

// Before video starts, the hint stands in for the driver in use. With no name from either, the run
// does not count as headless.
bool IsHeadlessVideoDriver()
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver()
                                                     : SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The length is in bytes: 4096 bytes of 16-bit stereo are 1024 frames. With no sources the output
// is silence.
void Callback(void*, Uint8* stream, int length)
{
    SOutput& output = Output();
    const auto frames = static_cast<std::size_t>(length) / OutputFrameBytes;
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    std::lock_guard lock(output.mutex);
    output.mix.assign(frames * OutputChannels, 0);
    for (IOutputSource* source : output.sources)
        source->MixInto(output.mix.data(), frames);
    // Summing in 32 bits leaves room for several loud sources: 30000 + 10000 gives 40000, which is
    // clamped to 32767 instead of wrapping to a negative sample.
    for (std::size_t i = 0; i < frames * OutputChannels; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(output.mix[i], -32768, 32767));
}

} // namespace

EOutputMode SetOutputMode(EOutputMode mode)
{
    return std::exchange(Output().mode, mode);
}

bool InitialiseOutput()
{
    SOutput& output = Output();
    if (output.initialised)
        return output.answer;
    // Set before the outcome is known, so a failure is also remembered and neither retried nor
    // reported again.
    output.initialised = true;
    if (output.mode == EOutputMode::Silent ||
        (output.mode == EOutputMode::Auto && IsHeadlessVideoDriver()))
    {
        DebugOutput("Audio: headless run, no audio output; music keeps its position silently\n");
        output.answer = true;
        return true;
    }
    std::string reason;
    SilenceAlsaMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        reason = SDL_GetError();
    }
    else
    {
        output.audioSubsystem = true;
        SDL_AudioSpec wanted{};
        wanted.freq = OutputRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = OutputChannels;
        wanted.samples = 1024;
        wanted.callback = Callback;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the device really takes.
        output.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (output.device == 0)
            reason = SDL_GetError();
    }
    if (output.device == 0)
    {
        if (output.audioSubsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        output.audioSubsystem = false;
        DebugOutput("Audio: no audio output (" + reason + "); music keeps its position silently\n");
        // The one line a user sees about it (SDL's and ALSA's own are kept quiet).
        std::fprintf(stderr, "pyre: no sound device (%s); the demo plays silently\n",
                     reason.c_str());
        output.answer = false;
        return false;
    }
    // SDL opens a device paused; the callback starts running only from here.
    SDL_PauseAudioDevice(output.device, 0);
    output.answer = true;
    return true;
}

bool HasOutputDevice()
{
    return Output().device != 0;
}

// The device is closed before its subsystem is quit. Registered sources and the chosen mode stay,
// so a later InitialiseOutput picks both up again.
void ShutdownOutput()
{
    SOutput& output = Output();
    if (output.device != 0)
        SDL_CloseAudioDevice(output.device);
    output.device = 0;
    if (output.audioSubsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.audioSubsystem = false;
    output.initialised = false;
    output.answer = false;
}

void AddOutputSource(IOutputSource* source)
{
    SOutput& output = Output();
    std::lock_guard lock(output.mutex);
    if (std::find(output.sources.begin(), output.sources.end(), source) == output.sources.end())
        output.sources.push_back(source);
}

// Waits for the mutex that Callback holds while mixing, so once this returns the audio thread is
// no longer inside the source and it can be destroyed.
void RemoveOutputSource(IOutputSource* source)
{
    SOutput& output = Output();
    std::lock_guard lock(output.mutex);
    std::erase(output.sources, source);
}

} // namespace Orka::Audio

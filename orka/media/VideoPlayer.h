#pragma once
// Plays a video file into a staging buffer for a video texture. FFmpeg
// decodes on the player's own thread; each frame becomes a bottom-up 24-bit
// DIB and is converted into texture texels (VideoFrames.h) in a back buffer,
// which is swapped in under a mutex. The render thread copies the newest
// frame into the texture when the texture is used.
//
// Timing: the frame shown at video time t is the last one due at t, the
// video time being what the caller asks for (a video texture asks for the
// frame clock's time, FrameClock.h), whenever the player was started. The
// decoder works towards the latest time asked for; a frame whose successor is
// already due is dropped unconverted. A time before the frame shown, or far
// beyond the decoder, moves the decoder there (seek to the key frame before
// it, then decode up to it), so a clock that jumps, holds or goes back shows
// the frame due at each time. Asked for an exact frame (a fixed-step clock),
// the render thread waits until the decoder has it, so every run shows the
// same frames; otherwise it shows the newest due frame the decoder has and
// never waits. The video plays once and then keeps its last frame. A file
// that opens but yields no picture at all is reported once.

#include "orka/media/MediaInput.h"
#include "orka/media/VideoFrames.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Orka::Media
{

class CVideoPlayer
{
public:
    // Largest video accepted, in pixels (1920 × 1080; see MediaInput.h).
    static constexpr std::uint64_t MaxPixels = Media::kMaxVideoPixels;
    // Latest video time asked for, in seconds (later times count as this).
    static constexpr double MaxTime = 1e9;

    CVideoPlayer();
    ~CVideoPlayer(); // stops the decoding thread
    CVideoPlayer(const CVideoPlayer&) = delete;
    CVideoPlayer& operator=(const CVideoPlayer&) = delete;

    // Opens the file's video stream and lays the frame out for a texture
    // (power-of-two or the video's size). False with a short reason.
    bool Open(const std::string& path, bool powerOfTwo, std::string& error);
    const SVideoLayout& GetLayout() const { return m_Layout; }
    std::uint32_t GetVideoWidth() const { return m_Width; }
    std::uint32_t GetVideoHeight() const { return m_Height; }

    // Starts decoding towards the video time (times are taken within 0 and
    // MaxTime).
    void Start(double videoTime);

    // On the render thread: whether the frame due at the video time differs
    // from the one copied last. With exact, it first waits until the decoder
    // has the frame due at that time.
    bool HasNewFrame(double videoTime, bool exact);
    // Copies the newest frame (textureHeight rows of textureWidth texels) to
    // destination, rows pitch bytes apart.
    void CopyNewestFrame(std::uint8_t* destination, std::size_t pitch);

    // Video time of the frame CopyNewestFrame copied last (-1 before any).
    double GetShownTime() const { return m_ShownTime; }

private:
    struct SShared;
    struct SDecoder;
    void Decode();
    // Whether showing the frame due at videoTime needs the decoder moved
    // there (under the mutex).
    bool NeedsSeek(double videoTime) const;

    std::unique_ptr<SDecoder> m_Decoder; // the decoding thread's
    std::unique_ptr<SShared> m_Shared;   // under its mutex
    std::string m_Path;
    SVideoLayout m_Layout;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint64_t m_CopiedSerial = 0;
    double m_ShownTime = -1.0;
};

} // namespace Orka::Media

#pragma once
// Plays a video file into a staging buffer for a video texture. FFmpeg
// decodes on the player's own thread; each frame becomes a bottom-up 24-bit
// DIB and is converted into texture texels (VideoFrames.h) in a back buffer,
// which is swapped in under a mutex. The render thread copies the newest
// frame into the texture when the texture is used.
//
// Timing: with the wall clock the video plays in real time from Start, and
// frames that are already late when decoded are dropped unconverted. With a
// fixed-step clock the frame shown at time t is the last one due at
// t - start: the render thread waits until the decoder has it, so every run
// shows the same frames. The video plays once and then keeps its last frame.
// A file that opens but yields no picture at all is reported once.

#include "orka/media/MediaInput.h"
#include "orka/pyre/VideoFrames.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Orka::Pyre
{

class CVideoPlayer
{
public:
    // Largest video accepted, in pixels (1920 × 1080; see MediaInput.h).
    static constexpr std::uint64_t MaxPixels = Media::kMaxVideoPixels;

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

    // Starts decoding; clockTime is the frame clock's time now.
    void Start(double clockTime, bool fixedStep);

    // On the render thread, at frame-clock time clockTime: whether a frame
    // newer than the one copied last is ready. With a fixed-step clock it
    // first waits until the decoder has the frame due at that time.
    bool HasNewFrame(double clockTime);
    // Copies the newest frame (textureHeight rows of textureWidth texels) to
    // destination, rows pitch bytes apart.
    void CopyNewestFrame(std::uint8_t* destination, std::size_t pitch);

    // Video time of the frame CopyNewestFrame copied last (-1 before any).
    double GetShownTime() const { return m_ShownTime; }

private:
    struct SShared;
    struct SDecoder;
    void Decode();
    // Seconds since Start by the steady clock.
    double WallTime() const;

    std::unique_ptr<SDecoder> m_Decoder; // the decoding thread's
    std::unique_ptr<SShared> m_Shared;   // under its mutex
    std::string m_Path;
    SVideoLayout m_Layout;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    double m_Start = 0.0;
    std::chrono::steady_clock::time_point m_WallStart;
    bool m_FixedStep = false;
    std::uint64_t m_CopiedSerial = 0;
    double m_ShownTime = -1.0;
};

} // namespace Orka::Pyre

#pragma once
// Records rendered frames and the demo's music into one video file with
// FFmpeg: H.264 (libx264) where it is there, else MPEG-4 part 2, in yuv420p;
// AAC audio (or the container's usual codec) at 44100 Hz stereo. The container
// follows the file name (.mp4, .mkv, ...); an .mp4 gets its index at the front
// so that it streams. Frame k is at k / fps seconds; the audio covers exactly
// the frames written, so both streams end together.
//
// The music is what the demo played: each time a music stream starts from a
// position (AddMusic, told on the render thread during frame k), that file's
// samples from that position are mixed in from frame k's time on; a later
// start of the same file replaces the earlier one from its own frame on.
//
// The file is written under a fresh temporary name beside the final one,
// created exclusively (orka/media/TemporaryOutput.h), and renamed when finished,
// so the final name never holds a half-written video and nothing planted at
// a name we might use is followed.

#include <cstdint>
#include <memory>
#include <string>

namespace Orka::Media
{

struct TRecordOptions
{
    std::string Path;
    // Size of the frames that will come; odd sides lose their last row or
    // column, which Open says once on standard error.
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    double Fps = 30.0;
    // Quality: lower is better (x264's CRF scale); negative means the default.
    int Crf = -1;
    // A chunk of a longer run (an .mp4): frame FirstFrame of the run is the
    // chunk's first, EndFrame ends the range asked for; no sound, and a
    // description of the chunk in the file's metadata (ChunkInfo.h).
    bool VideoOnly = false;
    // A music file that cannot be read leaves its part silent (said once on
    // standard error) instead of failing the recording.
    bool AllowMissingMusic = false;
    // No video: the demo's music of the whole run (SetDemoFrames; the starts
    // told), with a chunk's description (ChunkInfo.h, no frames), in an .mp4
    // written when finished: the join of the run's chunks copies it instead
    // of encoding the music itself. Width and Height are the run's; no frame
    // is written.
    bool MusicOnly = false;
    std::uint64_t FirstFrame = 0;
    std::uint64_t EndFrame = 0;
};

// How a frame's pixels are laid out: R, G, B, A bytes (else B, G, R, A) and
// rows top first (else bottom first).
struct TPixelOrder
{
    bool Bgra = false;
    bool BottomFirst = false;
};

class CVideoRecorder
{
public:
    // The quality when none is asked for: visually clean for demo content.
    static constexpr int kDefaultCrf = 20;

    CVideoRecorder();
    ~CVideoRecorder();
    CVideoRecorder(const CVideoRecorder&) = delete;
    CVideoRecorder& operator=(const CVideoRecorder&) = delete;

    // Sets up the encoders and creates the temporary file; false with a
    // reason ("cannot record to x.mp4: no such file or directory").
    bool Open(const TRecordOptions& options, std::string& error);

    // A music stream started playing file from streamSeconds during frame
    // `frame`. Any thread.
    void AddMusic(const std::string& file, double streamSeconds, std::uint64_t frame);
    // The frames of the whole run, for a chunk's description.
    void SetDemoFrames(std::uint64_t frames);
    // The identity of the run a chunk belongs to (RunIdentity.h), written
    // into its description.
    void SetRunIdentity(const std::string& identity);

    // Encodes frame `index` (from FirstFrame, one after another): width x height RGBA
    // pixels, rows top first (or as order says), at least the size given to Open.
    bool Write(std::uint64_t index, const std::uint8_t* rgba, std::uint32_t width,
               std::uint32_t height, std::string& error, const TPixelOrder& order = {});
    // After the last frame: completes the file when complete is true, else
    // removes what is half written.
    bool Finish(bool complete, std::string& error);
    // "601 frames (20.03 s) recorded to /abs/x.mp4 (h264, aac)".
    std::string Summary() const;

    // "h264" or "mpeg4"; empty before Open.
    std::string GetVideoCodecName() const;
    // What an .mp4 recording gets in this FFmpeg: "h264" where libx264 is
    // there, else "mpeg4".
    static std::string Mp4VideoCodecName();

private:
    struct TState;
    std::unique_ptr<TState> m;
};

} // namespace Orka::Media

#include "orka/audio/TempoDetector.h"

#include "orka/media/AudioDecoder.h"

#include <algorithm>
#include <aubio/aubio.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace Orka::Audio
{
namespace
{
// Analysis at half the decoded rate: beats need no high frequencies, and
// it halves the tracker's work.
constexpr unsigned kRate = Media::OutputRate / 2;
constexpr unsigned kWindow = 1024;
constexpr unsigned kHop = 128;
// At least this many beats before a tempo is believed.
constexpr std::size_t kMinBeats = 4;

struct STempoDeleter
{
    void operator()(aubio_tempo_t* t) const { del_aubio_tempo(t); }
};
struct SVectorDeleter
{
    void operator()(fvec_t* v) const { del_fvec(v); }
};
} // namespace

std::optional<double> DetectTempo(const std::string& path, std::string& error)
{
    Media::CAudioDecoder decoder;
    if (!decoder.Open(path, error))
        return std::nullopt;
    std::unique_ptr<aubio_tempo_t, STempoDeleter> tracker(
        new_aubio_tempo("default", kWindow, kHop, kRate));
    std::unique_ptr<fvec_t, SVectorDeleter> hop(new_fvec(kHop));
    std::unique_ptr<fvec_t, SVectorDeleter> beat(new_fvec(1));
    if (!tracker || !hop || !beat)
    {
        error = "the beat tracker could not be made";
        return std::nullopt;
    }

    // Every second stereo frame, mixed to mono, in [-1, 1].
    std::vector<std::int16_t> pcm(kHop * 2 * Media::OutputChannels);
    std::vector<double> beats;
    std::size_t decoded = 0;
    for (;;)
    {
        const std::size_t frames = decoder.Read(pcm.data(), kHop * 2);
        if (frames == 0)
            break;
        decoded += frames;
        for (unsigned i = 0; i < kHop; ++i)
        {
            const std::size_t f = 2 * i;
            hop->data[i] =
                f < frames ? static_cast<smpl_t>(pcm[f * 2] + pcm[f * 2 + 1]) / 65536.0f : 0.0f;
        }
        aubio_tempo_do(tracker.get(), hop.get(), beat.get());
        if (beat->data[0] != 0.0f)
            beats.push_back(aubio_tempo_get_last_s(tracker.get()));
    }
    if (decoded == 0)
    {
        error = "no audio";
        return std::nullopt;
    }
    if (beats.size() < kMinBeats)
    {
        error = "no beat found";
        return std::nullopt;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < beats.size(); ++i)
        if (beats[i] > beats[i - 1])
            gaps.push_back(beats[i] - beats[i - 1]);
    if (gaps.size() + 1 < kMinBeats)
    {
        error = "no beat found";
        return std::nullopt;
    }
    // The beats fall on hop boundaries: the mean of the gaps near the median
    // evens that rounding out, the median keeps stray beats out of it.
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    const double median = *middle;
    double sum = 0.0;
    std::size_t count = 0;
    for (double gap : gaps)
        if (gap > 0.85 * median && gap < 1.15 * median)
        {
            sum += gap;
            ++count;
        }
    return 60.0 * static_cast<double>(count) / sum;
}

} // namespace Orka::Audio

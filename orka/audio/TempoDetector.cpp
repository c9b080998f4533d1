#include "orka/audio/TempoDetector.h"

#include "orka/media/AudioDecoder.h"

#include <algorithm>
#include <aubio/aubio.h>
#include <cmath>
#include <cstdint>
#include <dlfcn.h>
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

// aubio's functions, loaded the first time a tempo is detected rather than
// at start-up (aubio brings FFmpeg's libraries with it). The library's name
// is the one found at build time.
#define PYRE_AUBIO_FUNCTIONS(X)                                                                    \
    X(new_aubio_tempo)                                                                             \
    X(del_aubio_tempo)                                                                             \
    X(aubio_tempo_do)                                                                              \
    X(aubio_tempo_get_last_s)                                                                      \
    X(new_aubio_pvoc)                                                                              \
    X(del_aubio_pvoc)                                                                              \
    X(aubio_pvoc_do)                                                                               \
    X(new_aubio_specdesc)                                                                          \
    X(del_aubio_specdesc)                                                                          \
    X(aubio_specdesc_do)                                                                           \
    X(new_fvec)                                                                                    \
    X(del_fvec)                                                                                    \
    X(new_cvec)                                                                                    \
    X(del_cvec)

struct SAubio
{
#define PYRE_AUBIO_POINTER(name) decltype(&::name) name = nullptr;
    PYRE_AUBIO_FUNCTIONS(PYRE_AUBIO_POINTER)
#undef PYRE_AUBIO_POINTER
};

// The functions, loaded once (kept loaded); null with the reason in `error`.
const SAubio* LoadAubio(std::string& error)
{
    struct SLoaded
    {
        SAubio functions;
        std::string error;
    };
    static const SLoaded s_Loaded = []
    {
        SLoaded loaded;
        void* library = dlopen(PYRE_AUBIO_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            const char* reason = dlerror();
            loaded.error =
                std::string("cannot load aubio: ") + (reason ? reason : PYRE_AUBIO_SONAME);
            return loaded;
        }
#define PYRE_AUBIO_FIND(name)                                                                      \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));            \
    if (loaded.functions.name == nullptr)                                                          \
    {                                                                                              \
        loaded.error = "cannot load aubio: it lacks " #name;                                       \
        return loaded;                                                                             \
    }
        PYRE_AUBIO_FUNCTIONS(PYRE_AUBIO_FIND)
#undef PYRE_AUBIO_FIND
        return loaded;
    }();
    if (!s_Loaded.error.empty())
    {
        error = s_Loaded.error;
        return nullptr;
    }
    return &s_Loaded.functions;
}

// Frees aubio's objects with aubio's own functions (the table is loaded, or
// no object was made).
struct SAubioFree
{
    const SAubio* aubio = nullptr;
    void operator()(aubio_tempo_t* tempo) const { aubio->del_aubio_tempo(tempo); }
    void operator()(fvec_t* vector) const { aubio->del_fvec(vector); }
    void operator()(cvec_t* spectrum) const { aubio->del_cvec(spectrum); }
    void operator()(aubio_pvoc_t* vocoder) const { aubio->del_aubio_pvoc(vocoder); }
    void operator()(aubio_specdesc_t* descriptor) const { aubio->del_aubio_specdesc(descriptor); }
};
using TTempo = std::unique_ptr<aubio_tempo_t, SAubioFree>;
using TVector = std::unique_ptr<fvec_t, SAubioFree>;
using TSpectrum = std::unique_ptr<cvec_t, SAubioFree>;
using TVocoder = std::unique_ptr<aubio_pvoc_t, SAubioFree>;
using TDescriptor = std::unique_ptr<aubio_specdesc_t, SAubioFree>;

// A straight line time = origin + period * number through numbered beats,
// by least squares; fitted twice more without the beats that lie more than
// `tolerance` periods from it. False when fewer than kMinBeats remain.
bool FitLine(const std::vector<double>& numbers, const std::vector<double>& times, double tolerance,
             double& period, double& origin)
{
    std::vector<bool> used(times.size(), true);
    for (int pass = 0; pass < 3; ++pass)
    {
        double n = 0.0, sn = 0.0, st = 0.0, snn = 0.0, snt = 0.0;
        for (std::size_t i = 0; i < times.size(); ++i)
            if (used[i])
            {
                n += 1.0;
                sn += numbers[i];
                st += times[i];
                snn += numbers[i] * numbers[i];
                snt += numbers[i] * times[i];
            }
        const double spread = n * snn - sn * sn;
        if (n < static_cast<double>(kMinBeats) || !(spread > 0.0))
            return false;
        const double slope = (n * snt - sn * st) / spread;
        if (!(slope > 0.0))
            return false;
        period = slope;
        origin = (st - slope * sn) / n;
        for (std::size_t i = 0; i < times.size(); ++i)
            used[i] = std::abs(times[i] - (origin + period * numbers[i])) < tolerance * period;
    }
    return true;
}

// The first line from the tracker's beats: each is numbered by the whole
// median periods since the one before (a missed beat skips a number, a
// doubled one is left out).
bool FitBeats(const std::vector<double>& beats, double& period, double& origin)
{
    std::vector<double> gaps;
    for (std::size_t i = 1; i < beats.size(); ++i)
        if (beats[i] > beats[i - 1])
            gaps.push_back(beats[i] - beats[i - 1]);
    if (gaps.size() + 1 < kMinBeats)
        return false;
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    const double median = *middle;
    if (!(median > 0.0))
        return false;
    std::vector<double> numbers{0.0}, times{beats.front()};
    for (std::size_t i = 1; i < beats.size(); ++i)
    {
        const double steps = std::round((beats[i] - times.back()) / median);
        if (steps < 1.0)
            continue;
        numbers.push_back(numbers.back() + steps);
        times.push_back(beats[i]);
    }
    return FitLine(numbers, times, 0.15, period, origin);
}

// The tracker places its beats a whole hop apart at best, and by its own
// period between corrections: the line is fitted again through the onset
// strength's peaks near every beat the line predicts, each placed between
// hops by a parabola through the peak and its neighbours. Beats where the
// strength shows no clear peak are left out.
void RefineOnOnsets(const std::vector<float>& onsets, double& period, double& origin)
{
    const double hopSeconds = static_cast<double>(kHop) / kRate;
    std::vector<float> sorted(onsets);
    const auto high = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() * 9 / 10);
    std::nth_element(sorted.begin(), high, sorted.end());
    const float floor = *high * 0.25f;
    // The tracker's beats lag the strength by a constant: the peaks are
    // sought a quarter period either side.
    const auto reach = static_cast<std::ptrdiff_t>(0.25 * period / hopSeconds);
    std::vector<double> numbers, times;
    const double first = std::ceil(-origin / period);
    for (double k = first;; k += 1.0)
    {
        const auto centre = static_cast<std::ptrdiff_t>((origin + k * period) / hopSeconds);
        if (centre - reach < 1)
            continue;
        if (centre + reach + 1 >= static_cast<std::ptrdiff_t>(onsets.size()))
            break;
        std::ptrdiff_t best = centre - reach;
        for (std::ptrdiff_t j = centre - reach; j <= centre + reach; ++j)
            if (onsets[std::size_t(j)] > onsets[std::size_t(best)])
                best = j;
        const double a = onsets[std::size_t(best - 1)], b = onsets[std::size_t(best)],
                     c = onsets[std::size_t(best + 1)];
        if (b < floor || best == centre - reach || best == centre + reach)
            continue;
        const double curve = a - 2.0 * b + c;
        const double shift = curve < 0.0 ? std::clamp(0.5 * (a - c) / curve, -0.5, 0.5) : 0.0;
        numbers.push_back(k);
        times.push_back((static_cast<double>(best) + shift) * hopSeconds);
    }
    double refinedPeriod = period, refinedOrigin = origin;
    // Kept only when it agrees with the tracker's tempo to a percent.
    if (FitLine(numbers, times, 0.1, refinedPeriod, refinedOrigin) &&
        std::abs(refinedPeriod - period) < 0.01 * period)
    {
        period = refinedPeriod;
        origin = refinedOrigin;
    }
}

} // namespace

std::optional<double> DetectTempo(const std::string& path, std::string& error)
{
    Media::CAudioDecoder decoder;
    if (!decoder.Open(path, error))
        return std::nullopt;
    const SAubio* aubio = LoadAubio(error);
    if (aubio == nullptr)
        return std::nullopt;
    const SAubioFree free{aubio};
    TTempo tracker(aubio->new_aubio_tempo("default", kWindow, kHop, kRate), free);
    TVector hop(aubio->new_fvec(kHop), free);
    TVector beat(aubio->new_fvec(1), free);
    TVocoder vocoder(aubio->new_aubio_pvoc(kWindow, kHop), free);
    TSpectrum spectrum(aubio->new_cvec(kWindow), free);
    TDescriptor descriptor(aubio->new_aubio_specdesc("specflux", kWindow), free);
    TVector strength(aubio->new_fvec(1), free);
    if (!tracker || !hop || !beat || !vocoder || !spectrum || !descriptor || !strength)
    {
        error = "the beat tracker could not be made";
        return std::nullopt;
    }

    // Every second stereo frame, mixed to mono, in [-1, 1], up to the
    // analysed length.
    std::vector<std::int16_t> pcm(kHop * 2 * Media::OutputChannels);
    std::vector<double> beats;
    std::vector<float> onsets;
    const auto maxHops = static_cast<std::size_t>(kMaxAnalysedSeconds * kRate / kHop);
    std::size_t decoded = 0;
    while (onsets.size() < maxHops)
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
        aubio->aubio_tempo_do(tracker.get(), hop.get(), beat.get());
        if (beat->data[0] != 0.0f)
            beats.push_back(aubio->aubio_tempo_get_last_s(tracker.get()));
        aubio->aubio_pvoc_do(vocoder.get(), hop.get(), spectrum.get());
        aubio->aubio_specdesc_do(descriptor.get(), spectrum.get(), strength.get());
        onsets.push_back(strength->data[0]);
    }
    if (decoded == 0)
    {
        error = "no audio";
        return std::nullopt;
    }
    double period = 0.0, origin = 0.0;
    if (beats.size() < kMinBeats || !FitBeats(beats, period, origin))
    {
        error = "no beat found";
        return std::nullopt;
    }
    RefineOnOnsets(onsets, period, origin);
    return 60.0 / period;
}

} // namespace Orka::Audio

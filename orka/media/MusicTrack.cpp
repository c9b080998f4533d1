/*
 * Mixes the music files of a demo into one 16-bit stereo timeline and encodes it as one stream of
 * a CMediaOutput. Start adds a decoder to the list of tracks; EncodeUpTo alternates between mixing
 * a piece into the Mixed buffer and encoding the whole audio frames in it; Flush encodes the
 * remainder. Open must succeed before EncodeUpTo and before the output starts. Positions are
 * counted in output samples from the start of the file, which keeps the sound tied to frame
 * numbers. CMissingMusic wraps Start and decides whether a failed one is fatal.
 */
#include "orka/media/MusicTrack.h"

#include "orka/media/AudioDecoder.h"
#include "orka/media/FfmpegLibrary.h"
#include "orka/media/FfmpegOwners.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/PrintableText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <system_error>

namespace Orka::Media
{
namespace
{

constexpr int kRate = OutputRate;
constexpr int kChannels = OutputChannels;

// One music file being mixed in: its decoder stands at the sample that
// belongs at output sample Next.
struct TTrack
{
    std::string File; // normalised
    std::unique_ptr<CAudioDecoder> Decoder;
    std::int64_t Next = 0;
};

// The sample formats we can fill from 16-bit stereo, best first.
bool IsFillable(AVSampleFormat format)
{
    // TState::Encode has a branch for each of these formats, with packed 16-bit as its default. A
    // format added here needs a branch there, or it would be filled as packed 16-bit.
    return format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT ||
           format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P;
}

// One name per file: the canonical path of a file that exists, else the
// name made absolute and normal.
std::string NormalisedName(const std::string& file)
{
    std::error_code ec;
    std::filesystem::path path = std::filesystem::weakly_canonical(file, ec);
    if (ec)
        path = std::filesystem::absolute(file, ec).lexically_normal();
    return ec ? file : path.string();
}

} // namespace

struct CMusicTrack::TState
{
    double Fps = 30.0;
    CMediaOutput* Output = nullptr;
    AVCodecContext* Audio = nullptr; // owned by Output
    int Stream = -1;
    FramePtr Sound;

    // Samples mixed and not yet encoded (interleaved stereo), the output
    // sample the mix has reached, the next audio frame's pts.
    std::vector<std::int16_t> Mixed;
    std::int64_t MixedUpTo = 0;
    std::int64_t AudioPts = 0;
    // Holds at most one track per normalised name; Start removes the old one before adding the
    // new.
    std::vector<TTrack> Tracks;
    std::vector<std::int16_t> Scratch;

    // The first output sample of frame k.
    std::int64_t SampleOfFrame(std::uint64_t frame) const
    {
        // Computed from the frame number each time, not summed, so rounding errors do not build
        // up. At 29.97 fps, frame 1 begins at sample 1471 (1471.47) and frame 2 at 2943 (2942.94).
        return std::llround(static_cast<double>(frame) * kRate / Fps);
    }

    void MixUpTo(std::int64_t end);
    bool Encode(bool last, std::string& error);
};

CMusicTrack::CMusicTrack(double fps) : m(std::make_unique<TState>())
{
    m->Fps = fps;
}

CMusicTrack::~CMusicTrack() = default;

bool CMusicTrack::Open(CMediaOutput& output, std::string& error)
{
    const AVCodec* encoder = nullptr;
    // AAC is used if the container can hold it and an encoder for it exists; otherwise the
    // container's default audio codec is tried.
    if (Ff().avformat_query_codec(output.Format(), AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) == 1)
        encoder = Ff().avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder && output.Format()->audio_codec != AV_CODEC_ID_NONE)
        encoder = Ff().avcodec_find_encoder(output.Format()->audio_codec);
    if (!encoder)
        return MediaFail(error, "no audio encoder for this file type");
    AVCodecContext* audio = output.CreateEncoder(encoder);
    m->Sound = MakeFrame();
    if (!audio || !m->Sound)
        return MediaFail(error, "out of memory");
    audio->sample_fmt = AV_SAMPLE_FMT_NONE;
    // The encoder's list is walked in its own order and the first format Encode can fill is taken.
    for (const AVSampleFormat* f = encoder->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (IsFillable(*f))
        {
            audio->sample_fmt = *f;
            break;
        }
    if (audio->sample_fmt == AV_SAMPLE_FMT_NONE)
        return MediaFail(
            error, fmt::format("the {} encoder takes no sample format we make", encoder->name));
    audio->sample_rate = kRate;
    audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    audio->bit_rate = 192'000;
    audio->time_base = AVRational{1, kRate};
    m->Stream = output.AddStream(audio, "audio", error);
    if (m->Stream < 0)
        return false;
    // Set only after the stream was added, so a null Audio means there is no stream: EncodeUpTo
    // then fails, while Flush succeeds with nothing to do.
    m->Output = &output;
    m->Audio = audio;
    return true;
}

// Call EncodeUpTo for the start's frame first. The old track of the same file is dropped at once,
// not at the new start's frame, so any sound of it not yet mixed by then is lost. The list changes
// only after the new decoder has opened, so a failed start leaves an earlier one of that file
// playing.
bool CMusicTrack::Start(const TMusicStart& start, std::string& error)
{
    TTrack track;
    track.File = NormalisedName(start.File);
    track.Next = m->SampleOfFrame(start.Frame);
    const bool known = std::any_of(m->Tracks.begin(), m->Tracks.end(),
                                   [&](const TTrack& t) { return t.File == track.File; });
    // A file already in the list replaces its own track, so it is let in even when the list is
    // full.
    if (!known && m->Tracks.size() >= kMaxFiles)
    {
        error = fmt::format("cannot read the music {}: more than {} music files at once",
                            start.File, kMaxFiles);
        return false;
    }
    track.Decoder = std::make_unique<CAudioDecoder>();
    std::string reason;
    if (!track.Decoder->Open(start.File, reason))
    {
        error = fmt::format("cannot read the music {}: {}", start.File, reason);
        return false;
    }
    // Negative positions count as the file's beginning; 1.5 seconds becomes sample 66150.
    track.Decoder->SeekFrame(std::llround(std::max(0.0, start.StreamSeconds) * kRate));
    // A new start of the same file takes over from the old one.
    std::erase_if(m->Tracks, [&](const TTrack& t) { return t.File == track.File; });
    m->Tracks.push_back(std::move(track));
    return true;
}

// Appends silence up to end, then adds each track on top. Say the mix stands at 1470, end is 2940
// and a track's Next is 2000: 940 samples are read and added from 530 samples into the new part. A
// track whose Next is at or past end is left untouched, its decoder still at its starting
// position.
void CMusicTrack::TState::MixUpTo(std::int64_t end)
{
    if (end <= MixedUpTo)
        return;
    // Mixed may still hold samples from before that did not fill an audio frame; the new part
    // begins after them.
    const std::size_t begin = Mixed.size();
    Mixed.resize(begin + static_cast<std::size_t>(end - MixedUpTo) * kChannels, 0);
    for (TTrack& track : Tracks)
    {
        const std::int64_t from = std::max(track.Next, MixedUpTo);
        if (from >= end)
            continue;
        const auto frames = static_cast<std::size_t>(end - from);
        Scratch.resize(frames * kChannels);
        const std::size_t got = track.Decoder->Read(Scratch.data(), frames);
        std::int16_t* out = &Mixed[begin + static_cast<std::size_t>(from - MixedUpTo) * kChannels];
        // The sum is formed as int and then limited, so 30000 + 10000 gives 32767 and does not
        // wrap round. A short read adds only what it got and leaves the rest as it was.
        for (std::size_t i = 0; i < got * kChannels; ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(out[i] + Scratch[i], -32768, 32767));
        track.Next = end;
    }
    MixedUpTo = end;
}

// Encodes whole audio frames and keeps the rest for the next call, unless last is set. With 1470
// samples mixed and a frame size of 1024, one frame goes out and 446 samples stay; 1470 more make
// 1916, so another goes out and 892 stay.
bool CMusicTrack::TState::Encode(bool last, std::string& error)
{
    const bool variable = Audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    const int frameSize = Audio->frame_size > 0 && !variable ? Audio->frame_size : 1024;
    const bool smallLast = variable || (Audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    std::size_t used = 0;
    const std::size_t available = Mixed.size() / kChannels;
    while (available - used >= static_cast<std::size_t>(frameSize) || (last && used < available))
    {
        const int count = static_cast<int>(std::min<std::size_t>(frameSize, available - used));
        Ff().av_frame_unref(Sound.get());
        // An encoder that takes no short frame gets a full one at the end too, and the silence set
        // below fills what the mix does not.
        Sound->nb_samples = smallLast ? count : frameSize;
        Sound->format = Audio->sample_fmt;
        Sound->sample_rate = Audio->sample_rate;
        Ff().av_channel_layout_copy(&Sound->ch_layout, &Audio->ch_layout);
        int rc = Ff().av_frame_get_buffer(Sound.get(), 0);
        if (rc < 0)
            return MediaFail(error, "out of memory", rc);
        Ff().av_samples_set_silence(Sound->extended_data, 0, Sound->nb_samples, kChannels,
                                    Audio->sample_fmt);
        const std::int16_t* in = &Mixed[used * kChannels];
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < kChannels; ++c)
            {
                const std::int16_t s = in[i * kChannels + c];
                switch (Audio->sample_fmt)
                {
                case AV_SAMPLE_FMT_FLTP:
                    // Dividing by 32768 maps the 16-bit range to -1.0 up to just below 1.0.
                    reinterpret_cast<float*>(Sound->extended_data[c])[i] = s / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(Sound->data[0])[i * kChannels + c] = s / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<std::int16_t*>(Sound->extended_data[c])[i] = s;
                    break;
                default:
                    reinterpret_cast<std::int16_t*>(Sound->data[0])[i * kChannels + c] = s;
                    break;
                }
            }
        Sound->pts = AudioPts;
        AudioPts += count;
        used += static_cast<std::size_t>(count);
        if (!Output->Encode(Stream, Sound.get(), error))
            return false;
    }
    // Removed in one go after the loop, since used indexes into Mixed while it runs.
    Mixed.erase(Mixed.begin(), Mixed.begin() + static_cast<std::ptrdiff_t>(used * kChannels));
    return true;
}

bool CMusicTrack::EncodeUpTo(std::uint64_t frame, std::string& error)
{
    if (!m->Audio)
        return MediaFail(error, "no audio stream");
    // In bounded pieces: a frame may last long (a low frame rate).
    const std::int64_t end = m->SampleOfFrame(frame);
    // At 0.1 fps a frame lasts 441000 samples, which makes seven pieces of at most 65536, so Mixed
    // stays small.
    while (m->MixedUpTo < end)
    {
        m->MixUpTo(std::min(end, m->MixedUpTo + kMixPiece));
        if (!m->Encode(false, error))
            return false;
    }
    return true;
}

bool CMusicTrack::Flush(std::string& error)
{
    // Mixes nothing new, so EncodeUpTo must already have reached the end. Packets held inside the
    // encoder come out later, in the output's Finish.
    return !m->Audio || m->Encode(true, error);
}

bool CMissingMusic::Start(CMusicTrack& track, const TMusicStart& start, std::string& error)
{
    std::string reason;
    if (track.Start(start, reason))
        return true;
    if (!m_Allowed)
    {
        error = reason;
        return false;
    }
    // Files are told apart by the name as given, not the normalised one. When missing music is
    // allowed the result is true and error stays unchanged.
    if (std::find(m_Told.begin(), m_Told.end(), start.File) == m_Told.end())
    {
        m_Told.push_back(start.File);
        fmt::print(stderr, "pyre: {}; that part is silent (--allow-missing-music)\n",
                   PrintableText(reason));
    }
    return true;
}

std::string CMusicTrack::GetCodecName() const
{
    return m->Audio ? m->Audio->codec->name : "no audio";
}

} // namespace Orka::Media

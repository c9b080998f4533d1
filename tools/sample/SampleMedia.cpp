/*
 * Synthesises the demo's soundtrack and a short plasma clip, encodes both to disk, and wires them
 * into the document. Both generators are pure functions of time or frame number and share
 * kBeatSeconds, which keeps the kick, the rings and the curve "beat" on one tempo. WriteMediaFiles
 * renders the whole track in memory first, whereas the clip is drawn frame by frame through
 * DrawClipFrame, handed to the writer as a callback. AddMusicAndVideo runs separately on a
 * document that already holds the twisted mesh, and refers to the files by the same name
 * constants.
 */
#include "tools/sample/SampleMedia.h"

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/audio/AudioOutput.h"
#include "orka/media/MediaWriter.h"
#include "orka/patterns/VariableDescription.h"

#include <algorithm>
#include <cmath>

namespace PyreSample
{
namespace
{

constexpr double kPi = 3.141592653589793;
constexpr int kRate = 44100;
constexpr const char* kMusicFile = "mp3.mp3";
constexpr const char* kClipFile = "clip.mkv";

// Returns false in every case, so a caller can report and leave in one statement; a null error
// pointer just drops the text.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Equal temperament around note 69 at 440 Hz, doubling every 12 notes: the first bass note, 45, is
// 24 below and gives 440 / 4 = 110 Hz.
double Frequency(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// [SECTION] the music

// Four bars of two seconds: A minor, F, C, G.
constexpr int kBassNotes[4] = {45, 41, 48, 43};
constexpr int kArpNotes[4][4] = {
    {69, 72, 76, 81}, {65, 69, 72, 77}, {72, 76, 79, 84}, {67, 71, 74, 79}};
// Indices into a row of kArpNotes, one per sixteenth. Eight sixteenths last one second, so the
// pattern runs twice in each two-second bar.
constexpr int kArpPattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};

// A kick whose pitch falls from 120 Hz to 45 Hz, t seconds after the beat.
double Kick(double t)
{
    // By now the decay has brought the level down to about 0.05, and the cut comes well before the
    // next beat at 0.5 s.
    if (t > 0.35)
        return 0.0;
    // The phase is the integral of the frequency 45 + 75 * exp(-t / 0.03). Multiplying that
    // falling frequency by t instead would bend the pitch wrongly.
    const double phase = 2.0 * kPi * (45.0 * t + 75.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
    return 0.9 * std::sin(phase) * std::exp(-t / 0.12);
}

// A soft sawtooth of three harmonics.
double Saw(double phase)
{
    return std::sin(phase) + std::sin(2.0 * phase) / 2.0 + std::sin(3.0 * phase) / 3.0;
}

// Rises linearly from zero over 4 ms, then decays exponentially. The zero start lets each note
// begin without a click, even though its oscillator may be at any phase there.
double Envelope(double t, double decay)
{
    return std::min(1.0, t / 0.004) * std::exp(-t / decay);
}

} // namespace

std::vector<std::int16_t> SynthesiseMusic()
{
    const int frames = static_cast<int>(kMusicLength * kRate);
    // Two values per frame, left then right: 60 s * 44100 gives 2,646,000 frames and 5,292,000
    // samples.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    std::uint32_t noise = 12345; // a fixed sequence: the same track every run
    for (int i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        // Bars last two seconds and the four chords repeat every eight: t = 9 gives 4 % 4 = 0, the
        // first chord again.
        const int bar = static_cast<int>(t / 2.0) % 4;
        const double sinceBeat = std::fmod(t, kBeatSeconds);
        const double sinceEighth = std::fmod(t, kBeatSeconds / 2.0);
        const double sinceSixteenth = std::fmod(t, kBeatSeconds / 4.0);
        const int sixteenth = static_cast<int>(t / (kBeatSeconds / 4.0));

        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed type
        // would overflow with undefined behaviour.
        noise = noise * 1664525u + 1013904223u;
        // Drops the low eight bits, the least random ones in a generator of this kind, and maps
        // the remaining 24 to the range from -1 up to just under 1.
        const double white = static_cast<double>(noise >> 8) / double(1 << 24) * 2.0 - 1.0;
        // Silent for the first half of the beat, then a noise burst that decays within a few
        // hundredths of a second, so the hat falls between kicks.
        const double hat = sinceBeat >= kBeatSeconds / 2.0
                               ? 0.12 * white * std::exp(-(sinceBeat - kBeatSeconds / 2.0) / 0.02)
                               : 0.0;
        const double bass =
            0.22 * Saw(2.0 * kPi * Frequency(kBassNotes[bar]) * t) * Envelope(sinceEighth, 0.15);
        // At t = 1.3 the sixteenth is 10, the pattern step 10 % 8 = 2 and the bar 0, which selects
        // note 76.
        const int arpNote = kArpNotes[bar][kArpPattern[sixteenth % 8]];
        const double arpPhase = 2.0 * kPi * Frequency(arpNote) * t;
        const double arp = 0.13 * (std::sin(arpPhase) + 0.3 * std::sin(2.0 * arpPhase)) *
                           Envelope(sinceSixteenth, 0.07);
        // The arpeggio moves from side to side; everything else is centred.
        const double pan = 0.5 + 0.35 * std::sin(2.0 * kPi * t / 4.0);
        const double centre = Kick(sinceBeat) + hat + bass;
        // Stays at 1 until the last two seconds, then falls linearly to silence: 0.5 at 59 s.
        const double fade = std::clamp((kMusicLength - t) / 2.0, 0.0, 1.0);
        // The two arpeggio gains add up to 2, so a centred pan of 0.5 leaves each at 1. tanh
        // limits the sum smoothly to within -1 and 1, so the scale of 26000 below cannot overflow
        // 16 bits.
        const double left = std::tanh(centre + arp * (1.0 - pan) * 2.0) * fade;
        const double right = std::tanh(centre + arp * pan * 2.0) * fade;
        samples[2 * i] = static_cast<std::int16_t>(std::lround(left * 26000.0));
        samples[2 * i + 1] = static_cast<std::int16_t>(std::lround(right * 26000.0));
    }
    return samples;
}

// [SECTION] the video clip

void DrawClipFrame(int k, std::uint8_t* rgb)
{
    const double t = static_cast<double>(k) / kClipFps;
    // A ring bursts from the centre on every beat and fades before the next.
    const int framesPerBeat = static_cast<int>(std::lround(kBeatSeconds * kClipFps));
    // Runs from 0 to 11/12 over the 12 frames of a beat, so the radius grows from 10 to 92.5
    // pixels before the next ring starts.
    const double beat = static_cast<double>(k % framesPerBeat) / framesPerBeat;
    const double radius = 10.0 + beat * 90.0;
    for (int y = 0; y < kClipHeight; ++y)
        for (int x = 0; x < kClipWidth; ++x)
        {
            const double v = std::sin(x * 0.06 + t * 2.0) + std::sin(y * 0.08 - t * 1.5) +
                             std::sin((x + y) * 0.04 + t);
            const double d = std::hypot(x - kClipWidth / 2.0, y - kClipHeight / 2.0);
            // A soft band around the radius, a few pixels wide, whose brightness drops to 1/12 by
            // the beat's last frame.
            const double ring = std::exp(-std::pow((d - radius) / 5.0, 2.0)) * (1.0 - beat);
            // Rows are packed without padding, so the caller's buffer must hold 160 * 120 * 3 =
            // 57600 bytes.
            std::uint8_t* p = rgb + (static_cast<std::size_t>(y) * kClipWidth + x) * 3;
            for (int c = 0; c < 3; ++c)
            {
                // The offset of 2.1 radians, about a third of a turn, separates the three colour
                // channels. The base stays between 0.1 and 0.9, so only the added ring needs
                // clamping, and only from above.
                const double base = 0.5 + 0.4 * std::sin(v * kPi / 1.5 + c * 2.1);
                p[c] = static_cast<std::uint8_t>(std::lround(255.0 * std::min(1.0, base + ring)));
            }
        }
}

std::vector<std::string> MediaSampleFiles()
{
    return {kMusicFile, kClipFile};
}

// Stops at the first failure; if the clip fails, the music file has already been written.
bool WriteMediaFiles(std::string* error)
{
    const std::vector<std::int16_t> music = SynthesiseMusic();
    std::string reason;
    // The count passed is in stereo frames, hence half the number of samples.
    if (!Orka::Media::WriteAudioFile(kMusicFile, music.data(), music.size() / 2, reason, 64000))
        return Fail(error, std::string("cannot write ") + kMusicFile + ": " + reason);
    if (!Orka::Media::WriteVideoFile(kClipFile, kClipWidth, kClipHeight, kClipFps, kClipFrames,
                                     DrawClipFrame, reason))
        return Fail(error, std::string("cannot write ") + kClipFile + ": " + reason);
    return true;
}

// [SECTION] the demo's music, beat and clip

bool AddMusicAndVideo(Lumo::CDocument& document, std::string* error)
{
    using namespace Lumo;
    CGroup* main = document.FindGroup("main");
    IEffect* twister = nullptr;
    for (IEffect* effect : main ? main->m_Effects : std::vector<IEffect*>{})
        if (effect->m_Name == "twister")
            twister = effect;
    // The deform modifier is looked up by its position in the mesh, so its type name is checked
    // before anything is added to the document.
    IMeshModifier* deform = document.GetMeshModifier("twister", 2);
    if (!twister || !deform || deform->GetTypeName() != "Lumo::CMeshModifierDeform")
        return Fail(error, "the twisted mesh is missing");

    // Building the demo plays nothing: the effect's audio set-up stays silent.
    const auto mode = Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Silent);
    // main cannot be null here, because twister was found among its effects.
    IEffect* music =
        document.CreateEffect("Lumo::CEffectBass", "music", "main", 0.0, main->m_Length, 0);
    // Output is shut down while still silent, then the earlier mode is restored. Both happen
    // before the null check, so a failed creation leaves the mode restored too.
    Orka::Audio::ShutdownOutput();
    Orka::Audio::SetOutputMode(mode);
    if (!music)
        return Fail(error, "cannot create the music effect");
    music->SetValue<std::string>("FileName", kMusicFile);

    // The beat: a curve with a key every half beat over the twisted mesh's
    // section, high on the beat and low between, added to the mesh's noise.
    CCurve* beat = document.CreateCurve("beat");
    ILumoModifier* pulse = document.CreateOperateModifier("Lumo::CModifierOperate", "pulse");
    if (!beat || !pulse)
        return Fail(error, "cannot create the beat");
    beat->m_Start = twister->m_Start;
    beat->m_End = twister->m_End;
    beat->m_Scale = 0.08f;
    // Rounds rather than truncates, so a quotient just below a whole number does not lose a key.
    // An eight-second section would get 8 / 0.25 = 32 keys.
    const int keys =
        static_cast<int>(std::lround((beat->m_End - beat->m_Start) / (kBeatSeconds / 2.0)));
    for (int i = 0; i < keys; ++i)
        beat->AddKey(i % 2 == 0 ? 1.0f : 0.0f, 0.5f);
    // The bindings are text that names other objects: "beat" and "pulse" must match the names
    // given at creation above.
    if (auto* input = pulse->FindVariable("fop1"))
        input->SetFromText(".beat.x");
    pulse->SetValue("fop2", 0.1f);
    if (auto* noise = deform->FindVariable("noise"))
        noise->SetFromText(".pulse.sum");

    // The clip on the twisted mesh at the end of its section, over the grown
    // texture (a later shader effect of the same layer wins).
    if (!document.CreateTexture("clip") ||
        !document.AddTextureModifier("clip", "Lumo::CTextureModifierFile"))
        return Fail(error, "cannot make the clip texture");
    // Index 0 is the modifier added just above to the new texture.
    document.GetTextureModifier("clip", 0)->SetValue<std::string>("filename", kClipFile);
    IEffect* video = document.CreateEffect("Lumo::CEffectShader", "video", "main", kVideoStart,
                                           twister->m_End, 1);
    if (!video)
        return Fail(error, "cannot create the clip's shader effect");
    video->SetValue<std::string>("texture", "clip");
    video->SetValue<std::string>("Technique", "Textured");
    return true;
}

} // namespace PyreSample

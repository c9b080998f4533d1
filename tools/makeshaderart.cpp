// makeshaderart DIRECTORY
// Writes the shader-art sample demo into DIRECTORY, normally
// samples/shader-art: "music.mp3" (a synthesised 16-second track at 120 beats
// per minute), "art.json" (a shader in the web form: Buffer A draws rings
// that follow the music's sound texture over its own last frame, the Image
// pass shows Buffer A) and "demo.dem" (the music, the shader imported as the
// importer does, and its uniform "pulse" bound to the timed-key curve "beat",
// 1 on every beat falling to 0 within half a beat).

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/ShaderArtImport.h"
#include "lumo/document/Tempo.h"
#include "lumo/document/TimedCurve.h"
#include "orka/audio/AudioOutput.h"
#include "orka/media/MediaWriter.h"
#include "orka/system/MessageBox.h"
#include "program/Builders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A whole number of beats and of the two-second bars in WriteMusic: 32 beats, 8 bars, so the four
// bass notes go round exactly twice.
constexpr double kLength = 16.0;
constexpr double kBeat = 0.5; // 120 beats per minute
constexpr int kRate = 44100;
constexpr const char* kMusicFile = "music.mp3";
constexpr const char* kShaderFile = "art.json";
constexpr double kPi = std::numbers::pi;

// Both passes read pulse without declaring it, and BuildDemo looks the uniform up by this name, so
// a rename has to reach all of them.
const char* const kCommon =
    R"(// 1 on every beat, falling to 0 within half a beat: a parameter of the
// effect, bound to the timed-key curve "beat".
uniform float pulse;
)";

// Each pixel reads the last frame from a point nearer the centre (0.985 of its distance, 0.965 on
// the beat), so trails drift outwards. The factor 0.95 bounds the feedback: a steady addition of x
// settles at x / (1 - 0.95) = 20x. The channel numbers must match the inputs listed in
// WriteShader.
const char* const kBufferA =
    R"(// Rings from the music over this buffer's own last frame, pulled towards
// the centre and turned a little: the trails are the feedback.
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 uv = fragCoord / iResolution.xy;
    float a = 0.01 + 0.03 * pulse;
    vec2 c = mat2(cos(a), -sin(a), sin(a), cos(a)) * (uv - 0.5) * (0.985 - 0.02 * pulse);
    vec3 last = texture(iChannel0, c + 0.5).rgb * 0.95;

    // Row 0 of the sound texture is the spectrum, row 1 the waveform.
    float bass = texture(iChannel1, vec2(0.01, 0.25)).x;
    float mids = texture(iChannel1, vec2(0.12, 0.25)).x;
    float wave = texture(iChannel1, vec2(uv.x, 0.75)).x;

    vec2 p = (fragCoord - 0.5 * iResolution.xy) / iResolution.y;
    float r = length(p);
    float ring = smoothstep(0.015, 0.0, abs(r - 0.1 - 0.3 * bass));
    float line = smoothstep(0.012, 0.0, abs(uv.y - wave));
    vec3 hue = 0.5 + 0.5 * cos(6.2831 * (0.1 * iTime + r + vec3(0.0, 0.33, 0.67)));
    fragColor = vec4(last + hue * ring * (0.3 + mids + pulse) + vec3(0.2, 0.5, 1.0) * line * 0.4,
                     1.0);
}
)";

// The feedback sum can go well above 1; col / (1 + col) brings it below 1, for example 20 becomes
// about 0.95, before the beat brightens it by up to half.
const char* const kImage = R"(// Buffer A of this frame, its sum kept in range and lit on the beat.
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec3 col = texture(iChannel0, fragCoord / iResolution.xy).rgb;
    col = col / (1.0 + col) * (1.0 + 0.5 * pulse);
    fragColor = vec4(pow(col, vec3(0.8)), 1.0);
}
)";

// Returns false so that a bool function can report and leave in one statement; main discards that
// value with a comma and returns 1 instead.
bool Fail(const std::string& what)
{
    std::fprintf(stderr, "makeshaderart: %s\n", what.c_str());
    return false;
}

// The channel is the N of iChannelN in the pass's code. The "vflip" value is the string "true",
// not a JSON boolean.
nlohmann::json Input(int channel, const char* type, const char* id)
{
    return {{"channel", channel},
            {"type", type},
            {"id", id},
            {"filepath", ""},
            {"sampler", {{"filter", "linear"}, {"wrap", "clamp"}, {"vflip", "true"}}}};
}

bool WriteShader()
{
    // A brace list becomes a JSON object only if each element is a pair starting with a string,
    // otherwise an array, so the nesting depth matters. Buffer A's output id is also its own input
    // 0 and the Image pass's input 0: that shared id makes both the feedback and the hand-over.
    const nlohmann::json shader = {
        {"Shader",
         {{"ver", "0.1"},
          {"info", {{"name", "beat rings"}, {"description", "the shader-art sample"}}},
          {"renderpass",
           {{{"type", "common"},
             {"name", "Common"},
             {"code", kCommon},
             {"inputs", {}},
             {"outputs", {}}},
            {{"type", "buffer"},
             {"name", "Buffer A"},
             {"code", kBufferA},
             {"inputs", {Input(0, "buffer", "4dXGR8"), Input(1, "music", "music")}},
             {"outputs", {{{"id", "4dXGR8"}, {"channel", 0}}}}},
            {{"type", "image"},
             {"name", "Image"},
             {"code", kImage},
             {"inputs", {Input(0, "buffer", "4dXGR8")}},
             {"outputs", {{{"id", "4dfGRr"}, {"channel", 0}}}}}}}}}};
    std::ofstream out(kShaderFile, std::ios::binary);
    out << shader.dump(1) << "\n";
    return out.good() || Fail(std::string("cannot write ") + kShaderFile);
}

// A kick on every beat, a hat between, a bass line and a high tone over two
// chords; the same samples on every run.
bool WriteMusic()
{
    const int frames = int(kLength * kRate);
    std::vector<std::int16_t> samples(std::size_t(frames) * 2);
    const double bassNotes[] = {55.0, 55.0, 65.41, 49.0};
    // A fixed seed and wrapping 32-bit arithmetic give the same noise on every run.
    std::uint32_t noise = 4242;
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / kRate;
        const double sinceBeat = std::fmod(t, kBeat);
        // A bar is four beats, two seconds: t = 5.3 gives bar 2, the 65.41 Hz note.
        const int bar = int(t / 2.0) % 4;
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits, scaled to -1 up to but not including 1; the low bits of such a
        // generator repeat too soon.
        const double white = double(noise >> 8) / double(1 << 24) * 2.0 - 1.0;
        // The bracket is a phase in cycles, not a frequency. Its slope is the pitch, which starts
        // near 50 + 2 / 0.03 = 117 Hz and drops to 50 Hz.
        const double kick =
            0.9 *
            std::sin(2.0 * kPi * (50.0 * sinceBeat + 2.0 * (1.0 - std::exp(-sinceBeat / 0.03)))) *
            std::exp(-sinceBeat / 0.15);
        const double hat =
            sinceBeat >= kBeat / 2 ? 0.1 * white * std::exp(-(sinceBeat - kBeat / 2) / 0.02) : 0.0;
        const double sinceEighth = std::fmod(t, kBeat / 2);
        const double bass = 0.25 * std::sin(2.0 * kPi * bassNotes[bar] * t) *
                            std::min(1.0, sinceEighth / 0.005) * std::exp(-sinceEighth / 0.2);
        // Eight times the bass frequency is three octaves up (55 Hz gives 440 Hz), swelling and
        // fading every four seconds.
        const double lead = 0.08 * std::sin(2.0 * kPi * bassNotes[bar] * 8.0 * t) *
                            (0.5 + 0.5 * std::sin(2.0 * kPi * t / 4.0));
        const double fade = std::clamp((kLength - t) / 1.0, 0.0, 1.0);
        // The parts can add up to at most 1.33; tanh keeps the sum within 1, so the scaled sample
        // stays within 26000 and fits 16 bits.
        const double v = std::tanh(kick + hat + bass + lead) * fade;
        samples[2 * std::size_t(i)] = samples[2 * std::size_t(i) + 1] =
            std::int16_t(std::lround(v * 26000.0));
    }
    std::string reason;
    // The length is given in frames, half the number of interleaved samples.
    if (!Orka::Media::WriteAudioFile(kMusicFile, samples.data(), std::size_t(frames), reason,
                                     64000))
        return Fail(std::string("cannot write ") + kMusicFile + ": " + reason);
    return true;
}

// Needs art.json in the current directory, so it runs after WriteShader.
bool BuildDemo()
{
    using namespace Lumo;
    CDocument document;
    CGroup* main = document.FindGroup("main");
    if (!main)
        return Fail("the new document has no group main");
    main->m_Length = kLength;
    // The music effect is created under silent output, and the earlier mode is put back before the
    // null check so that a failure restores it too.
    const auto mode = Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Silent);
    IEffect* music = document.CreateEffect("Lumo::CEffectBass", "music", "main", 0.0, kLength, 0);
    Orka::Audio::ShutdownOutput();
    Orka::Audio::SetOutputMode(mode);
    if (!music)
        return Fail("cannot create the music effect");
    music->SetValue<std::string>("FileName", kMusicFile);

    std::string error;
    if (!ImportShaderArt(document, kShaderFile, &error))
        return Fail(error);
    // Taking the last effect relies on the import having just added it to main; create nothing
    // else there in between.
    IEffect* art = main->m_Effects.back();

    STempo tempo;
    tempo.bpm = float(60.0 / kBeat);
    CTimedCurve* beat = document.CreateTimedCurve("beat");
    if (!document.SetTempo(tempo) || beat == nullptr)
        return Fail("cannot make the beat curve");
    // Key times are in beats, not seconds: beat 3 is at 1.5 s. Each beat falls linearly from 1 to
    // 0 by its half, then the step key holds 0 until the next.
    for (int b = 0; b < int(kLength / kBeat); ++b)
    {
        beat->AddKey({double(b), {1.0f, 0.0f, 0.0f}, ETimedKind::Linear});
        beat->AddKey({b + 0.5, {0.0f, 0.0f, 0.0f}, ETimedKind::Step});
    }
    auto* pulse = art->FindVariable("pulse");
    if (pulse == nullptr)
        return Fail("the shader has no uniform pulse");
    // Binds to the curve's x, the one component the keys above vary.
    pulse->SetFromText(".beat.x");
    if (!document.SaveDemo("demo.dem"))
        return Fail("cannot save demo.dem");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argc > 0 ? argv[0] : "makeshaderart");
        return 2;
    }
    std::error_code ec;
    fs::create_directories(argv[1], ec);
    const fs::path previous = fs::current_path();
    // This call overwrites ec, but a directory that could not be created cannot be entered either,
    // so one check covers both.
    fs::current_path(argv[1], ec);
    if (ec)
        return Fail(std::string("cannot enter ") + argv[1] + ": " + ec.message()), 1;
    const PyreApp::CStartupBuilders builders{};
    std::string messages;
    // The handler refers to the local messages, so the previous one must be restored before main
    // returns.
    Orka::MessageBoxHandler handler = Orka::SetMessageBoxHandler(
        [&messages](std::string_view caption, std::string_view text)
        { messages.append(caption).append(": ").append(text).append("\n"); });
    // The order matters: the demo is built from the files written before it, and the first failure
    // stops the rest.
    const bool ok = WriteMusic() && WriteShader() && BuildDemo();
    Orka::SetMessageBoxHandler(std::move(handler));
    fs::current_path(previous, ec);
    // A message box text counts as failure even when all three steps returned true.
    if (!ok || !messages.empty())
        return Fail(messages.empty() ? "failed" : messages), 1;
    for (const char* file : {kMusicFile, kShaderFile, "demo.dem"})
        std::printf("%s/%s\n", argv[1], file);
    return 0;
}

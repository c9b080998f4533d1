// Shader-art effects against the same fragment programs drawn with plain
// OpenGL on the same context into the same target, frames paired (an engine
// frame, then a direct frame, each ended with glFinish) so that the ratio of
// their median frame times is what the effect adds:
//   - one image pass over the whole 4:3 area (goal: at most 1.1x);
//   - four buffers, each reading its own last frame and the buffer before
//     it, plus the image (goal: at most 1.15x the direct five passes);
// and the sound texture's cost a frame (analysis and upload; goal at most
// 0.2 ms). The ratios and the sound cost are the "ratio" and "ms" counters.

#include "bench/GlTwin.h"
#include "bench/Median.h"
#include "lumo/document/Document.h"
#include "lumo/effects/SoundTexture.h"
#include "orka/media/MediaWriter.h"
#include "orka/pyre/Pyre.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <epoxy/gl.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Each benchmark writes its input into a temporary directory and points the document code at it.
// The two shader benchmarks give the same mainImage text to both sides: as a file to the effect,
// and through DirectFragment and BuildDirect to the twin. Paired then alternates the sides and
// turns the two lists of times into counters. All three share one Context(), called before any
// other set-up, and that set-up stays outside the timed loop.
constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 240;
using Clock = std::chrono::steady_clock;

// Some work per pixel, as public shaders do: a few octaves of waves.
const char* const kImageCode = R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 uv = fragCoord / iResolution.xy;
    vec3 col = vec3(0.0);
    for (int i = 1; i <= 8; ++i)
        col += 0.5 / float(i) * (0.5 + 0.5 * cos(float(i) * (uv.xyx * 6.0 + iTime) + vec3(0, 2, 4)));
    fragColor = vec4(col, 1.0);
}
)";

// Buffer k: its own last frame faded, plus the buffer before it (this
// frame's), plus waves.
std::string BufferCode(int k)
{
    // The weights sum to 0.95 and the wave adds at most 0.05, so values that start within -1..1
    // stay there however often the feedback repeats. k makes each buffer a different program.
    return "void mainImage(out vec4 c, in vec2 p)\n{\n    vec2 uv = p / iResolution.xy;\n"
           "    c = texture(iChannel0, uv) * 0.9 + texture(iChannel1, uv) * 0.05 +\n"
           "        vec4(0.05 * sin(uv.x * 20.0 + iTime + " +
           std::to_string(k) + ".0));\n}\n";
}

const char* const kBufferImageCode = R"(
void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p / iResolution.xy); })";

// One triangle covers the target without a vertex buffer: IDs 0, 1 and 2 give the corners (-1,-1),
// (3,-1) and (-1,3), and clipping cuts off what lies outside.
const char* const kDirectVertex = R"(#version 330 core
void main()
{
    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
    gl_Position = vec4(corner, 0.0, 1.0);
})";

std::string DirectFragment(const std::string& code)
{
    return "#version 330 core\nuniform vec3 iResolution;\nuniform float iTime;\n"
           "uniform sampler2D iChannel0;\nuniform sampler2D iChannel1;\nout vec4 outColor;\n" +
           code +
           "\nvoid main() { vec4 c = vec4(0.0, 0.0, 0.0, 1.0); mainImage(c, gl_FragCoord.xy); "
           "outColor = c; }\n";
}

// Member order matters: in is built from dir's path, and gl comes before pyre. Destruction runs
// backwards, so the engine goes while its device still exists.
struct SContext
{
    SContext()
    {
        pyre = std::make_unique<Orka::Pyre::CPyre>();
        pyre->SetDevice(gl.Device());
        pyre->OnRestoreDevice();
    }
    const PyreApp::CStartupBuilders builders{};
    PyreTest::CGlTestContext gl{kWidth, kHeight};
    std::unique_ptr<Orka::Pyre::CPyre> pyre;
    PyreTest::CDebugCapture debug;
    PyreTest::CTempDir dir{"pyre-shader-bench"};
    PyreTest::CInDirectory in{dir.Path()};
};

SContext& Context()
{
    // Built at the first call and kept until the program exits, so listing the benchmarks without
    // running them creates no GL context.
    static SContext context;
    return context;
}

// A plain handle that does not own its program: the benchmark that built it deletes it. glUniform
// calls ignore a location of -1.
struct SDirectPass
{
    GLuint program = 0;
    GLint resolution = -1, time = -1;
};

SDirectPass BuildDirect(const std::string& code)
{
    SDirectPass p;
    p.program = PyreBench::LinkProgram(kDirectVertex, DirectFragment(code).c_str());
    p.resolution = glGetUniformLocation(p.program, "iResolution");
    p.time = glGetUniformLocation(p.program, "iTime");
    // glUniform calls write to the program in use, so it is selected first. The program stores its
    // sampler units, so setting them once serves every later draw.
    glUseProgram(p.program);
    glUniform1i(glGetUniformLocation(p.program, "iChannel0"), 0);
    glUniform1i(glGetUniformLocation(p.program, "iChannel1"), 1);
    return p;
}

void DrawDirect(const SDirectPass& p, float t)
{
    glUseProgram(p.program);
    glUniform3f(p.resolution, float(kWidth), float(kHeight), 1.0f);
    glUniform1f(p.time, t);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Runs paired frames: the engine's (the document at the time) and the
// direct one; reports the ratio of their medians.
template <typename Direct>
void Paired(benchmark::State& state, Lumo::CDocument& doc, Direct&& direct)
{
    SContext& c = Context();
    std::vector<double> engine, plain;
    int frame = 0;
    for (auto _ : state)
    {
        // Both sides get the same time, stepped at 30 frames a second whatever the real speed:
        // frame 45 is drawn at 1.5 s.
        const double t = frame++ / 30.0;
        auto start = Clock::now();
        c.gl.Device()->SetViewport(c.pyre->GetFittedViewport());
        doc.RunDemo(t);
        // Without this wait the clock would stop once the commands are queued, and the engine's
        // remaining work would be counted in the direct frame.
        glFinish();
        engine.push_back(Seconds(start));
        {
            // Created before the clock restarts and destroyed after the time is stored, so the
            // guard's own cost counts for neither side.
            PyreBench::CGlStateGuard guard;
            start = Clock::now();
            direct(float(t));
            glFinish();
            plain.push_back(Seconds(start));
        }
    }
    // Medians keep a few slow frames from moving the result. The library's own time column covers
    // both frames together, so only these counters compare them: 2.2 ms against 2.0 ms gives 1.1.
    state.counters["ratio"] = PyreBench::Median(engine) / PyreBench::Median(plain);
    state.counters["engine_ms"] = PyreBench::Median(engine) * 1e3;
    state.counters["direct_ms"] = PyreBench::Median(plain) * 1e3;
}

void OnePass(benchmark::State& state)
{
    SContext& c = Context();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // effect is given its name.
    std::ofstream(c.dir / "one.glsl") << kImageCode;
    Lumo::CDocument doc;
    doc.CreateEffect("Lumo::CEffectShaderArt", "art", "main", 0, 1000, 0)
        ->SetValue<std::string>("source", "one.glsl");
    const SDirectPass pass = BuildDirect(kImageCode);
    Paired(state, doc,
           [&](float t)
           {
               glBindFramebuffer(GL_FRAMEBUFFER, 0);
               glViewport(0, 0, kWidth, kHeight);
               glDisable(GL_BLEND);
               glDisable(GL_DEPTH_TEST);
               glDisable(GL_SCISSOR_TEST);
               glDisable(GL_CULL_FACE);
               DrawDirect(pass, t);
           });
    glDeleteProgram(pass.program);
}
BENCHMARK(OnePass)->Unit(benchmark::kMillisecond)->Iterations(120);

void FourBuffersAndImage(benchmark::State& state)
{
    SContext& c = Context();
    const char* ids[] = {"4dXGR8", "XsXGR8", "4sXGR8", "XdfGR8"};
    std::string passes;
    for (int k = 0; k < 4; ++k)
    {
        std::string code = BufferCode(k);
        std::string escaped;
        // A JSON string cannot hold raw line breaks. Escaping just them is enough because the
        // shader code has no quotes or backslashes.
        for (char ch : code)
            escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        // Channel 0 names the buffer's own output and channel 1 the one before it, wrapping round:
        // k = 0 takes ids[3], k = 1 takes ids[0]. The image pass follows the last comma.
        passes +=
            std::string(R"({"type": "buffer", "name": "", "code": ")") + escaped +
            R"(", "inputs": [{"channel": 0, "type": "buffer", "id": ")" + ids[k] +
            R"(", "sampler": {"filter": "linear", "wrap": "clamp"}}, {"channel": 1, "type": "buffer", "id": ")" +
            ids[(k + 3) % 4] +
            R"(", "sampler": {"filter": "linear", "wrap": "clamp"}}], "outputs": [{"id": ")" +
            ids[k] + R"(", "channel": 0}]},)";
    }
    std::string image;
    for (char ch : std::string(kBufferImageCode))
        image += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    std::ofstream(c.dir / "five.json")
        << R"({"info": {}, "renderpass": [)" << passes
        << R"({"type": "image", "name": "Image", "code": ")" << image
        << R"(", "inputs": [{"channel": 0, "type": "buffer", "id": "XdfGR8", "sampler": {"filter": "linear", "wrap": "clamp"}}]}]})";
    Lumo::CDocument doc;
    doc.CreateEffect("Lumo::CEffectShaderArt", "art", "main", 0, 1000, 0)
        ->SetValue<std::string>("source", "five.json");

    // The direct twin: the same five programs, two float pictures a buffer.
    std::array<SDirectPass, 5> direct;
    for (int k = 0; k < 4; ++k)
        direct[std::size_t(k)] = BuildDirect(BufferCode(k));
    direct[4] = BuildDirect(kBufferImageCode);
    GLuint textures[8], framebuffers[8];
    glGenTextures(8, textures);
    glGenFramebuffers(8, framebuffers);
    GLint previousTexture = 0, previousFramebuffer = 0;
    // This set-up runs outside Paired's state guard, so the bindings it changes are saved and put
    // back by hand.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    for (int i = 0; i < 8; ++i)
    {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kWidth, kHeight, 0, GL_RGBA, GL_FLOAT, nullptr);
        // The default minifying filter needs mipmaps; with level 0 alone the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    // Buffer k owns pictures 2k and 2k+1, and latest[k] tells which was drawn last. It outlives
    // the lambda's calls, so each frame continues from the one before.
    std::array<int, 4> latest{};
    Paired(state, doc,
           [&](float t)
           {
               glDisable(GL_BLEND);
               glDisable(GL_DEPTH_TEST);
               glDisable(GL_SCISSOR_TEST);
               glDisable(GL_CULL_FACE);
               glViewport(0, 0, kWidth, kHeight);
               for (int k = 0; k < 4; ++k)
               {
                   // Picks the half not drawn last, as sampling a texture while rendering into it
                   // is undefined. With latest[1] = 0, buffer 1 writes picture 3 and reads picture
                   // 2.
                   const int write = k * 2 + (1 - latest[std::size_t(k)]);
                   glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[write]);
                   glActiveTexture(GL_TEXTURE0);
                   glBindTexture(GL_TEXTURE_2D, textures[k * 2 + latest[std::size_t(k)]]);
                   const int before = (k + 3) % 4;
                   glActiveTexture(GL_TEXTURE1);
                   // For k = 0 the buffer before is 3, not yet drawn in this frame, so its last
                   // frame is read; for the others latest has already flipped and gives this
                   // frame's picture.
                   glBindTexture(GL_TEXTURE_2D, textures[before * 2 + latest[std::size_t(before)]]);
                   DrawDirect(direct[std::size_t(k)], t);
                   latest[std::size_t(k)] ^= 1;
               }
               glBindFramebuffer(GL_FRAMEBUFFER, 0);
               glActiveTexture(GL_TEXTURE0);
               glBindTexture(GL_TEXTURE_2D, textures[6 + latest[3]]);
               DrawDirect(direct[4], t);
               glActiveTexture(GL_TEXTURE1);
               glBindTexture(GL_TEXTURE_2D, 0);
               glActiveTexture(GL_TEXTURE0);
           });
    glDeleteFramebuffers(8, framebuffers);
    glDeleteTextures(8, textures);
    for (const SDirectPass& p : direct)
        glDeleteProgram(p.program);
}
BENCHMARK(FourBuffersAndImage)->Unit(benchmark::kMillisecond)->Iterations(60);

void SoundTexture(benchmark::State& state)
{
    SContext& c = Context();
    // 20 seconds of interleaved stereo at 44.1 kHz, 882,000 frames. The timed loop ends at 1 + 299
    // / 30, about 11 s, well inside the tone.
    std::vector<std::int16_t> samples(44100 * 2 * 20);
    for (std::size_t f = 0; f < samples.size() / 2; ++f)
        samples[2 * f] = samples[2 * f + 1] =
            std::int16_t(12000 * std::sin(2.0 * 3.14159265 * 440.0 * double(f) / 44100.0));
    std::string error;
    Orka::Media::WriteAudioFile((c.dir / "tone.wav").string(), samples.data(), samples.size() / 2,
                                error);
    Lumo::CSoundTexture sound;
    sound.Update("tone.wav", 0.0); // decodes the music once
    std::vector<double> times;
    int frame = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        sound.Update("tone.wav", 1.0 + frame++ / 30.0);
        times.push_back(Seconds(start));
    }
    state.counters["ms"] = PyreBench::Median(times) * 1e3;
}
BENCHMARK(SoundTexture)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();

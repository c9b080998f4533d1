// Engine drawing cost against the same work written directly against OpenGL,
// measured in the same run on the same context:
//   - 10,000 screen-space quads per frame (DrawQuad against a streaming VBO),
//   - one 300,000-vertex mesh buffer rewritten and drawn per frame,
// and the frame rate of an empty editor frame at 1024x768 headless.
// Every frame ends with glFinish so that the GPU work is counted. The goal is
// an engine cost of at most 1.3 times the direct cost; the ratios are printed
// after the runs (the medians with --benchmark_repetitions=N).

#include "lumo/editor/Lumo.h"
#include "orka/app/Shell.h"
#include "orka/pyre/MeshBuffer.h"
#include "orka/pyre/Pyre.h"
#include "orka/system/MessageBox.h"
#include "tests/device/GlTestContext.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <epoxy/gl.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Orka::Pyre;
using namespace Orka::Pyre::Device;

namespace
{

constexpr int kQuads = 10000;
constexpr std::uint32_t kMeshVertices = 300000;
constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;

// One offscreen context for the whole run, with the editor application (and
// so the engine) over its device.
struct SContext
{
    PyreTest::CGlTestContext gl{kWidth, kHeight};
    std::unique_ptr<Lumo::CLumo> lumo;

    SContext()
    {
        if (!gl.Ok())
            return;
        Orka::SetMessageBoxHandler([](std::string_view, std::string_view) {});
        lumo = std::make_unique<Lumo::CLumo>();
        lumo->SetDevice(gl.Device());
        Orka::App::ShellDeviceCreated(*lumo);
        Orka::App::ShellDeviceReset(*lumo);
    }
};

SContext& Context()
{
    static SContext context;
    return context;
}

// The engine's mesh picture of frame 0, to check that the direct GL side draws
// the same picture (the comparison is only fair when both do the same work).
std::vector<std::uint8_t> g_EngineMeshPicture;

std::vector<std::uint8_t> ReadBackBuffer()
{
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

GLuint Link(const char* vs, const char* fs)
{
    GLuint program = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    return program;
}

// Quad positions spread over the screen, 8x8 pixels each.
TRect QuadRect(int i)
{
    const float x = static_cast<float>(i % 100) / 100.0f;
    const float y = static_cast<float>(i / 100 % 100) / 100.0f;
    return {x, x + 8.0f / kWidth, y, y + 8.0f / kHeight};
}

void BM_EngineDrawQuad(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    IDevice& dev = *c.gl.Device();
    CPyre& pyre = *c.lumo;
    dev.SetViewport(pyre.GetFittedViewport());
    pyre.SetSceneTexture(nullptr);
    pyre.DrawQuad(QuadRect(0), 0xFF00FF00);
    glFinish();
    for (auto _ : state)
    {
        dev.Clear(kClearTarget, 0xFF000000, 1.0f);
        for (int i = 0; i < kQuads; ++i)
            pyre.DrawQuad(QuadRect(i), 0xFF00FF00);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_DirectGlQuad(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    const GLuint program = Link(R"(#version 330 core
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUv;
uniform vec2 size;
out vec4 color;
void main()
{
    color = inColor.bgra;
    gl_Position = vec4((inPos.x + 0.5) / size.x * 2.0 - 1.0, 1.0 - (inPos.y + 0.5) / size.y * 2.0,
                       inPos.z, 1.0);
})",
                                R"(#version 330 core
in vec4 color;
out vec4 outColor;
void main() { outColor = color; })");
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    constexpr GLsizeiptr kRing = 1 << 20;
    glBufferData(GL_ARRAY_BUFFER, kRing, nullptr, GL_STREAM_DRAW);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 28, nullptr);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 28, reinterpret_cast<void*>(16));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(20));
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "size"), float(kWidth), float(kHeight));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, kWidth, kHeight);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glFinish();
    for (auto _ : state)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GLintptr pos = 0;
        for (int i = 0; i < kQuads; ++i)
        {
            const TRect r = QuadRect(i);
            const float x0 = r.left * kWidth, x1 = r.right * kWidth;
            const float y0 = r.top * kHeight, y1 = r.bottom * kHeight;
            const TScreenVertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                                           {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFF00FF00, 1, 0},
                                           {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFF00FF00, 1, 1},
                                           {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFF00FF00, 0, 1}};
            if (pos + GLintptr(sizeof quad) > kRing)
            {
                glBufferData(GL_ARRAY_BUFFER, kRing, nullptr, GL_STREAM_DRAW);
                pos = 0;
            }
            glBufferSubData(GL_ARRAY_BUFFER, pos, sizeof quad, quad);
            glDrawArrays(GL_TRIANGLE_FAN, static_cast<GLint>(pos / 28), 4);
            pos += sizeof quad;
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

// Fills the vertices of frame `frame`: a wavy grid of small triangles.
void FillVertex(std::uint32_t i, int frame, TMeshVertex& v)
{
    const float t = static_cast<float>(frame) * 0.01f;
    const float x = static_cast<float>(i % 600) / 300.0f - 1.0f;
    const float y = static_cast<float>(i / 600) / 250.0f - 1.0f;
    v = {x + 0.002f * static_cast<float>(i % 3),
         y + 0.003f * static_cast<float>(i % 3 == 1),
         0.5f + 0.1f * std::sin(t),
         0,
         0,
         -1,
         0,
         0};
}

void BM_EngineMeshBuffer(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    IDevice& dev = *c.gl.Device();
    CPyre& pyre = *c.lumo;
    dev.SetViewport(pyre.GetFullViewport());
    pyre.SetShader(nullptr, "");
    pyre.SetSceneTexture(nullptr);
    CMeshBuffer buffer;
    buffer.Resize(kMeshVertices);
    // The first draw compiles the program variant: keep it out of the timing.
    buffer.Draw(0.0, true);
    glFinish();
    int frame = 0;
    for (auto _ : state)
    {
        dev.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
        if (buffer.LockForWrite())
        {
            TMeshVertex v;
            for (std::uint32_t i = 0; i < kMeshVertices; ++i)
            {
                FillVertex(i, frame, v);
                buffer.SetVertex(i, v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v);
            }
            buffer.Unlock();
        }
        buffer.Draw(0.0, true);
        glFinish();
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * kMeshVertices);

    dev.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
    if (buffer.LockForWrite())
    {
        TMeshVertex v;
        for (std::uint32_t i = 0; i < kMeshVertices; ++i)
        {
            FillVertex(i, 0, v);
            buffer.SetVertex(i, v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v);
        }
        buffer.Unlock();
    }
    buffer.Draw(0.0, true);
    g_EngineMeshPicture = ReadBackBuffer();
    std::size_t drawn = 0;
    for (std::size_t p = 0; p < g_EngineMeshPicture.size(); p += 4)
        drawn += g_EngineMeshPicture[p] != 0 || g_EngineMeshPicture[p + 1] != 0 ||
                 g_EngineMeshPicture[p + 2] != 0;
    state.counters["drawn_pixels"] = static_cast<double>(drawn);
}

void BM_DirectGlMesh(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    // What the engine's picture needs (no shader, no texture): every vertex
    // transformed by one matrix, every fragment white, depth-tested.
    const GLuint program = Link(R"(#version 330 core
layout(location = 0) in vec3 inPos;
uniform mat4 wvp;
void main() { gl_Position = vec4(inPos, 1.0) * wvp; })",
                                R"(#version 330 core
out vec4 outColor;
void main() { outColor = vec4(1.0); })");
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, kMeshVertices * sizeof(TMeshVertex), nullptr, GL_DYNAMIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    // The same 32-byte vertex layout as the engine's mesh vertices.
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    glUseProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "wvp"), 1, GL_FALSE, identity);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, kWidth, kHeight);
    std::vector<TMeshVertex> vertices(kMeshVertices);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(kMeshVertices / 3 * 3));
    glFinish();
    int frame = 0;
    for (auto _ : state)
    {
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (std::uint32_t i = 0; i < kMeshVertices; ++i)
            FillVertex(i, frame, vertices[i]);
        // Argument 0 rewrites the storage in place; 1 hands GL new storage each
        // frame (orphaning), which is how the device uploads a locked buffer.
        if (state.range(0) == 0)
            glBufferSubData(GL_ARRAY_BUFFER, 0, kMeshVertices * sizeof(TMeshVertex),
                            vertices.data());
        else
            glBufferData(GL_ARRAY_BUFFER, kMeshVertices * sizeof(TMeshVertex), vertices.data(),
                         GL_DYNAMIC_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(kMeshVertices / 3 * 3));
        glFinish();
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * kMeshVertices);

    // Frame 0 again, compared with the engine's picture pixel for pixel.
    if (!g_EngineMeshPicture.empty())
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (std::uint32_t i = 0; i < kMeshVertices; ++i)
            FillVertex(i, 0, vertices[i]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, kMeshVertices * sizeof(TMeshVertex), vertices.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(kMeshVertices / 3 * 3));
        const std::vector<std::uint8_t> direct = ReadBackBuffer();
        std::size_t differing = 0;
        for (std::size_t p = 0; p < direct.size(); p += 4)
            differing += std::memcmp(&direct[p], &g_EngineMeshPicture[p], 3) != 0;
        state.counters["differing_pixels"] = static_cast<double>(differing);
    }
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

// The editor's frame with nothing to play, 1024x768, presented offscreen.
void BM_EmptyEditorFrame(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    double time = 0.0;
    for (auto _ : state)
    {
        Orka::App::ShellFrameRender(*c.lumo, *c.gl.Device(), time);
        SDL_GL_SwapWindow(c.gl.Window());
        glFinish();
        time += 1.0 / 1000.0; // stays far inside the demo's 60 seconds
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Real time per iteration of every run, by benchmark name.
class CRecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0 && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime(); // in the run's time unit
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

// The direct GL runs change GL state behind the device's back (it caches its
// bindings), so they come after every run that goes through the device.
BENCHMARK(BM_EngineDrawQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineMeshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EmptyEditorFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectGlQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectGlMesh)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Run names carry their settings after the given name ("/min_time:...");
    // with --benchmark_repetitions the median of the repetitions is used.
    auto find = [&](const std::string& name)
    {
        double last = 0.0;
        for (const auto& [key, time] : reporter.times)
        {
            if (key.rfind(name + "/", 0) != 0)
                continue;
            if (key.ends_with("real_time_median"))
                return time;
            if (key.ends_with("real_time"))
                last = time;
        }
        return last;
    };
    auto ratio = [&](const char* engine, const char* direct)
    {
        const double e = find(engine);
        const double d = find(direct);
        if (e <= 0.0 || d <= 0.0)
            return;
        const double r = e / d;
        std::printf("%-20s / %-18s = %.2f (goal <= 1.30: %s)\n", engine, direct, r,
                    r <= 1.3 ? "met" : "NOT met");
    };
    ratio("BM_EngineDrawQuad", "BM_DirectGlQuad");
    ratio("BM_EngineMeshBuffer", "BM_DirectGlMesh/0");
    ratio("BM_EngineMeshBuffer", "BM_DirectGlMesh/1");
    if (const double frame = find("BM_EmptyEditorFrame"); frame > 0.0)
        std::printf("empty editor frame 1024x768 headless: %.0f frames per second\n",
                    1000.0 / frame);
    Context().lumo.reset();
    benchmark::Shutdown();
    return 0;
}

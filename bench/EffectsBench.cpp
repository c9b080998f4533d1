// Effect-heavy frames at 1024x768 headless:
//   - a maze frame: the whole maze in view, every floor tile and wall block
//     drawn as a copy of its mesh (about 400 copies),
//   - a particle frame: 200 copies of a box along the helix,
//   - a full-screen image fading in.
// Two yardsticks, each a pair of frames drawn alternately whose median times
// are compared, so that a change of machine load hardly affects the ratio:
//   - the twin: the demo frame as the player draws it (clear, then the demo)
//     against a plain OpenGL twin drawing the same pixels on the same context
//     (checked once per run: "diff_pixels" counts the pixels that differ).
//     Goal: engine frame time at most 1.25 times the twin's.
//   - the empty frame: the editor frame with the scene against the editor
//     frame with nothing playing. Goal: at least 30% of the empty rate.

#include "bench/GlTwin.h"
#include "bench/Median.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/editor/app/Lumo.h"
#include "lumo/effects/EffectDrawVisual.h"
#include "lumo/effects/EffectMaze.h"
#include "lumo/effects/EffectParticle.h"
#include "orka/math/Transform.h"
#include "orka/pyre/MeshBuffer.h"
#include "orka/shell/Shell.h"
#include "orka/system/MessageBox.h"
#include "program/Builders.h"
#include "tests/support/EditorContext.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestMeshes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <epoxy/gl.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Vector = Orka::Math::TVector3<float>;

constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;

// Windows of "main" (demo seconds): nothing plays before kMaze.
constexpr double kMaze = 1000.0;
constexpr double kParticles = 2000.0;
constexpr double kFade = 3000.0;
constexpr double kWindow = 1000.0;

// One offscreen context for the whole run, the editor over it, and a demo
// whose scenes play one after the other.
struct SBuilders
{
    const PyreApp::CStartupBuilders builders{};
};

struct SContext : SBuilders, PyreTest::SEditorContext
{
    Orka::Pyre::CTexture image;
    Lumo::CEffectParticle* particles = nullptr;
    // The faded image's texels, 0x00RRGGBB.
    std::vector<std::uint32_t> texels;
    std::string error;

    // The types are registered before the editor loads its (missing) demo.
    SContext() : SEditorContext(kWidth, kHeight)
    {
        if (!lumo)
        {
            error = gl.Error();
            return;
        }
        if (!Build(lumo->m_Document))
            error = "the benchmark demo could not be built";
        // The first frame sets the demo's time origin.
        Orka::Shell::ShellFrameRender(*lumo, *gl.Device(), 0.0);
    }

    Lumo::IEffect* Add(Lumo::CDocument& doc, const char* type, const char* name, double start,
                       int layer)
    {
        return doc.CreateEffect(type, name, "main", start, start + kWindow, layer);
    }

    bool Camera(Lumo::CDocument& doc, const char* name, double start, const Vector& position,
                const Vector& lookAt)
    {
        Lumo::IEffect* camera = Add(doc, "Lumo::CEffectCamera", name, start, 0);
        if (camera == nullptr)
            return false;
        camera->SetValue("Position", position);
        camera->SetValue("LookAt", lookAt);
        return true;
    }

    bool Build(Lumo::CDocument& doc)
    {
        doc.FindGroup("main")->m_Length = kFade + kWindow;
        for (const auto& [name, size] :
             {std::pair{"tile", 0.95f}, {"block", 1.0f}, {"spark", 0.3f}})
            doc.CreateMesh(name)->AddModifier(std::make_unique<PyreTest::CBoxModifier>(size));

        // The whole maze in view.
        Lumo::IEffect* maze = Add(doc, "Lumo::CEffectMaze", "maze", kMaze, 1);
        if (!Camera(doc, "mazeCamera", kMaze, {0.0f, 22.0f, -20.0f}, {0.0f, -1.0f, 0.0f}) || !maze)
            return false;
        maze->SetValue<std::string>("meshID", "tile");
        maze->SetValue<std::string>("meshID2", "block");

        // Every particle effect made adds up to 200 entries to the table
        // that limits the copies: make sure it holds 200.
        while (Lumo::CEffectParticle::GetParticleTable().size() < 200)
            Lumo::CEffectParticle();
        particles = dynamic_cast<Lumo::CEffectParticle*>(
            Add(doc, "Lumo::CEffectParticle", "sparks", kParticles, 1));
        if (!Camera(doc, "helixCamera", kParticles, {0.0f, 1.5f, -10.0f}, {0.0f, 0.0f, 0.0f}) ||
            !particles)
            return false;
        particles->SetValue("type", 1);
        particles->SetValue<std::string>("mesh_id", "spark");

        // A 256 x 256 image over the whole screen, fading in over the window.
        texels.resize(256 * 256);
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = (i * 2654435761u) & 0xFFFFFF;
        PyreTest::FillTexture(image, 256, texels);
        doc.CreateTexture("image")->AddModifier(
            std::make_unique<PyreTest::CFixedTextureModifier>(&image));
        Lumo::IEffect* fade = Add(doc, "Lumo::CEffectDrawVisual", "fade", kFade, 1);
        if (fade == nullptr)
            return false;
        fade->SetValue<std::string>("texture", "image");
        fade->SetValue("dofade", true);
        fade->SetValue("isin", true);
        fade->SetValue("endfade", float(kWindow));
        return true;
    }

    // One editor frame at demo time t, presented offscreen and finished.
    void Frame(double t)
    {
        Orka::Shell::ShellFrameRender(*lumo, *gl.Device(), t);
        SDL_GL_SwapWindow(gl.Window());
        glFinish();
    }

    // The demo alone at demo time t, drawn as the player draws a frame
    // (without presenting it, so that the picture can be read back).
    void DrawDemo(double t)
    {
        Orka::Pyre::Device::IDevice& device = *gl.Device();
        device.SetViewport(lumo->GetFittedViewport());
        device.Clear(Orka::Pyre::Device::kClearTarget | Orka::Pyre::Device::kClearZBuffer,
                     kClearColor, 1.0f);
        device.BeginScene();
        lumo->m_Document.ResetMeshModifiers();
        lumo->m_Document.RunDemo(t);
        device.EndScene();
    }

    void DemoFrame(double t)
    {
        DrawDemo(t);
        SDL_GL_SwapWindow(gl.Window());
        glFinish();
    }

    static constexpr std::uint32_t kClearColor = 0xFF969696;
};

SContext& Context()
{
    static SContext context;
    return context;
}

using PyreBench::Median;

// [SECTION] the plain OpenGL twins

// What the twins share: a clear like the player's over the whole 4:3 back
// buffer, under a guard that puts the device's GL state back afterwards.
class CTwin
{
public:
    virtual ~CTwin() = default;
    // The picture of demo time t; the engine's frame of t was drawn last.
    virtual void Draw(double t) = 0;

    // The picture of t in the back buffer, not presented.
    void Picture(double t)
    {
        PyreBench::CGlStateGuard guard;
        Clear();
        Draw(t);
    }

    void Frame(double t)
    {
        Picture(t);
        SDL_GL_SwapWindow(Context().gl.Window());
        glFinish();
    }

protected:
    static void Clear()
    {
        constexpr std::uint32_t c = SContext::kClearColor;
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, kWidth, kHeight);
        glDepthMask(GL_TRUE);
        glClearColor(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                     float(c & 0xFF) / 255.0f, float(c >> 24) / 255.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

// Copies of untextured white meshes with depth test, one uniform and one
// draw per copy: the meshes' vertices are copied once into buffers of the twin.
class CMeshTwin : public CTwin
{
public:
    CMeshTwin()
    {
        m_Program = PyreBench::LinkProgram(R"(#version 330 core
layout(location = 0) in vec3 inPosition;
uniform mat4 uWorldViewProj;
void main() { gl_Position = vec4(inPosition.xyz, 1.0) * uWorldViewProj; })",
                                           R"(#version 330 core
out vec4 outColor;
void main() { outColor = vec4(1.0); })");
        m_LocWvp = glGetUniformLocation(m_Program, "uWorldViewProj");
        glGenVertexArrays(1, &m_Vao);
    }
    ~CMeshTwin() override
    {
        for (const TMesh& mesh : m_Meshes)
            glDeleteBuffers(1, &mesh.buffer);
        glDeleteVertexArrays(1, &m_Vao);
        glDeleteProgram(m_Program);
    }
    CMeshTwin(const CMeshTwin&) = delete;
    CMeshTwin& operator=(const CMeshTwin&) = delete;

protected:
    // Copies the evaluated geometry of the document's mesh; its index.
    std::size_t AddMesh(const char* name)
    {
        TMesh mesh;
        Lumo::CLumoMesh* source = Context().lumo->m_Document.FindMesh(name);
        Orka::Pyre::CMeshBuffer* buffer = source != nullptr ? source->Evaluate() : nullptr;
        std::vector<Orka::Pyre::Device::TMeshVertex> vertices;
        if (buffer != nullptr && buffer->LockForRead())
        {
            vertices.resize(buffer->GetVertexCount());
            for (std::uint32_t i = 0; i < buffer->GetVertexCount(); ++i)
                std::memcpy(&vertices[i], buffer->GetVertex(i), sizeof vertices[i]);
            buffer->Unlock();
        }
        glGenBuffers(1, &mesh.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof vertices[0]),
                     vertices.data(), GL_STATIC_DRAW);
        mesh.count = GLsizei(vertices.size());
        m_Meshes.push_back(mesh);
        return m_Meshes.size() - 1;
    }

    // The state every copy draws with.
    void Begin()
    {
        glUseProgram(m_Program);
        glBindVertexArray(m_Vao);
        glEnableVertexAttribArray(0);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        m_Bound = ~std::size_t{0};
        const Orka::Pyre::CPyre& pyre = *Context().lumo;
        m_ViewProjection = pyre.GetView() * pyre.GetProjection();
        m_View = pyre.GetView();
        m_Projection = pyre.GetProjection();
    }

    void DrawCopy(std::size_t mesh, const Orka::Math::TMatrix& world)
    {
        if (m_Bound != mesh)
        {
            glBindBuffer(GL_ARRAY_BUFFER, m_Meshes[mesh].buffer);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
            m_Bound = mesh;
        }
        // The same product in the same order as the engine's, for the same pixels.
        const Orka::Math::TMatrix wvp = world * m_View * m_Projection;
        glUniformMatrix4fv(m_LocWvp, 1, GL_TRUE, &wvp._11);
        glDrawArrays(GL_TRIANGLES, 0, m_Meshes[mesh].count);
    }

private:
    struct TMesh
    {
        GLuint buffer = 0;
        GLsizei count = 0;
    };
    std::vector<TMesh> m_Meshes;
    GLuint m_Program = 0, m_Vao = 0;
    GLint m_LocWvp = -1;
    std::size_t m_Bound = 0;
    Orka::Math::TMatrix m_ViewProjection, m_View, m_Projection;
};

// The maze's current grid: a tile copy per floor cell, a block per wall cell.
class CMazeTwin : public CMeshTwin
{
public:
    CMazeTwin() : m_Tile(AddMesh("tile")), m_Block(AddMesh("block")) {}

    void Draw(double t) override
    {
        using namespace Orka::Math;
        using Lumo::CEffectMaze;
        Begin();
        const TMatrix turn = MatrixRotationY(static_cast<float>(t - kMaze));
        const CEffectMaze::TGrid& grid = CEffectMaze::GetGrid();
        for (int r = 0; r < CEffectMaze::kSize; ++r)
            for (int c = 0; c < CEffectMaze::kSize; ++c)
            {
                const std::int32_t cell = grid[std::size_t(r * CEffectMaze::kSize + c)];
                const float x = static_cast<float>(r - 10);
                if (cell == CEffectMaze::kFloor)
                    DrawCopy(m_Tile,
                             MatrixTranslation(x, -1.0f, static_cast<float>(c) - 10.0f) * turn);
                else if (cell == CEffectMaze::kWall)
                    DrawCopy(m_Block,
                             MatrixTranslation(x, 0.0f, static_cast<float>(c - 10.2)) * turn);
            }
    }

private:
    std::size_t m_Tile, m_Block;
};

// The helix of the particle effect with its default settings.
class CParticleTwin : public CMeshTwin
{
public:
    CParticleTwin() : m_Spark(AddMesh("spark")) {}

    void Draw(double t) override
    {
        using namespace Orka::Math;
        Begin();
        constexpr float laps = 5.0f, radius = 1.0f, excentricity = 0.1f, size = 5.0f;
        constexpr float cycle = 1.0f;
        const std::size_t count =
            std::min<std::size_t>(Lumo::CEffectParticle::GetParticleTable().size(), 200);
        const float n = 200.0f;
        const float time = static_cast<float>(t - kParticles);
        const float b = time * cycle;
        const float xScale = std::sin(b) * excentricity + 1.0f;
        const float zScale = std::cos(b) * excentricity + 1.0f;
        const TMatrix turn = MatrixRotationY(-time);
        for (std::size_t i = 0; i < count; ++i)
        {
            const float e = static_cast<float>(i) * (1.0f / n);
            const float a = e * laps * 3.14f;
            DrawCopy(m_Spark,
                     MatrixRotationY(-a) *
                         MatrixTranslation(xScale * std::sin(a) * radius, e * size - size * 0.5f,
                                           zScale * std::cos(a) * radius) *
                         turn);
        }
    }

private:
    std::size_t m_Spark;
};

// The image over the whole screen, blended with the fade's constant factor.
class CFadeTwin : public CTwin
{
public:
    explicit CFadeTwin(const std::vector<std::uint32_t>& texels)
    {
        m_Program = PyreBench::LinkProgram(R"(#version 330 core
layout(location = 0) in vec2 inPosition;
layout(location = 2) in vec2 inUv;
out vec2 uv;
void main()
{
    uv = inUv;
    gl_Position = vec4((inPosition.x + 0.5) / 1024.0 * 2.0 - 1.0,
                       1.0 - (inPosition.y + 0.5) / 768.0 * 2.0, 0.5, 1.0);
})",
                                           R"(#version 330 core
uniform sampler2D image;
in vec2 uv;
out vec4 outColor;
void main() { outColor = vec4(texture(image, uv).rgb, 1.0); })");
        std::vector<std::uint32_t> opaque(texels);
        for (std::uint32_t& texel : opaque)
            texel |= 0xFF000000u;
        glGenTextures(1, &m_Texture);
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     opaque.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const float quad[] = {-0.5f,   -0.5f,  0, 0, 1023.5f, -0.5f,  1, 0,
                              1023.5f, 767.5f, 1, 1, -0.5f,   767.5f, 0, 1};
        glGenVertexArrays(1, &m_Vao);
        glGenBuffers(1, &m_Buffer);
        glBindVertexArray(m_Vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(2);
    }
    ~CFadeTwin() override
    {
        glDeleteBuffers(1, &m_Buffer);
        glDeleteVertexArrays(1, &m_Vao);
        glDeleteTextures(1, &m_Texture);
        glDeleteProgram(m_Program);
    }
    CFadeTwin(const CFadeTwin&) = delete;
    CFadeTwin& operator=(const CFadeTwin&) = delete;

    void Draw(double t) override
    {
        const float k =
            float(Lumo::CEffectDrawVisual::FadeFactor(t - kFade, 0.0f, float(kWindow), true) &
                  0xFF) /
            255.0f;
        glUseProgram(m_Program);
        glBindVertexArray(m_Vao);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_CONSTANT_COLOR, GL_CONSTANT_COLOR);
        glBlendColor(k, k, k, k);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }

private:
    GLuint m_Program = 0, m_Vao = 0, m_Buffer = 0, m_Texture = 0;
};

// Frames of the scene starting at `start` alternating with empty frames;
// reports both rates and the scene's rate as a fraction of the empty one's.
void RunBesideEmpty(benchmark::State& state, double start)
{
    SContext& c = Context();
    if (!c.error.empty())
    {
        state.SkipWithError(c.error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> scene, empty;
    double t = 0.0;
    c.Frame(start); // the first frame of a scene compiles its programs
    for (auto _ : state)
    {
        t += 1.0 / 1000.0;
        const auto t0 = Clock::now();
        c.Frame(start + t);
        const auto t1 = Clock::now();
        c.Frame(t);
        scene.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        empty.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
    }
    const double s = Median(scene), e = Median(empty);
    state.counters["scene_fps"] = s > 0.0 ? 1000.0 / s : 0.0;
    state.counters["empty_fps"] = e > 0.0 ? 1000.0 / e : 0.0;
    state.counters["ratio"] = s > 0.0 ? e / s : 0.0;
}

// The calling thread's CPU time in milliseconds.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Engine demo frames of the scene starting at `start` alternating with the
// twin's frames of the same times; reports the ratio of their median times and
// the pixels in which the first pair's pictures differ.
// Either side's frame ends with glFinish, so the GPU work is counted.
void RunBesideTwin(benchmark::State& state, double start, CTwin& twin)
{
    SContext& c = Context();
    using Clock = std::chrono::steady_clock;
    // The first frames compile the programs.
    c.DemoFrame(start);
    twin.Frame(start);
    c.DrawDemo(start + 0.5);
    const std::vector<std::uint8_t> engine = PyreBench::ReadBackBuffer(kWidth, kHeight);
    twin.Picture(start + 0.5);
    // Pixels off the clear colour: the check means something only when many.
    std::size_t shown = 0;
    for (std::size_t i = 0; i + 3 < engine.size(); i += 4)
        shown += engine[i] != 0x96 || engine[i + 1] != 0x96 || engine[i + 2] != 0x96;
    state.counters["shown_pixels"] = double(shown);
    state.counters["diff_pixels"] =
        double(PyreBench::CountDifferentPixels(engine, PyreBench::ReadBackBuffer(kWidth, kHeight)));
    std::vector<double> times, twinTimes, cpu, twinCpu;
    double t = 0.0;
    for (auto _ : state)
    {
        t += 1.0 / 1000.0;
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        c.DemoFrame(start + t);
        const auto t1 = Clock::now();
        const double c1 = ThreadCpuMs();
        twin.Frame(start + t);
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        twinTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
        cpu.push_back(c1 - c0);
        twinCpu.push_back(ThreadCpuMs() - c1);
    }
    const double e = Median(times), d = Median(twinTimes);
    state.counters["engine_ms"] = e;
    state.counters["twin_ms"] = d;
    // The main thread's own CPU time (the rasteriser's threads not counted).
    state.counters["engine_cpu_ms"] = Median(cpu);
    state.counters["twin_cpu_ms"] = Median(twinCpu);
    state.counters["twin_ratio"] = d > 0.0 ? e / d : 0.0;
}
void BM_MazeFrame(benchmark::State& state)
{
    RunBesideEmpty(state, kMaze);
    int drawn = 0;
    for (std::int32_t cell : Lumo::CEffectMaze::GetGrid())
        drawn += cell == Lumo::CEffectMaze::kFloor || cell == Lumo::CEffectMaze::kWall;
    state.counters["copies"] = drawn;
}

void BM_ParticleFrame(benchmark::State& state)
{
    RunBesideEmpty(state, kParticles);
    if (Context().particles != nullptr)
        state.counters["copies"] = double(Context().particles->m_Copies);
}

void BM_FadingImageFrame(benchmark::State& state)
{
    RunBesideEmpty(state, kFade);
}

// The twins are made once the scene has been drawn: they copy its meshes.
template <class TTwin, class... TArgs>
void RunTwin(benchmark::State& state, double start, TArgs&&... args)
{
    SContext& c = Context();
    if (!c.error.empty())
    {
        state.SkipWithError(c.error.c_str());
        return;
    }
    c.DemoFrame(start);
    TTwin twin(std::forward<TArgs>(args)...);
    RunBesideTwin(state, start, twin);
}

void BM_MazeTwin(benchmark::State& state)
{
    RunTwin<CMazeTwin>(state, kMaze);
}

void BM_ParticleTwin(benchmark::State& state)
{
    RunTwin<CParticleTwin>(state, kParticles);
}

void BM_FadingImageTwin(benchmark::State& state)
{
    RunTwin<CFadeTwin>(state, kFade, Context().texels);
}

// The "ratio" and "twin_ratio" counters of every run, by benchmark name.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            for (const char* counter : {"ratio", "twin_ratio"})
                if (auto it = run.counters.find(counter);
                    run.iterations > 0 && !run.error_occurred && it != run.counters.end())
                    ratios[run.benchmark_name()] = it->second.value;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ratios;
};

// The ratio of a benchmark; with --benchmark_repetitions the median of the
// repetitions. Negative when it did not run.
double RatioOf(const std::map<std::string, double>& ratios, const std::string& benchmark)
{
    double ratio = -1.0;
    for (const auto& [name, value] : ratios)
        if (name.substr(0, name.find('/')) == benchmark &&
            (ratio < 0.0 || name.ends_with("_median")))
            ratio = value;
    return ratio;
}

} // namespace

BENCHMARK(BM_MazeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FadingImageFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MazeTwin)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ParticleTwin)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FadingImageTwin)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%-13s %-36s %s\n", "", "engine / twin frame time",
                "frame rate / empty frame rate");
    for (const char* scene : {"Maze", "Particle", "FadingImage"})
    {
        const double twin = RatioOf(reporter.ratios, std::string("BM_") + scene + "Twin");
        const double empty = RatioOf(reporter.ratios, std::string("BM_") + scene + "Frame");
        char left[64] = "not run", right[64] = "not run";
        if (twin >= 0.0)
            std::snprintf(left, sizeof left, "%.2f (goal <= 1.25: %s)", twin,
                          twin <= 1.25 ? "met" : "NOT met");
        if (empty >= 0.0)
            std::snprintf(right, sizeof right, "%.2f (goal >= 0.30: %s)", empty,
                          empty >= 0.3 ? "met" : "NOT met");
        std::printf("%-13s %-36s %s\n", scene, left, right);
    }
    Context().lumo.reset();
    benchmark::Shutdown();
    return 0;
}

// Frame rate of effect-heavy editor frames at 1024x768 headless, each beside
// the empty editor frame:
//   - a maze frame: the whole maze in view, every floor tile and wall block
//     drawn as a copy of its mesh (about 400 draws),
//   - a particle frame: 200 copies of a box along the helix,
//   - a full-screen image fading in.
// Every copy of a mesh draws from the mesh's one vertex buffer, filled once
// per frame, so a copy costs a draw call, not an upload. Goal: each frame at
// least 30% of the empty frame's rate. The frames of a pair alternate and
// their median times are compared, so a change of machine load between runs
// hardly affects the ratio.

#include "bench/EditorContext.h"
#include "bench/Median.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/editor/Lumo.h"
#include "lumo/effects/EffectMaze.h"
#include "lumo/effects/EffectParticle.h"
#include "orka/shell/Shell.h"
#include "orka/system/MessageBox.h"
#include "program/Builders.h"
#include "tests/device/GlTestContext.h"
#include "tests/support/TestMeshes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <epoxy/gl.h>
#include <map>
#include <memory>
#include <string>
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

struct SContext : SBuilders, PyreBench::SEditorContext
{
    Orka::Pyre::CTexture image;
    Lumo::CEffectParticle* particles = nullptr;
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
        std::vector<std::uint32_t> texels(256 * 256);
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
};

SContext& Context()
{
    static SContext context;
    return context;
}

using PyreBench::Median;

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

// The "ratio" counter of every run, by benchmark name.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (auto it = run.counters.find("ratio");
                run.iterations > 0 && !run.error_occurred && it != run.counters.end())
                ratios[run.benchmark_name()] = it->second.value;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ratios;
};

} // namespace

BENCHMARK(BM_MazeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FadingImageFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With --benchmark_repetitions the median of the repetitions is printed.
    std::map<std::string, double> shown;
    for (const auto& [name, ratio] : reporter.ratios)
    {
        const std::string base = name.substr(0, name.find('/'));
        if (!shown.contains(base) || name.ends_with("_median"))
            shown[base] = ratio;
    }
    for (const auto& [name, ratio] : shown)
        std::printf("%-22s frame rate / empty frame rate = %.2f (goal >= 0.30: %s)\n", name.c_str(),
                    ratio, ratio >= 0.3 ? "met" : "NOT met");
    Context().lumo.reset();
    benchmark::Shutdown();
    return 0;
}

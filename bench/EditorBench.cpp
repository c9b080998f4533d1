// The cost of the editor's overlay: the editor's frame at 1024x768 headless
// with every control of the layout shown (all pages, the File panel, the
// group and the curve editor) and text in every list, against the same frame
// without the editor. Frames are drawn alternately (paired) and end with
// glFinish, so the GPU work is counted and a change of machine load affects
// both sides alike. Goal: the overlay costs at most 0.5 times the frame
// without it.

#include "bench/Median.h"
#include "lumo/document/Document.h"
#include "lumo/editor/app/EditorWindow.h"
#include "lumo/editor/app/Lumo.h"
#include "orka/shell/Shell.h"
#include "program/Builders.h"
#include "tests/support/EditorContext.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <epoxy/gl.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;

struct SContext
{
    PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::SEditorContext editor{kWidth, kHeight};
    PyreTest::CGlTestContext& gl = editor.gl;
    std::unique_ptr<Lumo::CLumo>& lumo = editor.lumo;

    SContext()
    {
        if (!lumo)
            return;
        FillDocument();
        auto& controls = lumo->GetEditorWindow()->GetControls();
        for (Orka::Gui::CControl* control : controls)
            shownAtStart.push_back(control->IsVisible());
    }

    // Every control of the layout at once (all pages, the File panel, both
    // bottom editors), or the controls shown at start (the Effects page).
    void ShowEveryControl(bool every)
    {
        auto& controls = lumo->GetEditorWindow()->GetControls();
        for (std::size_t i = 0; i < controls.size(); ++i)
            controls[i]->SetVisible(every || shownAtStart[i]);
    }
    std::vector<bool> shownAtStart;

    // Rows in every list: groups, meshes, operate modifiers, curves and a
    // parameter list; the type lists fill from the registries.
    void FillDocument()
    {
        Lumo::CDocument& document = lumo->m_Document;
        for (int i = 0; i < 10; ++i)
        {
            const std::string n = std::to_string(i);
            document.CreateGroup("Group" + n);
            document.CreateMesh("Mesh" + n);
            document.CreateCurve("Curve" + n);
            document.CreateOperateModifier(
                Orka::Patterns::IBuilder<Lumo::ILumoModifier>::GetRegisteredNames().front(),
                "Operate" + n);
        }
        Lumo::CEditorWindow& window = *lumo->GetEditorWindow();
        window.RefreshCurveList();
        window.SetParameterOwner(document.FindOperateModifier("Operate0"));
        document.SetMesh("Mesh0");
    }
};

SContext& Context()
{
    static SContext context;
    return context;
}

using PyreBench::Median;

double Frame(SContext& c, bool editor, double time)
{
    Orka::Shell::SRunOptions options = c.lumo->GetRunOptions();
    options.editor = editor;
    c.lumo->SetRunOptions(options);
    const auto t0 = std::chrono::steady_clock::now();
    Orka::Shell::ShellFrameRender(*c.lumo, *c.gl.Device(), time);
    SDL_GL_SwapWindow(c.gl.Window());
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The overlay's cost relative to the frame without it: as shown at start, and
// with every control shown.
double g_Overlay[2] = {};

void BM_PairedEditorFrame(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    c.ShowEveryControl(state.range(0) != 0);
    // The first frames build the programs and the glyph atlas.
    for (int i = 0; i < 3; ++i)
        Frame(c, true, 0.0);
    std::vector<double> with, without;
    double time = 0.0;
    for (auto _ : state)
    {
        with.push_back(Frame(c, true, time));
        without.push_back(Frame(c, false, time));
        time += 1.0 / 1000.0; // stays inside the demo's 60 seconds
    }
    const double e = Median(with), d = Median(without);
    state.counters["editor_ms"] = e;
    state.counters["empty_ms"] = d;
    const double overlay = d > 0.0 ? (e - d) / d : 0.0;
    state.counters["overlay"] = overlay;
    g_Overlay[state.range(0) != 0] = overlay;
}

} // namespace

BENCHMARK(BM_PairedEditorFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const char* what[2] = {"as shown at start", "every control shown"};
    for (int i = 0; i < 2; ++i)
        std::printf("editor overlay (%s) / frame without it = %.2f (goal <= 0.50: %s)\n", what[i],
                    g_Overlay[i], g_Overlay[i] <= 0.5 ? "met" : "NOT met");
    Context().lumo.reset();
    benchmark::Shutdown();
    return 0;
}

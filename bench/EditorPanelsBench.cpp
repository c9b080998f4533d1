// The editor's frame with its panels full against the empty editor frame,
// 1024x768 offscreen: a shown group of 500 effect boxes and a 200-point
// curve in the curve editor, beside the same editor with an empty group and
// no curve. The two kinds of frame alternate in one run, each timed on its
// own (glFinish included), so that a change of machine load affects both
// alike. Goal: the full frame runs at least at 50% of the empty frame's rate
// (a ratio of frame times of at most 2); the ratio is printed after the run.

#include "bench/Median.h"
#include "lumo/document/Curve.h"
#include "lumo/document/Group.h"
#include "lumo/editor/CurveEditor.h"
#include "lumo/editor/EditorWindow.h"
#include "lumo/editor/GroupEditor.h"
#include "lumo/editor/Lumo.h"
#include "orka/shell/Shell.h"
#include "orka/system/MessageBox.h"
#include "program/Builders.h"
#include "tests/device/GlTestContext.h"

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
constexpr int kEffects = 500;
constexpr int kCurvePoints = 200;

struct SContext
{
    PyreTest::CGlTestContext gl{kWidth, kHeight};
    PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    std::unique_ptr<Lumo::CLumo> lumo;
    Lumo::CGroup* full = nullptr;
    Lumo::CGroup* empty = nullptr;

    SContext()
    {
        if (!gl.Ok())
            return;
        Orka::SetMessageBoxHandler([](std::string_view, std::string_view) {});
        lumo = std::make_unique<Lumo::CLumo>();
        Orka::Shell::SRunOptions options;
        options.editor = true;
        lumo->SetRunOptions(options);
        lumo->SetDevice(gl.Device());
        Orka::Shell::ShellDeviceCreated(*lumo);
        Orka::Shell::ShellDeviceReset(*lumo);

        Lumo::CDocument& document = lumo->m_Document;
        full = document.CreateGroup("full");
        empty = document.CreateGroup("empty");
        for (int i = 0; i < kEffects; ++i)
            document.CreateEffect("Lumo::CEffectClearScreen", "bench" + std::to_string(i), "full",
                                  0.1 * i, 0.1 * i + 5.0, i % 8);
        Lumo::CCurve* curve = document.CreateCurve("benchcurve");
        for (int i = 0; i < kCurvePoints; ++i)
            curve->AddKey(static_cast<float>(i) / kCurvePoints, 0.5f + 0.4f * ((i % 7) / 7.0f));
        lumo->GetEditorWindow()->RefreshCurveList();
    }

    // Shows the full or the empty panels; the curve editor is drawn over
    // the group editor in both.
    void Show(bool withContent)
    {
        Lumo::CEditorWindow& window = *lumo->GetEditorWindow();
        window.GetGroupEditor()->GetPanel()->SetGroup(withContent ? full : empty);
        Lumo::CCurveEditor& curves = *window.GetCurveEditor();
        curves.SetVisible(true);
        if (withContent)
            curves.OnSelect(1, 0);
        else
            curves.ForgetCurve();
    }
};

SContext& Context()
{
    static SContext context;
    return context;
}

using PyreBench::Median;

double g_Ratio = 0.0;

// One timed frame.
double Frame(SContext& c, double time)
{
    const auto start = std::chrono::steady_clock::now();
    Orka::Shell::ShellFrameRender(*c.lumo, *c.gl.Device(), time);
    SDL_GL_SwapWindow(c.gl.Window());
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EditorFramePaired(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    std::vector<double> emptyTimes, fullTimes;
    double time = 0.0;
    for (auto _ : state)
    {
        c.Show(false);
        emptyTimes.push_back(Frame(c, time));
        c.Show(true);
        fullTimes.push_back(Frame(c, time));
        time += 1.0 / 1000.0;
    }
    const double emptyFrame = Median(emptyTimes), fullFrame = Median(fullTimes);
    g_Ratio = emptyFrame > 0.0 ? fullFrame / emptyFrame : 0.0;
    state.counters["empty_fps"] = emptyFrame > 0.0 ? 1.0 / emptyFrame : 0.0;
    state.counters["full_fps"] = fullFrame > 0.0 ? 1.0 / fullFrame : 0.0;
    state.counters["ratio"] = g_Ratio;
}

} // namespace

BENCHMARK(BM_EditorFramePaired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Ratio > 0.0)
        std::printf("editor frame with 500 boxes and a 200-point curve: %.0f%% of the empty "
                    "editor frame's rate (goal: at least 50%%)\n",
                    100.0 / g_Ratio);
    return 0;
}

// The editor's frame with its panels full against the empty editor frame,
// 1024x768 offscreen: a shown group of 500 effect boxes and a 200-point
// curve in the curve editor (drawn over the group editor), and the same 500
// boxes in view with the curve editor hidden, each beside the editor with
// an empty group and no curve. The two kinds of frame take turns in blocks
// of 16 in one run, each frame timed on its own (glFinish included), so
// that a change of machine load affects both alike; the first two frames of
// a block (which redraw the panels) are reported apart. Goal: the full
// frame runs at least at 50% of the empty frame's rate (a ratio of frame
// times of at most 2), spending at most 2 ms of the main thread's CPU; both
// are printed after the run with met / not met.
//
// Scaling: groups of 50, 500 and 5,000 boxes, 0.1 s apart, each shown with
// the same 55 s of the timeline in view (so 50, 500 and 500 boxes visible):
// the frame's cost follows what is visible, not the group's size. And the
// undo history's snapshot of the document (taken at the start of every
// user action) with 500 and 5,000 effects.

#include "bench/Median.h"
#include "lumo/document/Curve.h"
#include "lumo/document/Group.h"
#include "lumo/editor/app/EditorWindow.h"
#include "lumo/editor/app/Lumo.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/history/EditHistory.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/gui/Control.h"
#include "orka/gui/MessageRouter.h"
#include "orka/pyre/ScreenBatch.h"
#include "orka/shell/Shell.h"
#include "orka/system/MessageBox.h"
#include "program/Builders.h"
#include "tests/support/EditorContext.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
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

// Registered before the editor starts.
struct SBuilders
{
    PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
};

struct SContext : SBuilders, PyreTest::SEditorContext
{
    Lumo::CGroup* full = nullptr;
    Lumo::CGroup* empty = nullptr;

    SContext() : SEditorContext(kWidth, kHeight, true)
    {
        if (!lumo)
            return;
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

    // A group of n boxes 0.1 s apart on the eight tracks, made once.
    Lumo::CGroup* BoxGroup(int count)
    {
        Lumo::CDocument& document = lumo->m_Document;
        const std::string name = "boxes" + std::to_string(count);
        if (Lumo::CGroup* group = document.FindGroup(name))
            return group;
        Lumo::CGroup* group = document.CreateGroup(name);
        for (int i = 0; i < count; ++i)
            document.CreateEffect("Lumo::CEffectClearScreen", name + "_" + std::to_string(i), name,
                                  0.1 * i, 0.1 * i + 5.0, i % 8);
        group->m_Length = std::max(60.0, 0.1 * count + 5.0);
        return group;
    }

    // Shows the group in the timeline, the curve editor hidden.
    Lumo::CGroupEditorPanel& ShowGroup(Lumo::CGroup* group)
    {
        Lumo::CEditorWindow& window = *lumo->GetEditorWindow();
        window.GetCurveEditor()->ForgetCurve();
        window.GetCurveEditor()->SetVisible(false);
        Lumo::CGroupEditorPanel& panel = *window.GetGroupEditor()->GetPanel();
        panel.SetGroup(group);
        return panel;
    }

    // Shows the full or the empty panels; with the curve, the curve editor
    // is drawn over the group editor (in the editor the two take turns).
    void Show(bool withContent, bool withCurve = true)
    {
        Lumo::CEditorWindow& window = *lumo->GetEditorWindow();
        window.GetGroupEditor()->GetPanel()->SetGroup(withContent ? full : empty);
        Lumo::CCurveEditor& curves = *window.GetCurveEditor();
        curves.SetVisible(withCurve);
        if (withContent && withCurve)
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

// The context, or null with the benchmark skipped when GL is missing.
SContext* ReadyContext(benchmark::State& state)
{
    SContext& c = Context();
    if (c.lumo)
        return &c;
    state.SkipWithError(c.gl.Error().c_str());
    return nullptr;
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One timed frame; cpu gets the main thread's CPU time of building and
// submitting it (the swap and the wait for the rasteriser excluded).
double Frame(SContext& c, double time, double* cpu = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    Orka::Shell::ShellFrameRender(*c.lumo, *c.gl.Device(), time);
    if (cpu != nullptr)
        *cpu = ThreadCpuSeconds() - cpuStart;
    SDL_GL_SwapWindow(c.gl.Window());
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two kinds of frame take turns in blocks of kBlock frames; the first
// frames of a block, which redraw the panels the other kind left, are timed
// apart (switch_ms): the editor keeps a panel's pixels while it stays as it
// is, as it does between a user's actions.
constexpr int kBlock = 16;
constexpr int kSettle = 2;

struct SPairedResult
{
    double ratio = 0.0;
    double cpu = 0.0;
};
SPairedResult g_Paired, g_PairedBoxes;

void RunPaired(benchmark::State& state, bool withCurve, SPairedResult& result)
{
    SContext* context = ReadyContext(state);
    if (context == nullptr)
        return;
    SContext& c = *context;
    std::vector<double> emptyTimes, fullTimes, fullCpu, switchTimes;
    double time = 0.0;
    int frame = 0;
    for (auto _ : state)
    {
        const int inBlock = frame % (2 * kBlock);
        const bool full = inBlock >= kBlock;
        const bool settling = inBlock % kBlock < kSettle;
        c.Show(full, withCurve);
        double cpu = 0.0;
        const double t = Frame(c, time, &cpu);
        if (settling)
            switchTimes.push_back(t);
        else if (full)
        {
            fullTimes.push_back(t);
            fullCpu.push_back(cpu);
        }
        else
            emptyTimes.push_back(t);
        time += 1.0 / 1000.0;
        ++frame;
    }
    if (emptyTimes.empty() || fullTimes.empty())
        return;
    const double emptyFrame = Median(emptyTimes), fullFrame = Median(fullTimes);
    result.ratio = emptyFrame > 0.0 ? fullFrame / emptyFrame : 0.0;
    result.cpu = Median(fullCpu);
    state.counters["full_cpu_ms"] = 1000.0 * result.cpu;
    if (const Orka::Pyre::CScreenBatch* batch = c.lumo->GetControlsBatch())
        state.counters["full_draws"] = static_cast<double>(batch->GetDrawCount());
    state.counters["empty_fps"] = emptyFrame > 0.0 ? 1.0 / emptyFrame : 0.0;
    state.counters["full_fps"] = fullFrame > 0.0 ? 1.0 / fullFrame : 0.0;
    state.counters["switch_ms"] = 1000.0 * Median(switchTimes);
    state.counters["ratio"] = result.ratio;
}

// The frame: 500 boxes and a 200-point curve (the curve editor
// drawn over the group editor).
void BM_EditorFramePaired(benchmark::State& state)
{
    RunPaired(state, true, g_Paired);
}

// The 500 boxes in view, the curve editor hidden.
void BM_EditorFramePairedBoxes(benchmark::State& state)
{
    RunPaired(state, false, g_PairedBoxes);
}

// A group of n boxes 0.1 s apart, shown with its first 55 s in view.
void BM_EditorFrameBoxes(benchmark::State& state)
{
    SContext* context = ReadyContext(state);
    if (context == nullptr)
        return;
    SContext& c = *context;
    Lumo::CGroup* group = c.BoxGroup(static_cast<int>(state.range(0)));
    Lumo::CGroupEditorPanel& panel = c.ShowGroup(group);
    panel.m_ViewStart = 0.0f;
    panel.m_ViewEnd = static_cast<float>(55.0 / group->m_Length);
    panel.Layout();
    std::vector<double> times, cpus;
    double time = 0.0;
    for (auto _ : state)
    {
        double cpu = 0.0;
        times.push_back(Frame(c, time, &cpu));
        cpus.push_back(cpu);
        time += 1.0 / 1000.0;
    }
    panel.m_ViewStart = 0.0f;
    panel.m_ViewEnd = 1.0f;
    state.counters["fps"] = 1.0 / std::max(Median(times), 1e-9);
    state.counters["cpu_ms"] = 1000.0 * Median(cpus);
    if (const Orka::Pyre::CScreenBatch* batch = c.lumo->GetControlsBatch())
    {
        state.counters["draws"] = static_cast<double>(batch->GetDrawCount());
        state.counters["kept"] = static_cast<double>(batch->GetKeptRegionCount());
        state.counters["redrawn_px"] = static_cast<double>(batch->GetRedrawnPixelCount());
    }
}

// A mouse move over the timeline with n effect boxes in the shown group:
// every control hears of it in turn.
void BM_MouseMoveBoxes(benchmark::State& state)
{
    SContext* context = ReadyContext(state);
    if (context == nullptr)
        return;
    SContext& c = *context;
    c.ShowGroup(c.BoxGroup(static_cast<int>(state.range(0))));
    // A pointer at (600, 700) of the 1024x768 window, over the tracks.
    const std::int64_t where = (700 << 16) | 600;
    for (auto _ : state)
        Orka::Gui::RouteMessage(*c.lumo, Orka::Gui::kWmMouseMove, 0, where);
    state.counters["controls"] = static_cast<double>(Orka::Gui::GetControlList().size());
}

// The undo history's snapshot of a document of n effects.
void BM_UndoSnapshot(benchmark::State& state)
{
    Lumo::CDocument document;
    document.CreateGroup("g");
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
        document.CreateEffect("Lumo::CEffectClearScreen", "e" + std::to_string(i), "g", 0.1 * i,
                              0.1 * i + 5.0, i % 8);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = Lumo::SnapshotDocument(document).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_EditorFramePaired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EditorFramePairedBoxes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EditorFrameBoxes)
    ->Arg(50)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_MouseMoveBoxes)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoSnapshot)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto report = [](const char* what, const SPairedResult& r)
    {
        if (r.ratio <= 0.0)
            return;
        std::printf("%s: %.0f%% of the empty editor frame's rate (goal: at least 50%%): %s\n", what,
                    100.0 / r.ratio, r.ratio <= 2.0 ? "met" : "not met");
        std::printf("  main-thread CPU %.2f ms per frame (goal: at most 2 ms): %s\n",
                    1000.0 * r.cpu, r.cpu <= 0.002 ? "met" : "not met");
    };
    report("editor frame with 500 boxes and a 200-point curve", g_Paired);
    report("editor frame with 500 boxes in view", g_PairedBoxes);
    return 0;
}

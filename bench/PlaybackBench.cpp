// Playback cost that grows with what plays, not with the demo's size: the
// main-thread CPU time of one frame's scheduling and processing (the mesh
// reset and the run of the main group) for a demo of 2,000 camera effects of
// which 20 are active at a time, beside a demo holding only those 20. Camera
// effects do their work on the CPU (matrices into the engine) and draw
// nothing, so no GPU time is counted. The frames of the two demos alternate
// and their median times are compared. Goal: the large demo's frame at most
// 1.2 times the small one's.

#include "bench/Median.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "orka/pyre/Pyre.h"
#include "orka/system/MessageBox.h"
#include "program/Builders.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kEffects = 2000;
constexpr int kActive = 20;
// Effect i plays from i * kStep for one second: kActive of them at a time.
constexpr double kStep = 1.0 / kActive;
// Frames fall inside (kFrom, kFrom + kStep), where effects kFirst to
// kFirst + kActive - 1 play.
constexpr int kFirst = 981;
constexpr double kFrom = 50.0;

struct SBuilders
{
    const PyreApp::CStartupBuilders builders{};
};

struct SDemos : SBuilders
{
    Orka::Pyre::CPyre pyre;
    std::unique_ptr<Lumo::CDocument> large = std::make_unique<Lumo::CDocument>();
    std::unique_ptr<Lumo::CDocument> small = std::make_unique<Lumo::CDocument>();
    bool ok = true;

    SDemos()
    {
        Orka::SetMessageBoxHandler([](std::string_view, std::string_view) {});
        large->FindGroup("main")->m_Length = 200.0;
        small->FindGroup("main")->m_Length = 200.0;
        for (int i = 0; i < kEffects; ++i)
        {
            const double start = i * kStep;
            ok = ok && Add(*large, "large" + std::to_string(i), start, i % 8);
            if (i >= kFirst && i < kFirst + kActive)
                ok = ok && Add(*small, "small" + std::to_string(i), start, i % 8);
        }
    }

    static bool Add(Lumo::CDocument& doc, const std::string& name, double start, int layer)
    {
        return doc.CreateEffect("Lumo::CEffectCamera", name, "main", start, start + 1.0, layer) !=
               nullptr;
    }
};

// One frame of playback of the demo at demo time t.
void Play(Lumo::CDocument& doc, double t)
{
    doc.ResetMeshModifiers();
    doc.RunDemo(t);
}

void BM_PlaybackScalesWithActiveEffects(benchmark::State& state)
{
    static SDemos demos;
    if (!demos.ok)
    {
        state.SkipWithError("the benchmark demos could not be built");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> large, small;
    std::uint64_t frame = 0;
    for (auto _ : state)
    {
        // Times spread over the window in which the same 20 play.
        const double t = kFrom + kStep * (0.05 + 0.9 * double(frame++ % 1000) / 1000.0);
        const auto t0 = Clock::now();
        Play(*demos.large, t);
        const auto t1 = Clock::now();
        Play(*demos.small, t);
        large.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        small.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t1).count());
    }
    const double l = PyreBench::Median(large), s = PyreBench::Median(small);
    state.counters["large_us"] = l;
    state.counters["small_us"] = s;
    state.counters["ratio"] = s > 0.0 ? l / s : 0.0;
}

// The "ratio" counter of every reported run (one per repetition; the
// aggregates are left out).
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (auto it = run.counters.find("ratio"); run.run_type == Run::RT_Iteration &&
                                                      !run.error_occurred &&
                                                      it != run.counters.end())
                ratios.push_back(it->second.value);
        ConsoleReporter::ReportRuns(runs);
    }
    std::vector<double> ratios;
};

} // namespace

BENCHMARK(BM_PlaybackScalesWithActiveEffects)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With --benchmark_repetitions the median of the repetitions.
    if (!reporter.ratios.empty())
    {
        const double ratio = PyreBench::Median(reporter.ratios);
        std::printf("2,000-effect demo frame / 20-effect demo frame = %.2f (goal <= 1.20: %s)\n",
                    ratio, ratio <= 1.2 ? "met" : "NOT met");
    }
    benchmark::Shutdown();
    return 0;
}

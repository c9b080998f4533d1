// Syncing to the music: evaluating a timed-key curve of 1,000 keys at a time
// (goal: under 1 us), also through its "x" parameter as a bound parameter
// reads it, and the CPU time of a tempo detection of the sample's 60 s
// soundtrack (goal: under 2 s; the file is found under PYRE_SOURCE_DIR, else
// the current folder). The verdicts are printed at the end.

#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"
#include "orka/audio/TempoDetector.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int kKeys = 1000;

std::map<std::string, double>& Times()
{
    static std::map<std::string, double> times;
    return times;
}

void FillCurve(Lumo::CTimedCurve& curve)
{
    std::vector<Lumo::STimedKey> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back({0.5 * i, {float(i % 7), 0, 0}, static_cast<Lumo::ETimedKind>(i % 5)});
    curve.SetKeys(std::move(keys));
}

// Times spread over the whole curve, so the search takes its full depth
// and the branch predictor learns nothing.
std::vector<double> SampleTimes(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-1.0, 0.5 * kKeys + 1.0);
    std::vector<double> times(static_cast<std::size_t>(count));
    for (double& t : times)
        t = spread(random);
    return times;
}

void BM_TimedCurve_Evaluate(benchmark::State& state)
{
    Lumo::CTimedCurve curve;
    FillCurve(curve);
    const auto times = SampleTimes(4096);
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.EvaluateAt(times[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_TimedCurve_Evaluate);

void BM_TimedCurve_BoundParameter(benchmark::State& state)
{
    Lumo::CDocument doc;
    Lumo::STempo tempo;
    tempo.bpm = 120.0f;
    doc.SetTempo(tempo);
    Lumo::CTimedCurve* curve = doc.CreateTimedCurve("beat");
    FillCurve(*curve);
    const auto times = SampleTimes(4096);
    std::size_t i = 0;
    for (auto _ : state)
    {
        doc.SetDemoTime(times[i] * 0.5);
        benchmark::DoNotOptimize(curve->GetValue<float>("x"));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_TimedCurve_BoundParameter);

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::string SampleMusic()
{
    const char* source = std::getenv("PYRE_SOURCE_DIR");
    return std::string(source ? source : ".") + "/samples/demo/mp3.mp3";
}

// One detection per iteration, timed in CPU seconds of the whole process
// (the decoder and the tracker run on this thread).
void BM_DetectTempo_SampleSoundtrack(benchmark::State& state)
{
    const std::string path = SampleMusic();
    for (auto _ : state)
    {
        const double before = ProcessCpuSeconds();
        std::string error;
        const auto bpm = Orka::Audio::DetectTempo(path, error);
        state.SetIterationTime(ProcessCpuSeconds() - before);
        if (!bpm)
        {
            state.SkipWithError((path + ": " + error).c_str());
            return;
        }
        state.counters["bpm"] = *bpm;
    }
}
BENCHMARK(BM_DetectTempo_SampleSoundtrack)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

class CTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            Times()[run.benchmark_name()] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
};

void Verdict(const char* what, const char* name, double goalSeconds)
{
    const auto it = Times().find(name);
    if (it == Times().end())
        return;
    std::printf("%-44s %10.3f us (goal < %.0f us): %s\n", what, it->second * 1e6, goalSeconds * 1e6,
                it->second < goalSeconds ? "met" : "not met");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    Verdict("timed curve of 1,000 keys, one evaluation", "BM_TimedCurve_Evaluate", 1e-6);
    Verdict("the same read as a bound parameter", "BM_TimedCurve_BoundParameter", 1e-6);
    const auto detect = Times().find("BM_DetectTempo_SampleSoundtrack/iterations:3/manual_time");
    if (detect != Times().end())
        std::printf("%-44s %10.3f s  (goal < 2 s of CPU): %s\n",
                    "tempo detection of the 60 s sample soundtrack", detect->second,
                    detect->second < 2.0 ? "met" : "not met");
    return 0;
}

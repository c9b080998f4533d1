// Demo-file throughput against the limit of this machine in the same run: a
// demo of 2,000 effects with 20 parameters each, loaded from and saved to a
// file, beside a plain read and a plain write of the same bytes. The ratios
// and the time per effect are printed at the end (goal: at least 10% of the
// plain throughput).

#include "lumo/document/Document.h"
#include "orka/objects/Archive.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/RegisteredName.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kEffects = 2000;
using Vector = Orka::Math::TVector3<float>;

// An effect with 20 parameters, four of each kind, declared as the real
// effects declare theirs: names and defaults are literals.
class CBenchEffect : public Lumo::CEffect<CBenchEffect>
{
public:
    // DemoBytes creates the effects by this exact text, so the two strings must stay the same.
    ORKA_REGISTERED_NAME("Lumo::CBenchEffect");

    CBenchEffect()
    {
        Add("float0", 0.0f);
        Add("float1", 0.5f);
        Add("float2", 1.0f);
        Add("float3", 1.5f);
        Add("int0", 0);
        Add("int1", 1);
        Add("int2", 2);
        Add("int3", 3);
        Add("bool0", true);
        Add("bool1", false);
        Add("bool2", true);
        Add("bool3", false);
        Add<std::string>("text0", "texture0.png");
        Add<std::string>("text1", "texture1.png");
        Add<std::string>("text2", "texture2.png");
        Add<std::string>("text3", "texture3.png");
        Add("vector0", Vector{1, 2, 0});
        Add("vector1", Vector{1, 2, 1});
        Add("vector2", Vector{1, 2, 2});
        Add("vector3", Vector{1, 2, 3});
    }
    // Quiet hooks: the debug output is not what is measured.
    void OnRestoreDevice() override {}
    void OnLostDevice() override {}
    void OnCreate() override {}
    void OnDestroy() override {}
};

// At namespace scope, so it is constructed before main and is in place when DemoBytes asks for
// effects by their registered name.
Orka::Patterns::CBuilder<Lumo::IEffect, CBenchEffect> g_Builder;

const std::string& DemoBytes()
{
    // Built once and shared: these bytes are the content of the demo file, the data of the plain
    // write and the size behind all the rates.
    static const std::string bytes = []
    {
        Lumo::CDocument doc;
        for (int i = 0; i < kEffects; ++i)
        {
            // Effect 250, for example, gets the times 2.5 and 7.5 and the last argument 2.
            // Neighbours start 0.01 apart and last 5, so they overlap heavily.
            Lumo::IEffect* e = doc.CreateEffect("Lumo::CBenchEffect", "effect" + std::to_string(i),
                                                "main", i * 0.01, i * 0.01 + 5.0, i % 8);
            // Takes in 200 of the 2,000 effects. The result of FindVariable is used directly,
            // which relies on the constructor having added "float1".
            if (i % 10 == 0) // a few references, as real demos have
                e->FindVariable("float1")->SetFromText(".curve.x");
        }
        std::string data;
        Orka::Objects::CArchiveWriter out(data);
        doc.WriteDemo(out);
        return data;
    }();
    return bytes;
}

std::filesystem::path TempPath(const char* stem)
{
    // The process id keeps runs at the same time from sharing files.
    return std::filesystem::temp_directory_path() /
           (std::string(stem) + "-" + std::to_string(::getpid()) + ".dem");
}

// The loads read one file while the two save benchmarks write to files of their own, so the input
// stays unchanged throughout the run.
struct SFiles
{
    std::filesystem::path demo = TempPath("pyre-bench-demo");
    std::filesystem::path saved = TempPath("pyre-bench-saved");
    std::filesystem::path plain = TempPath("pyre-bench-plain");
    SFiles()
    {
        // The temporary stream closes at the end of the statement, so the demo is complete on disk
        // before a benchmark opens it.
        std::ofstream(demo, std::ios::binary)
            .write(DemoBytes().data(), std::streamsize(DemoBytes().size()));
    }
    ~SFiles()
    {
        // Removing a file that does not exist is no error, so this also works when a filter left
        // out the benchmarks that write the other two.
        std::filesystem::remove(demo);
        std::filesystem::remove(saved);
        std::filesystem::remove(plain);
    }
};

const SFiles& Files()
{
    static const SFiles files;
    return files;
}

std::map<std::string, double>& Rates()
{
    static std::map<std::string, double> rates;
    return rates;
}

void Finish(benchmark::State& state)
{
    // Loads and saves are all credited with the size of DemoBytes, so the ratio of two rates is
    // simply the inverse ratio of their times.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(DemoBytes().size()));
    // A plain counter, shown as it is and not divided by time or iterations.
    state.counters["effects"] = kEffects;
}

void BM_Load_PlainRead(benchmark::State& state)
{
    // The size and the path are fetched before the loop, so the first use of DemoBytes and Files
    // is not timed.
    const std::size_t size = DemoBytes().size();
    const std::string path = Files().demo.string();
    for (auto _ : state)
    {
        std::vector<char> bytes(size);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(bytes.data(), 1, size, f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes.data());
    }
    Finish(state);
}

void BM_Load_LoadDemo(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Only the load is measured: a demo is loaded into a live document
        // and its objects outlive the load.
        state.PauseTiming();
        auto doc = std::make_unique<Lumo::CDocument>();
        state.ResumeTiming();
        const Lumo::ELoadResult result = doc->LoadDemo(Files().demo);
        if (result != Lumo::ELoadResult::Complete)
            state.SkipWithError("the demo did not load");
        benchmark::DoNotOptimize(doc->FindGroup("main"));
        state.PauseTiming();
        // Destroyed while the clock is stopped, and before the next pass makes its own, so
        // teardown is not counted and a single document is alive at a time.
        doc.reset();
        state.ResumeTiming();
    }
    Finish(state);
}

void BM_Save_PlainWrite(benchmark::State& state)
{
    const std::string& bytes = DemoBytes();
    const std::string path = Files().plain.string();
    for (auto _ : state)
    {
        // Mode "wb" empties the file first, so each pass writes the whole demo anew.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Hands the stdio buffer to the system but does not wait for the disk, so the baseline is
        // the speed of writing to the system's file cache or better put, of the write calls.
        std::fflush(f);
        std::fclose(f);
    }
    Finish(state);
}

void BM_Save_SaveDemo(benchmark::State& state)
{
    Lumo::CDocument doc;
    // Loaded once, ahead of the loop, so the passes time nothing but saving this same document
    // over the same file.
    doc.LoadDemo(Files().demo);
    for (auto _ : state)
    {
        if (!doc.SaveDemo(Files().saved))
            state.SkipWithError("the demo did not save");
    }
    Finish(state);
}

BENCHMARK(BM_Load_PlainRead)->MinTime(0.3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_LoadDemo)->MinTime(0.3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_PlainWrite)->MinTime(0.3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_SaveDemo)->MinTime(0.3)->Unit(benchmark::kMillisecond);

std::map<std::string, double>& Times()
{
    static std::map<std::string, double> times;
    return times;
}

// The benchmarks whose median was reported (repetitions).
std::set<std::string>& Medians()
{
    static std::set<std::string> names;
    return names;
}

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // With --benchmark_repetitions the figures are the median's; the
            // single runs and the other aggregates (a standard deviation is
            // not a rate) are left out.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            const std::string name = run.run_name.function_name;
            if (!median && Medians().contains(name))
                continue;
            if (median)
                Medians().insert(name);
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                Rates()[name] = it->second.value;
            // CPU time per iteration in seconds (the rates use CPU time too).
            Times()[name] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
};

void PrintRatio(const char* what, const char* demo, const char* plain)
{
    const auto a = Rates().find(demo);
    const auto p = Rates().find(plain);
    // Without both rates there is nothing to compare, as when a filter left one out; a rate of
    // zero would divide by zero.
    if (a == Rates().end() || p == Rates().end() || p->second <= 0)
        return;
    // The reporter stores a time with each rate, so the entry exists once the rate was found. A
    // load of 40 ms is stored as 0.04 s, and 0.04 / 2000 * 1e6 gives 20 us per effect.
    const double perEffect = Times()[demo] / kEffects * 1e6;
    std::printf("%-6s demo/plain = %6.1f%% (goal >= 10%%), %.2f us per effect\n", what,
                100.0 * a->second / p->second, perEffect);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Asking for the size builds the demo here, before the first benchmark starts.
    std::printf("demo of %d effects x 20 parameters: %zu bytes\n", kEffects, DemoBytes().size());
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nDemo file against a plain read/write of the same bytes:\n");
    // The names must match the benchmark functions exactly, and the demo side comes first because
    // it is the numerator and the source of the time per effect.
    PrintRatio("load", "BM_Load_LoadDemo", "BM_Load_PlainRead");
    PrintRatio("save", "BM_Save_SaveDemo", "BM_Save_PlainWrite");
    return 0;
}

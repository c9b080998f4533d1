// Reading a QSX scene of 1,000,000 vertices (16 models of 62,500) beside a
// plain read of the same file into memory. Prints the scene reader's
// throughput as a fraction of the plain read's (goal: at least 0.5).

#include "orka/objects/SceneBuilder.h"
#include "orka/objects/SceneFile.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::filesystem::path g_Path;
std::uintmax_t g_FileSize = 0;

// The file read into memory allocated for each read, as a reader that
// produces new data must do: the fair limit for the scene reader.
void PlainRead(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::ifstream file(g_Path, std::ios::binary);
        std::unique_ptr<char[]> buffer(new char[g_FileSize]);
        file.read(buffer.get(), std::streamsize(g_FileSize));
        benchmark::DoNotOptimize(buffer.get());
        if (!file)
            state.SkipWithError("plain read failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_FileSize));
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

// The file read again and again into one buffer: the page cache's copy speed,
// shown for reference.
void PlainReadReusedBuffer(benchmark::State& state)
{
    std::vector<char> buffer(g_FileSize);
    for (auto _ : state)
    {
        std::ifstream file(g_Path, std::ios::binary);
        file.read(buffer.data(), std::streamsize(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
        if (!file)
            state.SkipWithError("plain read failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_FileSize));
}
BENCHMARK(PlainReadReusedBuffer)->Unit(benchmark::kMillisecond);

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

void QsxRead(benchmark::State& state)
{
    std::size_t vertices = 0;
    for (auto _ : state)
    {
        Orka::Objects::CScene scene;
        if (!Orka::Objects::ReadSceneFile(g_Path, scene))
            state.SkipWithError("scene read failed");
        vertices = 0;
        for (const auto& model : *scene.m_Models)
            vertices += model.m_Mesh->m_Vertices->size();
        benchmark::DoNotOptimize(vertices);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_FileSize));
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(QsxRead)->Unit(benchmark::kMillisecond);

// Remembers the time per iteration of each benchmark besides printing it.
class CRecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_Time[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_Time;
};
} // namespace

int main(int argc, char** argv)
{
    // Keep freed memory in the heap instead of returning it to the system, so
    // that every read, plain or not, reuses warm pages: the page-fault cost of
    // fresh memory on a virtual machine otherwise swamps what is measured.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    g_Path = std::filesystem::temp_directory_path() /
             ("pyre-qsxbench-" + std::to_string(::getpid()) + ".qsx");
    {
        Orka::Objects::CScene scene;
        Orka::Objects::BuildDemoScene("large", scene);
        std::string error;
        if (!Orka::Objects::WriteSceneFile(g_Path, scene, &error))
        {
            std::fprintf(stderr, "cannot write the benchmark scene: %s\n", error.c_str());
            return 1;
        }
    }
    g_FileSize = std::filesystem::file_size(g_Path);

    benchmark::Initialize(&argc, argv);
    CRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove(g_Path);

    const auto plain = reporter.m_Time.find("PlainRead");
    const auto qsx = reporter.m_Time.find("QsxRead");
    if (plain != reporter.m_Time.end() && qsx != reporter.m_Time.end() && qsx->second > 0)
    {
        const double ratio = plain->second / qsx->second;
        std::printf("QSX read throughput / plain read throughput: %.2f (goal >= 0.50) %s\n", ratio,
                    ratio >= 0.5 ? "met" : "NOT met");
    }
    return 0;
}

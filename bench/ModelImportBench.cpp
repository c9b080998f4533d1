// Importing a binary glTF of 1,000,000 triangles (a 1000 x 500 grid with
// normals and texture coordinates, 32-bit indices) beside a plain read of
// the same file into memory. Prints the import's throughput as a fraction of
// the plain read's (goal: at least 0.5; also measured in pairs run in turn)
// and the import's peak memory, measured in a fresh process, against twice the
// file size plus the mesh's GPU-side size (goal: below).

#include "bench/Median.h"
#include "bench/ProcessStatus.h"
#include "orka/models/GltfBuilder.h"
#include "orka/models/ModelFile.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using PyreBench::Status;

constexpr std::uint32_t kColumns = 1000, kRows = 500; // 2 x 1000 x 500 triangles
std::filesystem::path g_Path;
std::uintmax_t g_FileSize = 0;
double g_PairedRatio = 0.0;

bool WriteGrid(const std::filesystem::path& path)
{
    std::vector<float> positions, normals, uvs;
    for (std::uint32_t r = 0; r <= kRows; ++r)
        for (std::uint32_t c = 0; c <= kColumns; ++c)
        {
            const float x = float(c) / kColumns, y = float(r) / kRows;
            positions.insert(positions.end(), {x, y, 0.1f * x * y});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
            uvs.insert(uvs.end(), {x, 1.0f - y});
        }
    std::vector<std::uint32_t> indices;
    indices.reserve(std::size_t(kColumns) * kRows * 6);
    for (std::uint32_t r = 0; r < kRows; ++r)
        for (std::uint32_t c = 0; c < kColumns; ++c)
        {
            const std::uint32_t a = r * (kColumns + 1) + c, b = a + 1, d = a + kColumns + 1,
                                e = d + 1;
            indices.insert(indices.end(), {a, b, e, a, e, d});
        }
    Orka::Models::CGltfBuilder builder;
    Orka::Models::CGltfBuilder::TPrimitive grid;
    grid.position = builder.AddFloats(positions, 3);
    grid.normal = builder.AddFloats(normals, 3);
    grid.texcoord = builder.AddFloats(uvs, 2);
    grid.indices = builder.AddIndices(indices, 4);
    builder.SetScene({builder.AddNode({.name = "grid", .mesh = builder.AddMesh("grid", {grid})})});
    return builder.WriteGlb(path);
}

std::size_t Triangles(const Orka::Models::TModel& model)
{
    std::size_t triangles = 0;
    for (const auto& object : model.objects)
        triangles += object.indices.size() / 3;
    return triangles;
}

// The file read into memory allocated for each read, as a reader that
// produces new data must do: the fair limit for the import.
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

// Reading the file with the glTF reader into the model's objects: checked,
// z mirrored, windings reversed.
void ModelImport(benchmark::State& state)
{
    std::size_t triangles = 0;
    for (auto _ : state)
    {
        Orka::Models::TModel model;
        std::string error;
        if (!Orka::Models::ReadModelFile(g_Path.string(), model, error))
            state.SkipWithError(error.c_str());
        triangles = Triangles(model);
        benchmark::DoNotOptimize(triangles);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_FileSize));
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(ModelImport)->Unit(benchmark::kMillisecond);

// A model of many parts: kPlacedParts nodes each placing a one-triangle
// mesh, every other one in a second material. Its draws (one a node) are
// gathered in one pass over the parts, so the read grows with their number.
constexpr int kPlacedParts = 20000;
std::filesystem::path g_PartsPath;

bool WriteParts(const std::filesystem::path& path)
{
    Orka::Models::CGltfBuilder builder;
    Orka::Models::CGltfBuilder::TPrimitive part;
    part.position = builder.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    const int red = builder.AddMaterial({.name = "red"});
    part.material = red;
    const int plain = builder.AddMesh("", {part});
    part.material = builder.AddMaterial({.name = "blue"});
    const int blue = builder.AddMesh("", {part});
    std::vector<int> nodes;
    for (int i = 0; i < kPlacedParts; ++i)
        nodes.push_back(builder.AddNode({.name = "part", .mesh = i % 2 ? blue : plain}));
    builder.SetScene(nodes);
    return builder.WriteGlb(path);
}

void ManyPlacedParts(benchmark::State& state)
{
    std::size_t draws = 0;
    for (auto _ : state)
    {
        Orka::Models::TModel model;
        std::string error;
        if (!Orka::Models::ReadModelFile(g_PartsPath.string(), model, error))
            state.SkipWithError(error.c_str());
        draws = model.draws.size();
        benchmark::DoNotOptimize(draws);
    }
    state.counters["draws"] = double(draws);
}
BENCHMARK(ManyPlacedParts)->Unit(benchmark::kMillisecond);

// A plain read and an import in turn, so that a change of machine load
// touches both alike: the ratio of their median times.
void PairedReadAndImport(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> plain, import;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        {
            std::ifstream file(g_Path, std::ios::binary);
            std::unique_ptr<char[]> buffer(new char[g_FileSize]);
            file.read(buffer.get(), std::streamsize(g_FileSize));
            benchmark::DoNotOptimize(buffer.get());
        }
        const auto t1 = Clock::now();
        {
            Orka::Models::TModel model;
            std::string error;
            if (!Orka::Models::ReadModelFile(g_Path.string(), model, error))
                state.SkipWithError(error.c_str());
            benchmark::DoNotOptimize(model.objects.data());
        }
        const auto t2 = Clock::now();
        plain.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        import.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double p = PyreBench::Median(plain), i = PyreBench::Median(import);
    state.counters["plain_ms"] = p;
    state.counters["import_ms"] = i;
    state.counters["ratio"] = i > 0.0 ? p / i : 0.0;
    g_PairedRatio = i > 0.0 ? p / i : 0.0;
}
BENCHMARK(PairedReadAndImport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// In a fresh process: imports the file and prints how far the peak resident
// memory rose above what the process held before.
int MeasurePeak(const char* path)
{
    const std::uint64_t before = Status("VmRSS:");
    Orka::Models::TModel model;
    std::string error;
    if (!Orka::Models::ReadModelFile(path, model, error))
    {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(Status("VmHWM:") - before));
    return 0;
}

// Runs MeasurePeak in a child; 0 when it failed.
std::uint64_t PeakOfImport()
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string output = g_Path.string() + ".peak";
    std::string flag = "--measure-peak", file = g_Path.string(), exe = self;
    char* argv[] = {exe.data(), flag.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (!spawned || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return 0;
    std::ifstream in(output);
    std::uint64_t peak = 0;
    in >> peak;
    std::filesystem::remove(output);
    return peak;
}

// Remembers the time per iteration of each benchmark besides printing it.
class CRecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_Time[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_Time;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--measure-peak")
        return MeasurePeak(argv[2]);

    g_Path = std::filesystem::temp_directory_path() /
             ("pyre-modelbench-" + std::to_string(::getpid()) + ".glb");
    if (!WriteGrid(g_Path))
    {
        std::fprintf(stderr, "cannot write the benchmark model\n");
        return 1;
    }
    g_FileSize = std::filesystem::file_size(g_Path);
    g_PartsPath = std::filesystem::temp_directory_path() /
                  ("pyre-modelbench-parts-" + std::to_string(::getpid()) + ".glb");
    if (!WriteParts(g_PartsPath))
    {
        std::fprintf(stderr, "cannot write the benchmark model of many parts\n");
        return 1;
    }
    const std::uint64_t peak = PeakOfImport();

    // Keep freed memory in the heap instead of returning it to the system, so
    // that every read, plain or not, reuses warm pages: the page-fault cost of
    // fresh memory on a virtual machine otherwise swamps what is measured.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    CRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove(g_Path);
    std::filesystem::remove(g_PartsPath);

    const auto plain = reporter.m_Time.find("PlainRead");
    const auto import = reporter.m_Time.find("ModelImport");
    if (plain != reporter.m_Time.end() && import != reporter.m_Time.end() && import->second > 0)
    {
        const double ratio = plain->second / import->second;
        std::printf("glTF import throughput / plain read throughput: %.2f (goal >= 0.50) %s\n",
                    ratio, ratio >= 0.5 ? "met" : "NOT met");
    }
    if (g_PairedRatio > 0.0)
        std::printf("paired (plain read and import in turn, medians): %.2f (goal >= 0.50) %s\n",
                    g_PairedRatio, g_PairedRatio >= 0.5 ? "met" : "NOT met");
    // The mesh on the GPU: its shared corners, 32 bytes each, and three
    // 32-bit indices a triangle.
    const std::uint64_t gpu = std::uint64_t(kColumns + 1) * (kRows + 1) * 32 +
                              std::uint64_t(kColumns) * kRows * 2 * 3 * 4;
    const std::uint64_t limit = 2 * g_FileSize + gpu;
    if (peak > 0)
        std::printf("import peak memory: %.1f MiB; limit 2 x %.1f MiB file + %.1f MiB mesh = %.1f "
                    "MiB %s\n",
                    double(peak) / 1048576.0, double(g_FileSize) / 1048576.0,
                    double(gpu) / 1048576.0, double(limit) / 1048576.0,
                    peak < limit ? "met" : "NOT met");
    else
        std::printf("import peak memory: could not be measured\n");
    return 0;
}

// Archive reading throughput against the limit of this machine in the same
// run: a parameter-set block of 10,000 variables and an array of 1,000,000
// 40-byte records, read from memory and from a file, each beside a plain
// memcpy / plain file read of the same bytes. The ratios are printed at the
// end (goal: records at least 50% of the plain read).

#include "orka/objects/Archive.h"
#include "orka/patterns/Parametrizable.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Orka;

struct SRecord40
{
    // The members are 12 + 12 + 8 + 4 + 4 = 40 bytes and share an alignment of 4, so no padding
    // comes between or after them.
    float position[3];
    float normal[3];
    float uv[2];
    std::uint32_t colour;
    std::uint32_t flags;
};
// BM_Memory_Memcpy_Records copies archive bytes straight into a vector of these records, so a
// change of size has to stop the build here.
static_assert(sizeof(SRecord40) == 40);

// A multiple of 5, so the switch in ParameterBlock gives each of the five kinds 2,000 variables.
constexpr int kVariables = 10000;
constexpr int kRecords = 1000000;

} // namespace

// Stands outside the unnamed namespace because a specialisation has to be declared in a namespace
// that encloses its template. It comes ahead of the WriteArray and ReadArray calls so that it is
// visible when they are instantiated for the record.
template <> struct Orka::Objects::TTypeDisplayName<SRecord40>
{
    static constexpr std::string_view value = "struct SRecord40";
};

namespace
{

// A parameter set of 10,000 variables spread over the five kinds, with a
// few references, as its archive block.
const std::string& ParameterBlock()
{
    // Built once, on the first call, and then shared: the memory benchmarks, the file on disk and
    // the byte counts all refer to the same bytes.
    static const std::string block = []
    {
        Patterns::CParametrizable p;
        for (int i = 0; i < kVariables; ++i)
        {
            const std::string name = "variable" + std::to_string(i);
            // The remainder picks the kind: i = 7 gives 2, a bool. The bools sit at i = 2, 7, 12
            // and so on, so their values alternate between true and false.
            switch (i % 5)
            {
            case 0:
                p.Add(name, float(i));
                break;
            case 1:
                p.Add(name, i);
                break;
            case 2:
                p.Add(name, i % 2 == 0);
                break;
            case 3:
                p.Add<std::string>(name, "texture" + std::to_string(i) + ".png");
                break;
            default:
                // Bound by text instead of holding a value: variable4 refers to "curve4" with
                // "xyz". No curve of that name is made here.
                p.AddBound<Math::TVector3<float>>(name, "curve" + std::to_string(i), "xyz");
            }
        }
        std::string data;
        Objects::CArchiveWriter out(data);
        p.WriteParameters(out);
        return data;
    }();
    return block;
}

const std::string& RecordBlock()
{
    static const std::string block = []
    {
        std::vector<SRecord40> records(kRecords);
        // The index goes into position[0] and flags, so the records differ from one another. The
        // largest, 999,999, is below 2^24 and therefore exact as a float.
        for (int i = 0; i < kRecords; ++i)
            records[i] = {
                {float(i), 1, 2}, {0, 1, 0}, {0.5f, 0.25f}, 0xffffffffu, std::uint32_t(i)};
        std::string data;
        Objects::CArchiveWriter out(data);
        Objects::WriteArray(out, records);
        return data;
    }();
    return block;
}

std::string TempFile(const char* stem, const std::string& content)
{
    // The process id in the name keeps two runs at the same time from writing to or removing each
    // other's files.
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string(stem) + "-" + std::to_string(::getpid()) + ".bin");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before its path is handed out.
    std::ofstream(path, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    return path.string();
}

// Constructing it builds both blocks and writes both files; its destructor removes them.
struct SFiles
{
    std::string parameters = TempFile("pyre-bench-parameters", ParameterBlock());
    std::string records = TempFile("pyre-bench-records", RecordBlock());
    ~SFiles()
    {
        std::filesystem::remove(parameters);
        std::filesystem::remove(records);
    }
};

const SFiles& Files()
{
    // Created on first use and destroyed after main returns, so the files outlast all the
    // benchmarks.
    static const SFiles files;
    return files;
}

// Bytes per second of each benchmark by name, for the ratios printed at the end.
std::map<std::string, double>& Rates()
{
    static std::map<std::string, double> rates;
    return rates;
}

void Finish(benchmark::State& state, std::size_t bytes)
{
    // The library divides this total by the measured time to get the bytes_per_second counter that
    // CRatioReporter reads. The product needs 64 bits: 54 passes over the 40 MB record block
    // already exceed 2^31.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

void ReadParametersBlock(Objects::CArchiveReader& in)
{
    // A new set for each call, so creating and destroying its variables counts towards the time of
    // the read.
    Patterns::CParametrizable p;
    const bool ok = p.ReadParameters(in);
    // Marks the results as used, so the compiler cannot drop the read as dead code.
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(p.GetVariables<float>().data());
}

// --- memory ------------------------------------------------------------------

void BM_Memory_Memcpy_Parameters(benchmark::State& state)
{
    const std::string& block = ParameterBlock();
    // Allocated before the loop, so this baseline times the bare copy and no allocation, unlike
    // the one for the records.
    std::vector<char> copy(block.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), block.data(), block.size());
        benchmark::ClobberMemory();
    }
    Finish(state, block.size());
}

void BM_Memory_Archive_Parameters(benchmark::State& state)
{
    const std::string& block = ParameterBlock();
    for (auto _ : state)
    {
        // A reader for each pass, so that each starts again at the first byte of the block.
        Objects::CArchiveReader in(block.data(), block.size());
        ReadParametersBlock(in);
    }
    Finish(state, block.size());
}

void BM_Memory_Memcpy_Records(benchmark::State& state)
{
    const std::string& block = RecordBlock();
    for (auto _ : state)
    {
        // Same work as the reader: a fresh vector of the records, then the copy.
        std::vector<SRecord40> records(kRecords);
        // Relies on the block being 4 bytes followed by 1,000,000 x 40 bytes of records: the copy
        // skips those 4 and takes the rest. A longer block would run past the end of the vector,
        // so a change to what WriteArray puts ahead of the records must be followed here.
        std::memcpy(records.data(), block.data() + 4, block.size() - 4);
        benchmark::DoNotOptimize(records.data());
    }
    Finish(state, block.size());
}

void BM_Memory_Archive_Records(benchmark::State& state)
{
    const std::string& block = RecordBlock();
    for (auto _ : state)
    {
        Objects::CArchiveReader in(block.data(), block.size());
        // Starts empty, so making room for the records is part of the timed work, as it is in the
        // memcpy benchmark.
        std::vector<SRecord40> records;
        const bool ok = Objects::ReadArray(in, records);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(records.data());
    }
    Finish(state, block.size());
}

// --- file --------------------------------------------------------------------

void PlainFileRead(benchmark::State& state, const std::string& path, std::size_t size)
{
    for (auto _ : state)
    {
        // Allocating and zeroing the buffer, opening and closing are all timed, since the archive
        // side also opens its file and builds its result in each pass.
        std::vector<char> bytes(size);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(bytes.data(), 1, size, f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_File_PlainRead_Parameters(benchmark::State& state)
{
    // The arguments are evaluated before PlainFileRead enters its loop, so building the block and
    // writing the files stay out of the timing.
    PlainFileRead(state, Files().parameters, ParameterBlock().size());
    Finish(state, ParameterBlock().size());
}

void BM_File_Archive_Parameters(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::ifstream file(Files().parameters, std::ios::binary);
        Objects::CArchiveReader in(file);
        ReadParametersBlock(in);
    }
    Finish(state, ParameterBlock().size());
}

void BM_File_PlainRead_Records(benchmark::State& state)
{
    PlainFileRead(state, Files().records, RecordBlock().size());
    Finish(state, RecordBlock().size());
}

void BM_File_Archive_Records(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::ifstream file(Files().records, std::ios::binary);
        Objects::CArchiveReader in(file);
        std::vector<SRecord40> records;
        const bool ok = Objects::ReadArray(in, records);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(records.data());
    }
    Finish(state, RecordBlock().size());
}

// The function names double as the keys that main passes to PrintRatio; a renamed benchmark must
// be renamed there too, or its ratio is silently left out.
BENCHMARK(BM_Memory_Memcpy_Parameters)->MinTime(0.2);
BENCHMARK(BM_Memory_Archive_Parameters)->MinTime(0.2);
BENCHMARK(BM_Memory_Memcpy_Records)->MinTime(0.2);
BENCHMARK(BM_Memory_Archive_Records)->MinTime(0.2);
BENCHMARK(BM_File_PlainRead_Parameters)->MinTime(0.2);
BENCHMARK(BM_File_Archive_Parameters)->MinTime(0.2);
BENCHMARK(BM_File_PlainRead_Records)->MinTime(0.2);
BENCHMARK(BM_File_Archive_Records)->MinTime(0.2);

// Collects the bytes-per-second of every run to print the ratios.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still prints the usual table; this override just listens in.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
            {
                const std::string name = run.benchmark_name();
                // MinTime adds a suffix to the name, such as "/min_time:0.200", which is cut off
                // so that the plain function name is the key. A name without a slash is kept
                // whole. If several runs end up with the same key, the last one stays.
                Rates()[name.substr(0, name.find('/'))] = it->second.value;
            }
        }
    }
};

void PrintRatio(const char* what, const char* archive, const char* plain)
{
    const auto& rates = Rates();
    const auto a = rates.find(archive);
    const auto p = rates.find(plain);
    // A benchmark excluded by a filter has no rate, and its line is then omitted. The last test
    // prevents a division by zero.
    if (a == rates.end() || p == rates.end() || p->second <= 0)
        return;
    // For example, 6 GB/s from the archive against 10 GB/s plain prints 60.0%.
    std::printf("%-32s archive/plain = %5.1f%%\n", what, 100.0 * a->second / p->second);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    // Returns when all the selected benchmarks have finished, so Rates is filled before the ratios
    // below are printed.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nThroughput of the archive reader against a plain copy of the same bytes:\n");
    PrintRatio("parameters, memory", "BM_Memory_Archive_Parameters", "BM_Memory_Memcpy_Parameters");
    PrintRatio("records, memory (goal >= 50%)", "BM_Memory_Archive_Records",
               "BM_Memory_Memcpy_Records");
    PrintRatio("parameters, file", "BM_File_Archive_Parameters", "BM_File_PlainRead_Parameters");
    PrintRatio("records, file (goal >= 50%)", "BM_File_Archive_Records",
               "BM_File_PlainRead_Records");
    return 0;
}

// Twist and Deform over a mesh of 1,000,000 vertices, one computation per
// frame as the demo does it, beside a plain copy of the same vertex array
// between the same two buffers. Prints vertices per second and each
// modifier's time as a multiple of the plain copy's.

#include "lumo/document/Document.h"
#include "lumo/modifiers/MeshModifierDeform.h"
#include "lumo/modifiers/MeshModifierTwist.h"
#include "orka/pyre/MeshBuffer.h"
#include "orka/pyre/Pyre.h"
#include "tests/support/GlTestContext.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace
{

constexpr std::uint32_t kVertices = 1000000;

Orka::Pyre::CMeshBuffer* g_Input = nullptr;

void FillInput(Orka::Pyre::CMeshBuffer& buffer)
{
    buffer.Resize(kVertices);
    if (!buffer.LockForWrite())
        return;
    for (std::uint32_t i = 0; i < kVertices; ++i)
    {
        const float a = float(i) * 0.001f;
        buffer.SetVertex(i, std::cos(a), std::sin(a), float(i % 1000) * 0.001f, 0.0f, 0.0f, 1.0f,
                         0.5f, 0.5f);
    }
    buffer.Unlock();
}

// The same buffer traffic as a modifier (lock the input for reading, the
// output for writing, unlock both) with one memcpy in between.
void PlainCopy(benchmark::State& state)
{
    Orka::Pyre::CMeshBuffer output;
    output.Resize(kVertices);
    for (auto _ : state)
    {
        g_Input->LockForRead();
        output.LockForWrite();
        std::memcpy(output.GetVertex(0), g_Input->GetVertex(0),
                    std::size_t(kVertices) * sizeof(Orka::Pyre::Device::TMeshVertex));
        output.GetFrames() = g_Input->GetFrames();
        output.Unlock();
        g_Input->Unlock();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kVertices);
}
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond);

template <typename M> void Modifier(benchmark::State& state)
{
    M modifier;
    double time = 0.0;
    for (auto _ : state)
    {
        // One frame: the demo time moves on and the computed flag is reset.
        time += 1.0 / 30.0;
        if (Lumo::CDocument* document = Lumo::GetDocument())
            document->SetDemoTime(time);
        modifier.ResetComputed();
        benchmark::DoNotOptimize(modifier.Apply(g_Input));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kVertices);
}
void Twist(benchmark::State& state)
{
    Modifier<Lumo::CMeshModifierTwist>(state);
}
void Deform(benchmark::State& state)
{
    Modifier<Lumo::CMeshModifierDeform>(state);
}
BENCHMARK(Twist)->Unit(benchmark::kMillisecond);
BENCHMARK(Deform)->Unit(benchmark::kMillisecond);

// Keeps each run's seconds per iteration for the summary.
class CSummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                m_Seconds[run.benchmark_name()] =
                    run.real_accumulated_time / double(run.iterations);
    }
    std::map<std::string, double> m_Seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PyreTest::CGlTestContext gl(16, 16);
    if (!gl.Ok())
    {
        std::fprintf(stderr, "no device: %s\n", gl.Error().c_str());
        return 1;
    }
    Orka::Pyre::CPyre pyre;
    pyre.SetDevice(gl.Device());
    Lumo::CDocument document; // the demo time Twist reads
    Orka::Pyre::CMeshBuffer input;
    FillInput(input);
    if (input.GetVertexCount() != kVertices)
    {
        std::fprintf(stderr, "the vertex buffer could not be made\n");
        return 1;
    }
    g_Input = &input;

    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto copy = reporter.m_Seconds.find("PlainCopy");
    for (const char* name : {"PlainCopy", "Twist", "Deform"})
    {
        const auto it = reporter.m_Seconds.find(name);
        if (it == reporter.m_Seconds.end() || it->second <= 0.0)
            continue;
        std::printf("%-10s %8.1f million vertices per second", name,
                    double(kVertices) / it->second / 1e6);
        if (copy != reporter.m_Seconds.end())
            std::printf(", %.2f x the plain copy's time", it->second / copy->second);
        std::printf("\n");
    }
    input.Resize(0);
    return 0;
}

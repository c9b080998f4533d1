// Engine drawing cost against the same work written directly against OpenGL,
// measured in the same run on the same context:
//   - 10,000 screen-space quads per frame (DrawQuad against a streaming VBO),
//   - one 300,000-vertex mesh buffer rewritten and drawn per frame,
//   - one indexed mesh of 1,000,000 triangles (a grid of shared corners)
//     drawn per frame, against glDrawElements of the same buffers (goal: at
//     most 1.05 times),
// and the frame rate of an empty editor frame at 1024x768 headless.
// Every frame ends with glFinish so that the GPU work is counted. The goal is
// an engine cost of at most 1.3 times the direct cost; the ratios are printed
// after the runs (the medians with --benchmark_repetitions=N).
//
// The engine and direct runs are separate benchmarks, so a change of machine
// load between them shows up in their ratio. The paired benchmarks draw an
// engine frame and a direct frame alternately and report the ratio of their
// median frame times, which such changes affect far less.

#include "bench/GlTwin.h"
#include "bench/Median.h"
#include "lumo/editor/app/Lumo.h"
#include "orka/pyre/MeshBuffer.h"
#include "orka/pyre/Pyre.h"
#include "orka/shell/Shell.h"
#include "orka/system/MessageBox.h"
#include "tests/support/EditorContext.h"
#include "tests/support/GlTestContext.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <epoxy/gl.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Orka::Pyre;
using namespace Orka::Pyre::Device;

namespace
{

constexpr int kQuads = 10000;
constexpr std::uint32_t kMeshVertices = 300000;
constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;

// One offscreen context for the whole run, with the editor application (and
// so the engine) over its device.
struct SContext : PyreTest::SEditorContext
{
    SContext() : SEditorContext(kWidth, kHeight) {}
};

SContext& Context()
{
    static SContext context;
    return context;
}

// The engine's mesh picture of frame 0, to check that the direct GL side draws
// the same picture (the comparison is only fair when both do the same work).
std::vector<std::uint8_t> g_EngineMeshPicture;

// Quad positions spread over the screen, 8x8 pixels each.
TRect QuadRect(int i)
{
    const float x = static_cast<float>(i % 100) / 100.0f;
    const float y = static_cast<float>(i / 100 % 100) / 100.0f;
    return {x, x + 8.0f / kWidth, y, y + 8.0f / kHeight};
}

// Fills the vertices of frame `frame`: a wavy grid of small triangles.
void FillVertex(std::uint32_t i, int frame, TMeshVertex& v)
{
    const float t = static_cast<float>(frame) * 0.01f;
    const float x = static_cast<float>(i % 600) / 300.0f - 1.0f;
    const float y = static_cast<float>(i / 600) / 250.0f - 1.0f;
    v = {x + 0.002f * static_cast<float>(i % 3),
         y + 0.003f * static_cast<float>(i % 3 == 1),
         0.5f + 0.1f * std::sin(t),
         0,
         0,
         -1,
         0,
         0};
}

// [SECTION] the engine's frames

void EngineQuadSetup(IDevice& dev, CPyre& pyre)
{
    dev.SetViewport(pyre.GetFittedViewport());
    pyre.SetSceneTexture(nullptr);
    pyre.DrawQuad(QuadRect(0), 0xFF00FF00);
    glFinish();
}

void EngineQuadFrame(IDevice& dev, CPyre& pyre)
{
    dev.Clear(kClearTarget, 0xFF000000, 1.0f);
    for (int i = 0; i < kQuads; ++i)
        pyre.DrawQuad(QuadRect(i), 0xFF00FF00);
    glFinish();
}

void EngineMeshSetup(IDevice& dev, CPyre& pyre, CMeshBuffer& buffer)
{
    dev.SetViewport(pyre.GetFullViewport());
    pyre.SetShader(nullptr, "");
    pyre.SetSceneTexture(nullptr);
    buffer.Resize(kMeshVertices);
    // The first draw compiles the program variant: keep it out of the timing.
    buffer.Draw(0.0, true);
    glFinish();
}

void EngineMeshFrame(IDevice& dev, CMeshBuffer& buffer, int frame)
{
    dev.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
    if (buffer.LockForWrite())
    {
        TMeshVertex v;
        for (std::uint32_t i = 0; i < kMeshVertices; ++i)
        {
            FillVertex(i, frame, v);
            buffer.SetVertex(i, v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v);
        }
        buffer.Unlock();
    }
    buffer.Draw(0.0, true);
    glFinish();
}

// The indexed grid: (kGridColumns + 1) x (kGridRows + 1) corners over the
// frame, two triangles a cell.
constexpr std::uint32_t kGridColumns = 1000, kGridRows = 500;

void GridMesh(std::vector<TMeshVertex>& vertices, std::vector<std::uint32_t>& indices)
{
    vertices.clear();
    indices.clear();
    for (std::uint32_t r = 0; r <= kGridRows; ++r)
        for (std::uint32_t c = 0; c <= kGridColumns; ++c)
        {
            const float x = 1.9f * float(c) / kGridColumns - 0.95f;
            const float y = 1.9f * float(r) / kGridRows - 0.95f;
            vertices.push_back({x, y, 0.5f + 0.2f * x * y, 0, 0, -1, 0, 0});
        }
    for (std::uint32_t r = 0; r < kGridRows; ++r)
        for (std::uint32_t c = 0; c < kGridColumns; ++c)
        {
            const std::uint32_t a = r * (kGridColumns + 1) + c, d = a + kGridColumns + 1;
            indices.insert(indices.end(), {a, a + 1, d + 1, a, d + 1, d});
        }
}

void EngineIndexedSetup(IDevice& dev, CPyre& pyre, CMeshBuffer& buffer)
{
    dev.SetViewport(pyre.GetFullViewport());
    pyre.SetShader(nullptr, "");
    pyre.SetSceneTexture(nullptr);
    std::vector<TMeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    GridMesh(vertices, indices);
    buffer.Resize(std::uint32_t(vertices.size()));
    if (buffer.LockForWrite())
    {
        std::memcpy(buffer.GetVertex(0), vertices.data(), vertices.size() * sizeof(TMeshVertex));
        buffer.Unlock();
    }
    buffer.SetIndices(indices.data(), std::uint32_t(indices.size()));
    buffer.Draw(0.0, true);
    glFinish();
}

void EngineIndexedFrame(IDevice& dev, CMeshBuffer& buffer)
{
    dev.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
    buffer.Draw(0.0, true);
    glFinish();
}

// [SECTION] the same frames written directly against GL

class CDirectQuads
{
public:
    CDirectQuads()
    {
        m_Program = PyreBench::LinkProgram(R"(#version 330 core
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUv;
uniform vec2 size;
out vec4 color;
void main()
{
    color = inColor.bgra;
    gl_Position = vec4((inPos.x + 0.5) / size.x * 2.0 - 1.0, 1.0 - (inPos.y + 0.5) / size.y * 2.0,
                       inPos.z, 1.0);
})",
                                           R"(#version 330 core
in vec4 color;
out vec4 outColor;
void main() { outColor = color; })");
        glGenVertexArrays(1, &m_Vao);
        glGenBuffers(1, &m_Vbo);
        glBindVertexArray(m_Vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
        glBufferData(GL_ARRAY_BUFFER, kRing, nullptr, GL_STREAM_DRAW);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 28, nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 28, reinterpret_cast<void*>(16));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(20));
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        glUseProgram(m_Program);
        glUniform2f(glGetUniformLocation(m_Program, "size"), float(kWidth), float(kHeight));
        Bind();
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glFinish();
    }
    ~CDirectQuads()
    {
        glDeleteBuffers(1, &m_Vbo);
        glDeleteVertexArrays(1, &m_Vao);
        glDeleteProgram(m_Program);
    }
    CDirectQuads(const CDirectQuads&) = delete;
    CDirectQuads& operator=(const CDirectQuads&) = delete;

    // The state the frame draws with.
    void Bind()
    {
        glBindVertexArray(m_Vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
        glUseProgram(m_Program);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glViewport(0, 0, kWidth, kHeight);
    }

    void Frame()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < kQuads; ++i)
        {
            const TRect r = QuadRect(i);
            const float x0 = r.left * kWidth, x1 = r.right * kWidth;
            const float y0 = r.top * kHeight, y1 = r.bottom * kHeight;
            const TScreenVertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                                           {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFF00FF00, 1, 0},
                                           {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFF00FF00, 1, 1},
                                           {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFF00FF00, 0, 1}};
            if (m_Pos + GLintptr(sizeof quad) > kRing)
            {
                glBufferData(GL_ARRAY_BUFFER, kRing, nullptr, GL_STREAM_DRAW);
                m_Pos = 0;
            }
            glBufferSubData(GL_ARRAY_BUFFER, m_Pos, sizeof quad, quad);
            glDrawArrays(GL_TRIANGLE_FAN, static_cast<GLint>(m_Pos / 28), 4);
            m_Pos += sizeof quad;
        }
        glFinish();
    }

private:
    static constexpr GLsizeiptr kRing = 1 << 20;
    GLuint m_Program = 0, m_Vao = 0, m_Vbo = 0;
    GLintptr m_Pos = 0;
};

class CDirectMesh
{
public:
    // orphan: hand GL new storage each frame (glBufferData, which is how the
    // device uploads a locked buffer) instead of rewriting it in place.
    explicit CDirectMesh(bool orphan) : m_Orphan(orphan), m_Vertices(kMeshVertices)
    {
        // What the engine's picture needs (no shader, no texture): every vertex
        // transformed by one matrix, every fragment white, depth-tested.
        m_Program = PyreBench::LinkProgram(R"(#version 330 core
layout(location = 0) in vec3 inPos;
uniform mat4 wvp;
void main() { gl_Position = vec4(inPos, 1.0) * wvp; })",
                                           R"(#version 330 core
out vec4 outColor;
void main() { outColor = vec4(1.0); })");
        glGenVertexArrays(1, &m_Vao);
        glGenBuffers(1, &m_Vbo);
        glBindVertexArray(m_Vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
        glBufferData(GL_ARRAY_BUFFER, kBytes, nullptr, GL_DYNAMIC_DRAW);
        // The same 32-byte vertex layout as the engine's mesh vertices.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        glUseProgram(m_Program);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(m_Program, "wvp"), 1, GL_FALSE, identity);
        Bind();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(kMeshVertices / 3 * 3));
        glFinish();
    }
    ~CDirectMesh()
    {
        glDeleteBuffers(1, &m_Vbo);
        glDeleteVertexArrays(1, &m_Vao);
        glDeleteProgram(m_Program);
    }
    CDirectMesh(const CDirectMesh&) = delete;
    CDirectMesh& operator=(const CDirectMesh&) = delete;

    void Bind()
    {
        glBindVertexArray(m_Vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
        glUseProgram(m_Program);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, kWidth, kHeight);
    }

    void Frame(int frame)
    {
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (std::uint32_t i = 0; i < kMeshVertices; ++i)
            FillVertex(i, frame, m_Vertices[i]);
        if (m_Orphan)
            glBufferData(GL_ARRAY_BUFFER, kBytes, m_Vertices.data(), GL_DYNAMIC_DRAW);
        else
            glBufferSubData(GL_ARRAY_BUFFER, 0, kBytes, m_Vertices.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(kMeshVertices / 3 * 3));
        glFinish();
    }

private:
    static constexpr GLsizeiptr kBytes = kMeshVertices * sizeof(TMeshVertex);
    bool m_Orphan;
    std::vector<TMeshVertex> m_Vertices;
    GLuint m_Program = 0, m_Vao = 0, m_Vbo = 0;
};

// The indexed grid in its own vertex and element buffers, drawn white with
// one matrix and the depth test, as the engine's built-in program does.
class CDirectIndexed
{
public:
    CDirectIndexed()
    {
        m_Program = PyreBench::LinkProgram(R"(#version 330 core
layout(location = 0) in vec3 inPos;
uniform mat4 wvp;
void main() { gl_Position = vec4(inPos, 1.0) * wvp; })",
                                           R"(#version 330 core
out vec4 outColor;
void main() { outColor = vec4(1.0); })");
        std::vector<TMeshVertex> vertices;
        std::vector<std::uint32_t> indices;
        GridMesh(vertices, indices);
        m_Count = GLsizei(indices.size());
        glGenVertexArrays(1, &m_Vao);
        glGenBuffers(1, &m_Vbo);
        glGenBuffers(1, &m_Ebo);
        glBindVertexArray(m_Vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(TMeshVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(),
                     GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        glUseProgram(m_Program);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(m_Program, "wvp"), 1, GL_FALSE, identity);
        Bind();
        Frame();
    }
    ~CDirectIndexed()
    {
        glDeleteBuffers(1, &m_Vbo);
        glDeleteBuffers(1, &m_Ebo);
        glDeleteVertexArrays(1, &m_Vao);
        glDeleteProgram(m_Program);
    }
    CDirectIndexed(const CDirectIndexed&) = delete;
    CDirectIndexed& operator=(const CDirectIndexed&) = delete;

    void Bind()
    {
        glBindVertexArray(m_Vao);
        glUseProgram(m_Program);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, kWidth, kHeight);
    }

    void Frame()
    {
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, m_Count, GL_UNSIGNED_INT, nullptr);
        glFinish();
    }

private:
    GLuint m_Program = 0, m_Vao = 0, m_Vbo = 0, m_Ebo = 0;
    GLsizei m_Count = 0;
};

// [SECTION] benchmarks

void BM_EngineDrawQuad(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    IDevice& dev = *c.gl.Device();
    CPyre& pyre = *c.lumo;
    EngineQuadSetup(dev, pyre);
    for (auto _ : state)
        EngineQuadFrame(dev, pyre);
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_DirectGlQuad(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    PyreBench::CGlStateGuard guard;
    CDirectQuads quads;
    for (auto _ : state)
        quads.Frame();
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_EngineMeshBuffer(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    IDevice& dev = *c.gl.Device();
    CMeshBuffer buffer;
    EngineMeshSetup(dev, *c.lumo, buffer);
    int frame = 0;
    for (auto _ : state)
        EngineMeshFrame(dev, buffer, frame++);
    state.SetItemsProcessed(state.iterations() * kMeshVertices);

    EngineMeshFrame(dev, buffer, 0);
    g_EngineMeshPicture = PyreBench::ReadBackBuffer(kWidth, kHeight);
    std::size_t drawn = 0;
    for (std::size_t p = 0; p < g_EngineMeshPicture.size(); p += 4)
        drawn += g_EngineMeshPicture[p] != 0 || g_EngineMeshPicture[p + 1] != 0 ||
                 g_EngineMeshPicture[p + 2] != 0;
    state.counters["drawn_pixels"] = static_cast<double>(drawn);
}

void BM_DirectGlMesh(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    PyreBench::CGlStateGuard guard;
    CDirectMesh mesh(state.range(0) != 0);
    int frame = 0;
    for (auto _ : state)
        mesh.Frame(frame++);
    state.SetItemsProcessed(state.iterations() * kMeshVertices);

    // Frame 0 again, compared with the engine's picture pixel for pixel.
    if (!g_EngineMeshPicture.empty())
    {
        mesh.Frame(0);
        const std::vector<std::uint8_t> direct = PyreBench::ReadBackBuffer(kWidth, kHeight);
        std::size_t differing = 0;
        for (std::size_t p = 0; p < direct.size(); p += 4)
            differing += std::memcmp(&direct[p], &g_EngineMeshPicture[p], 3) != 0;
        state.counters["differing_pixels"] = static_cast<double>(differing);
    }
}

using PyreBench::Median;

// Runs engineFrame and directFrame alternately (the direct one with its own
// GL state, put back afterwards) and reports both median frame times in ms
// and their ratio.
template <typename TEngine, typename TDirect>
void RunPaired(benchmark::State& state, TEngine engineFrame, TDirect directFrame)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> engine, direct;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        engineFrame();
        const auto t1 = Clock::now();
        {
            PyreBench::CGlStateGuard guard;
            const auto t2 = Clock::now();
            directFrame();
            direct.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t2).count());
        }
        engine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    const double e = Median(engine), d = Median(direct);
    state.counters["engine_ms"] = e;
    state.counters["direct_ms"] = d;
    state.counters["ratio"] = d > 0.0 ? e / d : 0.0;
}

void BM_PairedQuad(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    IDevice& dev = *c.gl.Device();
    CPyre& pyre = *c.lumo;
    EngineQuadSetup(dev, pyre);
    std::unique_ptr<CDirectQuads> quads;
    {
        PyreBench::CGlStateGuard guard;
        quads = std::make_unique<CDirectQuads>();
    }
    RunPaired(
        state, [&] { EngineQuadFrame(dev, pyre); },
        [&]
        {
            quads->Bind();
            quads->Frame();
        });
    PyreBench::CGlStateGuard guard;
    quads.reset();
}

void BM_PairedMesh(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    IDevice& dev = *c.gl.Device();
    CMeshBuffer buffer;
    EngineMeshSetup(dev, *c.lumo, buffer);
    std::unique_ptr<CDirectMesh> mesh;
    {
        PyreBench::CGlStateGuard guard;
        mesh = std::make_unique<CDirectMesh>(true);
    }
    int frame = 0;
    RunPaired(
        state, [&] { EngineMeshFrame(dev, buffer, frame); },
        [&]
        {
            mesh->Bind();
            mesh->Frame(frame++);
        });
    PyreBench::CGlStateGuard guard;
    mesh.reset();
}

// The indexed million-triangle grid, engine and direct frames in turn; the
// pictures are compared once.
void BM_PairedIndexedMesh(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    IDevice& dev = *c.gl.Device();
    CMeshBuffer buffer;
    EngineIndexedSetup(dev, *c.lumo, buffer);
    EngineIndexedFrame(dev, buffer);
    const std::vector<std::uint8_t> engine = PyreBench::ReadBackBuffer(kWidth, kHeight);
    std::unique_ptr<CDirectIndexed> mesh;
    {
        PyreBench::CGlStateGuard guard;
        mesh = std::make_unique<CDirectIndexed>();
        state.counters["differing_pixels"] = double(
            PyreBench::CountDifferentPixels(engine, PyreBench::ReadBackBuffer(kWidth, kHeight)));
    }
    RunPaired(
        state, [&] { EngineIndexedFrame(dev, buffer); },
        [&]
        {
            mesh->Bind();
            mesh->Frame();
        });
    state.counters["triangles"] = double(buffer.GetTriangleCount());
    PyreBench::CGlStateGuard guard;
    mesh.reset();
}

// The editor's frame with nothing to play, 1024x768, presented offscreen.
void BM_EmptyEditorFrame(benchmark::State& state)
{
    SContext& c = Context();
    if (!c.lumo)
    {
        state.SkipWithError(c.gl.Error().c_str());
        return;
    }
    double time = 0.0;
    for (auto _ : state)
    {
        Orka::Shell::ShellFrameRender(*c.lumo, *c.gl.Device(), time);
        SDL_GL_SwapWindow(c.gl.Window());
        glFinish();
        time += 1.0 / 1000.0; // stays far inside the demo's 60 seconds
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Real time per iteration and the "ratio" counter of every run, by benchmark
// name.
class CRecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.iterations <= 0 || run.error_occurred)
                continue;
            times[run.benchmark_name()] = run.GetAdjustedRealTime(); // in the run's time unit
            if (auto it = run.counters.find("ratio"); it != run.counters.end())
                ratios[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> ratios;
};

} // namespace

// Every run through GL directly saves and restores the GL state it changes, so
// the device's cache of GL state stays true whatever the order of the runs.
BENCHMARK(BM_EngineDrawQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectGlQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PairedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineMeshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DirectGlMesh)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_PairedMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(BM_PairedIndexedMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(BM_EmptyEditorFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Run names carry their settings after the given name ("/min_time:...");
    // with --benchmark_repetitions the median of the repetitions is used.
    auto find = [](const std::map<std::string, double>& values, const std::string& name)
    {
        double last = 0.0;
        for (const auto& [key, value] : values)
        {
            if (key.rfind(name + "/", 0) != 0)
                continue;
            if (key.ends_with("real_time_median"))
                return value;
            if (key.ends_with("real_time"))
                last = value;
        }
        return last;
    };
    auto print = [](const std::string& what, double r, double goal = 1.3)
    {
        if (r > 0.0)
            std::printf("%-40s = %.2f (goal <= %.2f: %s)\n", what.c_str(), r, goal,
                        r <= goal ? "met" : "NOT met");
    };
    auto ratio = [&](const std::string& engine, const std::string& direct)
    {
        const double e = find(reporter.times, engine);
        const double d = find(reporter.times, direct);
        print(engine + " / " + direct, d > 0.0 ? e / d : 0.0);
    };
    ratio("BM_EngineDrawQuad", "BM_DirectGlQuad");
    ratio("BM_EngineMeshBuffer", "BM_DirectGlMesh/0");
    ratio("BM_EngineMeshBuffer", "BM_DirectGlMesh/1");
    print("BM_PairedQuad (engine / direct, medians)", find(reporter.ratios, "BM_PairedQuad"));
    print("BM_PairedMesh (engine / direct, medians)", find(reporter.ratios, "BM_PairedMesh"));
    print("BM_PairedIndexedMesh (engine / direct)", find(reporter.ratios, "BM_PairedIndexedMesh"),
          1.05);
    if (const double frame = find(reporter.times, "BM_EmptyEditorFrame"); frame > 0.0)
        std::printf("empty editor frame 1024x768 headless: %.0f frames per second\n",
                    1000.0 / frame);
    Context().lumo.reset();
    benchmark::Shutdown();
    return 0;
}

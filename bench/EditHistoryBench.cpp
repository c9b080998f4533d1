// Undo and redo in the editor, and memory over many loads.
//
// 1. Undo and redo of one step (one effect moved) on a demo of 2,000
//    effects, each the whole step: the action in progress ended, the effect
//    changed back in place and the editor's view laid out. Goal: under 5 ms
//    each (median). Also shown: a step that adds an effect, for which the
//    whole demo is read back.
// 2. Resident memory over 100 loads of the sample demo in one editor
//    session (Ctrl+O), each after a change so that every load is an undo
//    step. Goal: after the first load, memory grows by no more than the undo
//    history's byte bound.
//
// Usage: bench_EditHistoryBench [SAMPLE_DIR] (default: samples/demo under
// PYRE_SOURCE_DIR or the working directory).

#include "bench/Median.h"
#include "bench/ProcessStatus.h"
#include "lumo/document/Document.h"
#include "lumo/editor/app/EditorWindow.h"
#include "lumo/editor/app/Lumo.h"
#include "lumo/editor/history/DocumentCommands.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/gui/Keys.h"
#include "orka/gui/MessageRouter.h"
#include "orka/system/DebugOutput.h"
#include "program/Builders.h"
#include "tests/support/EditorContext.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using PyreBench::Status;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void Key(Lumo::CLumo& lumo, int key, bool down)
{
    Orka::Gui::RouteMessage(lumo, down ? Orka::Gui::kWmKeyDown : Orka::Gui::kWmKeyUp,
                            static_cast<std::uint64_t>(key), 0);
}

void CtrlKey(Lumo::CLumo& lumo, int key)
{
    Key(lumo, Orka::Gui::Key::Control, true);
    Key(lumo, key, true);
    Key(lumo, key, false);
    Key(lumo, Orka::Gui::Key::Control, false);
}

bool UndoRedo(Lumo::CLumo& lumo)
{
    Lumo::CDocument& document = lumo.m_Document;
    Lumo::CDocumentCommands& edit = *lumo.GetEditCommands();
    const char* types[] = {"Lumo::CEffectClearScreen", "Lumo::CEffectCamera",
                           "Lumo::CEffectDrawGroup", "Lumo::CEffectDrawMesh"};
    for (int i = 0; i < 2000; ++i)
        if (!document.CreateEffect(types[i % 4], "E" + std::to_string(i), "main", i * 0.02,
                                   i * 0.02 + 1.0, i % 8))
        {
            std::fprintf(stderr, "cannot create %s\n", types[i % 4]);
            return false;
        }
    lumo.GetEditorWindow()->GetGroupEditor()->GetPanel()->Rebuild();
    edit.Start();
    // One step: an effect moved.
    document.FindGroup("main")->m_Effects[1000]->m_Start += 1.0;
    edit.GetHistory().Checkpoint();
    std::printf("demo of 2000 effects: %zu bytes per step\n",
                edit.GetHistory().GetSteps().GetCurrent().size());

    std::vector<double> undo, redo;
    for (int i = 0; i < 40; ++i)
    {
        // As the keys do it, through the router.
        std::size_t before = edit.GetHistory().GetSteps().GetUndoCount();
        auto t0 = Clock::now();
        CtrlKey(lumo, 'Z');
        undo.push_back(Ms(t0));
        if (edit.GetHistory().GetSteps().GetUndoCount() != before - 1)
            return false;
        t0 = Clock::now();
        CtrlKey(lumo, 'Y');
        redo.push_back(Ms(t0));
        if (edit.GetHistory().GetSteps().GetUndoCount() != before)
            return false;
    }
    const double u = PyreBench::Median(undo), r = PyreBench::Median(redo);
    std::printf("undo of one step, 2000 effects: %.2f ms (goal < 5 ms: %s)\n", u,
                u < 5.0 ? "met" : "NOT met");
    std::printf("redo of one step, 2000 effects: %.2f ms (goal < 5 ms: %s)\n", r,
                r < 5.0 ? "met" : "NOT met");

    // A step that adds an effect reads the whole demo back (no goal).
    document.CreateEffect(types[0], "Added", "main", 1.0, 2.0, 0);
    edit.GetHistory().Checkpoint();
    undo.clear();
    redo.clear();
    for (int i = 0; i < 10; ++i)
    {
        auto t0 = Clock::now();
        CtrlKey(lumo, 'Z');
        undo.push_back(Ms(t0));
        t0 = Clock::now();
        CtrlKey(lumo, 'Y');
        redo.push_back(Ms(t0));
    }
    std::printf("undo / redo of an added effect, 2000 effects (whole demo read back): %.2f / "
                "%.2f ms (no goal)\n",
                PyreBench::Median(undo), PyreBench::Median(redo));
    return true;
}

bool HundredLoads(Lumo::CLumo& lumo, const std::filesystem::path& sample)
{
    if (!std::filesystem::is_directory(sample))
    {
        std::fprintf(stderr, "%s: no sample demo there\n", sample.string().c_str());
        return false;
    }
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(sample);
    Lumo::CDocumentCommands& edit = *lumo.GetEditCommands();
    CtrlKey(lumo, 'O');
    if (lumo.m_Document.FindGroup("main") == nullptr || lumo.m_Document.GetMeshes().empty())
    {
        std::filesystem::current_path(previous);
        std::fprintf(stderr, "%s: the sample did not load\n", sample.string().c_str());
        return false;
    }
    const std::uint64_t first = Status("VmRSS:");
    std::printf("resident after load 1: %.1f MiB\n", first / 1048576.0);
    std::uint64_t last = first;
    for (int i = 2; i <= 100; ++i)
    {
        // A change first, so that the load is a step of its own.
        lumo.m_Document.CreateGroup("Change" + std::to_string(i));
        CtrlKey(lumo, 'O');
        last = Status("VmRSS:");
        if (i % 25 == 0)
            std::printf("resident after load %d: %.1f MiB (undo steps %zu, %.1f MiB stored)\n", i,
                        last / 1048576.0, edit.GetHistory().GetSteps().GetUndoCount(),
                        edit.GetHistory().GetSteps().GetStoredBytes() / 1048576.0);
    }
    std::filesystem::current_path(previous);
    const double grown = last > first ? double(last - first) : 0.0;
    const double bound = double(Lumo::CSnapshotStack::kMaxBytes);
    std::printf("resident growth over 100 loads: %.1f MiB (goal <= undo bound %.0f MiB: %s)\n",
                grown / 1048576.0, bound / 1048576.0, grown <= bound ? "met" : "NOT met");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    const Orka::DebugSink quiet = Orka::SetDebugSink([](std::string_view) {});
    const char* source = std::getenv("PYRE_SOURCE_DIR");
    const std::filesystem::path sample =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::absolute(std::filesystem::path(source ? source : ".") /
                                             "samples" / "demo");
    bool ok = true;
    {
        PyreTest::SEditorContext context(1024, 768);
        if (!context.lumo)
        {
            std::fprintf(stderr, "no GL context: %s\n", context.gl.Error().c_str());
            return 1;
        }
        ok = UndoRedo(*context.lumo);
    }
    {
        PyreTest::SEditorContext context(1024, 768);
        ok = context.lumo && HundredLoads(*context.lumo, sample) && ok;
    }
    Orka::SetDebugSink(quiet);
    return ok ? 0 : 1;
}

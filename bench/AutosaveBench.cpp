// Autosave in the editor's frame, 1024x768 offscreen, on a demo of 2,000
// effects: the frame in which an autosave starts (the snapshot handed to the
// worker) against frames without one, and every frame while the worker
// writes the file and thins the folder. Frames of both kinds take turns in
// one run, each timed on its own (glFinish included), so that a change of
// machine load affects both alike. Goals: the frame that starts an autosave
// costs at most 2x a frame without (medians), and no frame while an
// autosave is in flight takes over 50 ms; printed with met / not met.

#include "bench/Median.h"
#include "lumo/document/Document.h"
#include "lumo/editor/app/EditorWindow.h"
#include "lumo/editor/app/Lumo.h"
#include "lumo/editor/app/WorkKeeper.h"
#include "lumo/editor/history/DocumentCommands.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/shell/Shell.h"
#include "orka/system/DebugOutput.h"
#include "program/Builders.h"
#include "tests/support/EditorContext.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <epoxy/gl.h>
#include <filesystem>
#include <vector>

namespace
{

using Steady = std::chrono::steady_clock;

double Frame(PyreTest::SEditorContext& c, double time)
{
    const auto start = Steady::now();
    Orka::Shell::ShellFrameRender(*c.lumo, *c.gl.Device(), time);
    SDL_GL_SwapWindow(c.gl.Window());
    glFinish();
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

} // namespace

int main()
{
    const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    const Orka::DebugSink quiet = Orka::SetDebugSink([](std::string_view) {});
    PyreTest::CTempDir dir("pyre-autosave-bench");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    int result = 0;
    {
        PyreTest::SEditorContext c(1024, 768, true);
        if (!c.lumo)
        {
            std::fprintf(stderr, "no GL context: %s\n", c.gl.Error().c_str());
            return 1;
        }
        Lumo::CLumo& lumo = *c.lumo;
        Lumo::CDocument& document = lumo.m_Document;
        Lumo::CDocumentCommands& edit = *lumo.GetEditCommands();
        const char* types[] = {"Lumo::CEffectClearScreen", "Lumo::CEffectCamera",
                               "Lumo::CEffectDrawGroup", "Lumo::CEffectDrawMesh"};
        for (int i = 0; i < 2000; ++i)
            document.CreateEffect(types[i % 4], "E" + std::to_string(i), "main", i * 0.02,
                                  i * 0.02 + 1.0, i % 8);
        lumo.GetEditorWindow()->GetGroupEditor()->GetPanel()->Rebuild();
        edit.Start();
        Orka::Shell::SRunOptions options = lumo.GetRunOptions();
        options.keepWork = true;
        options.autosaveSeconds = 1e9; // started by hand below
        lumo.SetRunOptions(options);
        lumo.StartKeepingWork("demo.dem");
        Lumo::CAutosave& autosave = lumo.GetWorkKeeper()->GetAutosave();

        std::vector<double> without, starting, during, durations;
        double time = 0.0;
        for (int k = 0; k < 8; ++k)
            Frame(c, time += 1.0 / 60); // warm up
        Lumo::IEffect* moved = document.FindGroup("main")->m_Effects[1000];
        for (int round = 0; round < 30; ++round)
        {
            // A change to autosave, made outside the timed frames.
            moved->m_Start += 0.001;
            edit.GetHistory().Checkpoint();
            for (int k = 0; k < 4; ++k)
                without.push_back(Frame(c, time += 1.0 / 60));
            autosave.SetInterval(1e-9);
            const auto begun = Steady::now();
            starting.push_back(Frame(c, time += 1.0 / 60));
            autosave.SetInterval(1e9);
            if (!autosave.IsInFlight())
            {
                std::fprintf(stderr, "the frame started no autosave\n");
                return 1;
            }
            while (autosave.IsInFlight())
                during.push_back(Frame(c, time += 1.0 / 60));
            durations.push_back(
                std::chrono::duration<double, std::milli>(Steady::now() - begun).count());
        }
        const double base = PyreBench::Median(without);
        const double start = PyreBench::Median(starting);
        const double worst =
            std::max(*std::max_element(starting.begin(), starting.end()),
                     during.empty() ? 0.0 : *std::max_element(during.begin(), during.end()));
        std::printf("demo of 2000 effects, %zu bytes per autosave\n",
                    edit.AutosaveSnapshot().size());
        std::printf("frame without an autosave: %.2f ms (median of %zu)\n", base, without.size());
        std::printf(
            "frame that starts an autosave: %.2f ms (median of %zu); ratio %.2f (goal <= 2: "
            "%s)\n",
            start, starting.size(), start / base, start <= 2.0 * base ? "met" : "NOT met");
        std::printf("autosave from start to outcome taken: %.1f ms (median), %zu frames drawn "
                    "meanwhile\n",
                    PyreBench::Median(durations), during.size());
        std::printf("longest frame while an autosave was in flight: %.2f ms (goal <= 50 ms: %s)\n",
                    worst, worst <= 50.0 ? "met" : "NOT met");
        const auto kept =
            Lumo::ListKeptCopies(Lumo::AutosaveFolder(lumo.GetWorkKeeper()->GetDemoFile()),
                                 lumo.GetWorkKeeper()->GetDemoFile());
        std::printf("autosaves kept after thinning: %zu of 30 written\n", kept.size());
    }
    std::filesystem::current_path(previous);
    Orka::SetDebugSink(quiet);
    return result;
}

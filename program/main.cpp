// Entry point of the player and editor: reads the command line, registers the
// creatable types, then runs the editor application until the demo ends or
// the window closes (or, with --import, adds imports to the demo file, and
// with --detect-bpm prints a music file's tempo, with --join joins recorded
// chunks, with --export-tracks and --import-tracks writes and reads track
// files).

#include "lumo/document/TrackFile.h"
#include "lumo/editor/app/Lumo.h"
#include "orka/media/ChunkJoin.h"
#include "orka/shell/CommandLine.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/Trace.h"
#include "orka/system/UsableCores.h"
#include "program/Builders.h"
#include "program/DetectBpmCommand.h"
#include "program/ImportCommand.h"
#include "program/TrackCommand.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv)
{
    // Before the GL driver loads: its threads fit the cores given to us.
    Orka::SizeRasteriserThreads();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const Orka::Shell::SParseResult parsed = Orka::Shell::ParseCommandLine(arguments, PYRE_VERSION);
    if (!parsed.proceed)
    {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const Orka::Shell::SCommandLine& line = parsed.commandLine;
    if (!line.directory.empty())
    {
        std::error_code ec;
        std::filesystem::current_path(line.directory, ec);
        if (ec)
        {
            std::fprintf(stderr, "pyre: cannot change to %s: %s\n", line.directory.c_str(),
                         ec.message().c_str());
            return 2;
        }
    }
    if (line.debug)
        Orka::SetDebugSink(Orka::StandardErrorSink());
    if (line.trace)
        Orka::SetTraceEnabled(true);

    if (!line.detectBpm.empty())
        return PyreApp::PrintTempo(line.detectBpm);
    if (!line.join.empty())
    {
        std::string error, summary;
        const std::vector<std::string> chunks(line.join.begin() + 1, line.join.end());
        Orka::Media::TJoinOptions options;
        options.AllowMissingMusic = line.run.allowMissingMusic;
        if (!Orka::Media::JoinChunks(line.join.front(), chunks, error, &summary, options))
        {
            std::fprintf(stderr, "pyre: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "pyre: %s\n", summary.c_str());
        return 0;
    }
    [[maybe_unused]] const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    if (!line.imports.empty())
        return PyreApp::ImportIntoDemo(line.imports, line.importStart);
    if (!line.importTracks.empty())
        return PyreApp::ImportIntoDemo({line.importTracks + std::string(Lumo::kTrackFilePattern)});
    if (!line.exportTracks.empty())
        return PyreApp::ExportDemoTracks(line.exportTracks);
    int code = 0;
    {
        Lumo::CLumo lumo;
        lumo.SetRunOptions(line.run);
        if (std::string error; (!line.syncServer.empty() || !line.syncConnect.empty()) &&
                               !lumo.StartSync(line.syncServer, line.syncConnect, error))
        {
            std::fprintf(stderr, "pyre: %s\n", error.c_str());
            return 1;
        }
        // The debug output keeps its lines of the end of the run.
        lumo.SetExitAfterHeadlessRun(!line.debug && !line.trace);
        // The editor opens a window unless full screen is asked for.
        const bool fullScreen =
            line.run.editor ? line.run.fullscreen && !line.run.windowed : !line.run.windowed;
        code = lumo.Run(fullScreen);
    }
    return code;
}

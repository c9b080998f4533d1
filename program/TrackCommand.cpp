/*
 * Runs the track export with one error string as the only result: a failed load or export fills
 * it, and the exit code follows from whether it is empty.
 */
#include "program/TrackCommand.h"

#include "lumo/document/Document.h"
#include "lumo/document/TrackFile.h"
#include "orka/system/MessageBox.h"

#include <cstdio>

namespace PyreApp
{

int ExportDemoTracks(const std::string& base)
{
    constexpr const char* kDemoFile = "demo.dem";
    std::string messages;
    Orka::MessageBoxHandler previous =
        Orka::SetMessageBoxHandler([&messages](std::string_view, std::string_view text)
                                   { messages.append(messages.empty() ? "" : "; ").append(text); });
    Lumo::CDocument document;
    std::string error;
    if (document.LoadDemo(kDemoFile) != Lumo::ELoadResult::Complete)
        error = std::string(kDemoFile) + ": cannot be read completely" +
                (messages.empty() ? "" : " (" + messages + ")");
    else
        Lumo::ExportTracks(document, base, error);
    // The handler refers to the local messages string, so the previous one has to be back before
    // this function returns.
    Orka::SetMessageBoxHandler(std::move(previous));
    if (!error.empty())
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace PyreApp

#include "program/ImportCommand.h"

#include "lumo/document/Document.h"
#include "lumo/document/ModelImport.h"
#include "lumo/document/Tempo.h"
#include "lumo/document/TimedKeyShift.h"
#include "orka/system/FileAccess.h"
#include "orka/system/MessageBox.h"

#include <cstdio>
#include <optional>

namespace PyreApp
{

int ImportIntoDemo(const std::vector<std::string>& files, double animationStart)
{
    constexpr const char* kDemoFile = "demo.dem";
    // What the document would show in message boxes becomes lines here.
    std::string messages;
    Orka::MessageBoxHandler previous =
        Orka::SetMessageBoxHandler([&messages](std::string_view, std::string_view text)
                                   { messages.append(text).append("; "); });
    auto fail = [&](const std::string& line)
    {
        std::fprintf(stderr, "%s\n", line.c_str());
        Orka::SetMessageBoxHandler(std::move(previous));
        return 1;
    };
    auto withMessages = [&](std::string reason)
    {
        if (!messages.empty())
            reason += " (" + messages.substr(0, messages.size() - 2) + ")";
        return reason;
    };

    Lumo::CDocument document;
    // A demo that does not exist yet starts as a new one; one that cannot be
    // read completely is not replaced by what could be read of it.
    const std::optional<std::string> problem = Orka::CheckRegularFile(kDemoFile);
    if (!problem)
    {
        if (document.LoadDemo(kDemoFile) != Lumo::ELoadResult::Complete)
            return fail(withMessages(std::string(kDemoFile) + ": cannot be read completely"));
    }
    else if (*problem != Orka::kFileDoesNotExist)
        return fail(std::string(kDemoFile) + ": " + *problem);

    for (const std::string& file : files)
    {
        std::string error;
        // A model imported before is skipped by the import, and its keys
        // stay where they are.
        const std::string group = Lumo::ModelImportBaseName(file);
        const bool fresh = Lumo::IsModelFile(file) && document.FindGroup(group) == nullptr;
        if (!Lumo::ImportFile(document, file, &error, animationStart))
            return fail(error.empty() ? withMessages(file + ": cannot be imported") : error);
        if (fresh && animationStart != 0.0 &&
            !Lumo::ShiftTimedCurves(document, Lumo::GroupTimedCurves(document, group),
                                    Lumo::SecondsToBeats(document.GetTempo(), animationStart),
                                    error))
            return fail(file + ": " + error);
    }
    messages.clear();
    if (!document.SaveDemo(kDemoFile))
        return fail(withMessages(std::string(kDemoFile) + ": cannot be saved"));
    Orka::SetMessageBoxHandler(std::move(previous));
    return 0;
}

} // namespace PyreApp

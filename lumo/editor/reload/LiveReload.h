#pragma once
// Live reload for the editor: the files the demo's effects and modifiers
// read (CModifier::GetFiles) are watched, and a file that changes on disk is
// read again where it is used: every texture the engine made from it, and
// every effect and modifier through CModifier::ReloadFile (an effect file is
// compiled again, and one that no longer compiles keeps the last working
// effect; scene and model meshes and camera effects read their files again).
// The last failure is kept for the window title until that file loads again;
// an object that failed its first load is named there too until it loads.

#include "lumo/editor/reload/FileWatcher.h"

#include <string>
#include <vector>

namespace Lumo
{

class CDocument;

class CLiveReload
{
public:
    explicit CLiveReload(CDocument& document) : m_Document(document) {}

    // Once a frame, with the framework time: at most every 0.25 s the used
    // files are checked and the changed ones reloaded; true when one was.
    bool Update(double now);

    // Every file the document's effects and modifiers read now, each once, in
    // byte order.
    std::vector<std::string> UsedFiles() const;
    // Reads one file again wherever the document uses it. False, with the
    // reason, when a use could not load it (that use keeps what it had).
    bool ReloadFile(const std::string& path, std::string& error);

    // The last failed reload as `file: reason`, on one line; empty once that
    // file loaded again (or none failed). Without one, the first object that
    // shows nothing because its files failed to load
    // (CModifier::GetLoadProblem), as checked at the last update.
    const std::string& GetProblem() const { return m_Problem.empty() ? m_LoadProblem : m_Problem; }

private:
    CDocument& m_Document;
    CFileWatcher m_Watcher;
    std::string m_Problem;
    std::string m_ProblemFile;
    std::string m_LoadProblem;
};

} // namespace Lumo

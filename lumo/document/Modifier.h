#pragma once
// The common base of effects and of the three modifier families: a parameter
// set that can tell the registered name of its concrete type and the files it
// reads.
//
// Files: an object that reads files names them with GetFiles and reads one
// again with ReloadFile; the editor's live reload watches what GetFiles
// returns and calls ReloadFile for each file that changed on disk, on every
// effect and modifier of the document, so a type that reads a file needs no
// change in the editor. Images loaded through the engine's texture map are
// read again by live reload itself (every texture of that path); an object
// that reads its images that way only names them.

#include "lumo/document/EvaluationContext.h"
#include "orka/patterns/Parametrizable.h"

#include <string>
#include <vector>

namespace Lumo
{

class CModifier : public Orka::Patterns::CParametrizable
{
public:
    CModifier() = default;
    CModifier(const CModifier&) = delete;
    CModifier& operator=(const CModifier&) = delete;
    virtual ~CModifier() = default;

    // The registered name of the concrete type (empty here; the factory base
    // of each concrete type returns its name).
    virtual std::string GetTypeName() const { return {}; }

    // The files the object reads as it stands now, as paths it opens them by
    // (empty entries are ignored). None here.
    virtual std::vector<std::string> GetFiles() const { return {}; }
    // The file at path changed on disk: an object that reads it reads it
    // again (now, or at its next use); any other ignores it. False, with the
    // reason in error, when the new file could not be loaded: the object then
    // keeps what it had. Called on the main thread, between frames.
    virtual bool ReloadFile(const std::string& path, std::string& error)
    {
        (void)path;
        (void)error;
        return true;
    }
    // Why the object shows nothing of its files: the first reason its files
    // failed to load with nothing kept from before (a first load, or a new
    // file name), on one line; empty when they loaded. A failed reload that
    // keeps the last version is told by ReloadFile instead. None here.
    virtual std::string GetLoadProblem() const { return {}; }

protected:
    // The demo time of the frame being evaluated (EvaluationContext.h).
    double DemoTime() const { return m_Evaluation->demoTime; }

private:
    EvaluationContextPtr m_Evaluation = CurrentEvaluationContext();
};

} // namespace Lumo

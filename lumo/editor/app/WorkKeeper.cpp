#include "lumo/editor/app/WorkKeeper.h"

#include "lumo/document/Document.h"
#include "lumo/editor/history/DocumentCommands.h"
#include "lumo/editor/history/SessionMarker.h"
#include "orka/gui/Question.h"
#include "orka/system/FileAccess.h"
#include "orka/system/MessageBox.h"

#include <ctime>
#include <fmt/format.h>
#include <vector>

namespace Lumo
{
namespace fs = std::filesystem;

namespace
{

std::string LocalTime(Clock::time_point time)
{
    const std::time_t t = Clock::to_time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

} // namespace

CWorkKeeper::CWorkKeeper(CDocument& document, CDocumentCommands& commands, SHooks hooks)
    : m_Document(document), m_Commands(commands), m_Hooks(std::move(hooks))
{
}

CWorkKeeper::~CWorkKeeper()
{
    m_Autosave.Wait();
    if (m_HasSession)
        RemoveSessionMarker(m_DemoFile);
}

void CWorkKeeper::Start(const fs::path& demoFile, double seconds)
{
    m_DemoFile = fs::absolute(demoFile);
    m_Interval = seconds;
    const SMarkerCheck marker = CheckSessionMarker(m_DemoFile);
    if (marker.state == EMarkerState::Running)
    {
        // Both would save over each other's work: the user decides.
        Orka::Gui::Ask({"Demo open elsewhere",
                        fmt::format("Another editor (process {}) has {} open. Saving in both "
                                    "replaces each other's work. Open it here as well?",
                                    marker.owner.pid, m_DemoFile.filename().string()),
                        {"Open here too", "Exit"},
                        [this](int answer)
                        {
                            if (answer == 1)
                            {
                                if (m_Hooks.exit)
                                    m_Hooks.exit();
                                return;
                            }
                            TakeSession();
                        }});
        return;
    }
    if (marker.state == EMarkerState::Ended)
        OfferRestore();
    TakeSession();
}

void CWorkKeeper::OfferRestore()
{
    const std::vector<SKeptCopy> copies = ListKeptCopies(AutosaveFolder(m_DemoFile), m_DemoFile);
    if (copies.empty())
        return;
    const SKeptCopy newest = copies.back();
    if (const auto identity = Orka::GetFileIdentity(m_DemoFile.string()))
        if (newest.time <= Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                               std::chrono::nanoseconds(identity->modifiedNs))))
            return; // the demo file is newer: nothing to restore
    Orka::Gui::Ask({"Restore autosave",
                    fmt::format("The editor did not end cleanly last time. An autosave of {} "
                                "written {} is newer than the file. Restore it? It opens as an "
                                "unsaved change: Ctrl+Z gives the file back.",
                                m_DemoFile.filename().string(), LocalTime(newest.time)),
                    {"Restore", "Keep the file"},
                    [this, path = newest.path](int answer)
                    {
                        if (answer == 0)
                            Restore(path);
                    }});
}

void CWorkKeeper::Restore(const fs::path& copy)
{
    std::vector<char> bytes;
    std::string error;
    if (!Orka::ReadRegularFile(copy.string(), Orka::DemoFileLimit, bytes, error))
    {
        Orka::ShowMessageBox("error", fmt::format("{}: {}", copy.string(), error));
        return;
    }
    // A damaged autosave is refused by the reader and changes nothing.
    if (m_Document.LoadDemo(bytes.data(), bytes.size()) != ELoadResult::Complete)
        return;
    // One step over the demo file: undo gives the file back, and it is an
    // unsaved change until saved.
    m_Commands.GetHistory().Checkpoint();
    if (m_Hooks.restored)
        m_Hooks.restored();
}

void CWorkKeeper::TakeSession()
{
    std::string error;
    m_HasSession = WriteSessionMarker(m_DemoFile, error);
    const bool on = m_HasSession && m_Interval > 0.0;
    m_Autosave.SetInterval(on ? m_Interval : 0.0);
    m_Autosave.SetDemoFile(m_DemoFile, CAutosave::Steady::now());
    if (!m_HasSession)
        Notice(fmt::format("autosave is off: {} cannot be written ({})",
                           WorkFolder(m_DemoFile).string(), error));
    else
        Notice({});
}

void CWorkKeeper::DemoFileChanged(const fs::path& demoFile, EChange change)
{
    const fs::path absolute = fs::absolute(demoFile);
    if (absolute == m_DemoFile)
        return;
    m_Autosave.Wait();
    m_Autosave.TakeOutcome();
    if (m_HasSession)
        RemoveSessionMarker(m_DemoFile);
    m_DemoFile = absolute;
    // A file loaded (or saved as) while another running editor holds it
    // keeps that editor's marker: written over, it would be removed at our
    // end and that editor's work not offered back after a crash. Autosaves
    // go on beside its own.
    const EMarkerState state = CheckSessionMarker(m_DemoFile).state;
    if (state == EMarkerState::Running)
    {
        m_HasSession = false;
        m_Autosave.SetInterval(m_Interval);
        m_Autosave.SetDemoFile(m_DemoFile, CAutosave::Steady::now());
        Notice({});
        return;
    }
    // Saved under that name, the file is newer than any autosave of it.
    if (state == EMarkerState::Ended && change == EChange::Loaded)
        OfferRestore();
    TakeSession();
}

void CWorkKeeper::Update()
{
    if (const auto outcome = m_Autosave.TakeOutcome())
    {
        if (outcome->written)
            Notice({});
        else
            Notice(fmt::format("autosave failed: {}: {} (trying again in {:g} s)",
                               AutosaveFolder(m_DemoFile).string(), outcome->error, m_Interval));
    }
    const std::uint64_t mark = m_Commands.GetChangeMark();
    // Nothing unsaved: nothing to autosave until the next change.
    if (!m_Commands.IsModified())
    {
        m_Autosave.MarkSaved(mark);
        return;
    }
    const auto now = CAutosave::Steady::now();
    if (m_Autosave.IsDue(now, mark))
        m_Autosave.Start(m_Commands.AutosaveSnapshot(), mark, now);
}

void CWorkKeeper::Notice(std::string text)
{
    // Said once: the same trouble again does not touch the title.
    if (text == m_Notice)
        return;
    m_Notice = std::move(text);
    if (m_Hooks.notice)
        m_Hooks.notice(m_Notice);
}

} // namespace Lumo

#pragma once
// The editor's session marker: while an editor has a demo file open, the
// file "name.session" in the demo's autosave folder (WorkFolder.h) names the
// process ("pid start-ticks", ProcessIdentity.h). A clean end removes it; a
// marker left by a process that no longer runs means that session did not
// end cleanly, and its autosaves may hold work the demo file lacks.

#include "orka/system/ProcessIdentity.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Lumo
{

enum class EMarkerState
{
    None,    // no marker (or one that is not a marker)
    Ours,    // this process wrote it
    Running, // another editor that still runs holds the demo
    Ended,   // left by a process that no longer runs
};

struct SMarkerCheck
{
    EMarkerState state = EMarkerState::None;
    Orka::TProcessIdentity owner;
};

std::filesystem::path SessionMarkerPath(const std::filesystem::path& demoFile);
SMarkerCheck CheckSessionMarker(const std::filesystem::path& demoFile);
// Writes (atomically) this process's marker; false with the reason.
bool WriteSessionMarker(const std::filesystem::path& demoFile, std::string& error);
// Removes the marker if it is this process's own.
void RemoveSessionMarker(const std::filesystem::path& demoFile);

} // namespace Lumo

/*
 * Tells whether a demo file is already open in an editor, or was left open by one that ended,
 * through a small file holding a process identity. Every function derives the marker's path from
 * the demo path, so all must be given the same one. Checking reads the file and compares its owner
 * with this process; removal relies on that check.
 */
#include "lumo/editor/history/SessionMarker.h"

#include "lumo/document/WorkFolder.h"
#include "orka/system/AtomicFile.h"
#include "orka/system/FileAccess.h"

#include <vector>

namespace Lumo
{
namespace fs = std::filesystem;

fs::path SessionMarkerPath(const fs::path& demoFile)
{
    const fs::path folder = AutosaveFolder(demoFile);
    return folder / (CopyStem(demoFile, NameLimit(folder)) + ".session");
}

SMarkerCheck CheckSessionMarker(const fs::path& demoFile)
{
    std::vector<char> bytes;
    std::string error;
    constexpr std::uint64_t kMarkerLimit = 256;
    // A missing, unreadable or oversized file counts as no marker, as does text that does not
    // parse.
    if (!Orka::ReadRegularFile(SessionMarkerPath(demoFile).string(), kMarkerLimit, bytes, error))
        return {};
    const auto owner = Orka::ParseProcessIdentity(std::string(bytes.begin(), bytes.end()));
    if (!owner)
        return {};
    // This comes before the running test, which would report our own marker as Running.
    if (*owner == Orka::CurrentProcess())
        return {EMarkerState::Ours, *owner};
    return {Orka::IsProcessRunning(*owner) ? EMarkerState::Running : EMarkerState::Ended, *owner};
}

bool WriteSessionMarker(const fs::path& demoFile, std::string& error)
{
    std::error_code ec;
    fs::create_directories(AutosaveFolder(demoFile), ec);
    if (ec)
    {
        error = ec.message();
        return false;
    }
    return Orka::WriteFileAtomically(SessionMarkerPath(demoFile).string(),
                                     Orka::FormatProcessIdentity(Orka::CurrentProcess()) + "\n",
                                     error);
}

void RemoveSessionMarker(const fs::path& demoFile)
{
    if (CheckSessionMarker(demoFile).state != EMarkerState::Ours)
        return;
    std::error_code ec;
    fs::remove(SessionMarkerPath(demoFile), ec);
}

} // namespace Lumo

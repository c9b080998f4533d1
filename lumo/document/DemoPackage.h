#pragma once
// "Build Demo": packs the folder "demo" below the working directory into the
// encrypted archive "demo/moonquarry.bin" with an external archiver — rar
// when it is in the working directory or on the PATH, else 7-Zip (7zz, 7z or
// 7za) with the same meaning: add, recurse into folders, highest compression,
// encrypt the contents and the file names. The editor's own work (".pyre/"
// folders, WorkFolder.h) is left out.
//
// The password is the ArchivePassword setting: the environment variable
// PYRE_ARCHIVE_PASSWORD, else the line "ArchivePassword=..." of the user's
// settings file ($XDG_CONFIG_HOME/pyre/settings, by default
// ~/.config/pyre/settings), which must not be readable by others. Both
// archivers ask for the password when their switch carries none: it is
// handed over on their standard input, so it never appears on a command
// line, in the archiver's environment or in any output.
//
// The archiver runs as a child process that is polled, so the editor keeps
// drawing while it works.
//
// Archivers pack the file a symbolic link names. A link inside "demo" that
// leads out of it would put a file from elsewhere into the distributed
// archive: the build is refused, naming the link. Links that stay inside the
// folder are packed as the files they name.

#include "orka/system/Process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Lumo
{

inline constexpr const char* kArchivePasswordVariable = "PYRE_ARCHIVE_PASSWORD";

struct SArchiver
{
    enum class EKind
    {
        Rar,
        SevenZip,
    };
    std::filesystem::path program; // absolute
    EKind kind = EKind::Rar;
};

// rar in the working directory, then rar, 7zz, 7z and 7za on the PATH; false
// when there is none.
bool FindArchiver(SArchiver& archiver);
// The argument vector that packs every file of the current folder but the
// previous archives into archive, asking for the password on standard input.
std::vector<std::string> ArchiverArguments(const SArchiver& archiver, const std::string& archive);
// The title shown while the archiver works; it names the archiver used.
std::string BuildingTitle(const SArchiver& archiver);
// The ArchivePassword setting; false with the reason when it is not set or
// its file may not be used.
bool ReadArchivePassword(std::string& password, std::string& error);
// The settings file's path ($XDG_CONFIG_HOME or ~/.config, then pyre/settings).
std::filesystem::path SettingsFilePath();
// The first symbolic link under folder (at any depth) that leads out of it,
// as "demo/img.png leads out of the demo folder (to /etc/hostname)"; empty
// when every link stays inside.
std::string FindLinkLeaving(const std::filesystem::path& folder);

class CDemoPackager
{
public:
    static constexpr const char* kBuildingTitle = "Building Demo.rar [This may take a while]...";
    static constexpr const char* kBuiltTitle = "Demo built!";

    // Starts the archiver in "demo", writing a temporary name beside the
    // archive. Returns the title to show: the building title, or one that
    // says why the build failed or was refused (a build already running).
    std::string Start();
    // While a build runs: true once it has ended, with the title that says
    // how ("Demo built!" only for exit code 0 and an archive that exists;
    // only then does it replace the previous archives).
    bool Poll(std::string& title);
    bool IsRunning() const { return m_Archiver.IsRunning(); }
    // Blocks until a running build ends; its title.
    std::string Wait();

private:
    std::string Outcome(int exitCode);

    Orka::CChildProcess m_Archiver;
    std::filesystem::path m_Folder;
    std::filesystem::path m_Part;
};

} // namespace Lumo

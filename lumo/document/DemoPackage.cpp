#include "lumo/document/DemoPackage.h"

#include "orka/system/FileAccess.h"

#include <cstdlib>
#include <fmt/format.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace Lumo
{
namespace fs = std::filesystem;

namespace
{

constexpr const char* kDemoFolder = "demo";
constexpr const char* kArchiveName = "moonquarry.bin";
// Only ever deleted: left in the folder, it would match the archiver's file pattern and be packed
// into the new archive.
constexpr const char* kOldArchiveName = "demo.zip";
constexpr const char* kPasswordKey = "ArchivePassword";
constexpr std::uint64_t kSettingsFileLimit = 64 * 1024;

bool IsExecutableFile(const fs::path& path)
{
    std::error_code ec;
    // The file test is needed because X_OK also succeeds on a directory that may be searched. Both
    // calls follow links, so a link to a program counts.
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The program's absolute path in a PATH folder; empty when it is in none.
fs::path FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        if (folder.empty())
            continue; // an empty entry would mean the working directory
        const fs::path candidate = fs::path(folder) / name;
        // Made absolute because a PATH entry may be relative, while Start runs the archiver with
        // the demo folder as its directory.
        if (IsExecutableFile(candidate))
            return fs::absolute(candidate);
    }
    return {};
}

std::string Trim(const std::string& text)
{
    // Strips "\r" too, since getline leaves it on lines that end in CR LF. For " abc \r" first is
    // 1 and last is 3, so three characters are kept.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

constexpr const char* kPartPrefix = ".moonquarry-";
// rar adds ".rar" to a name without an extension: the part keeps ".bin".
constexpr const char* kPartSuffix = ".part.bin";

bool IsPartName(const std::string& name)
{
    const std::string prefix = kPartPrefix, suffix = kPartSuffix;
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
}

void RemoveStaleParts(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsPartName(it->path().filename().string()) && it->is_regular_file(ec) &&
            !it->is_symlink(ec))
            stale.push_back(it->path());
    for (const fs::path& path : stale)
        fs::remove(path, ec);
}

// A name in folder that no file has. The archiver must create it: an
// existing file would be taken for an archive to add to.
fs::path FreshPartName(const fs::path& folder)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const fs::path candidate =
            folder / fmt::format("{}{}-{:08x}{}", kPartPrefix, ::getpid(), random(), kPartSuffix);
        std::error_code ec;
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found)
            return candidate;
    }
    return {};
}

} // namespace

std::string FindLinkLeaving(const fs::path& folder)
{
    std::error_code ec;
    // Resolved first so that it compares with the resolved link targets below; otherwise a link in
    // the path to the folder itself would make inner targets look foreign.
    const fs::path root = fs::canonical(folder, ec);
    if (ec)
        return {};
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec))
    {
        if (!it->is_symlink(ec))
            continue;
        // Where the link leads, resolved as far as that exists (a dangling
        // link leads to where its file would be).
        const fs::path link = fs::read_symlink(it->path(), ec);
        const fs::path target =
            ec ? fs::path() : fs::weakly_canonical(it->path().parent_path() / link, ec);
        // With root /w/demo, a target /w/demo/b gives "b" and stays inside, while /w/y gives
        // "../y" and is reported. A link that cannot be resolved is reported as well.
        const fs::path inside = target.lexically_relative(root);
        if (ec || inside.empty() || *inside.begin() == "..")
            return fmt::format(
                "{} leads out of the demo folder (to {})",
                (fs::path(folder.filename()) / it->path().lexically_relative(root)).string(),
                (target.empty() ? link : target).string());
    }
    return {};
}

bool FindArchiver(SArchiver& archiver)
{
    const fs::path local = fs::current_path() / "rar";
    if (IsExecutableFile(local))
    {
        archiver = {local, SArchiver::EKind::Rar};
        return true;
    }
    // The order is the preference: the first name found in any PATH folder wins, and its kind
    // selects the switches in ArchiverArguments.
    const struct
    {
        const char* name;
        SArchiver::EKind kind;
    } candidates[] = {{"rar", SArchiver::EKind::Rar},
                      {"7zz", SArchiver::EKind::SevenZip},
                      {"7z", SArchiver::EKind::SevenZip},
                      {"7za", SArchiver::EKind::SevenZip}};
    for (const auto& c : candidates)
    {
        const fs::path found = FindOnPath(c.name);
        if (!found.empty())
        {
            archiver = {found, c.kind};
            return true;
        }
    }
    return false;
}

std::vector<std::string> ArchiverArguments(const SArchiver& archiver, const std::string& archive)
{
    const std::string program = archiver.program.filename().string();
    // The previous archives stay in the folder until the new one is made:
    // they are left out (at the top level only, where they are). So is the
    // editor's own work (".pyre/" folders: autosaves, earlier versions), at
    // any depth.
    if (archiver.kind == SArchiver::EKind::Rar)
        return {program,
                "a",
                "-r",
                "-m5",
                "-hp",
                std::string("-x") + kArchiveName,
                std::string("-x") + kOldArchiveName,
                "-x.pyre",
                "-x.pyre/*",
                "-x*/.pyre",
                "-x*/.pyre/*",
                archive,
                "*.*"};
    // 7z format (the name does not say it), highest compression, encrypted
    // headers; -p without a value asks for the password.
    return {program,
            "a",
            "-t7z",
            "-r",
            "-mx=9",
            "-mhe=on",
            "-p",
            std::string("-xr-!") + kArchiveName,
            std::string("-xr-!") + kOldArchiveName,
            "-xr!.pyre",
            archive,
            "*"};
}

std::string BuildingTitle(const SArchiver& archiver)
{
    if (archiver.kind == SArchiver::EKind::Rar)
        return CDemoPackager::kBuildingTitle;
    return fmt::format("Building Demo with {} [This may take a while]...",
                       archiver.program.filename().string());
}

fs::path SettingsFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (config != nullptr && *config != '\0')
        base = config;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        base = fs::path(home) / ".config";
    else
        return {};
    return base / "pyre" / "settings";
}

bool ReadArchivePassword(std::string& password, std::string& error)
{
    // Taken exactly as it stands, whereas a value from the file is trimmed. An empty variable
    // counts as unset and falls through to the file.
    if (const char* value = std::getenv(kArchivePasswordVariable); value != nullptr && *value)
    {
        password = value;
        return true;
    }
    const fs::path settings = SettingsFilePath();
    const std::string missing =
        fmt::format("no archive password set ({} or {} in {})", kArchivePasswordVariable,
                    kPasswordKey, settings.empty() ? "the settings file" : settings.string());
    struct stat info
    {
    };
    if (settings.empty() || ::stat(settings.c_str(), &info) != 0)
    {
        error = missing;
        return false;
    }
    // Mode 0640 is refused because of its group read bit; 0600 passes.
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0)
    {
        error = fmt::format("{} is readable by others (chmod 600 it)", settings.string());
        return false;
    }
    std::vector<char> bytes;
    std::string readError;
    if (!Orka::ReadRegularFile(settings.string(), kSettingsFileLimit, bytes, readError))
    {
        error = fmt::format("cannot read {}: {}", settings.string(), readError);
        return false;
    }
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(lines, line))
    {
        // Splits at the first "=", so "ArchivePassword = a=b" yields "a=b". A matching line with
        // an empty value is passed over, and a later one can still supply the password.
        const auto equals = line.find('=');
        if (equals == std::string::npos || Trim(line.substr(0, equals)) != kPasswordKey)
            continue;
        password = Trim(line.substr(equals + 1));
        if (!password.empty())
            return true;
    }
    error = missing;
    return false;
}

std::string CDemoPackager::Start()
{
    if (IsRunning())
        return "Demo build refused: a build is still running";
    const auto failed = [](const std::string& why) { return "Demo build failed: " + why; };

    std::error_code ec;
    const fs::path folder = fs::absolute(kDemoFolder, ec);
    if (ec || !fs::is_directory(folder, ec))
        return failed("no \"demo\" folder in " + fs::current_path().string());
    // The archiver would pack what a link names: files from elsewhere would
    // be distributed with the demo.
    if (const std::string link = FindLinkLeaving(folder); !link.empty())
        return failed(link);
    SArchiver archiver;
    if (!FindArchiver(archiver))
        return failed("no archiver found (rar, 7zz, 7z or 7za)");
    std::string password, error;
    if (!ReadArchivePassword(password, error))
        return failed(error);

    // The archiver writes a fresh name beside the archive, renamed over it
    // once it succeeds: a failed, killed or disk-full build leaves the
    // previous archive as it was. A part left by a build that never ended
    // (the editor killed) is removed, so it is not packed.
    RemoveStaleParts(folder);
    m_Folder = folder;
    m_Part = FreshPartName(folder);
    if (m_Part.empty())
        return failed("no free temporary name in " + folder.string());

    Orka::SProcessSpec spec;
    spec.program = archiver.program.string();
    spec.arguments = ArchiverArguments(archiver, m_Part.filename().string());
    spec.directory = folder.string();
    spec.environment = Orka::EnvironmentWithout({kArchivePasswordVariable});
    // Asked for once, and once more to confirm.
    spec.input = password + "\n" + password + "\n";
    if (!m_Archiver.Start(spec, error))
        return failed(error);
    return BuildingTitle(archiver);
}

std::string CDemoPackager::Outcome(int exitCode)
{
    std::error_code ec;
    const fs::path part = std::exchange(m_Part, {});
    std::string title;
    if (exitCode != 0)
        title = fmt::format("Demo build failed: the archiver exited with code {}", exitCode);
    else if (!fs::is_regular_file(part, ec))
        title = std::string("Demo build failed: the archiver made no ") + kArchiveName;
    else if (fs::rename(part, m_Folder / kArchiveName, ec); ec)
        title = fmt::format("Demo build failed: cannot rename {} to {}: {}",
                            part.filename().string(), kArchiveName, ec.message());
    else
    {
        fs::remove(m_Folder / kOldArchiveName, ec);
        return kBuiltTitle;
    }
    fs::remove(part, ec);
    return title;
}

bool CDemoPackager::Poll(std::string& title)
{
    int exitCode = 0;
    if (!m_Archiver.Poll(exitCode))
        return false;
    title = Outcome(exitCode);
    return true;
}

std::string CDemoPackager::Wait()
{
    return Outcome(m_Archiver.Wait());
}

} // namespace Lumo

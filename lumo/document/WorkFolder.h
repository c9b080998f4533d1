#pragma once
// The work the editor keeps by itself beside a demo file, in ".pyre/" in the
// demo file's folder: autosaves in ".pyre/autosave/", the files that saves
// replaced in ".pyre/versions/". Each kept copy of the demo "name.dem" is
// "name.YYYYMMDDTHHMMSS.mmmZ.dem" (UTC, so that names sort by time), its
// name shortened to fit the folder's limit on name length. Copies are
// written like every save (AtomicFile.h).

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo
{

using Clock = std::chrono::system_clock;

inline constexpr const char* kWorkFolderName = ".pyre";
inline constexpr std::size_t kDefaultKeptVersions = 20;

std::filesystem::path WorkFolder(const std::filesystem::path& demoFile);
std::filesystem::path AutosaveFolder(const std::filesystem::path& demoFile);
std::filesystem::path VersionsFolder(const std::filesystem::path& demoFile);

// The stem of a demo file's name as its copies use it: shortened (whole
// UTF-8 characters) so that the copies' and the temporary files' names fit
// a folder whose names may be nameLimit bytes long.
std::string CopyStem(const std::filesystem::path& demoFile, std::size_t nameLimit);
// The folder's limit on name length (255 when it cannot be asked).
std::size_t NameLimit(const std::filesystem::path& folder);

struct SKeptCopy
{
    std::filesystem::path path;
    Clock::time_point time;
};

// The name of the copy written at that time.
std::string KeptCopyName(std::string_view stem, Clock::time_point time);
// The copies of a demo file in folder, oldest first; files of other demos
// and names that are not ours are left out.
std::vector<SKeptCopy> ListKeptCopies(const std::filesystem::path& folder,
                                      const std::filesystem::path& demoFile);

// Writes bytes as a new copy of demoFile in folder (made when missing),
// named by the time (a later one when that name is taken). The path
// written, or empty with the system's reason in error.
std::filesystem::path WriteKeptCopy(const std::filesystem::path& folder,
                                    const std::filesystem::path& demoFile, std::string_view bytes,
                                    Clock::time_point time, std::string& error);

// Of copies written at these times (oldest first), which to keep at now:
// the newest ten; older ones, the newest of each hour for a day and of each
// day for a week; nothing older.
std::vector<bool> ThinCopies(const std::vector<Clock::time_point>& times, Clock::time_point now);

// Before a save replaces demoFile by newBytes: its present content becomes
// a version (unless it is the same bytes, or there is no file), and only the
// newest `keep` versions stay (0 keeps none). False with the reason in
// error when the version could not be written; the save goes on regardless.
bool KeepEarlierVersion(const std::filesystem::path& demoFile, std::string_view newBytes,
                        std::size_t keep, std::string& error);

} // namespace Lumo

/*
 * Keeps time-stamped copies of a demo file in folders beside it and decides which old ones go.
 * WriteKeptCopy and ListKeptCopies both take the stem from CopyStem with the same folder's name
 * limit, so what one writes the other finds again. KeepEarlierVersion chains them: it reads the
 * file about to be replaced, writes it as a copy, then lists the copies and removes the oldest.
 * ThinCopies touches no files and just marks which times to keep.
 */
#include "lumo/document/WorkFolder.h"

#include "orka/system/AtomicFile.h"
#include "orka/system/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fmt/format.h>
#include <set>
#include <unistd.h>

namespace Lumo
{
namespace fs = std::filesystem;

namespace
{

// "YYYYMMDDTHHMMSS.mmmZ"
constexpr std::size_t kStampLength = 20;
constexpr std::string_view kCopyExtension = ".dem";
// "." + stamp + ".dem" after the stem.
constexpr std::size_t kCopySuffixLength = 1 + kStampLength + 4;

// Cuts to whole milliseconds and writes UTC in fixed-width fields, so that with four-digit years
// the order of the text is the order of time.
std::string Stamp(Clock::time_point time)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms.count() % 1000);
}

// The caller must have checked that text reaches at + count; the length is not tested here.
bool ReadDigits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    value = 0;
    for (std::size_t i = at; i < at + count; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool ParseStamp(std::string_view stamp, Clock::time_point& time)
{
    // The size is tested first, so that the fixed positions exist: T at 8 after the date digits,
    // the dot at 15 after the time digits, Z at 19 after the milliseconds.
    if (stamp.size() != kStampLength || stamp[8] != 'T' || stamp[15] != '.' || stamp[19] != 'Z')
        return false;
    int year, month, day, hour, minute, second, ms;
    if (!ReadDigits(stamp, 0, 4, year) || !ReadDigits(stamp, 4, 2, month) ||
        !ReadDigits(stamp, 6, 2, day) || !ReadDigits(stamp, 9, 2, hour) ||
        !ReadDigits(stamp, 11, 2, minute) || !ReadDigits(stamp, 13, 2, second) ||
        !ReadDigits(stamp, 16, 3, ms))
        return false;
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC, the reverse of gmtime_r in Stamp; mktime would shift the
    // time by the local zone.
    const std::time_t seconds = timegm(&utc);
    time = Clock::time_point(std::chrono::seconds(seconds)) + std::chrono::milliseconds(ms);
    return true;
}

} // namespace

fs::path WorkFolder(const fs::path& demoFile)
{
    return demoFile.parent_path() / kWorkFolderName;
}

fs::path AutosaveFolder(const fs::path& demoFile)
{
    return WorkFolder(demoFile) / "autosave";
}

fs::path VersionsFolder(const fs::path& demoFile)
{
    return WorkFolder(demoFile) / "versions";
}

std::size_t NameLimit(const fs::path& folder)
{
    // The folder may not exist yet: ask the nearest one that does.
    fs::path at = folder.empty() ? fs::path(".") : folder;
    std::error_code ec;
    // Comparing with the parent ends the climb at the root, which is its own parent.
    while (!fs::exists(at, ec) && at.has_parent_path() && at.parent_path() != at)
        at = at.parent_path();
    const long limit = pathconf(at.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 both on failure and when there is no limit.
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

std::string CopyStem(const fs::path& demoFile, std::size_t nameLimit)
{
    std::string stem = demoFile.stem().string();
    // The suffix takes 25 bytes, so a limit of 255 leaves 230 for the stem. The comparison keeps
    // the unsigned subtraction from wrapping at small limits, where one byte is left.
    const std::size_t room = nameLimit > kCopySuffixLength + 1 ? nameLimit - kCopySuffixLength : 1;
    if (stem.size() <= room)
        return stem;
    stem.resize(room);
    // Whole characters only: drop a cut UTF-8 sequence.
    std::size_t end = stem.size();
    // Steps back over continuation bytes until end - 1 is a lead or ASCII byte. If a three-byte
    // character starts at 228 of 230 bytes, 228 + 3 exceeds 230 and the stem is cut to 228.
    while (end > 0 && (static_cast<unsigned char>(stem[end - 1]) & 0xC0) == 0x80)
        --end;
    if (end > 0 && (static_cast<unsigned char>(stem[end - 1]) & 0x80) != 0)
    {
        const auto lead = static_cast<unsigned char>(stem[end - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (end - 1 + length > stem.size())
            stem.resize(end - 1);
    }
    return stem;
}

std::string KeptCopyName(std::string_view stem, Clock::time_point time)
{
    return fmt::format("{}.{}{}", stem, Stamp(time), kCopyExtension);
}

std::vector<SKeptCopy> ListKeptCopies(const fs::path& folder, const fs::path& demoFile)
{
    std::vector<SKeptCopy> copies;
    const std::string stem = CopyStem(demoFile, NameLimit(folder));
    std::error_code ec;
    // A missing or unreadable folder sets ec, which ends the loop with the copies found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        // The exact length keeps out demos whose names merely begin alike: for the stem "a", a
        // copy of "a.b" is two bytes too long. It also makes the index after the stem valid.
        if (name.size() != stem.size() + kCopySuffixLength || name.compare(0, stem.size(), stem) ||
            name[stem.size()] != '.' || !name.ends_with(kCopyExtension))
            continue;
        Clock::time_point time;
        if (!ParseStamp(std::string_view(name).substr(stem.size() + 1, kStampLength), time))
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        copies.push_back({it->path(), time});
    }
    // Folder and stem are the same for every entry, so comparing paths compares the stamps.
    std::sort(copies.begin(), copies.end(),
              [](const SKeptCopy& a, const SKeptCopy& b) { return a.path < b.path; });
    return copies;
}

fs::path WriteKeptCopy(const fs::path& folder, const fs::path& demoFile, std::string_view bytes,
                       Clock::time_point time, std::string& error)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
    {
        error = ec.message();
        return {};
    }
    const std::string stem = CopyStem(demoFile, NameLimit(folder));
    // A name already taken (two copies within a millisecond) moves on.
    fs::path path;
    for (int tries = 0;; ++tries)
    {
        path = folder / KeptCopyName(stem, time);
        // symlink_status looks at the entry itself, so a link whose target is gone still counts as
        // a taken name.
        if (!fs::exists(fs::symlink_status(path, ec)) || tries == 1000)
            break;
        time += std::chrono::milliseconds(1);
    }
    if (!Orka::WriteFileAtomically(path.string(), bytes, error))
        return {};
    return path;
}

std::vector<bool> ThinCopies(const std::vector<Clock::time_point>& times, Clock::time_point now)
{
    using std::chrono::duration_cast;
    constexpr std::size_t kNewest = 10;
    // Copies older than a week and not among the newest ten match no branch below and stay false.
    std::vector<bool> keep(times.size(), false);
    std::set<long long> keptHours, keptDays;
    std::size_t seen = 0;
    // Goes from the newest back, because the first copy met in an hour or day is the one that
    // stays.
    for (std::size_t i = times.size(); i-- > 0;)
    {
        const Clock::time_point t = times[i];
        const long long hour = duration_cast<std::chrono::hours>(t.time_since_epoch()).count();
        const long long day = duration_cast<std::chrono::days>(t.time_since_epoch()).count();
        const auto age = now - t;
        // The newest ten stay whatever their age, yet they still fill their hour and day below: of
        // twelve copies from one hour, the two oldest find it taken and go. Hours and days are
        // counted from the epoch, not back from now.
        if (seen < kNewest)
            keep[i] = true;
        else if (age <= std::chrono::hours(24))
            keep[i] = !keptHours.contains(hour);
        else if (age <= std::chrono::days(7))
            keep[i] = !keptDays.contains(day);
        ++seen;
        if (keep[i])
        {
            keptHours.insert(hour);
            keptDays.insert(day);
        }
    }
    return keep;
}

bool KeepEarlierVersion(const fs::path& demoFile, std::string_view newBytes, std::size_t keep,
                        std::string& error)
{
    if (keep == 0)
        return true;
    std::vector<char> old;
    std::string readError;
    if (!Orka::ReadRegularFile(demoFile.string(), Orka::DemoFileLimit, old, readError))
        return true; // nothing there to keep (or nothing we could read as a demo)
    if (std::string_view(old.data(), old.size()) == newBytes)
        return true;
    const fs::path folder = VersionsFolder(demoFile);
    std::error_code ec;
    // Named by when that content was written.
    Clock::time_point time = Clock::now();
    // The present time is used only when the file's identity cannot be had.
    if (const auto identity = Orka::GetFileIdentity(demoFile.string()))
        time = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(identity->modifiedNs)));
    if (WriteKeptCopy(folder, demoFile, std::string_view(old.data(), old.size()), time, error)
            .empty())
        return false;
    const std::vector<SKeptCopy> copies = ListKeptCopies(folder, demoFile);
    // With keep 20 and 23 copies, indexes 0 to 2 go. Adding keep to i avoids the unsigned wrap
    // that size - keep would give with fewer copies. A failed removal does not fail the call.
    for (std::size_t i = 0; i + keep < copies.size(); ++i)
        fs::remove(copies[i].path, ec);
    return true;
}

} // namespace Lumo

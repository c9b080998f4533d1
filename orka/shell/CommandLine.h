#pragma once
// The player's command line: parsed into run options, a working directory and
// the diagnostic switches.

#include "orka/shell/RunOptions.h"

#include <string>
#include <vector>

namespace Orka::Shell
{

struct SCommandLine
{
    SRunOptions run;
    // Folder to change to before anything else (-C); empty means stay.
    std::string directory;
    bool debug = false;
    bool trace = false;
    // Files to import into the working directory's demo file (--import);
    // when given, the program imports, saves and ends without a window.
    std::vector<std::string> imports;
    // With --import: the demo time in seconds at which an imported model's
    // animation starts (--import-at; 0 by default).
    double importStart = 0.0;
    // A music file whose tempo to print (--detect-bpm); when given, the
    // program prints it and ends without a window.
    std::string detectBpm;
    // Chunks to join into one video (--join OUT CHUNK...): the first is the
    // output; when given, the program joins and ends without a window.
    std::vector<std::string> join;
    // Track files: write the demo's timed curves as BASE_NAME.track
    // (--export-tracks BASE), or read BASE_*.track into them and save the
    // demo (--import-tracks BASE); when given, the program ends without a
    // window.
    std::string exportTracks;
    std::string importTracks;
    // Sync with other engines: the editor listens as a sync editor
    // (--sync-server [ADDR:]PORT), or the player connects to one
    // (--sync-connect [HOST:]PORT); empty means neither.
    std::string syncServer;
    std::string syncConnect;
};

struct SParseResult
{
    // False when the program should stop now with exitCode (help, version or
    // an error); message is then what to print (stdout for 0, else stderr).
    bool proceed = true;
    int exitCode = 0;
    std::string message;
    SCommandLine commandLine;
};

SParseResult ParseCommandLine(const std::vector<std::string>& arguments,
                              const std::string& version);

// Reads "FIRST:END" with FIRST < END, both frame numbers.
bool ParseRange(const std::string& text, std::uint64_t& first, std::uint64_t& end);

// Reads "WxH" (for example 1280x720) with both sides from 1 to 16384.
bool ParseSize(const std::string& text, std::uint32_t& width, std::uint32_t& height);

} // namespace Orka::Shell

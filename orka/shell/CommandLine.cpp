/*
 * Turns the argument list into an SParseResult that either lets the program go on with filled
 * options or stops it with a message and an exit code. CLI11 checks types, single-value limits and
 * exclusions while it writes into the result; size and range arrive as text and go through
 * ParseSize and ParseRange afterwards. Rules that combine several options follow, and implied
 * settings are filled in last, so the rules still see an unset fps as 0. The first failure returns
 * at once.
 */
#include "orka/shell/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>

namespace Orka::Shell
{
namespace
{

// Succeeds only when from_chars consumes the whole text, so "720p", "-5" and " 5" fail, and a
// number too large for 32 bits is reported through ec. A readable number outside the limits, such
// as 20000, is still stored in value although the result is false.
bool ParseSide(const char* first, const char* last, std::uint32_t& value)
{
    if (first == last)
        return false;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && value >= 1 && value <= 16384;
}

} // namespace

bool ParseSize(const std::string& text, std::uint32_t& width, std::uint32_t& height)
{
    // For "1280x720" x is 4, which leaves "1280" and "720" as the sides. A second x stays in the
    // height's text and makes it fail.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    // Parsed into locals because ParseSide may store a number it rejects; the caller's width and
    // height change only when both sides pass.
    std::uint32_t w = 0, h = 0;
    const char* begin = text.data();
    if (!ParseSide(begin, begin + x, w) || !ParseSide(begin + x + 1, begin + text.size(), h))
        return false;
    width = w;
    height = h;
    return true;
}

// The end is exclusive: "1200:1800" covers 600 frames, 1200 to 1799. Both outputs stay untouched
// on failure.
bool ParseRange(const std::string& text, std::uint64_t& first, std::uint64_t& end)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::uint64_t f = 0, e = 0;
    const char* begin = text.data();
    auto [fEnd, fEc] = std::from_chars(begin, begin + colon, f);
    auto [eEnd, eEc] = std::from_chars(begin + colon + 1, begin + text.size(), e);
    // Both numbers must fill their side of the colon completely, so "1:2:3" fails on the second
    // colon. Refusing e <= f also keeps the end at 1 or more, so a parsed range cannot be confused
    // with rangeEnd 0, which means no range.
    if (colon == 0 || colon + 1 == text.size() || fEc != std::errc() || fEnd != begin + colon ||
        eEc != std::errc() || eEnd != begin + text.size() || e <= f)
        return false;
    first = f;
    end = e;
    return true;
}

// The arguments must not include the program name, which would be taken for an unexpected
// positional argument.
SParseResult ParseCommandLine(const std::vector<std::string>& arguments, const std::string& version)
{
    SParseResult result;
    // A reference into result: the options below are bound to its fields, so parsing fills the
    // very object that is returned.
    SCommandLine& line = result.commandLine;
    line.run.keepWork = true;
    std::string size;
    std::string range;

    CLI::App app{"Plays a demo and is its editor. Without options: full screen 1024x768, plays "
                 "\"demo.dem\" from the working directory and ends after the demo.",
                 "pyre"};
    app.set_version_flag("--version", version);
    app.add_flag("--windowed", line.run.windowed, "640x480 window with the cursor");
    app.add_flag("--editor", line.run.editor,
                 "also draw the editor's controls over the demo (windowed unless --fullscreen)");
    app.add_flag("--fullscreen", line.run.fullscreen, "full screen even with --editor");
    app.add_flag("--headless", line.run.headless, "no window and no display (offscreen GL)");
    app.add_option("--size", size, "back-buffer size WxH (default 1024x768)");
    // The lower limit keeps a typed value from being 0, so fps == 0.0 further down reliably means
    // that --fps was not given.
    app.add_option("--fps", line.run.fps, "fixed-step clock: frame k renders at time k/N")
        ->check(CLI::Range(0.001, 100000.0));
    auto* framesOption =
        app.add_option("--frames", line.run.frames, "stop after N rendered frames (exit 0)")
            ->check(CLI::PositiveNumber);
    auto* rangeOption =
        app.add_option("--range", range,
                       "render frames FIRST to END-1 of the fixed-step run only (FIRST:END), "
                       "numbered and timed as in the whole run");
    app.add_flag("--count-frames", line.run.countFrames,
                 "print the number of frames of the fixed-step run (--fps, or 30) and end");
    app.add_option("--png", line.run.pngDirectory,
                   "write every rendered frame as DIR/frame-00000.png, ...");
    app.add_option("--record", line.run.recordPath,
                   "encode the frames and the music into a video file (.mp4, .mkv); implies "
                   "--fps 30 unless given and --headless unless a window is asked for");
    auto* musicOption = app.add_option(
        "--record-music", line.run.musicPath,
        "encode only the demo's music of the whole run into FILE.mp4 (every frame replayed "
        "without drawing), for --join beside the chunks of --range recordings made with the "
        "same --size, --fps and --crf; headless");
    app.add_flag("--allow-missing-music", line.run.allowMissingMusic,
                 "with --record or --join: record even when the demo's music cannot be read "
                 "(silent where it would play)");
    // A typed value cannot be negative, which leaves the initial -1 to mean the default quality.
    app.add_option("--crf", line.run.crf, "quality of the recorded video, 0-51 (lower is better)")
        ->check(CLI::Range(0, 51));
    app.add_option("--autosave", line.run.autosaveSeconds,
                   "with --editor: write unsaved changes into .pyre/autosave/ beside the demo "
                   "file every N seconds (default 60; 0 turns autosave off)")
        ->check(CLI::Range(0.0, 86400.0));
    app.add_option("--versions", line.run.keptVersions,
                   "with --editor: how many earlier versions of the demo file every save keeps "
                   "in .pyre/versions/ (default 20; 0 keeps none)")
        ->check(CLI::Range(0, 100000));
    app.add_option("-C", line.directory, "change to DIR before anything else");
    app.add_option("--import", line.imports,
                   "add the import of a model (.gltf, .glb, .obj) or scene (.qsx) file to "
                   "demo.dem in the working directory and save it, without playing");
    app.add_option("--import-at", line.importStart,
                   "with --import: the demo time in seconds at which an imported model's "
                   "animation starts (default 0)")
        ->check(CLI::Range(-86400.0, 86400.0));
    app.add_option("--detect-bpm", line.detectBpm,
                   "print the tempo of a music file in beats per minute and end");
    // At least two values, the output and one chunk; -1 sets no upper limit.
    app.add_option("--join", line.join,
                   "join recorded chunks into one video without re-encoding and add the demo's "
                   "music (--join OUT.mp4 CHUNK...), without playing")
        ->expected(2, -1);
    auto* exportOption = app.add_option("--export-tracks", line.exportTracks,
                                        "write every timed-key curve of demo.dem as a track file "
                                        "BASE_NAME.track (vector curves one per component), "
                                        "without playing");
    auto* importOption =
        app.add_option("--import-tracks", line.importTracks,
                       "read every BASE_*.track into the timed-key curves of those names and save "
                       "demo.dem, without playing");
    // An exclusion works in both directions, so declaring it on one of the two options is enough.
    exportOption->excludes(importOption);
    auto* serverOption =
        app.add_option("--sync-server", line.syncServer,
                       "with --editor: be the sync editor of other engines' demos on [ADDR:]PORT "
                       "(1338 is the usual port; loopback unless an address is written)");
    auto* connectOption =
        app.add_option("--sync-connect", line.syncConnect,
                       "play with the keys of a running sync editor at [HOST:]PORT, reconnecting "
                       "every second");
    serverOption->excludes(connectOption);
    app.add_flag("--debug", line.debug, "print the debug output to standard error");
    app.add_flag("--trace", line.trace, "print the archive trace on standard output");

    // Each of these two sets the frame at which the run ends.
    rangeOption->excludes(framesOption);
    // get_option throws for a name that is not registered, and this loop stands outside the try
    // block, so it must stay after the options it names.
    for (const char* other : {"--record", "--png", "--range", "--frames", "--editor"})
        musicOption->excludes(app.get_option(other));

    // CLI11 takes its arguments from the back of the vector and uses them up, hence a reversed
    // copy: "--fps", "60" is passed as "60", "--fps".
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // The help and version exceptions derive from CLI::ParseError, so their handlers must stay
    // ahead of the general one; otherwise asking for help would end with exit code 2 instead of 0.
    try
    {
        app.parse(reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        result.proceed = false;
        result.message = app.help();
        return result;
    }
    catch (const CLI::CallForVersion&)
    {
        result.proceed = false;
        result.message = "pyre " + version + "\n";
        return result;
    }
    catch (const CLI::ParseError& e)
    {
        result.proceed = false;
        result.exitCode = 2;
        result.message = std::string("pyre: ") + e.what() + "\n";
        return result;
    }
    // ParseSize can write straight into the options because it stores nothing on failure; without
    // --size both sides keep 0, the mode's default.
    if (!size.empty() && !ParseSize(size, line.run.width, line.run.height))
    {
        result.proceed = false;
        result.exitCode = 2;
        result.message = "pyre: --size wants WxH, for example 1280x720 (got \"" + size + "\")\n";
        return result;
    }
    if (!range.empty())
    {
        if (!ParseRange(range, line.run.rangeFirst, line.run.rangeEnd))
        {
            result.proceed = false;
            result.exitCode = 2;
            result.message = "pyre: --range wants FIRST:END with FIRST < END, for example "
                             "1200:1800 (got \"" +
                             range + "\")\n";
            return result;
        }
        // A recording passes with fps still 0, because it gets its 30 frames per second further
        // down. This test therefore accepts recordPath in place of a rate.
        if (line.run.fps == 0.0 && line.run.recordPath.empty())
        {
            result.proceed = false;
            result.exitCode = 2;
            result.message = "pyre: --range needs a fixed-step run (--fps N or --record FILE)\n";
            return result;
        }
        if (line.run.editor)
        {
            result.proceed = false;
            result.exitCode = 2;
            result.message = "pyre: --range renders the demo, not the editor (drop --editor)\n";
            return result;
        }
    }
    if (!line.syncServer.empty() && !line.run.editor)
    {
        result.proceed = false;
        result.exitCode = 2;
        result.message = "pyre: --sync-server is the editor's (add --editor)\n";
        return result;
    }
    if (!line.syncConnect.empty() && line.run.editor)
    {
        result.proceed = false;
        result.exitCode = 2;
        result.message = "pyre: --sync-connect plays the demo, not the editor (drop --editor)\n";
        return result;
    }
    // Counting needs a fixed rate: with fps 0 the expected frame count would come out as 0. At 30,
    // a demo of 10 seconds counts 301 frames, the one at time 0 included.
    if (line.run.countFrames && line.run.fps == 0.0)
        line.run.fps = 30.0;
    if (!line.run.musicPath.empty())
    {
        if (line.run.fps == 0.0)
            line.run.fps = 30.0;
        // Set even when --windowed was given, since a music-only run draws nothing to show.
        line.run.headless = true;
    }
    if (!line.run.recordPath.empty())
    {
        if (line.run.fps == 0.0)
            line.run.fps = 30.0;
        // Unlike the music-only case, --windowed or --editor keeps the recording on screen.
        if (!line.run.windowed && !line.run.editor)
            line.run.headless = true;
    }
    return result;
}

} // namespace Orka::Shell

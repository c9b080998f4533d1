/*
 * Hands argument lists, without a program name in front, to ParseCommandLine and inspects the
 * result it returns. A run that may go on has proceed set and its settings in commandLine; one
 * that must stop has proceed cleared, with an exit code and, for bad input and --help, a message
 * to print. The cases cover single options, values that one option implies for another, and
 * combinations that are refused although their parts are accepted alone.
 */
#include "orka/shell/CommandLine.h"

#include <gtest/gtest.h>

using Orka::Shell::ParseCommandLine;

TEST(CommandLine, EveryOptionReachesTheRunOptions)
{
    const auto r =
        ParseCommandLine({"--windowed", "--headless", "--size", "1280x720", "--fps", "30",
                          "--frames", "3", "--png", "out", "-C", "samples/demo", "--debug",
                          "--trace", "--editor", "--import", "a.gltf", "--import", "b.obj"},
                         "1.0");
    ASSERT_TRUE(r.proceed) << r.message;
    const auto& c = r.commandLine;
    EXPECT_TRUE(c.run.windowed);
    EXPECT_TRUE(c.run.headless);
    EXPECT_TRUE(c.run.editor);
    EXPECT_EQ(c.run.width, 1280u);
    EXPECT_EQ(c.run.height, 720u);
    EXPECT_EQ(c.run.fps, 30.0);
    EXPECT_EQ(c.run.frames, 3u);
    EXPECT_EQ(c.run.pngDirectory, "out");
    EXPECT_EQ(c.directory, "samples/demo");
    EXPECT_TRUE(c.debug);
    EXPECT_TRUE(c.trace);
    // A repeated --import adds to the list instead of replacing the earlier value, and the order
    // given is kept.
    EXPECT_EQ(c.imports, (std::vector<std::string>{"a.gltf", "b.obj"}));
}

TEST(CommandLine, DefaultsAreTheSystemsOwnBehaviour)
{
    const auto r = ParseCommandLine({}, "1.0");
    ASSERT_TRUE(r.proceed);
    EXPECT_FALSE(r.commandLine.run.windowed);
    EXPECT_FALSE(r.commandLine.run.headless);
    // Zero means that the option was not given. It cannot clash with typed input, because --size
    // 0x720, --fps 0 and --frames 0 are all refused.
    EXPECT_EQ(r.commandLine.run.width, 0u);
    EXPECT_EQ(r.commandLine.run.fps, 0.0);
    EXPECT_EQ(r.commandLine.run.frames, 0u);
    EXPECT_TRUE(r.commandLine.directory.empty());
    EXPECT_TRUE(r.commandLine.imports.empty());
}

TEST(CommandLine, RecordImpliesTheFixedClockAndHeadlessUnlessAWindowIsAsked)
{
    struct Case
    {
        std::vector<std::string> args;
        double fps;
        bool headless;
    };
    // --record alone gives 30 fps and headless; an explicit --fps 60 wins over the implied rate,
    // and --windowed or --editor turns headless off. --record-music differs: it stays headless
    // even with --windowed.
    const Case cases[] = {
        {{"--record", "a.mp4"}, 30.0, true},
        {{"--record", "a.mp4", "--fps", "60"}, 60.0, true},
        {{"--record", "a.mkv", "--windowed"}, 30.0, false},
        {{"--record", "a.mkv", "--editor"}, 30.0, false},
        {{"--record-music", "m.mp4"}, 30.0, true},
        {{"--record-music", "m.mp4", "--fps", "60", "--windowed"}, 60.0, true},
    };
    for (const Case& c : cases)
    {
        const auto r = ParseCommandLine(c.args, "1.0");
        ASSERT_TRUE(r.proceed) << r.message;
        // Each row must begin with the record option and its path, since args[0] picks the field
        // to compare and args[1] is the expected value.
        EXPECT_EQ(c.args[0] == "--record" ? r.commandLine.run.recordPath
                                          : r.commandLine.run.musicPath,
                  c.args[1]);
        EXPECT_EQ(r.commandLine.run.fps, c.fps) << c.args.back();
        EXPECT_EQ(r.commandLine.run.headless, c.headless) << c.args.back();
        // A negative crf means that none was given; --crf -1 is refused, so a user cannot type
        // that marker.
        EXPECT_LT(r.commandLine.run.crf, 0);
    }
    EXPECT_EQ(ParseCommandLine({"--record", "a.mp4", "--crf", "18"}, "1.0").commandLine.run.crf,
              18);
}

TEST(CommandLine, BadInputStopsWithAMessageAndNonZeroCode)
{
    // The last rows fail for their combination, not for a single option: --record-music accepts
    // --fps elsewhere in these tests, and --fps 30 with a range is valid without it.
    const std::vector<std::vector<std::string>> bad = {
        {"--size", "1280"},
        {"--size", "0x720"},
        {"--size", "12x34x5"},
        {"--size", "-5x7"},
        {"--size", "99999x10"},
        {"--fps", "0"},
        {"--fps", "abc"},
        {"--frames", "0"},
        {"--frames", "-1"},
        {"--crf", "52"},
        {"--crf", "-1"},
        {"--bogus"},
        {"stray"},
        // The sync editor is the editor's, the sync client the player's; not both.
        {"--sync-server", "1338"},
        {"--editor", "--sync-connect", "1338"},
        {"--export-tracks", "a", "--import-tracks", "b"},
        {"--record-music", "m.mp4", "--record", "a.mp4"},
        {"--record-music", "m.mp4", "--png", "out"},
        {"--record-music", "m.mp4", "--fps", "30", "--range", "0:10"},
        {"--record-music", "m.mp4", "--editor"}};
    for (const auto& args : bad)
    {
        const auto r = ParseCommandLine(args, "1.0");
        EXPECT_FALSE(r.proceed) << args[0];
        EXPECT_NE(r.exitCode, 0) << args[0];
        EXPECT_FALSE(r.message.empty()) << args[0];
    }
    // Help also clears proceed, so only the exit code of 0 tells it apart from an error.
    const auto help = ParseCommandLine({"--help"}, "1.0");
    EXPECT_FALSE(help.proceed);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.message.find("--headless"), std::string::npos);
}

TEST(CommandLine, RangeNeedsAFixedStepAndFirstBeforeEnd)
{
    // Both bounds are kept as typed. The refused 10:10 below shows that the first frame must be
    // strictly less than the end, not merely no greater.
    const auto png = ParseCommandLine({"--fps", "30", "--range", "1200:1800"}, "1.0");
    ASSERT_TRUE(png.proceed) << png.message;
    EXPECT_EQ(png.commandLine.run.rangeFirst, 1200u);
    EXPECT_EQ(png.commandLine.run.rangeEnd, 1800u);
    // No --fps is needed here, because --record brings its own fixed step of 30.
    const auto record = ParseCommandLine({"--record", "c.mp4", "--range", "0:60"}, "1.0");
    ASSERT_TRUE(record.proceed) << record.message;
    EXPECT_EQ(record.commandLine.run.fps, 30.0);
    EXPECT_EQ(record.commandLine.run.rangeEnd, 60u);

    // Apart from the first row, each has a fixed step, so it is the range text or the option
    // beside it that is refused: a missing bound, a sign, trailing letters, no colon, or a clash
    // with --frames or --editor.
    const std::vector<std::vector<std::string>> bad = {
        {"--range", "0:10"}, // no fixed step
        {"--fps", "30", "--range", "10:10"},
        {"--fps", "30", "--range", "10:5"},
        {"--fps", "30", "--range", ":5"},
        {"--fps", "30", "--range", "5:"},
        {"--fps", "30", "--range", "-1:5"},
        {"--fps", "30", "--range", "1:5x"},
        {"--fps", "30", "--range", "15"},
        {"--fps", "30", "--range", "0:5", "--frames", "3"},
        {"--fps", "30", "--range", "0:5", "--editor"},
    };
    for (const auto& args : bad)
    {
        const auto r = ParseCommandLine(args, "1.0");
        EXPECT_FALSE(r.proceed) << ::testing::PrintToString(args);
        // Stricter than the general bad input test, which accepts any non-zero code.
        EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
    }
}

TEST(CommandLine, CountFramesCountsTheFixedStepRun)
{
    // Like --record, --count-frames implies 30 fps unless --fps says otherwise.
    EXPECT_EQ(ParseCommandLine({"--count-frames"}, "1.0").commandLine.run.fps, 30.0);
    const auto r = ParseCommandLine({"--count-frames", "--fps", "4"}, "1.0");
    EXPECT_TRUE(r.commandLine.run.countFrames);
    EXPECT_EQ(r.commandLine.run.fps, 4.0);
}

TEST(CommandLine, JoinTakesTheOutputAndAtLeastOneChunk)
{
    const auto r = ParseCommandLine({"--join", "out.mp4", "a.mp4", "b.mp4"}, "1.0");
    ASSERT_TRUE(r.proceed) << r.message;
    // The output comes first and the chunks follow in the order typed. Bare words are taken here
    // only because --join precedes them; a lone one is refused as bad input.
    EXPECT_EQ(r.commandLine.join, (std::vector<std::string>{"out.mp4", "a.mp4", "b.mp4"}));
    EXPECT_FALSE(ParseCommandLine({"--join", "out.mp4"}, "1.0").proceed);
}

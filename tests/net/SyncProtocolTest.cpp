// The sync protocol's codec: the bytes of every command, decoding in any
// split of the bytes, and every field a peer sends checked.

#include "orka/net/SyncProtocol.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Orka::Net;
using EResult = CSyncDecoder::EResult;
using ESender = CSyncDecoder::ESender;

TEST(SyncProtocol, CommandsAreBigEndianBytes)
{
    std::string out;
    // One command byte, then track, row and value in four bytes each, then one kind byte: 1 + 4 +
    // 4 + 4 + 1 = 14. The float 1.0f travels as its IEEE bits, 3f 80 00 00.
    AppendSetKey(out, 2, 0x01020304, 1.0f, 3);
    // The length is passed because the bytes hold zeros; without it std::string would stop at the
    // first one and come out empty.
    EXPECT_EQ(out, std::string("\x00\x00\x00\x00\x02\x01\x02\x03\x04\x3f\x80\x00\x00\x03", 14));
    out.clear();
    AppendGetTrack(out, "cam");
    // The literal is split before "cam" because a hex escape takes every hex digit after it, so
    // "\x03cam" would swallow the c and the a.
    EXPECT_EQ(out, std::string("\x02\x00\x00\x00\x03"
                               "cam",
                               8));
    out.clear();
    // An editor's pause carries a flag byte, a client's is the bare command, hence 04 01 and then
    // 04 alone. With one byte for the save and nine for the delete the total is 2 + 1 + 1 + 9 =
    // 13.
    AppendEditorPause(out, true);
    AppendClientPause(out);
    AppendSaveTracks(out);
    AppendDeleteKey(out, 1, 7);
    EXPECT_EQ(out, std::string("\x04\x01\x04\x05\x01\x00\x00\x00\x01\x00\x00\x00\x07", 13));
}

TEST(SyncProtocol, DecodesWhateverWayTheBytesArrive)
{
    std::string editor(kEditorGreeting);
    AppendSetKey(editor, 1, 16, -2.5f, 2);
    AppendDeleteKey(editor, 0, 16);
    AppendSetRow(editor, 99);
    AppendEditorPause(editor, false);
    AppendSaveTracks(editor);
    std::string client(kClientGreeting);
    // A name of exactly the limit must still pass.
    AppendGetTrack(client, std::string(kMaxTrackName, 'n'));
    AppendSetRow(client, 5);
    AppendClientPause(client);

    // The counts leave out the greeting, which has a result of its own and is no command.
    for (const auto& [bytes, sender, count] :
         {std::tuple{editor, ESender::Editor, 5}, std::tuple{client, ESender::Client, 3}})
        for (std::size_t split = 0; split <= bytes.size(); ++split)
        {
            // State carries over from one Next to the following one, so each split starts with a
            // fresh decoder.
            CSyncDecoder decoder(sender);
            // With a count of 2 the highest track a key may name is 1, which the editor's first
            // command uses.
            decoder.SetTrackCount(2);
            std::vector<SSyncCommand> commands;
            std::string buffer;
            for (const std::string_view part :
                 {std::string_view(bytes).substr(0, split), std::string_view(bytes).substr(split)})
            {
                buffer.append(part);
                // Next moves the front of this view past what it took. The view is made anew after
                // each append, since growing the buffer may move its bytes.
                std::string_view input = buffer;
                SSyncCommand c;
                EResult r;
                while ((r = decoder.Next(input, c)) == EResult::Command || r == EResult::Greeting)
                    if (r == EResult::Command)
                        commands.push_back(c);
                // Running out of bytes in mid-command, or getting an empty part as at split 0,
                // must ask for more and not fail.
                ASSERT_EQ(r, EResult::NeedMore) << decoder.Reason();
                // Only the bytes taken are dropped: if 6 of 20 are left in the view, the first 14
                // go and the 6 wait for the next part.
                buffer.erase(0, buffer.size() - input.size());
            }
            ASSERT_EQ(commands.size(), std::size_t(count)) << split;
            EXPECT_TRUE(buffer.empty());
            if (sender == ESender::Editor)
            {
                EXPECT_EQ(commands[0].track, 1u);
                EXPECT_EQ(commands[0].row, 16u);
                EXPECT_EQ(commands[0].value, -2.5f);
                EXPECT_EQ(commands[0].kind, 2);
                EXPECT_EQ(commands[1].command, ESyncCommand::DeleteKey);
                EXPECT_EQ(commands[2].row, 99u);
                EXPECT_FALSE(commands[3].paused);
                EXPECT_EQ(commands[4].command, ESyncCommand::SaveTracks);
            }
            else
            {
                EXPECT_EQ(commands[0].name.size(), kMaxTrackName);
                EXPECT_EQ(commands[1].row, 5u);
                EXPECT_EQ(commands[2].command, ESyncCommand::Pause);
            }
        }
}

TEST(SyncProtocol, RefusesWhatBreaksTheProtocol)
{
    const auto key = [](std::uint32_t track, std::uint32_t row, float value, std::uint8_t kind)
    {
        std::string s;
        AppendSetKey(s, track, row, value, kind);
        return s;
    };
    // Writes at most 8 name bytes but claims any length, so an oversized name has to be refused
    // from its length field alone, not after waiting for bytes that never come.
    const auto name = [](std::uint32_t length)
    {
        std::string s;
        AppendGetTrack(s, std::string(std::min<std::uint32_t>(length, 8), 'a'));
        // Overwrites the length behind the command byte, highest byte first: 4097 becomes 00 00 10
        // 01.
        s[1] = char(length >> 24), s[2] = char(length >> 16), s[3] = char(length >> 8),
        s[4] = char(length);
        return s;
    };
    const struct
    {
        ESender sender;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {ESender::Client, "hello, synctracker?", "sent no greeting"},
        {ESender::Client, "GET / HTTP/1.1\r\n", "sent no greeting"},
        {ESender::Editor, "hello, demo?", "sent no greeting"},
        {ESender::Client, std::string(kClientGreeting) + "\x09", "sent an unknown command 9"},
        {ESender::Client, std::string(kClientGreeting) + name(4097),
         "sent a track name of 4097 bytes (at most 4096)"},
        {ESender::Client, std::string(kClientGreeting) + name(0xFFFFFFFF),
         "sent a track name of 4294967295 bytes (at most 4096)"},
        {ESender::Client, std::string(kClientGreeting) + name(0),
         "asked for a track without a name"},
        {ESender::Client, std::string(kClientGreeting) + key(0, 0, 1, 0),
         "sent a command only an editor sends (0)"},
        {ESender::Client, std::string(kClientGreeting) + std::string("\x03\x80\0\0\0", 5),
         "sent row 2147483648, out of range"},
        {ESender::Editor, std::string(kEditorGreeting) + key(2, 0, 1, 0),
         "named track 2, which was never asked for"},
        {ESender::Editor, std::string(kEditorGreeting) + key(0, 0, 1, 4),
         "sent an unknown key kind 4"},
        {ESender::Editor,
         std::string(kEditorGreeting) + key(0, 0, std::numeric_limits<float>::infinity(), 1),
         "sent a value that is not a finite number"},
        {ESender::Editor, std::string(kEditorGreeting) + "\x04\x02", "sent a pause flag of 2"},
        {ESender::Editor, std::string(kEditorGreeting) + name(3),
         "sent a command only a client sends (2)"},
    };
    for (const auto& c : cases)
    {
        CSyncDecoder decoder(c.sender);
        // Tracks 0 and 1 are valid here, so key(2, ...) fails on its track while the key(0, ...)
        // cases get as far as the kind and the value.
        decoder.SetTrackCount(2);
        std::string_view input = c.bytes;
        SSyncCommand command;
        EResult r;
        // Steps over the valid greeting to reach the bad bytes. A decoder that merely waited would
        // end the loop with NeedMore and fail the check below.
        while ((r = decoder.Next(input, command)) == EResult::Command || r == EResult::Greeting)
        {
        }
        EXPECT_EQ(r, EResult::Error) << c.reason;
        EXPECT_EQ(decoder.Reason(), c.reason);
        EXPECT_EQ(decoder.Next(input, command), EResult::Error); // it stays broken
    }
}

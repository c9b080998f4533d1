#pragma once
// The sync protocol between a sync editor and the demos it drives, over TCP.
// The client (the demo) greets with the 19 bytes "hello, synctracker!", the
// editor answers with the 12 bytes "hello, demo!"; then commands, one byte
// and its fields, big-endian, a float as its 32 bits:
//   0 SET_KEY     track u32, row u32, value f32, kind u8 (0-3)  editor -> client
//   1 DELETE_KEY  track u32, row u32                           editor -> client
//   2 GET_TRACK   name length u32, name bytes                  client -> editor
//   3 SET_ROW     row u32                                      both ways
//   4 PAUSE       editor -> client a u8 flag (1 paused); client -> editor alone (toggle)
//   5 SAVE_TRACKS                                              editor -> client
// A client's tracks are numbered in the order it asked for them.
//
// The decoder turns bytes into commands and checks every field: an unknown
// command, a name empty or over kMaxTrackName bytes, a track the client
// never asked for, a row over kMaxRow, a kind over 3, a value that is not
// finite or a pause flag other than 0 and 1 is an error, and so is a wrong
// greeting. It consumes a command only when all of it has arrived.

#include <cstdint>
#include <string>
#include <string_view>

namespace Orka::Net
{

inline constexpr std::string_view kClientGreeting = "hello, synctracker!";
inline constexpr std::string_view kEditorGreeting = "hello, demo!";
inline constexpr std::size_t kMaxTrackName = 4096;
inline constexpr std::uint32_t kMaxRow = 0x7FFFFFFF;

enum class ESyncCommand : std::uint8_t
{
    SetKey = 0,
    DeleteKey = 1,
    GetTrack = 2,
    SetRow = 3,
    Pause = 4,
    SaveTracks = 5,
};

struct SSyncCommand
{
    ESyncCommand command = ESyncCommand::SetRow;
    std::uint32_t track = 0;
    std::uint32_t row = 0;
    float value = 0.0f;
    std::uint8_t kind = 0;
    bool paused = false; // PAUSE from the editor
    std::string name;    // GET_TRACK
};

// [SECTION] encoding
void AppendSetKey(std::string& out, std::uint32_t track, std::uint32_t row, float value,
                  std::uint8_t kind);
void AppendDeleteKey(std::string& out, std::uint32_t track, std::uint32_t row);
void AppendGetTrack(std::string& out, std::string_view name);
void AppendSetRow(std::string& out, std::uint32_t row);
// From the editor: the flag; from a client: the command byte alone.
void AppendEditorPause(std::string& out, bool paused);
void AppendClientPause(std::string& out);
void AppendSaveTracks(std::string& out);

// [SECTION] decoding
class CSyncDecoder
{
public:
    // Which side's bytes are read: the editor reads a client's, a client
    // the editor's.
    enum class ESender
    {
        Client,
        Editor,
    };
    enum class EResult
    {
        Command,  // one command decoded and consumed
        Greeting, // the greeting came and was consumed
        NeedMore, // not all of the next one has arrived; nothing consumed
        Error,    // the bytes break the protocol (Reason says how)
    };

    explicit CSyncDecoder(ESender sender) : m_Sender(sender) {}

    // Decodes the next command (the greeting first) at the front of input
    // and removes its bytes from input.
    EResult Next(std::string_view& input, SSyncCommand& command);
    // For a client's decoder: the number of tracks it asked for, which
    // SET_KEY and DELETE_KEY may name.
    void SetTrackCount(std::uint32_t count) { m_TrackCount = count; }
    bool IsGreeted() const { return m_Greeted; }
    const std::string& Reason() const { return m_Reason; }
    // A description of what is left when the peer goes away mid-command.
    static std::string Truncated(std::size_t bytes);

private:
    EResult Fail(std::string reason);

    ESender m_Sender;
    bool m_Greeted = false;
    std::uint32_t m_TrackCount = 0;
    std::string m_Reason;
};

} // namespace Orka::Net

/*
 * Joins the recorded chunks of one run into a single file, copying their video packets without
 * decoding them. A first pass opens each input, keeps its description and encoding and closes it;
 * the chunks are then sorted and checked to cover the run before the output is created. A second
 * pass reopens them one at a time and shifts their timestamps to their place in the run. The sound
 * is either copied from one recorded music file or encoded here from the music starts the chunks
 * list, and a running frame count keeps it in step with the picture.
 */
#include "orka/media/ChunkJoin.h"

#include "orka/media/ChunkInfo.h"
#include "orka/media/FfmpegLibrary.h"
#include "orka/media/FfmpegOwners.h"
#include "orka/media/MediaInput.h"
#include "orka/media/MediaOutput.h"
#include "orka/media/MusicTrack.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

namespace Orka::Media
{
namespace
{

// A chunk as checked: its description, and the encoding and time base of its
// video. Its file is open only while it is being checked or copied, so that
// thousands of chunks join within the open-file limit.
struct TChunk
{
    std::string Path;
    InputPtr Format;
    int Stream = -1;
    TChunkInfo Info;
    // A copy of its own rather than a pointer into Format, because it is still needed after Close.
    CodecParametersPtr Codec;
    AVRational TimeBase{0, 1};

    // The run's music (--record-music) instead of a chunk of its frames.
    bool Music = false;

    void Close() { Format.reset(); }
    const AVCodecParameters* Parameters() const { return Codec.get(); }
};

// The result is always false, so a caller can set the reason and return in one statement.
bool Fail(std::string& error, const std::string& what)
{
    error = what;
    return false;
}

// The joined video is one stream with one set of codec parameters, so packets of a chunk with
// other extradata (for H.264, the parameter sets) could not be decoded with it. The size test
// before memcmp keeps it from being called on null pointers when neither side has extradata.
bool SameEncoding(const AVCodecParameters* a, const AVCodecParameters* b)
{
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height &&
           a->format == b->format && a->extradata_size == b->extradata_size &&
           (a->extradata_size == 0 ||
            std::memcmp(a->extradata, b->extradata, std::size_t(a->extradata_size)) == 0);
}

// Fills chunk step by step, so after a failure it is only partly set; both callers pass a fresh
// local and drop it then. On success Format is left open, positioned for reading packets.
bool OpenChunk(const std::string& path, TChunk& chunk, std::string& error)
{
    std::string reason;
    chunk.Path = path;
    // Nothing is decoded: the picture size limit of video textures does not apply.
    chunk.Format = OpenLocalInput(path, EMediaKind::Audio, reason);
    if (!chunk.Format)
        return Fail(error, fmt::format("{}: {}", path, reason));
    // FFmpeg's demuxer name is a list of names ("mov,mp4,m4a,..."), hence a search in it rather
    // than a comparison.
    if (std::string_view(chunk.Format->iformat->name).find("mp4") == std::string_view::npos)
        return Fail(error, fmt::format("{}: not an .mp4 chunk", path));
    // A negative result means that there is no video stream, which is either the music file of the
    // run or an error.
    chunk.Stream =
        Ff().av_find_best_stream(chunk.Format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The music of the run recorded beside its chunks (--record-music): sound
    // alone, with the same description.
    chunk.Music = chunk.Stream < 0 && chunk.Format->nb_streams == 1 &&
                  chunk.Format->streams[0]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    if (chunk.Music)
        chunk.Stream = 0;
    if (chunk.Stream < 0)
        return Fail(error, fmt::format("{}: no video", path));
    // A chunk holds its picture alone: the join adds one sound stream for the whole run and has no
    // place for sound of a chunk.
    if (chunk.Format->nb_streams != 1)
        return Fail(error,
                    fmt::format("{}: not a chunk of a ranged recording (it has sound)", path));
    const AVDictionaryEntry* tag =
        Ff().av_dict_get(chunk.Format->metadata, kChunkMetadataKey, nullptr, 0);
    if (!tag)
        return Fail(error, fmt::format("{}: not a chunk of a ranged recording (record it with "
                                       "--record FILE.mp4 --range FIRST:END)",
                                       path));
    if (!ParseChunkInfo(tag->value, chunk.Info, reason))
        return Fail(error, fmt::format("{}: {}", path, reason));
    const AVStream* stream = chunk.Format->streams[chunk.Stream];
    chunk.TimeBase = stream->time_base;
    chunk.Codec.reset(Ff().avcodec_parameters_alloc());
    // This copies the extradata as well, so the parameters do not depend on the open file.
    if (!chunk.Codec || Ff().avcodec_parameters_copy(chunk.Codec.get(), stream->codecpar) < 0)
        return Fail(error, fmt::format("{}: out of memory", path));
    return true;
}

// Opens a checked chunk again to copy it: it must still be what was checked.
bool ReopenChunk(TChunk& chunk, std::string& error)
{
    TChunk again;
    if (!OpenChunk(chunk.Path, again, error))
        return false;
    // First, Frames, the encoding and the time base are what the copying relies on. av_cmp_q
    // compares values, so 1/30 and 2/60 count as equal.
    if (again.Music != chunk.Music || again.Info.First != chunk.Info.First ||
        again.Info.Frames != chunk.Info.Frames ||
        !SameEncoding(again.Parameters(), chunk.Parameters()) ||
        av_cmp_q(again.TimeBase, chunk.TimeBase) != 0)
        return Fail(error, fmt::format("{}: changed while being joined", chunk.Path));
    // Only the open file and its stream index move over. Info and Codec stay the checked ones, so
    // pointers and references to them that JoinChunks holds remain valid.
    std::swap(chunk.Format, again.Format);
    chunk.Stream = again.Stream;
    return true;
}

// A run identity as a message shows it: its first digits.
std::string ShortRun(const std::string& run)
{
    return run.empty() ? "none" : run.substr(0, 12);
}

// Whether two files were made at one frame rate for a demo of one length.
bool SameTiming(const TChunkInfo& a, const TChunkInfo& b)
{
    return a.Fps == b.Fps && a.DemoFrames == b.DemoFrames;
}

// A music start as the join compares them.
using TMusicKey = std::tuple<std::uint64_t, double, std::string>;
// Two starts are the same when frame, position and file name all agree; one file started twice in
// a frame at different positions gives two keys.
TMusicKey KeyOf(const TMusicStart& start)
{
    return {start.Frame, start.StreamSeconds, start.File};
}

// The chunks, sorted, must hold frames 0 to the run's last, each complete.
bool CheckCover(const std::vector<TChunk>& chunks, std::string& error)
{
    const TChunk& first = chunks.front();
    for (const TChunk& chunk : chunks)
    {
        // Two empty identities are equal, so for chunks recorded without one only the timing and
        // encoding checks below can tell runs apart.
        if (chunk.Info.Run != first.Info.Run)
            return Fail(error, fmt::format("{}: from another run than {} (run {} against {}: the "
                                           "demo, its files or the settings differ)",
                                           chunk.Path, first.Path, ShortRun(chunk.Info.Run),
                                           ShortRun(first.Info.Run)));
        if (!SameTiming(chunk.Info, first.Info))
            return Fail(error, fmt::format("{}: from another run than {} (frame rate or length "
                                           "differs)",
                                           chunk.Path, first.Path));
        if (!SameEncoding(chunk.Parameters(), first.Parameters()))
            return Fail(error, fmt::format("{}: encoded differently from {} (codec, size or "
                                           "settings)",
                                           chunk.Path, first.Path));
        // The expected count stops at the end of the run: a chunk asked for 200:300 of a 250 frame
        // run is complete with 50 frames.
        if (chunk.Info.Frames < chunk.Info.ExpectedFrames())
            return Fail(error,
                        fmt::format("{}: short chunk: {} of the {} frames of {}:{}", chunk.Path,
                                    chunk.Info.Frames, chunk.Info.ExpectedFrames(),
                                    chunk.Info.First, chunk.Info.End));
    }
    // next is the first frame not yet covered. After a chunk 0:100 it is 100: a following chunk
    // that starts at 120 leaves frames 100 to 119 missing, and one that starts at 90 overlaps.
    // This needs the chunks sorted by First.
    std::uint64_t next = 0;
    for (const TChunk& chunk : chunks)
    {
        if (chunk.Info.First > next)
            return Fail(error, fmt::format("frames {} to {} are missing (no chunk holds them)",
                                           next, chunk.Info.First - 1));
        if (chunk.Info.First < next)
            return Fail(error, fmt::format("{}: overlaps the chunk before it at frame {}",
                                           chunk.Path, chunk.Info.First));
        next = chunk.Info.First + chunk.Info.Frames;
    }
    const std::uint64_t total = first.Info.DemoFrames;
    if (next < total)
        return Fail(error, fmt::format("frames {} to {} are missing (no chunk holds them)", next,
                                       total - 1));
    return true;
}

// Every music start the chunks saw, once, in frame order (starts of one
// frame in the order the first chunk that saw them gives). Every chunk sees
// the starts before it again, so the distinct ones are few; more than
// kMaxJoinMusicStarts refuse the join.
constexpr std::size_t kMaxJoinMusicStarts = 100000;

bool MusicOf(const std::vector<TChunk>& chunks, std::vector<TMusicStart>& all, std::string& error)
{
    std::set<TMusicKey> seen;
    all.clear();
    for (const TChunk& chunk : chunks)
        for (const TMusicStart& start : chunk.Info.Music)
            if (seen.emplace(KeyOf(start)).second)
            {
                if (all.size() == kMaxJoinMusicStarts)
                    return Fail(error, fmt::format("{}: the chunks start music more than {} "
                                                   "times",
                                                   chunk.Path, kMaxJoinMusicStarts));
                all.push_back(start);
            }
    // The sort has to be stable to keep starts of one frame in the order they were collected.
    std::stable_sort(all.begin(), all.end(),
                     [](const TMusicStart& a, const TMusicStart& b) { return a.Frame < b.Frame; });
    return true;
}

// The music recorded beside the chunks must be of their run, and hold every
// music start they saw.
bool CheckMusic(const TChunk& music, const TChunk& first, const std::vector<TMusicStart>& starts,
                std::string& error)
{
    if (music.Info.Run != first.Info.Run || !SameTiming(music.Info, first.Info))
        return Fail(error, fmt::format("{}: the music of another run than {} (run {} against {})",
                                       music.Path, first.Path, ShortRun(music.Info.Run),
                                       ShortRun(first.Info.Run)));
    std::set<TMusicKey> held;
    for (const TMusicStart& start : music.Info.Music)
        held.insert(KeyOf(start));
    // The check goes one way: the music file may list starts that no chunk saw, but not lack one
    // that a chunk did.
    for (const TMusicStart& start : starts)
        if (!held.contains(KeyOf(start)))
            return Fail(error, fmt::format("{}: lacks the music start at frame {} ({}) that the "
                                           "chunks saw",
                                           music.Path, start.Frame, start.File));
    return true;
}

// Compares the files themselves, so two spellings of one path match. If the output does not exist
// yet, equivalent reports an error through ec and gives false, which lets the join go on.
bool SamePath(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

} // namespace

bool JoinChunks(const std::string& output, const std::vector<std::string>& paths,
                std::string& error, std::string* summary, const TJoinOptions& options)
{
    if (!LoadFfmpeg(error))
        return false;
    // FFmpeg's own messages are cut down to fatal ones for the whole process; failures are
    // reported through error instead.
    Ff().av_log_set_level(AV_LOG_FATAL);
    if (paths.empty())
        return Fail(error, "no chunks to join");
    std::vector<TChunk> chunks;
    chunks.reserve(paths.size());
    // The run's music, recorded beside the chunks: copied, not encoded here.
    std::optional<TChunk> recorded;
    for (const std::string& path : paths)
    {
        if (SamePath(path, output))
            return Fail(error, fmt::format("{}: a chunk cannot be the joined file", path));
        TChunk chunk;
        if (!OpenChunk(path, chunk, error))
            return false;
        // The description and codec parameters outlive the close, and the copy pass opens the file
        // again.
        chunk.Close();
        if (chunk.Music && recorded)
            return Fail(error, fmt::format("{}: a second music file for the join (after {})", path,
                                           recorded->Path));
        if (chunk.Music)
            recorded.emplace(std::move(chunk));
        else
            chunks.push_back(std::move(chunk));
    }
    if (chunks.empty())
        return Fail(error, "no chunks to join (only music)");
    // The paths may come in any order; CheckCover and the copy loop both need them by first frame.
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const TChunk& a, const TChunk& b) { return a.Info.First < b.Info.First; });
    if (!CheckCover(chunks, error))
        return false;
    std::vector<TMusicStart> starts;
    if (!MusicOf(chunks, starts, error))
        return false;
    if (recorded && !CheckMusic(*recorded, chunks.front(), starts, error))
        return false;

    const TChunkInfo& run = chunks.front().Info;
    // This pointer and run refer into chunks, which must not grow, shrink or be reordered from
    // here on.
    const AVCodecParameters* firstCodec = chunks.front().Parameters();
    const AVRational timeBase = chunks.front().TimeBase;
    // The duration of one frame as a fraction: 29.97 frames per second becomes 2997/100, inverted
    // to 100/2997 s. Timestamps are computed from it in integers.
    const AVRational frameTime = av_inv_q(Ff().av_d2q(run.Fps, 1'000'000));
    // For failures of the output or the sound, naming the output file. Failures of a chunk call
    // Fail directly and name the chunk.
    const auto fail = [&](const std::string& what)
    { return Fail(error, fmt::format("cannot join into {}: {}", output, what)); };

    CMediaOutput out;
    std::string reason;
    if (!out.Create(output, reason))
        return fail(reason);
    // The muxer FFmpeg chose for the output decides here, not the spelling of the file name.
    if (std::string_view(out.Format()->name).find("mp4") == std::string_view::npos &&
        std::string_view(out.Format()->name).find("mov") == std::string_view::npos &&
        std::string_view(out.Format()->name).find("matroska") == std::string_view::npos)
        return fail("the joined file must be .mp4 or .mkv");
    const int video = out.AddCopiedStream(firstCodec, timeBase.num, timeBase.den, reason);
    if (video < 0)
        return fail(reason);
    // Built in both cases, but opened and fed only when there is no recorded music.
    CMusicTrack music(run.Fps);
    int sound = -1;
    if (recorded)
    {
        // The music file stays open through the whole copy, since its packets are interleaved with
        // those of all chunks.
        if (!ReopenChunk(*recorded, error))
            return false;
        sound = out.AddCopiedStream(recorded->Parameters(), recorded->TimeBase.num,
                                    recorded->TimeBase.den, reason);
        if (sound < 0)
            return fail(reason);
    }
    else if (!music.Open(out, reason))
        return fail(reason);
    AVDictionary* muxerOptions = nullptr;
    // Has the mp4 and mov muxers move the index to the front of the file, so that playback can
    // begin before all of it is loaded. The option belongs to those muxers and not to matroska.
    if (std::string_view(out.Format()->name).find("matroska") == std::string_view::npos)
        Ff().av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    const bool started = out.Start(&muxerOptions, reason);
    // Freed before the result is looked at, so that both outcomes release it.
    Ff().av_dict_free(&muxerOptions);
    if (!started)
        return fail(reason);

    std::size_t nextStart = 0;
    CMissingMusic missing(options.AllowMissingMusic);
    // Starts the music due at or before frame upTo, in frame order; nextStart remembers how far it
    // got between calls. With recorded music it does nothing, as that sound is already mixed.
    const auto startDue = [&](std::uint64_t upTo)
    {
        while (!recorded && nextStart < starts.size() && starts[nextStart].Frame <= upTo)
            if (!missing.Start(music, starts[nextStart++], reason))
                return false;
        return true;
    };
    std::uint64_t frame = 0;
    const PacketPtr packet = MakePacket();
    const PacketPtr held = MakePacket();
    if (!packet || !held)
        return fail("out of memory");
    // The recorded music's packets that begin before frame `upTo` (all of
    // them for none), one held back until its time comes.
    bool holding = false, musicEnded = !recorded;
    // Errors go into reason, and the caller adds the output's name to them.
    const auto copyMusic = [&](std::optional<std::uint64_t> upTo)
    {
        const AVRational base = recorded ? recorded->TimeBase : AVRational{1, 1};
        for (;;)
        {
            if (!holding)
            {
                if (musicEnded)
                    return true;
                const int rc = Ff().av_read_frame(recorded->Format.get(), held.get());
                if (rc == AVERROR_EOF)
                {
                    musicEnded = true;
                    return true;
                }
                if (rc < 0)
                    return Fail(reason, fmt::format("{}: {}", recorded->Path, ErrorText(rc)));
                holding = true;
            }
            // At 30 frames per second and a 1/48000 time base, upTo 30 gives 48000: a packet at
            // 47104 is written, one at 48128 stays in held for a later call. A packet without a
            // timestamp is written at once.
            if (upTo && held->pts != AV_NOPTS_VALUE &&
                held->pts >= Ff().av_rescale_q(std::int64_t(*upTo), frameTime, base))
                return true;
            holding = false;
            if (!out.WritePacket(sound, held.get(), base.num, base.den, reason))
                return false;
        }
    };
    for (TChunk& chunk : chunks)
    {
        if (!ReopenChunk(chunk, error))
            return false;
        const AVRational chunkBase = chunk.TimeBase;
        // Taken from the chunk's own first frame, not added up over the chunks, so rounding does
        // not accumulate. Frame 300 at 30 per second in a 1/15360 time base gives 153600.
        const std::int64_t offset =
            Ff().av_rescale_q(std::int64_t(chunk.Info.First), frameTime, timeBase);
        std::uint64_t read = 0;
        int rc = 0;
        while ((rc = Ff().av_read_frame(chunk.Format.get(), packet.get())) >= 0)
        {
            if (packet->stream_index != chunk.Stream)
            {
                Ff().av_packet_unref(packet.get());
                continue;
            }
            // One packet counts as one frame. A surplus one would land on the place of the next
            // chunk's first frame, so it is refused before it is written.
            if (read == chunk.Info.Frames)
            {
                Ff().av_packet_unref(packet.get());
                return Fail(error, fmt::format("{}: holds more frames than it says ({})",
                                               chunk.Path, chunk.Info.Frames));
            }
            // Comes before the encoding below, so music that starts at this frame is already
            // running when the sound of the frame is mixed.
            if (!startDue(frame))
                return fail(reason);
            // The chunks may differ in time base, so timestamps are first converted to that of the
            // output stream, the unit offset is in. pts and dts then move by the same amount,
            // which keeps their distance.
            Ff().av_packet_rescale_ts(packet.get(), chunkBase, timeBase);
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += offset;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += offset;
            if (!out.WritePacket(video, packet.get(), timeBase.num, timeBase.den, reason))
                return fail(reason);
            ++read;
            ++frame;
            // frame now counts the pictures written, so the sound follows up to the end of the
            // last one and the two streams stay close together in the file.
            if (recorded ? !copyMusic(frame) : !music.EncodeUpTo(frame, reason))
                return fail(reason);
        }
        // The loop ends on any negative result; only the end of the file is a normal one.
        if (rc != AVERROR_EOF)
            return Fail(error, fmt::format("{}: {}", chunk.Path, ErrorText(rc)));
        if (read < chunk.Info.Frames)
            return Fail(error, fmt::format("{}: short chunk: {} of the {} frames it says are "
                                           "readable",
                                           chunk.Path, read, chunk.Info.Frames));
        chunk.Close();
    }
    // The last call in the loop was for the run's last frame. In a run of 250 frames that is 249,
    // so a start listed at 250 is taken up here.
    if (!startDue(frame))
        return fail(reason);
    // Without a limit copyMusic writes the packet it holds back and all that follow; encoded music
    // is flushed instead.
    if (recorded ? !copyMusic(std::nullopt) : !music.Flush(reason))
        return fail(reason);
    if (!out.Finish(reason))
        return fail(reason);
    if (summary)
    {
        // The overload with ec does not throw if the path cannot be resolved, so a finished join
        // is not lost over its message.
        std::error_code ec;
        *summary = fmt::format("{} frames ({:.2f} s) from {} chunks joined into {} ({}, {})", frame,
                               double(frame) / run.Fps, chunks.size(),
                               std::filesystem::absolute(output, ec).string(),
                               Ff().avcodec_get_name(firstCodec->codec_id),
                               recorded ? Ff().avcodec_get_name(recorded->Parameters()->codec_id)
                                        : music.GetCodecName());
    }
    return true;
}

} // namespace Orka::Media

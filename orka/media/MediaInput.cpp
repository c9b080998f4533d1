/*
 * Turns a path into an opened, size-checked FFmpeg input, and one of its streams into an open
 * decoder. OpenLocalInput goes from cheap checks to costly ones: the file itself, then the
 * container found by probing, then the sizes the container states, and last the stream search that
 * may decode. Each step can refuse with a short reason. OpenStreamDecoder then works on the input
 * this returned.
 */
#include "orka/media/MediaInput.h"

#include "orka/media/FfmpegLibrary.h"
#include "orka/media/FfmpegOwners.h"
#include "orka/system/FileAccess.h"

#include <cctype>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace Orka::Media
{

namespace
{

void QuietFfmpegLog()
{
    // The log level is global to the process, so it is set once, even with several threads opening
    // files. It goes through Ff(), hence after LoadFfmpeg has succeeded.
    static std::once_flag once;
    std::call_once(once, [] { Ff().av_log_set_level(AV_LOG_FATAL); });
}

} // namespace

// Said when no reader took the file: FFmpeg's own reason ("invalid
// argument", "invalid data") says nothing of text.
std::optional<std::string> TextFileReason(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char bytes[4096];
    in.read(bytes, sizeof bytes);
    const std::string_view head(bytes, static_cast<std::size_t>(in.gcount()));
    // An empty file and one that cannot be opened both read zero bytes and end here, leaving the
    // caller's own reason to stand.
    if (head.empty())
        return std::nullopt;
    for (const char c : head)
    {
        const auto u = static_cast<unsigned char>(c);
        // One control byte other than tab, line feed or carriage return makes the file binary.
        // Bytes from 0x80 up pass, so UTF-8 text still counts as text.
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            return std::nullopt;
        if (u == 0x7F)
            return std::nullopt;
    }
    std::string reason = "a text file, not audio or video";
    if (head.starts_with("#EXTM3U") || head.starts_with("[playlist]"))
        reason += " (a playlist: name one of the files it lists)";
    return reason;
}

std::string ErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    // Without the library, or when FFmpeg does not know the code, the bare number is given, as in
    // "error -5".
    if (std::string unloaded;
        !LoadFfmpeg(unloaded) || Ff().av_strerror(code, buffer, sizeof buffer) < 0)
        return "error " + std::to_string(code);
    std::string text(buffer);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

static_assert(kMaxVideoPixels == 1920ull * 1080ull, "CheckVideoSize's message names the limit");

std::string CheckVideoSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return "no usable picture size (damaged, or over the limit of 1920x1080 pixels)";
    // The sides are tested first and the product is taken in 64 bits, so it cannot overflow.
    // 1080x1920 passes with exactly 2073600 pixels; 4096x507 has 2076672 and is refused although
    // each side fits.
    if (width > kMaxVideoSide || height > kMaxVideoSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxVideoPixels)
        return fmt::format("video of {}x{} pixels is larger than the limit of 1920x1080 pixels "
                           "(and {} per side)",
                           width, height, kMaxVideoSide);
    return {};
}

std::optional<std::string> CheckMediaFile(const std::string& path)
{
    if (auto reason = CheckRegularFile(path))
        return reason;
    std::error_code ec;
    // A failed size query is not reported as an empty file; opening the file will give the reason.
    if (std::filesystem::file_size(path, ec) == 0 && !ec)
        return "empty file";
    return std::nullopt;
}

InputPtr OpenLocalInput(const std::string& path, EMediaKind kind, std::string& error)
{
    if (auto reason = CheckMediaFile(path))
    {
        error = *reason;
        return nullptr;
    }
    if (!LoadFfmpeg(error))
        return nullptr;
    QuietFfmpegLog();
    const std::string url = "file:" + path;

    // Which container it is, from its first bytes (and its name), before any
    // demuxer reads it: a playlist is refused here, unopened.
    const AVInputFormat* container = nullptr;
    {
        AVDictionary* options = nullptr;
        Ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
        AVIOContext* io = nullptr;
        int rc = Ff().avio_open2(&io, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
        // The dictionary is freed whether or not the open succeeded; FFmpeg leaves the entries it
        // did not use in it.
        Ff().av_dict_free(&options);
        if (rc >= 0)
            rc = Ff().av_probe_input_buffer2(io, &container, url.c_str(), nullptr, 0, 0);
        // Closed before any of the returns below; a null io, left by a failed open, is accepted.
        // avformat_open_input opens the file again for itself.
        Ff().avio_closep(&io);
        if (rc < 0 || !container)
        {
            // Probing can also end without an error code and without a container, which is
            // reported as invalid data.
            error = TextFileReason(path).value_or(ErrorText(rc < 0 ? rc : AVERROR_INVALIDDATA));
            return nullptr;
        }
        // A demuxer's name may itself be a list, such as "matroska,webm"; one name in common with
        // the allowed list is enough.
        if (Ff().av_match_list(container->name, kMediaContainers, ',') <= 0)
        {
            error = std::string("unsupported container: ") + container->name;
            return nullptr;
        }
    }

    AVDictionary* options = nullptr;
    Ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The same list is given to the open itself, so FFmpeg applies it as well as the check above.
    Ff().av_dict_set(&options, "format_whitelist", kMediaContainers, 0);
    Ff().av_dict_set_int(&options, "probesize", kProbeBytes, 0);
    Ff().av_dict_set_int(&options, "analyzeduration", kProbeMicroseconds, 0);
    AVFormatContext* opened = nullptr;
    int rc = Ff().avformat_open_input(&opened, url.c_str(), container, &options);
    Ff().av_dict_free(&options);
    if (rc < 0)
    {
        // Text taken by its name alone (a playlist saved as .mp3) fails here.
        error = TextFileReason(path).value_or(ErrorText(rc));
        return nullptr;
    }
    // Owned from here on, so the returns below close the input. A failed avformat_open_input has
    // already freed its context.
    InputPtr format(opened);

    // The sizes the container states are checked before a frame is decoded.
    for (unsigned i = 0; kind == EMediaKind::Video && i < format->nb_streams; ++i)
    {
        // Cover art is skipped because it is a still picture attached to the file, not the video.
        // A stream that states no size yet is left to the max_pixels cap below.
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* p = stream->codecpar;
        if (p->codec_type != AVMEDIA_TYPE_VIDEO ||
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || p->width <= 0 || p->height <= 0)
            continue;
        error = CheckVideoSize(p->width, p->height);
        if (!error.empty())
            return nullptr;
    }
    // Finding the streams' parameters decodes a little of each: capped too.
    const unsigned streams = format->nb_streams;
    // avformat_find_stream_info takes an array with one dictionary per stream, so its length is
    // fixed from the count before the call.
    std::vector<AVDictionary*> decoderOptions(streams, nullptr);
    for (AVDictionary*& d : decoderOptions)
        Ff().av_dict_set_int(&d, "max_pixels", static_cast<std::int64_t>(kMaxVideoPixels), 0);
    rc = Ff().avformat_find_stream_info(format.get(), decoderOptions.data());
    // Freed before rc is looked at, so a failure does not leak them.
    for (AVDictionary*& d : decoderOptions)
        Ff().av_dict_free(&d);
    if (rc < 0)
    {
        error = TextFileReason(path).value_or(ErrorText(rc));
        return nullptr;
    }
    return format;
}

CodecContextPtr OpenStreamDecoder(AVFormatContext* format, int stream, const AVCodec* codec,
                                  int threads, const char* what, std::string& error)
{
    CodecContextPtr context(Ff().avcodec_alloc_context3(codec));
    if (!context)
    {
        error = "out of memory";
        return nullptr;
    }
    int rc = Ff().avcodec_parameters_to_context(context.get(), format->streams[stream]->codecpar);
    // Both fields must be set before avcodec_open2, which creates the threads, and after the
    // parameters are copied in.
    context->thread_count = threads;
    context->max_pixels = static_cast<std::int64_t>(kMaxVideoPixels);
    if (rc >= 0)
        rc = Ff().avcodec_open2(context.get(), codec, nullptr);
    if (rc < 0)
    {
        error = std::string("cannot decode ") + what + ": " + ErrorText(rc);
        return nullptr;
    }
    // This changes the shared input, not the decoder: opening a second decoder for another stream
    // of the same input would cut off the first one's packets.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != stream)
            format->streams[i]->discard = AVDISCARD_ALL;
    return context;
}

} // namespace Orka::Media

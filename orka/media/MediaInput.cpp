#include "orka/media/MediaInput.h"

#include "orka/system/FileAccess.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <cctype>
#include <filesystem>
#include <mutex>

namespace Orka::Media
{

namespace
{

void QuietFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

} // namespace

std::string ErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, buffer, sizeof buffer) < 0)
        return "error " + std::to_string(code);
    std::string text(buffer);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

AVFormatContext* OpenLocalInput(const std::string& path, std::string& error)
{
    QuietFfmpegLog();
    if (auto reason = CheckRegularFile(path))
    {
        error = *reason;
        return nullptr;
    }
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == 0 && !ec)
    {
        error = "empty file";
        return nullptr;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* format = nullptr;
    const std::string url = "file:" + path;
    int rc = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
    {
        error = ErrorText(rc);
        return nullptr;
    }
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0)
    {
        error = ErrorText(rc);
        avformat_close_input(&format);
        return nullptr;
    }
    return format;
}

AVCodecContext* OpenStreamDecoder(AVFormatContext* format, int stream, const AVCodec* codec,
                                  int threads, const char* what, std::string& error)
{
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
    {
        error = "out of memory";
        return nullptr;
    }
    int rc = avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = threads;
    if (rc >= 0)
        rc = avcodec_open2(context, codec, nullptr);
    if (rc < 0)
    {
        error = std::string("cannot decode ") + what + ": " + ErrorText(rc);
        avcodec_free_context(&context);
        return nullptr;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != stream)
            format->streams[i]->discard = AVDISCARD_ALL;
    return context;
}

void CloseInput(AVFormatContext*& format)
{
    if (format)
        avformat_close_input(&format);
    format = nullptr;
}

} // namespace Orka::Media

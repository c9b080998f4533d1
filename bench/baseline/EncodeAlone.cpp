// The floor for recording: the video encoder alone, encoding frames that are
// already YUV 4:2:0 at the recorder's settings (libx264, preset veryfast,
// CRF 20, one thread per core the process may use, the same colour tags, an
// .mp4 with its index at the front). bench/record_vs_encoder.sh times it
// side by side with the player's --record of the same frames.
//
//   bench_encode_alone --extract IN.mp4 OUT.yuv   decode a video's frames to raw yuv420p
//   bench_encode_alone IN.yuv WxH FPS OUT.mp4     encode raw yuv420p frames
//
// It links only FFmpeg, nothing of ours.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <vector>

namespace
{

// The two modes share a raw format: Extract decodes a video and writes its Y, U and V planes one
// after the other without padding, and Encode reads the same layout back into libx264. The raw
// file has no header, so Encode needs the size and rate from the command line. Both drain the
// codec after every send and again after a null flush. Fail returns 1, which its callers pass on
// as the exit code.
int Fail(const char* what)
{
    std::fprintf(stderr, "bench_encode_alone: %s\n", what);
    return 1;
}

int UsableCores()
{
    // Counts the cores in the affinity mask, not those of the machine: a process pinned to cores
    // 0-3 gets 4. The fallback is 1 because FFmpeg takes 0 as a request to choose by itself.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

// Writes every decoded frame of the first video stream as raw yuv420p.
int Extract(const char* in, const char* out)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, in, nullptr, nullptr) < 0 ||
        avformat_find_stream_info(input, nullptr) < 0)
        return Fail("cannot read the video");
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0)
        return Fail("no video stream");
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar);
    decoder->thread_count = UsableCores();
    if (avcodec_open2(decoder, codec, nullptr) < 0)
        return Fail("cannot open the decoder");
    std::FILE* file = std::fopen(out, "wb");
    if (!file)
        return Fail("cannot write the raw frames");
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    long frames = 0;
    auto drain = [&]
    {
        while (avcodec_receive_frame(decoder, frame) == 0)
        {
            // A lambda cannot return from Extract, so it ends the process. The plane sizes below
            // hold only for 4:2:0.
            if (frame->format != AV_PIX_FMT_YUV420P)
                std::exit(Fail("the video is not yuv420p"));
            for (int plane = 0; plane < 3; ++plane)
            {
                // A 640x480 frame has a 640x480 luma plane and two 320x240 chroma planes, 460,800
                // bytes in all. Encode halves the same way.
                const int w = plane ? frame->width / 2 : frame->width;
                const int h = plane ? frame->height / 2 : frame->height;
                // Rows are written one at a time because linesize may be larger than the visible
                // width.
                for (int y = 0; y < h; ++y)
                    std::fwrite(frame->data[plane] + std::ptrdiff_t(y) * frame->linesize[plane], 1,
                                std::size_t(w), file);
            }
            ++frames;
        }
    };
    while (av_read_frame(input, packet) >= 0)
    {
        if (packet->stream_index == stream)
        {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended, so it gives up frames still held
    // for reordering or threading.
    avcodec_send_packet(decoder, nullptr);
    drain();
    std::printf("%ld frames %dx%d\n", frames, decoder->width, decoder->height);
    return std::fclose(file) == 0 ? 0 : Fail("cannot write the raw frames");
}

int Encode(const char* in, int width, int height, double fps, const char* out)
{
    std::FILE* file = std::fopen(in, "rb");
    if (!file)
        return Fail("cannot read the raw frames");
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, nullptr, out) < 0)
        return Fail("cannot make the output");
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return Fail("no libx264");
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->framerate = av_d2q(fps, 1'000'000);
    // One tick is one frame: 29.97 becomes 2997/100 and the time base 100/2997, so the frame
    // number serves as the timestamp.
    encoder->time_base = av_inv_q(encoder->framerate);
    encoder->sample_aspect_ratio = AVRational{1, 1};
    encoder->colorspace = AVCOL_SPC_SMPTE170M;
    encoder->color_primaries = AVCOL_PRI_SMPTE170M;
    encoder->color_trc = AVCOL_TRC_SMPTE170M;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->thread_count = UsableCores();
    // Has to be set before the encoder opens: containers such as MP4 keep the codec headers once,
    // outside the packets.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    av_opt_set_double(encoder->priv_data, "crf", 20, 0);
    if (avcodec_open2(encoder, codec, nullptr) < 0)
        return Fail("cannot open the encoder");
    AVStream* stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(stream->codecpar, encoder);
    stream->time_base = encoder->time_base;
    if (avio_open(&output->pb, out, AVIO_FLAG_WRITE) < 0)
        return Fail("cannot write the video");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    if (avformat_write_header(output, &options) < 0)
        return Fail("cannot start the video");
    av_dict_free(&options);

    AVFrame* frame = av_frame_alloc();
    frame->format = encoder->pix_fmt;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0)
        return Fail("out of memory");
    AVPacket* packet = av_packet_alloc();
    auto drain = [&]
    {
        while (avcodec_receive_packet(encoder, packet) == 0)
        {
            // avformat_write_header may have replaced the stream's time base. Going from 1/30 to
            // 1/15360, timestamp 2 becomes 1024.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(output, packet);
        }
    };
    for (std::int64_t pts = 0;; ++pts)
    {
        // The encoder may still hold the buffer of the frame sent before; this switches to a copy
        // then, so that the next read does not overwrite it.
        if (av_frame_make_writable(frame) < 0)
            return Fail("out of memory");
        bool whole = true;
        for (int plane = 0; plane < 3 && whole; ++plane)
        {
            const int w = plane ? width / 2 : width;
            const int h = plane ? height / 2 : height;
            for (int y = 0; y < h && whole; ++y)
                whole = std::fread(frame->data[plane] + std::ptrdiff_t(y) * frame->linesize[plane],
                                   1, std::size_t(w), file) == std::size_t(w);
        }
        // A short read ends the video, and a partly read last frame is dropped.
        if (!whole)
            break;
        frame->pts = pts;
        if (avcodec_send_frame(encoder, frame) < 0)
            return Fail("cannot encode");
        drain();
    }
    // libx264 holds frames back for look-ahead and reordering; the null frame makes it release
    // them before the trailer is written.
    avcodec_send_frame(encoder, nullptr);
    drain();
    // The index is written here and faststart moves it to the front, so this comes after the last
    // packet and before the file closes.
    if (av_write_trailer(output) < 0)
        return Fail("cannot finish the video");
    avio_closep(&output->pb);
    std::fclose(file);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_FATAL);
    if (argc == 4 && std::strcmp(argv[1], "--extract") == 0)
        return Extract(argv[2], argv[3]);
    int width = 0, height = 0;
    // "1024x768" yields both numbers; "1024" yields one and ends in the usage text, with exit code
    // 2 against 1 for a failure.
    if (argc == 5 && std::sscanf(argv[2], "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
        return Encode(argv[1], width, height, std::atof(argv[3]), argv[4]);
    std::fprintf(stderr, "usage: bench_encode_alone --extract IN.mp4 OUT.yuv\n"
                         "       bench_encode_alone IN.yuv WxH FPS OUT.mp4\n");
    return 2;
}

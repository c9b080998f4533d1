/*
 * Turns raw samples or drawn pictures into finished media files. WriteAudioFile and WriteVideoFile
 * take the same path: create a CMediaOutput, set up its one encoder, start the file, pass frames
 * to Encode, and Finish. The encoder must be fully set up before Start, which opens it and writes
 * the header. An early return skips Finish, so the output's destructor discards the temporary
 * file. WritePngVideo encodes nothing and drives the muxer itself with a single packet.
 */
#include "orka/media/MediaWriter.h"

#include "orka/media/FfmpegLibrary.h"
#include "orka/media/FfmpegOwners.h"
#include "orka/media/MediaOutput.h"

#include <algorithm>
#include <vector>

namespace Orka::Media
{

namespace
{

// A new encoder for id in file; null with a reason.
AVCodecContext* CreateEncoder(CMediaOutput& file, AVCodecID id, std::string& error)
{
    const AVCodec* encoder = Ff().avcodec_find_encoder(id);
    if (!encoder)
    {
        error = "no encoder for this file type";
        return nullptr;
    }
    AVCodecContext* codec = file.CreateEncoder(encoder);
    if (!codec)
        error = "out of memory";
    return codec;
}

// Adds the one stream of file and writes the header.
bool Start(CMediaOutput& file, AVCodecContext* codec, const char* kind, std::string& error)
{
    // The output has no other stream, so a successful AddStream returns index 0, the index both
    // writers later pass to Encode.
    return file.AddStream(codec, kind, error) == 0 && file.Start(nullptr, error);
}

// Picks the first entry that satisfies preferred, else the list's first entry, and fallback only
// when the encoder gives no list. With the rates 48000, 24000, 0 and a wanted 44100 the result is
// 48000, and the audio is then resampled to it.
template <typename T, typename Pred> T FirstSupported(const T* list, T fallback, Pred preferred)
{
    if (!list)
        return fallback;
    for (const T* item = list; *item != T(-1) && *item != T(0); ++item)
        if (preferred(*item))
            return *item;
    return list[0];
}

} // namespace

bool WriteAudioFile(const std::string& path, const std::int16_t* samples, std::size_t frames,
                    std::string& error, int bitRate)
{
    constexpr int Rate = 44100;
    CMediaOutput file;
    if (!file.Create(path, error))
        return false;
    AVCodecContext* codec = CreateEncoder(file, file.Format()->audio_codec, error);
    if (!codec)
        return false;
    const AVCodec* encoder = codec->codec;
    codec->sample_fmt = FirstSupported(encoder->sample_fmts, AV_SAMPLE_FMT_S16,
                                       [](AVSampleFormat f) { return f == AV_SAMPLE_FMT_S16; });
    codec->sample_rate = encoder->supported_samplerates
                             ? FirstSupported(encoder->supported_samplerates, Rate,
                                              [](int rate) { return rate == Rate; })
                             : Rate;
    codec->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    codec->bit_rate = bitRate;
    // One tick is one sample, so a frame's pts is simply the number of samples before it.
    codec->time_base = AVRational{1, codec->sample_rate};
    if (!Start(file, codec, "audio", error))
        return false;

    // Resample everything into a queue, then hand the encoder whole frames.
    SwrContext* resampler = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Output takes the encoder's layout, format and rate; input is the caller's interleaved 16-bit
    // stereo at 44100 Hz.
    const int made =
        Ff().swr_alloc_set_opts2(&resampler, &codec->ch_layout, codec->sample_fmt,
                                 codec->sample_rate, &stereo, AV_SAMPLE_FMT_S16, Rate, 0, nullptr);
    const ResamplerPtr swr(resampler);
    if (made < 0 || Ff().swr_init(swr.get()) < 0)
    {
        error = "cannot resample";
        return false;
    }
    // Room for every sample plus what the resampler keeps back until flushed.
    const int capacity = Ff().swr_get_out_samples(swr.get(), static_cast<int>(frames)) + 4096;
    const AudioFifoPtr fifo(Ff().av_audio_fifo_alloc(codec->sample_fmt, 2, capacity));
    std::uint8_t* planes[2] = {nullptr, nullptr};
    bool ok = fifo != nullptr &&
              Ff().av_samples_alloc(planes, nullptr, 2, capacity, codec->sample_fmt, 0) >= 0;
    if (ok)
    {
        const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
        int produced = Ff().swr_convert(swr.get(), planes, capacity, &in, static_cast<int>(frames));
        if (produced >= 0)
        {
            // Byte offset in a plane just past the converted samples, where the flushed tail goes.
            // For 1000 samples of 16 bits it is 2000 when planar, as each plane holds one channel,
            // and 4000 when packed, as the one plane holds both.
            const int offset = produced * Ff().av_get_bytes_per_sample(codec->sample_fmt) *
                               (Ff().av_sample_fmt_is_planar(codec->sample_fmt) ? 1 : 2);
            // Packed formats use only the first plane and leave the second pointer null, which
            // must not be offset.
            std::uint8_t* tail[2] = {planes[0] + offset, planes[1] ? planes[1] + offset : nullptr};
            // Null input makes the resampler hand over the samples it still holds; without this
            // the end of the sound would be lost.
            const int flushed = Ff().swr_convert(swr.get(), tail, capacity - produced, nullptr, 0);
            if (flushed > 0)
                produced += flushed;
        }
        ok = produced >= 0 && Ff().av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes),
                                                       produced) == produced;
    }
    // av_samples_alloc puts all planes in one block, so freeing the first pointer frees both.
    if (planes[0])
        Ff().av_freep(&planes[0]);
    if (!ok)
    {
        error = "cannot resample";
        return false;
    }

    const bool variable = encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    // The encoder sets frame_size when it is opened, so it can be read only after Start. Encoders
    // that take any length, such as PCM, leave it 0 and get pieces of 1024.
    const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
    const FramePtr frame = MakeFrame();
    if (!frame)
    {
        error = "out of memory";
        return false;
    }
    std::int64_t pts = 0;
    while (ok && Ff().av_audio_fifo_size(fifo.get()) > 0)
    {
        const int available = Ff().av_audio_fifo_size(fifo.get());
        const bool smallLast = variable || (encoder->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        // With 300 samples left and a frame size of 1152, an encoder that takes a short last frame
        // gets 300; another gets 1152, of which 852 stay silent.
        const int count =
            available >= frameSize || smallLast ? std::min(available, frameSize) : frameSize;
        // The encoder may still hold a reference to the last buffer, so the frame drops its own
        // and gets a new buffer each time.
        Ff().av_frame_unref(frame.get());
        frame->nb_samples = count;
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        Ff().av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        ok = Ff().av_frame_get_buffer(frame.get(), 0) >= 0;
        if (!ok)
        {
            error = "out of memory";
            break;
        }
        // A short last frame the encoder cannot take is padded with silence.
        Ff().av_samples_set_silence(frame->extended_data, 0, count, 2, codec->sample_fmt);
        // Overwrites the silence from the front with the samples there are, so any padding lies at
        // the end.
        Ff().av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->extended_data),
                                std::min(available, count));
        frame->pts = pts;
        pts += count;
        ok = file.Encode(0, frame.get(), error);
    }
    return ok && file.Finish(error);
}

bool WriteVideoFile(const std::string& path, int width, int height, int fps, int frames,
                    const VideoFrameFunction& draw, std::string& error)
{
    if (width < 2 || height < 2 || width > 8192 || height > 8192 || fps < 1 || frames < 1)
    {
        error = "invalid video size";
        return false;
    }
    CMediaOutput file;
    if (!file.Create(path, error))
        return false;
    AVCodecID id = file.Format()->video_codec;
    // Prefers MPEG-4 wherever the container can hold it. A container whose usual codec is VP8 or
    // VP9 keeps that codec, whatever the query would say.
    if (id != AV_CODEC_ID_VP8 && id != AV_CODEC_ID_VP9 &&
        Ff().avformat_query_codec(file.Format(), AV_CODEC_ID_MPEG4, FF_COMPLIANCE_NORMAL) == 1)
        id = AV_CODEC_ID_MPEG4;
    AVCodecContext* codec = CreateEncoder(file, id, error);
    if (!codec)
        return false;
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so the picture's index serves as its pts.
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    codec->gop_size = 12;
    codec->thread_count = 1; // the same file on every run
    // Asks for a constant quantiser of 3 in place of a target rate; global_quality is in lambda
    // units, hence the factor.
    codec->flags |= AV_CODEC_FLAG_QSCALE;
    codec->global_quality = FF_QP2LAMBDA * 3;
    codec->bit_rate = 4'000'000;
    if (!Start(file, codec, "video", error))
        return false;

    // The size stays the same; only the pixel layout changes, from packed RGB to planar YUV with
    // halved chroma.
    const ScalerPtr sws(Ff().sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height,
                                            AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                            nullptr));
    const FramePtr frame = MakeFrame();
    if (!sws || !frame)
    {
        error = !sws ? "cannot convert pixels" : "out of memory";
        return false;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    bool ok = Ff().av_frame_get_buffer(frame.get(), 0) >= 0;
    if (!ok)
        error = "out of memory";
    for (int index = 0; ok && index < frames; ++index)
    {
        // One frame is reused for all pictures. The encoder may still refer to its buffer, and
        // this call then gives the frame a copy, so drawing the next picture cannot alter one that
        // is waiting to be encoded.
        ok = Ff().av_frame_make_writable(frame.get()) >= 0;
        if (!ok)
        {
            error = "out of memory";
            break;
        }
        // The buffer is not cleared between pictures: draw finds the previous picture in it and
        // must write each pixel that is to differ.
        draw(index, rgb.data());
        const std::uint8_t* source[1] = {rgb.data()};
        const int stride[1] = {width * 3};
        Ff().sws_scale(sws.get(), source, stride, 0, height, frame->data, frame->linesize);
        frame->pts = index;
        ok = file.Encode(0, frame.get(), error);
    }
    return ok && file.Finish(error);
}

bool WritePngVideo(const std::string& path, const std::string& png, int width, int height,
                   std::string& error)
{
    // Must come first, because the calls below go straight to the library through Ff().
    if (!LoadFfmpeg(error))
        return false;
    AVFormatContext* context = nullptr;
    // The container is named outright, so path's extension has no say in it.
    const int made = Ff().avformat_alloc_output_context2(&context, nullptr, "matroska", nullptr);
    const OutputFormatPtr format(context);
    if (made < 0 || !format)
        return MediaFail(error, "out of memory", made);
    AVStream* stream = Ff().avformat_new_stream(format.get(), nullptr);
    const PacketPtr packet = MakePacket();
    bool ok = stream && packet;
    if (ok)
    {
        // The header is written from these values alone. Nothing compares width and height with
        // the PNG's own size.
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_PNG;
        stream->codecpar->width = width;
        stream->codecpar->height = height;
        stream->time_base = AVRational{1, 10};
        // The order matters: the header needs an open file, and the chain stops at the first
        // failure, so the packet is allocated only once the header is written.
        ok = Ff().avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             Ff().avformat_write_header(format.get(), nullptr) >= 0 &&
             Ff().av_new_packet(packet.get(), static_cast<int>(png.size())) >= 0;
    }
    if (ok)
    {
        // av_new_packet made the buffer exactly png.size() bytes long, so the copy fills it.
        std::copy(png.begin(), png.end(), packet->data);
        packet->stream_index = stream->index;
        packet->pts = packet->dts = 0;
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
        // Writing the header may replace the stream's time base with the muxer's own. If that is
        // milliseconds, the duration of 1 tenth becomes 100.
        Ff().av_packet_rescale_ts(packet.get(), AVRational{1, 10}, stream->time_base);
        ok = Ff().av_interleaved_write_frame(format.get(), packet.get()) >= 0 &&
             Ff().av_write_trailer(format.get()) >= 0;
    }
    // Runs on failure too, once the file was opened, and sets pb to null so that no dangling
    // pointer stays in the context.
    if (format->pb)
        Ff().avio_closep(&format->pb);
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

} // namespace Orka::Media

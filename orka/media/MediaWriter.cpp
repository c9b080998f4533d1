/*
 * Encodes sound held in memory, or pictures drawn by a callback, into a file with a single stream.
 * Both writers follow the same path: create a CMediaOutput, set up its encoder, write the header,
 * send frames with rising times through Encode, then call Finish. Sound first passes through a
 * resampler and a queue that cuts it into frames of the encoder's size; pictures are converted
 * from RGB one at a time. Returning early destroys the unfinished output, which removes its
 * temporary file.
 */
#include "orka/media/MediaWriter.h"

#include "orka/media/MediaOutput.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace Orka::Media
{

namespace
{

// A new encoder for id in file; null with a reason.
AVCodecContext* CreateEncoder(CMediaOutput& file, AVCodecID id, std::string& error)
{
    const AVCodec* encoder = avcodec_find_encoder(id);
    if (!encoder)
    {
        error = "no encoder for this file type";
        return nullptr;
    }
    // The context belongs to file, so the callers do not free it.
    AVCodecContext* codec = file.CreateEncoder(encoder);
    if (!codec)
        error = "out of memory";
    return codec;
}

// Adds the one stream of file and writes the header.
bool Start(CMediaOutput& file, AVCodecContext* codec, const char* kind, std::string& error)
{
    // The only stream must get index 0, because both writers pass 0 to Encode. The encoder is open
    // and its frame_size known once this returns.
    return file.AddStream(codec, kind, error) == 0 && file.Start(nullptr, error);
}

// Returns the first listed value that preferred accepts, or else the head of the list; fallback
// serves only when the encoder gives no list. With rates 48000 and 24000 on offer and 44100
// wanted, the result is 48000.
template <typename T, typename Pred> T FirstSupported(const T* list, T fallback, Pred preferred)
{
    if (!list)
        return fallback;
    for (const T* item = list; *item != T(-1) && *item != T(0); ++item)
        if (preferred(*item))
            return *item;
    return list[0];
}

// Frees the frame on every way out of the writers.
struct SFrame
{
    AVFrame* frame = av_frame_alloc();
    ~SFrame() { av_frame_free(&frame); }
};

} // namespace

bool WriteAudioFile(const std::string& path, const std::int16_t* samples, std::size_t frames,
                    std::string& error, int bitRate)
{
    // The rate of the samples passed in; the encoder's own rate may differ.
    constexpr int Rate = 44100;
    CMediaOutput file;
    if (!file.Create(path, error))
        return false;
    AVCodecContext* codec = CreateEncoder(file, file.Format()->audio_codec, error);
    if (!codec)
        return false;
    const AVCodec* encoder = codec->codec;
    // 16-bit interleaved matches the input. Any other choice is converted by the resampler below.
    codec->sample_fmt = FirstSupported(encoder->sample_fmts, AV_SAMPLE_FMT_S16,
                                       [](AVSampleFormat f) { return f == AV_SAMPLE_FMT_S16; });
    codec->sample_rate = encoder->supported_samplerates
                             ? FirstSupported(encoder->supported_samplerates, Rate,
                                              [](int rate) { return rate == Rate; })
                             : Rate;
    codec->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    codec->bit_rate = bitRate;
    // One tick is one sample per channel, so pts below is simply a running count of samples.
    codec->time_base = AVRational{1, codec->sample_rate};
    if (!Start(file, codec, "audio", error))
        return false;

    // Resample everything into a queue, then hand the encoder whole frames.
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The output side comes first in the arguments, then the input side. This must follow the
    // choice of codec rate and format above.
    if (swr_alloc_set_opts2(&swr, &codec->ch_layout, codec->sample_fmt, codec->sample_rate, &stereo,
                            AV_SAMPLE_FMT_S16, Rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0)
    {
        swr_free(&swr);
        error = "cannot resample";
        return false;
    }
    // Room for every sample plus what the resampler keeps back until flushed.
    const int capacity = swr_get_out_samples(swr, static_cast<int>(frames)) + 4096;
    AVAudioFifo* fifo = av_audio_fifo_alloc(codec->sample_fmt, 2, capacity);
    // An interleaved format uses only the first pointer, a planar one uses one for each channel.
    std::uint8_t* planes[2] = {nullptr, nullptr};
    bool ok = fifo != nullptr &&
              av_samples_alloc(planes, nullptr, 2, capacity, codec->sample_fmt, 0) >= 0;
    if (ok)
    {
        const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
        int produced = swr_convert(swr, planes, capacity, &in, static_cast<int>(frames));
        if (produced >= 0)
        {
            // Bytes already filled in each plane, so that the flush continues right after them.
            // For 1000 samples, interleaved 16-bit gives 1000 * 2 * 2 = 4000 bytes, and planar
            // float gives 1000 * 4 = 4000 in each of the two planes.
            const int offset = produced * av_get_bytes_per_sample(codec->sample_fmt) *
                               (av_sample_fmt_is_planar(codec->sample_fmt) ? 1 : 2);
            std::uint8_t* tail[2] = {planes[0] + offset, planes[1] ? planes[1] + offset : nullptr};
            // Null input makes the resampler hand over the samples it kept back; without this the
            // end of the sound would be lost.
            const int flushed = swr_convert(swr, tail, capacity - produced, nullptr, 0);
            if (flushed > 0)
                produced += flushed;
        }
        ok = produced >= 0 &&
             av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes), produced) == produced;
    }
    // av_samples_alloc makes one block for both planes, so freeing the first pointer releases all
    // of it.
    if (planes[0])
        av_freep(&planes[0]);
    swr_free(&swr);
    if (!ok)
    {
        if (fifo)
            av_audio_fifo_free(fifo);
        error = "cannot resample";
        return false;
    }

    const bool variable = encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    // A frame_size of zero means that the encoder sets no size, as with PCM; 1024 is then the
    // block length.
    const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
    SFrame frame;
    std::int64_t pts = 0;
    while (ok && av_audio_fifo_size(fifo) > 0)
    {
        const int available = av_audio_fifo_size(fifo);
        const bool smallLast = variable || (encoder->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        // With a frame size of 1152 and 500 samples left, an encoder that accepts a short last
        // frame gets 500; another gets 1152, of which 652 are silence.
        const int count =
            available >= frameSize || smallLast ? std::min(available, frameSize) : frameSize;
        // The encoder may still hold the last buffer, so the frame lets go of it and gets a new
        // one. Unref also clears the fields, which is why they are set again each time.
        av_frame_unref(frame.frame);
        frame.frame->nb_samples = count;
        frame.frame->format = codec->sample_fmt;
        frame.frame->sample_rate = codec->sample_rate;
        av_channel_layout_copy(&frame.frame->ch_layout, &codec->ch_layout);
        ok = av_frame_get_buffer(frame.frame, 0) >= 0;
        if (!ok)
        {
            error = "out of memory";
            break;
        }
        // A short last frame the encoder cannot take is padded with silence.
        av_samples_set_silence(frame.frame->extended_data, 0, count, 2, codec->sample_fmt);
        av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame.frame->extended_data),
                           std::min(available, count));
        frame.frame->pts = pts;
        pts += count;
        ok = file.Encode(0, frame.frame, error);
    }
    av_audio_fifo_free(fifo);
    return ok && file.Finish(error);
}

bool WriteVideoFile(const std::string& path, int width, int height, int fps, int frames,
                    const VideoFrameFunction& draw, std::string& error)
{
    // The upper limits keep the RGB picture at no more than 8192 * 8192 * 3 = 201326592 bytes and
    // its stride well inside an int.
    if (width < 2 || height < 2 || width > 8192 || height > 8192 || fps < 1 || frames < 1)
    {
        error = "invalid video size";
        return false;
    }
    CMediaOutput file;
    if (!file.Create(path, error))
        return false;
    AVCodecID id = file.Format()->video_codec;
    // VP8 and VP9 stay when they are the container's default. Otherwise MPEG-4 is taken if the
    // container can hold it, and the default remains if not.
    if (id != AV_CODEC_ID_VP8 && id != AV_CODEC_ID_VP9 &&
        avformat_query_codec(file.Format(), AV_CODEC_ID_MPEG4, FF_COMPLIANCE_NORMAL) == 1)
        id = AV_CODEC_ID_MPEG4;
    AVCodecContext* codec = CreateEncoder(file, id, error);
    if (!codec)
        return false;
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame. Encode relies on this when it gives a packet without a duration a
    // length of 1.
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    codec->gop_size = 12;
    codec->thread_count = 1; // the same file on every run
    // Asks for a fixed quantizer of 3, given in FFmpeg's lambda units, so quality rather than size
    // is held steady. The bit rate below serves encoders that work by rate instead.
    codec->flags |= AV_CODEC_FLAG_QSCALE;
    codec->global_quality = FF_QP2LAMBDA * 3;
    codec->bit_rate = 4'000'000;
    if (!Start(file, codec, "video", error))
        return false;

    // Width and height stay the same; only the pixel layout changes.
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height,
                                     AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws)
    {
        error = "cannot convert pixels";
        return false;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    SFrame frame;
    frame.frame->format = AV_PIX_FMT_YUV420P;
    frame.frame->width = width;
    frame.frame->height = height;
    bool ok = av_frame_get_buffer(frame.frame, 0) >= 0;
    if (!ok)
        error = "out of memory";
    for (int index = 0; ok && index < frames; ++index)
    {
        // The encoder may still refer to the previous picture. This gives the frame its own copy
        // in that case, so that the conversion below cannot change a picture waiting to be
        // encoded.
        ok = av_frame_make_writable(frame.frame) >= 0;
        if (!ok)
        {
            error = "out of memory";
            break;
        }
        // The buffer is not cleared between frames, so draw has to fill every pixel or it will
        // leave parts of the previous picture.
        draw(index, rgb.data());
        const std::uint8_t* source[1] = {rgb.data()};
        const int stride[1] = {width * 3};
        sws_scale(sws, source, stride, 0, height, frame.frame->data, frame.frame->linesize);
        frame.frame->pts = index;
        ok = file.Encode(0, frame.frame, error);
    }
    sws_freeContext(sws);
    // After a failed frame Finish is skipped, and the output is dropped unfinished.
    return ok && file.Finish(error);
}

} // namespace Orka::Media

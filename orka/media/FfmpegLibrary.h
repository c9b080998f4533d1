#pragma once
// FFmpeg's functions, loaded from its libraries the first time media is
// used instead of when the program starts: its libraries and the hundred and
// more they need take longer to load than the GL driver, and a run that plays
// no media never needs them. Only orka/media includes this header.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/hash.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace Orka::Media
{

// Every FFmpeg function the media layer calls; each is looked up by name.
// clang-format off
#define PYRE_FFMPEG_FUNCTIONS(X) \
    X(av_audio_fifo_alloc) \
    X(av_audio_fifo_free) \
    X(av_audio_fifo_read) \
    X(av_audio_fifo_size) \
    X(av_audio_fifo_write) \
    X(av_buffer_create) \
    X(av_channel_layout_compare) \
    X(av_channel_layout_copy) \
    X(av_channel_layout_default) \
    X(av_channel_layout_uninit) \
    X(av_d2q) \
    X(av_dict_free) \
    X(av_dict_get) \
    X(av_dict_set) \
    X(av_dict_set_int) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_get_buffer) \
    X(av_frame_make_writable) \
    X(av_frame_unref) \
    X(av_free) \
    X(av_freep) \
    X(av_get_bytes_per_sample) \
    X(av_get_media_type_string) \
    X(av_hash_alloc) \
    X(av_hash_final_hex) \
    X(av_hash_freep) \
    X(av_hash_init) \
    X(av_hash_update) \
    X(av_log_set_level) \
    X(av_malloc) \
    X(av_match_list) \
    X(av_opt_set) \
    X(av_opt_set_double) \
    X(av_opt_set_int) \
    X(av_opt_set_pixel_fmt) \
    X(av_rescale_q) \
    X(av_sample_fmt_is_planar) \
    X(av_samples_alloc) \
    X(av_samples_set_silence) \
    X(av_strdup) \
    X(av_strerror) \
    X(av_tx_init) \
    X(av_tx_uninit) \
    X(swr_alloc_set_opts2) \
    X(swr_convert) \
    X(swr_free) \
    X(swr_get_out_samples) \
    X(swr_init) \
    X(sws_alloc_context) \
    X(sws_freeContext) \
    X(sws_getCachedContext) \
    X(sws_getContext) \
    X(sws_init_context) \
    X(sws_scale) \
    X(sws_scale_frame) \
    X(av_new_packet) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_packet_rescale_ts) \
    X(av_packet_unref) \
    X(avcodec_alloc_context3) \
    X(avcodec_find_encoder) \
    X(avcodec_find_encoder_by_name) \
    X(avcodec_flush_buffers) \
    X(avcodec_free_context) \
    X(avcodec_get_name) \
    X(avcodec_open2) \
    X(avcodec_parameters_alloc) \
    X(avcodec_parameters_copy) \
    X(avcodec_parameters_free) \
    X(avcodec_parameters_from_context) \
    X(avcodec_parameters_to_context) \
    X(avcodec_receive_frame) \
    X(avcodec_receive_packet) \
    X(avcodec_send_frame) \
    X(avcodec_send_packet) \
    X(av_find_best_stream) \
    X(av_guess_format) \
    X(av_guess_frame_rate) \
    X(av_interleaved_write_frame) \
    X(av_probe_input_buffer2) \
    X(av_read_frame) \
    X(av_seek_frame) \
    X(av_write_trailer) \
    X(avformat_alloc_output_context2) \
    X(avformat_close_input) \
    X(avformat_find_stream_info) \
    X(avformat_free_context) \
    X(avformat_new_stream) \
    X(avformat_open_input) \
    X(avformat_query_codec) \
    X(avformat_write_header) \
    X(avio_alloc_context) \
    X(avio_closep) \
    X(avio_context_free) \
    X(avio_flush) \
    X(avio_open) \
    X(avio_open2)
// clang-format on

// The functions, with FFmpeg's own names and types.
struct SFfmpeg
{
#define PYRE_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    PYRE_FFMPEG_FUNCTIONS(PYRE_FFMPEG_POINTER)
#undef PYRE_FFMPEG_POINTER
};

// Loads FFmpeg once, from any thread; later calls return at once. False with
// the reason in `error` when its libraries (of the version built against)
// cannot be loaded or lack a function. Every way into the media layer that
// makes an FFmpeg object calls it first.
bool LoadFfmpeg(std::string& error);

// The loaded functions. Loads them when no way in did yet; a program that
// cannot load them ends here with the reason on standard error.
const SFfmpeg& Ff();

} // namespace Orka::Media

/*
 * Encodes images as PNG and puts each file in place by renaming a finished temporary over the
 * target. Two encoders share that last step: the general one streams stb_image_write output for 3
 * or 4 channels, while the frame one filters rows itself and compresses them with libdeflate in
 * per-thread buffers. A third path returns the encoded bytes in memory. The frame sink at the end
 * names files by frame index and counts the successes; its folder has to exist before frames are
 * written, which its preparation step ensures.
 */
#include "orka/output/FrameWriter.h"

#include "orka/system/TemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <fmt/format.h>
#include <functional>
#include <libdeflate.h>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace Orka::Output
{
namespace
{

// A null error pointer is allowed and drops the text, so callers need no check of their own.
void SetError(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
}

// Callback for stb_image_write, which gives it no way to report failure. A short write is left in
// the stream's error flag, which ReplaceFile tests with ferror after the callback has run.
void AppendToFile(void* context, void* data, int size)
{
    auto* file = static_cast<std::FILE*>(context);
    if (size > 0)
        std::fwrite(data, 1, static_cast<std::size_t>(size), file);
}

} // namespace

namespace
{

// Writes a file beside path and renames it into place, so that a failed write
// never leaves a truncated file nor destroys an older one. The file beside is
// created exclusively under a fresh name: nothing planted there is followed.
bool ReplaceFile(const std::filesystem::path& path, const std::function<bool(std::FILE*)>& write,
                 std::string* error)
{
    Orka::TTemporaryFile created;
    std::string reason;
    if (!Orka::CreateTemporaryBeside(path.string(), 0666, created, reason))
    {
        SetError(error, fmt::format("cannot create a file beside {}: {}", path.string(), reason));
        return false;
    }
    const std::filesystem::path temporary = created.Path;
    // On success the stream owns the descriptor and fclose releases it; on failure the descriptor
    // is still ours and has to be closed by hand.
    std::FILE* file = ::fdopen(created.Fd, "wb");
    std::error_code ec;
    if (file == nullptr)
    {
        // The message is built before close and remove, as either may change errno.
        SetError(error, fmt::format("cannot write {}: {}", path.string(),
                                    std::generic_category().message(errno)));
        ::close(created.Fd);
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // Cleared so that a nonzero value afterwards comes from the writing and not from some earlier
    // call.
    errno = 0;
    const bool written = write(file);
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    // Saved before fclose and remove can overwrite it.
    const int writeErrno = errno;
    // The stream is closed even after a failed write, and its result counts too, since closing can
    // still report an error.
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed)
    {
        std::filesystem::remove(temporary, ec);
        SetError(error, fmt::format("cannot write {}: {}", path.string(),
                                    writeErrno != 0 ? std::generic_category().message(writeErrno)
                                                    : "write failed"));
        return false;
    }
    // Both names are in one directory, so this stays a rename within one file system, and on POSIX
    // it replaces an existing target in one step.
    std::filesystem::rename(temporary, path, ec);
    if (ec)
    {
        std::filesystem::remove(temporary, ec);
        SetError(error, fmt::format("cannot write {}: {}", path.string(), ec.message()));
        return false;
    }
    return true;
}

// Sides run from 1 to 32768. At the limit a row of four channels is 131072 bytes, so the int
// strides passed to stb_image_write cannot overflow.
bool IsImageSizeWritable(std::uint32_t width, std::uint32_t height)
{
    return width != 0 && height != 0 && width <= 1u << 15 && height <= 1u << 15;
}

// PNG stores its integers most significant byte first: 1024 is appended as 00 00 04 00.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends length, type, data and CRC. The length counts the data alone, while the CRC covers type
// and data, hence the start taken after the length. It is kept as an offset because the inserts
// may reallocate the vector. Null data is fine with size 0.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
              std::size_t size)
{
    PutBigEndian(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutBigEndian(out, static_cast<std::uint32_t>(
                          libdeflate_crc32(0, out.data() + start, out.size() - start)));
}

struct TCompressorDeleter
{
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

} // namespace

bool WritePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
              int channels, const std::uint8_t* pixels, std::string* error)
{
    if (pixels == nullptr || !IsImageSizeWritable(width, height) ||
        (channels != 3 && channels != 4))
    {
        SetError(error, fmt::format("cannot write {}: bad image", path.string()));
        return false;
    }
    return ReplaceFile(
        path,
        [&](std::FILE* file)
        {
            // One fixed row filter and a moderate level: several times faster
            // than trying every filter per row, for files only a little larger.
            stbi_write_force_png_filter = 1;
            stbi_write_png_compression_level = 4;
            const int stride = static_cast<int>(width) * channels;
            // This result only says whether encoding worked; disk errors surface in ReplaceFile.
            return stbi_write_png_to_func(AppendToFile, file, static_cast<int>(width),
                                          static_cast<int>(height), channels, pixels, stride) != 0;
        },
        error);
}

std::string EncodePng(std::uint32_t width, std::uint32_t height, int channels,
                      const std::uint8_t* pixels)
{
    std::string bytes;
    if (pixels == nullptr || !IsImageSizeWritable(width, height) ||
        (channels != 3 && channels != 4))
        return bytes;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   std::size_t(size));
    };
    const int stride = static_cast<int>(width) * channels;
    // A failed encode may have appended some bytes already, so they are dropped and the caller
    // sees an empty string.
    if (stbi_write_png_to_func(append, &bytes, static_cast<int>(width), static_cast<int>(height),
                               channels, pixels, stride) == 0)
        bytes.clear();
    return bytes;
}

bool WriteFramePng(const std::filesystem::path& path, const Orka::Pyre::Device::TImage& image,
                   std::string* error)
{
    // Widened before multiplying: 32768 x 32768 x 4 is 2^32, which would wrap to 0 in 32 bits and
    // let a short buffer pass the test below.
    const std::size_t pixels = std::size_t(image.Width) * image.Height;
    if (!IsImageSizeWritable(image.Width, image.Height) || image.Rgba.size() < pixels * 4)
    {
        SetError(error, fmt::format("cannot write {}: bad image", path.string()));
        return false;
    }
    // Buffers kept per thread: fresh ones would cost a page fault and a
    // clear per page on every frame.
    struct TScratch
    {
        std::unique_ptr<std::uint8_t[]> Filtered, Deflated;
        std::size_t FilteredSize = 0, DeflatedSize = 0;
        std::unique_ptr<libdeflate_compressor, TCompressorDeleter> Compressor;
    };
    // Lives until its thread ends, so concurrent calls share nothing here and need no lock.
    thread_local TScratch scratch;
    if (!scratch.Compressor)
        scratch.Compressor.reset(libdeflate_alloc_compressor(1)); // the fastest level
    // Three bytes per pixel plus the filter type byte that starts each PNG row: 1024x768 gives
    // 3073 x 768 = 2360064 bytes.
    const std::size_t row = std::size_t(image.Width) * 3 + 1;
    const std::size_t filteredSize = row * image.Height;
    // The buffers only grow. A smaller frame reuses them, and the compressed bound computed for
    // the larger size still covers it.
    if (scratch.Compressor && scratch.FilteredSize < filteredSize)
    {
        scratch.Filtered = std::make_unique_for_overwrite<std::uint8_t[]>(filteredSize);
        scratch.FilteredSize = filteredSize;
        scratch.DeflatedSize =
            libdeflate_zlib_compress_bound(scratch.Compressor.get(), filteredSize);
        scratch.Deflated = std::make_unique_for_overwrite<std::uint8_t[]>(scratch.DeflatedSize);
    }
    if (!scratch.Compressor)
    {
        SetError(error, fmt::format("cannot write {}: out of memory", path.string()));
        return false;
    }

    // Rows of R, G, B with the "sub" filter (each byte minus the one a pixel
    // to its left), made in one pass from the read-back, top row first
    // whatever order it came in.
    const int red = image.Bgra ? 2 : 0, blue = image.Bgra ? 0 : 2;
    for (std::uint32_t y = 0; y < image.Height; ++y)
    {
        std::uint8_t* out = &scratch.Filtered[y * row];
        // With the bottom row first and 768 rows, output row 0 is taken from input row 767.
        const std::uint32_t from = image.BottomFirst ? image.Height - 1 - y : y;
        const std::uint8_t* in = &image.Rgba[std::size_t(from) * image.Width * 4];
        *out++ = 1;
        // The first pixel has no left neighbour, so it is stored unchanged. Differences wrap
        // modulo 256: reds 10, 12, 11 become 10, 2, 255, and a decoder adds them back the same
        // way.
        std::uint8_t left[3] = {0, 0, 0};
        for (std::uint32_t x = 0; x < image.Width; ++x, in += 4)
        {
            const std::uint8_t rgb[3] = {in[red], in[1], in[blue]};
            for (int c = 0; c < 3; ++c)
            {
                *out++ = static_cast<std::uint8_t>(rgb[c] - left[c]);
                left[c] = rgb[c];
            }
        }
    }
    const std::size_t deflatedSize =
        libdeflate_zlib_compress(scratch.Compressor.get(), scratch.Filtered.get(), filteredSize,
                                 scratch.Deflated.get(), scratch.DeflatedSize);

    // Signature, header chunk and the image chunk's start; its data follows.
    std::vector<std::uint8_t> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, image.Width);
    PutBigEndian(header, image.Height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no interlace
    PutChunk(head, "IHDR", header.data(), header.size());
    // This chunk is assembled by hand instead of with PutChunk, so the compressed data goes from
    // the scratch buffer to the file without a copy. Its CRC is therefore chained over the type
    // and then the data.
    PutBigEndian(head, static_cast<std::uint32_t>(deflatedSize));
    const std::size_t idat = head.size();
    head.insert(head.end(), {'I', 'D', 'A', 'T'});
    std::uint32_t crc = libdeflate_crc32(0, head.data() + idat, 4);
    crc = libdeflate_crc32(crc, scratch.Deflated.get(), deflatedSize);
    std::vector<std::uint8_t> tail;
    PutBigEndian(tail, crc);
    PutChunk(tail, "IEND", nullptr, 0);
    return ReplaceFile(
        path,
        [&](std::FILE* file)
        {
            // A size of 0 means the compressor could not fit its output; returning false makes
            // ReplaceFile delete the temporary. The scratch buffer is thread-local and not
            // captured, so this has to run on the calling thread, as it does inside ReplaceFile.
            return deflatedSize != 0 &&
                   std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
                   std::fwrite(scratch.Deflated.get(), 1, deflatedSize, file) == deflatedSize &&
                   std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
        },
        error);
}

CFrameWriter::CFrameWriter(std::filesystem::path directory) : m_Directory(std::move(directory)) {}

bool CFrameWriter::Prepare(std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(m_Directory, ec);
    // The second test catches a path that raised no error yet is not a directory; the message then
    // carries no reason.
    if (ec || !std::filesystem::is_directory(m_Directory))
    {
        SetError(error, fmt::format("cannot create the frame folder {}{}{}", m_Directory.string(),
                                    ec ? ": " : "", ec ? ec.message() : ""));
        return false;
    }
    return true;
}

bool CFrameWriter::Write(const TFrame& frame, std::string& error)
{
    if (!WriteFramePng(m_Directory / FrameName(frame.Index), frame.Image, &error))
        return false;
    // Counted only once the file is in place. The counter is atomic because several workers may
    // write at once.
    ++m_Written;
    return true;
}

std::string CFrameWriter::Summary() const
{
    return fmt::format("{} frames written to {}", GetFramesWritten(),
                       std::filesystem::absolute(m_Directory).string());
}

std::string CFrameWriter::FrameName(std::uint64_t index)
{
    // Five is a minimum width: 7 gives frame-00007.png and 123456 gives frame-123456.png, so names
    // sort in frame order only up to 99999.
    return fmt::format("frame-{:05}.png", index);
}

} // namespace Orka::Output

/*
 * Writes images as numbered PNG files. WritePng checks the image, lets stb encode it into a
 * temporary file through AppendToFile, and renames that file only once everything has reached it,
 * so a failed encode never replaces an existing target. CFrameWriter adds the folder and the
 * running number; Prepare has to succeed first if the folder may not exist yet.
 */
#include "orka/app/FrameWriter.h"

#include <cstdio>
#include <fmt/format.h>
#include <system_error>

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

namespace Orka::App
{
namespace
{

// Callers may pass null when they do not want the reason.
void SetError(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
}

// The callback cannot report a short write to the encoder; the stream's error flag keeps it until
// WritePng checks ferror.
void AppendToFile(void* context, void* data, int size)
{
    auto* file = static_cast<std::FILE*>(context);
    if (size > 0)
        std::fwrite(data, 1, static_cast<std::size_t>(size), file);
}

} // namespace

bool WritePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
              int channels, const std::uint8_t* pixels, std::string* error)
{
    // Sides up to 32768 pass, which keeps the int stride small: at most 32768 * 4 = 131072 bytes.
    if (pixels == nullptr || width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15 ||
        (channels != 3 && channels != 4))
    {
        SetError(error, fmt::format("cannot write {}: bad image", path.string()));
        return false;
    }
    std::filesystem::path temporary = path;
    // The suffix goes after the full name, as in frame-00007.png.part, so the rename stays within
    // one folder.
    temporary += ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        SetError(error, fmt::format("cannot create {}", temporary.string()));
        return false;
    }
    // One fixed row filter and a moderate level: several times faster than
    // trying every filter per row, for files only a little larger.
    stbi_write_force_png_filter = 1;
    stbi_write_png_compression_level = 4;
    const int stride = static_cast<int>(width) * channels;
    const int written = stbi_write_png_to_func(AppendToFile, file, static_cast<int>(width),
                                               static_cast<int>(height), channels, pixels, stride);
    // Flushing first brings out errors in bytes still buffered, such as a full disk. The close is
    // a separate statement because it must happen whatever this gives.
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    std::error_code ec;
    if (written == 0 || !flushed || !closed)
    {
        std::filesystem::remove(temporary, ec);
        SetError(error, fmt::format("cannot write {}", path.string()));
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec)
    {
        std::filesystem::remove(temporary, ec);
        SetError(error, fmt::format("cannot write {}: {}", path.string(), ec.message()));
        return false;
    }
    return true;
}

CFrameWriter::CFrameWriter(std::filesystem::path directory) : m_Directory(std::move(directory)) {}

bool CFrameWriter::Prepare(std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(m_Directory, ec);
    if (ec || !std::filesystem::is_directory(m_Directory))
    {
        SetError(error, fmt::format("cannot create the frame folder {}{}{}", m_Directory.string(),
                                    ec ? ": " : "", ec ? ec.message() : ""));
        return false;
    }
    return true;
}

bool CFrameWriter::WriteFrame(std::uint32_t width, std::uint32_t height, int channels,
                              const std::uint8_t* pixels, std::string* error)
{
    if (!WritePng(m_Directory / FrameName(m_Next), width, height, channels, pixels, error))
        return false;
    // Advances only on success, so a failed frame's number is used again and the sequence has no
    // gap.
    ++m_Next;
    return true;
}

std::string CFrameWriter::FrameName(std::uint64_t index)
{
    // Five digits are a minimum: 7 gives frame-00007.png and 123456 gives frame-123456.png.
    return fmt::format("frame-{:05}.png", index);
}

} // namespace Orka::App

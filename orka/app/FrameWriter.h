#pragma once
// Writes rendered frames as numbered PNG files: DIR/frame-00000.png, ...

#include <cstdint>
#include <filesystem>
#include <string>

namespace Orka::App
{

// Writes one image as an 8-bit PNG. pixels holds height rows of width pixels
// with the given number of channels (3 = RGB, 4 = RGBA), top row first. The
// file is written beside its final name and renamed into place, so a failed
// write never leaves a truncated file nor destroys an older one. Returns false
// (and says why in error) on failure.
bool WritePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
              int channels, const std::uint8_t* pixels, std::string* error = nullptr);

class CFrameWriter
{
public:
    explicit CFrameWriter(std::filesystem::path directory);

    // Creates the directory if needed; false with a reason if that fails.
    bool Prepare(std::string* error = nullptr);

    // Writes the next frame as frame-NNNNN.png (five digits, more when needed).
    bool WriteFrame(std::uint32_t width, std::uint32_t height, int channels,
                    const std::uint8_t* pixels, std::string* error = nullptr);

    static std::string FrameName(std::uint64_t index);

    const std::filesystem::path& GetDirectory() const { return m_Directory; }
    std::uint64_t GetFramesWritten() const { return m_Next; }

private:
    std::filesystem::path m_Directory;
    std::uint64_t m_Next = 0;
};

} // namespace Orka::App

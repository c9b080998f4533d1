#pragma once
// PNG output: single images, and rendered frames as numbered files
// DIR/frame-00000.png, ...

#include "orka/output/FrameSink.h"
#include "orka/pyre/device/Device.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Orka::Output
{

// Writes one image as an 8-bit PNG. pixels holds height rows of width pixels
// with the given number of channels (3 = RGB, 4 = RGBA), top row first. The
// file is written beside its final name, under a fresh name created
// exclusively (orka/system/TemporaryFile.h), and renamed into place, so a
// failed write never leaves a truncated file nor destroys an older one. Returns false
// (and says why in error) on failure.
bool WritePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
              int channels, const std::uint8_t* pixels, std::string* error = nullptr);

// The bytes of that image as an 8-bit PNG file, in memory (images that go
// inside other files, such as a model's); empty for a bad image.
std::string EncodePng(std::uint32_t width, std::uint32_t height, int channels,
                      const std::uint8_t* pixels);

// Writes a rendered frame (RGBA read-back, alpha left out) as an 8-bit RGB
// PNG, quickly: one row filter and the fastest deflate level, for frame
// export where encoding time matters more than a few percent of file size.
// Same atomic replacement as WritePng; safe to call from several threads.
bool WriteFramePng(const std::filesystem::path& path, const Orka::Pyre::Device::TImage& image,
                   std::string* error = nullptr);

// The PNG frame sink: every frame as DIR/frame-NNNNN.png (five digits, more
// when needed), several frames encoded at once.
class CFrameWriter : public IFrameSink
{
public:
    explicit CFrameWriter(std::filesystem::path directory);

    // Creates the directory if needed; false with a reason if that fails.
    bool Prepare(std::string* error = nullptr);

    bool IsOrdered() const override { return false; }
    bool Write(const TFrame& frame, std::string& error) override;
    // Every file is complete or absent already: nothing to do.
    bool Finish(bool /*complete*/, std::string& /*error*/) override { return true; }
    std::string Summary() const override;

    static std::string FrameName(std::uint64_t index);

    const std::filesystem::path& GetDirectory() const { return m_Directory; }
    std::uint64_t GetFramesWritten() const { return m_Written.load(); }

private:
    std::filesystem::path m_Directory;
    std::atomic<std::uint64_t> m_Written{0};
};

} // namespace Orka::Output

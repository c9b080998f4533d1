#pragma once
// A video file as a shader-art channel: decoded on its own thread
// (Orka::Media::CVideoPlayer) into a texture of the video's own size (no
// padding: the whole texture is the picture), showing the frame due at the
// time it is given, the effect's local time. With a fixed-step clock it waits
// for the decoder, so every run, and every range of one, shows the same
// frames. Row 0 holds the picture's bottom row, as the web form's flipped
// textures have it, or its top row when not flipped. The video plays once
// and keeps its last frame.

#include "orka/pyre/device/Device.h"

#include <memory>
#include <string>

namespace Orka::Media
{
class CVideoPlayer;
}

namespace Lumo
{

class CVideoChannel
{
public:
    CVideoChannel();
    ~CVideoChannel();
    CVideoChannel(const CVideoChannel&) = delete;
    CVideoChannel& operator=(const CVideoChannel&) = delete;

    // Opens the file and makes its texture. False with a short reason.
    bool Open(Orka::Pyre::Device::IDevice& device, const std::string& file, bool vflip,
              std::string& error);

    // Shows the frame due at the video time; with exact, first waits until
    // the decoder has it.
    void Update(double time, bool exact);

    const Orka::Pyre::Device::TexturePtr& Texture() const { return m_Texture; }
    // The video time of the frame shown (0 before the first).
    double Time() const;

private:
    std::unique_ptr<Orka::Media::CVideoPlayer> m_Player;
    Orka::Pyre::Device::TexturePtr m_Texture;
    bool m_TopRowFirst = false;
};

} // namespace Lumo

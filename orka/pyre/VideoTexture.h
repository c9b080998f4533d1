#pragma once
// A texture whose image is a playing video file. The video runs on the frame
// clock (FrameClock.h): at clock time t the texture shows the frame due at t
// of the video, whenever the texture was made or restored, and the video
// follows a clock that holds or jumps. Every loss stops the player and drops
// the device texture; every restore starts a new one. The frame reaches the
// device texture when the texture is used (GetDeviceTexture), on the render
// thread. The video plays once and keeps its last frame. A file that cannot
// be played is reported once and leaves the texture without a device texture.

#include "orka/media/VideoPlayer.h"
#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/Texture.h"
#include "orka/system/FileAccess.h"

#include <memory>
#include <optional>

namespace Orka::Pyre
{

class CVideoTexture : public CTexture
{
public:
    ORKA_REGISTERED_NAME("Orka::Pyre::CVideoTexture");

    CVideoTexture() = default;
    ~CVideoTexture() override;

    // Starts a player for the file; the device texture and the extents are
    // the player's. A player started since the last loss, from a file that
    // has not changed, plays on (a demo's textures are made as it loads,
    // then restored with every other resource).
    void OnRestoreDevice() override;
    // Stops the player and drops the device texture.
    void OnLostDevice() override;

    // Uploads the frame due at the frame clock's time first (with a
    // fixed-step clock it waits for the decoder to have it).
    const Device::TexturePtr& GetDeviceTexture() const override;

    // The player (null before the first restore and after a loss).
    const Media::CVideoPlayer* GetPlayer() const { return m_Player.get(); }

    // Whether video textures are made in power-of-two sizes; the OpenGL 3.3
    // device takes any size, so this is off unless a caller needs it.
    static void SetPowerOfTwo(bool powerOfTwo) { s_PowerOfTwo = powerOfTwo; }

private:
    std::unique_ptr<Media::CVideoPlayer> m_Player;
    // The identity of the file the player plays.
    std::optional<Orka::TFileIdentity> m_PlayerSource;
    static inline bool s_PowerOfTwo = false;
};

} // namespace Orka::Pyre

#pragma once
// A texture whose image is a playing video file. The video runs on the frame
// clock (FrameClock.h): at clock time t the texture shows the frame due at t
// of the video, whenever the texture was made or restored, and the video
// follows a clock that holds or jumps. Every loss stops the player and drops
// the device texture; every restore starts a new one. The player starts when
// the texture is restored, or, in runs nobody watches (SetStartOnFirstUse),
// when it is first used (GetDeviceTexture, GetPlayer): a headless demo that
// loads a video it draws later, or never, does not wait for the media
// libraries and the file before its first frame. The frame
// reaches the device texture when the texture is used, on the render thread.
// The video plays once and keeps its last frame. A file that cannot be played
// is reported once and leaves the texture without a device texture: a missing
// or empty file when the texture is restored, a damaged one when first used.

#include "orka/media/VideoPlayer.h"
#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/Texture.h"
#include "orka/system/FileAccess.h"

#include <memory>
#include <optional>
#include <utility>

namespace Orka::Pyre
{

class CVideoTexture : public CTexture
{
public:
    ORKA_REGISTERED_NAME("Orka::Pyre::CVideoTexture");

    CVideoTexture() = default;
    ~CVideoTexture() override;

    // Readies a player for the file, started when the texture is first used;
    // the device texture and the extents are then the player's. A player
    // started since the last loss, from a file that has not changed, plays on
    // (a demo's textures are made as it loads, then restored with every other
    // resource).
    void OnRestoreDevice() override;
    // Stops the player and drops the device texture.
    void OnLostDevice() override;
    bool IsRestored() const override { return m_OpenPending || m_DeviceTexture != nullptr; }

    // Starts the player if it is still to start, then uploads the frame due
    // at the frame clock's time (with a fixed-step clock, and for the first
    // frame a player shows, it waits for the decoder to have it).
    const Device::TexturePtr& GetDeviceTexture() const override;

    // The player, started if it is still to start (null before the first
    // restore, after a loss and for a file that cannot be played).
    const Media::CVideoPlayer* GetPlayer() const;

    // Whether players start when first used or when restored (the default):
    // a run shown live starts them as the demo loads, so that the editor names
    // a damaged video then and a video's first draw waits for nothing; a
    // headless run starts them when first used. Returns the previous setting.
    static bool SetStartOnFirstUse(bool onFirstUse)
    {
        return std::exchange(s_StartOnFirstUse, onFirstUse);
    }

    // Whether video textures are made in power-of-two sizes; the OpenGL 3.3
    // device takes any size, so this is off unless a caller needs it.
    static void SetPowerOfTwo(bool powerOfTwo) { s_PowerOfTwo = powerOfTwo; }

private:
    // Starts the player of a restored texture (const: on first use, when
    // its first frame is waited for).
    void StartPlayer(bool onFirstUse) const;

    mutable std::unique_ptr<Media::CVideoPlayer> m_Player;
    // The identity of the file the player plays.
    mutable std::optional<Orka::TFileIdentity> m_PlayerSource;
    // Restored, the player not yet started.
    mutable bool m_OpenPending = false;
    // Started, no frame shown yet.
    mutable bool m_FirstFrame = false;
    static inline bool s_PowerOfTwo = false;
    static inline bool s_StartOnFirstUse = false;
};

} // namespace Orka::Pyre

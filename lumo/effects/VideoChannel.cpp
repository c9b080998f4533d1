/*
 * Plays a video file into a texture that a shader can sample. Opening creates the player and a
 * black texture and starts playback at 0; each update then asks the player whether a new frame is
 * due and copies it in, leaving the texture alone otherwise.
 */
#include "lumo/effects/VideoChannel.h"

#include "lumo/effects/ChannelTexels.h"
#include "orka/media/VideoPlayer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Lumo
{
namespace Device = Orka::Pyre::Device;

CVideoChannel::CVideoChannel() = default;
CVideoChannel::~CVideoChannel() = default;

bool CVideoChannel::Open(Device::IDevice& device, const std::string& file, bool vflip,
                         std::string& error)
{
    // Held locally until every step has worked; a failed open destroys it and leaves m_Player as
    // it was.
    auto player = std::make_unique<Orka::Media::CVideoPlayer>();
    if (!player->Open(file, false, error))
        return false;
    const Orka::Media::SVideoLayout& layout = player->GetLayout();
    m_Texture =
        device.CreateTexture(layout.textureWidth, layout.textureHeight, Device::EFormat::X8R8G8B8);
    if (!m_Texture)
        return error = "cannot create the video's texture", false;
    // Until the first frame arrives the channel is black.
    Device::TLockedRect locked{};
    if (m_Texture->LockRect(locked, Device::kLockDiscard))
    {
        std::memset(locked.pBits, 0, std::size_t(locked.Pitch) * layout.textureHeight);
        m_Texture->UnlockRect();
    }
    player->Start(0.0);
    m_Player = std::move(player);
    m_TopRowFirst = !vflip;
    return true;
}

void CVideoChannel::Update(double time, bool exact)
{
    if (!m_Player || !m_Texture || !m_Player->HasNewFrame(std::max(0.0, time), exact))
        return;
    Device::TLockedRect locked{};
    if (!m_Texture->LockRect(locked, Device::kLockDiscard))
        return;
    auto* texels = static_cast<std::uint8_t*>(locked.pBits);
    const std::size_t pitch = std::size_t(locked.Pitch);
    m_Player->CopyNewestFrame(texels, pitch);
    // Frames arrive with the bottom row first, as vflip wants them, so the rows are reversed only
    // for a channel opened without it.
    if (m_TopRowFirst)
        FlipRows(texels, pitch, m_Texture->GetHeight());
    m_Texture->UnlockRect();
}

double CVideoChannel::Time() const
{
    return m_Player ? std::max(0.0, m_Player->GetShownTime()) : 0.0;
}

} // namespace Lumo

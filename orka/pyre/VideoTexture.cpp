#include "orka/pyre/VideoTexture.h"

#include "orka/media/MediaInput.h"
#include "orka/pyre/FrameClock.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/FileAccess.h"

#include <utility>

namespace Orka::Pyre
{

CVideoTexture::~CVideoTexture()
{
    m_Player.reset();
}

void CVideoTexture::OnRestoreDevice()
{
    if (m_Player && m_DeviceTexture && m_PlayerSource &&
        Orka::GetFileIdentity(m_FileName) == m_PlayerSource)
        return;
    // Still to start: it opens the file as it is when first used.
    if (m_OpenPending)
        return;
    m_Player.reset();
    m_PlayerSource.reset();
    m_DeviceTexture.reset();
    SetExtents(1.0f, 1.0f, 0.0f);
    if (m_FileName.empty() || GetDevice() == nullptr)
        return;
    // What the name alone tells is said now, as a still image's load says it.
    if (const auto reason = Media::CheckMediaFile(m_FileName))
    {
        ReportLoadError(m_FileName, *reason);
        return;
    }
    m_OpenPending = true;
    if (!s_StartOnFirstUse)
        StartPlayer(false);
}

void CVideoTexture::StartPlayer(bool onFirstUse) const
{
    m_OpenPending = false;
    Device::IDevice* device = GetDevice();
    if (device == nullptr)
        return;
    // The device texture belongs to the base; this object is never const
    // itself (textures are made by the texture map), only used through const.
    auto& self = const_cast<CVideoTexture&>(*this);
    auto player = std::make_unique<Media::CVideoPlayer>();
    const std::optional<Orka::TFileIdentity> source = Orka::GetFileIdentity(m_FileName);
    std::string error;
    if (!player->Open(m_FileName, s_PowerOfTwo, error))
    {
        ReportLoadError(m_FileName, error);
        return;
    }
    const Media::SVideoLayout& layout = player->GetLayout();
    self.m_DeviceTexture =
        device->CreateTexture(layout.textureWidth, layout.textureHeight, Device::EFormat::X8R8G8B8);
    if (m_DeviceTexture == nullptr)
    {
        ReportLoadError(m_FileName, "cannot create the video texture");
        return;
    }
    self.SetExtents(layout.uExtent, layout.vExtent, layout.vOffset);
    player->Start(GetFrameClock().time);
    m_Player = std::move(player);
    m_PlayerSource = source;
    m_FirstFrame = onFirstUse;
}

void CVideoTexture::OnLostDevice()
{
    m_OpenPending = false;
    m_Player.reset();
    m_PlayerSource.reset();
    m_DeviceTexture.reset();
}

const Media::CVideoPlayer* CVideoTexture::GetPlayer() const
{
    if (m_OpenPending)
        StartPlayer(true);
    return m_Player.get();
}

const Device::TexturePtr& CVideoTexture::GetDeviceTexture() const
{
    if (m_OpenPending)
        StartPlayer(true);
    if (m_Player == nullptr || m_DeviceTexture == nullptr)
        return m_DeviceTexture;
    const SFrameClock clock = GetFrameClock();
    // The first frame is waited for whatever the clock: a player started
    // when first drawn has had no time to decode, and its texture holds no
    // picture yet.
    const bool first = std::exchange(m_FirstFrame, false);
    if (!m_Player->HasNewFrame(clock.time, clock.fixedStep || first))
        return m_DeviceTexture;
    Device::TLockedRect locked{};
    if (m_DeviceTexture->LockRect(locked, Device::kLockDiscard))
    {
        m_Player->CopyNewestFrame(static_cast<std::uint8_t*>(locked.pBits),
                                  static_cast<std::size_t>(locked.Pitch));
        m_DeviceTexture->UnlockRect();
    }
    return m_DeviceTexture;
}

} // namespace Orka::Pyre

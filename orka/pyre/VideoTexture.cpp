#include "orka/pyre/VideoTexture.h"

#include "orka/pyre/FrameClock.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/FileAccess.h"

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
    m_Player.reset();
    m_PlayerSource.reset();
    m_DeviceTexture.reset();
    SetExtents(1.0f, 1.0f, 0.0f);
    Device::IDevice* device = GetDevice();
    if (m_FileName.empty() || device == nullptr)
        return;
    auto player = std::make_unique<Media::CVideoPlayer>();
    const std::optional<Orka::TFileIdentity> source = Orka::GetFileIdentity(m_FileName);
    std::string error;
    if (!player->Open(m_FileName, s_PowerOfTwo, error))
    {
        ReportLoadError(m_FileName, error);
        return;
    }
    const Media::SVideoLayout& layout = player->GetLayout();
    m_DeviceTexture =
        device->CreateTexture(layout.textureWidth, layout.textureHeight, Device::EFormat::X8R8G8B8);
    if (m_DeviceTexture == nullptr)
    {
        ReportLoadError(m_FileName, "cannot create the video texture");
        return;
    }
    SetExtents(layout.uExtent, layout.vExtent, layout.vOffset);
    player->Start(GetFrameClock().time);
    m_Player = std::move(player);
    m_PlayerSource = source;
}

void CVideoTexture::OnLostDevice()
{
    m_Player.reset();
    m_PlayerSource.reset();
    m_DeviceTexture.reset();
}

const Device::TexturePtr& CVideoTexture::GetDeviceTexture() const
{
    if (m_Player == nullptr || m_DeviceTexture == nullptr)
        return m_DeviceTexture;
    const SFrameClock clock = GetFrameClock();
    if (!m_Player->HasNewFrame(clock.time, clock.fixedStep))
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

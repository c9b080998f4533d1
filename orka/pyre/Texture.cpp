#include "orka/pyre/Texture.h"

#include "orka/pyre/Pyre.h"
#include "orka/pyre/TextureMap.h"
#include "orka/pyre/device/Device.h"

namespace Orka::Pyre
{

CTexture::~CTexture()
{
    ForgetTexture(this);
    if (CPyre* pyre = GetPyre())
        pyre->ForgetSceneTexture(this);
}

void CTexture::OnRestoreDevice()
{
    m_DeviceTexture.reset();
    SetExtents(1.0f, 1.0f, 0.0f);
    if (m_FileName.empty())
        return;
    Device::IDevice* device = GetDevice();
    if (device == nullptr)
        return;
    m_DeviceTexture = device->CreateTextureFromFile(m_FileName);
}

void CTexture::OnLostDevice()
{
    m_DeviceTexture.reset();
}

void CTexture::SetExtents(float u, float v, float offset)
{
    m_UExtent = u;
    m_VExtent = v;
    m_VOffset = offset;
}

} // namespace Orka::Pyre

/*
 * Keeps an engine texture's image in step with the graphics device: a restore loads it from the
 * file, a loss releases it, and destruction first takes the texture out of the map and the
 * engine's scene slot.
 */
#include "orka/pyre/Texture.h"

#include "orka/pyre/Pyre.h"
#include "orka/pyre/ResourceFile.h"
#include "orka/pyre/TextureMap.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/FileAccess.h"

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
    // A texture made since the last loss from a file that has not changed
    // survives the reset as it is: nothing is read or decoded again.
    if (m_DeviceTexture && m_Source && !m_FileName.empty() &&
        Orka::GetFileIdentity(m_FileName) == m_Source)
        return;
    m_DeviceTexture.reset();
    m_Source.reset();
    SetExtents(1.0f, 1.0f, 0.0f);
    if (m_FileName.empty())
        return;
    Device::IDevice* device = GetDevice();
    if (device == nullptr)
        return;
    std::string error;
    Orka::TFileIdentity identity;
    if (const Orka::FileBytes bytes =
            ReadResourceFile(m_FileName, Orka::ImageFileLimit, error, &identity))
        m_DeviceTexture = device->CreateTextureFromMemory(bytes->data(), bytes->size(), &error);
    if (!m_DeviceTexture)
    {
        Orka::DebugOutput("Error, cannot load texture '" + m_FileName + "': " + error + "\n");
        Orka::ReportLoadError(m_FileName, error);
        return;
    }
    // Recorded only once the image exists; the check at the top compares it with the file's
    // identity at the next restore.
    m_Source = identity;
}

void CTexture::OnLostDevice()
{
    // m_Source stays set, but the check in OnRestoreDevice also needs a device texture, so a
    // released image is loaded again.
    m_DeviceTexture.reset();
}

void CTexture::SetExtents(float u, float v, float offset)
{
    m_UExtent = u;
    m_VExtent = v;
    m_VOffset = offset;
}

} // namespace Orka::Pyre

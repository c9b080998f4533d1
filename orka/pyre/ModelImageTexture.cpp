/*
 * Turns an image held in a model file into a device texture, remembering the identity of the file
 * it was loaded from. A restore keeps the texture while that identity still matches; otherwise it
 * drops the texture, resets the extents and loads again.
 */
#include "orka/pyre/ModelImageTexture.h"

#include "orka/pyre/ResourceFile.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/DebugOutput.h"

#include <vector>

namespace Orka::Pyre
{

CModelImageTexture::CModelImageTexture(std::string model, int index)
    : m_Model(std::move(model)), m_Index(index)
{
}

void CModelImageTexture::OnRestoreDevice()
{
    // Taken before the read: if the file changes in between, m_Made holds the older identity and
    // the next restore loads again.
    const std::optional<Orka::TFileIdentity> identity = Orka::GetFileIdentity(m_Model);
    if (m_DeviceTexture && m_Made && identity == m_Made)
        return;
    m_DeviceTexture.reset();
    m_Made.reset();
    SetExtents(1.0f, 1.0f, 0.0f);
    Device::IDevice* device = GetDevice();
    if (device == nullptr)
        return;
    std::string error;
    std::vector<unsigned char> bytes;
    if (ReadModelImageResource(m_Model, m_Index, bytes, error))
        m_DeviceTexture = device->CreateTextureFromMemory(bytes.data(), bytes.size(), &error);
    if (!m_DeviceTexture)
    {
        const std::string reason = "image " + std::to_string(m_Index) + ": " + error;
        Orka::DebugOutput("Error, cannot load texture of '" + m_Model + "': " + reason + "\n");
        Orka::ReportLoadError(m_Model, reason);
        return;
    }
    m_Made = identity;
}

} // namespace Orka::Pyre

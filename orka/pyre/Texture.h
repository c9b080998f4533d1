#pragma once
// The engine texture: a file name, the device texture loaded from it, and the
// texture-coordinate extents screen-space drawing uses. Every device reset
// reloads it from its file.

#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/PyreResource.h"
#include "orka/pyre/device/Resources.h"

#include <string>

namespace Orka::Pyre
{

class CTexture : public CPyreResource
{
public:
    ORKA_REGISTERED_NAME("Orka::Pyre::CTexture");

    CTexture() = default;
    // Leaves the texture map if it is there, stops being the engine's scene
    // texture if it is, then leaves the resource registry.
    ~CTexture() override;

    // Drops the device texture and resets the extents to 1, 1, 0, then loads
    // the file (if any). A file that is missing or unreadable leaves no device
    // texture; drawing with it draws untextured.
    void OnRestoreDevice() override;
    // Releases the device texture.
    void OnLostDevice() override;
    void OnDestroyDevice() override {}

    // The device texture to draw with; a video texture brings it up to date first.
    virtual const Device::TexturePtr& GetDeviceTexture() const { return m_DeviceTexture; }
    void SetDeviceTexture(Device::TexturePtr texture) { m_DeviceTexture = std::move(texture); }

    const std::string& GetFileName() const { return m_FileName; }
    void SetFileName(std::string name) { m_FileName = std::move(name); }

    // Largest u, height of the v range and smallest v of the drawn image.
    float GetUExtent() const { return m_UExtent; }
    float GetVExtent() const { return m_VExtent; }
    float GetVOffset() const { return m_VOffset; }
    void SetExtents(float u, float v, float offset);

protected:
    Device::TexturePtr m_DeviceTexture;
    std::string m_FileName;
    float m_UExtent = 1.0f;
    float m_VExtent = 1.0f;
    float m_VOffset = 0.0f;
};

} // namespace Orka::Pyre

#pragma once
// The engine texture: a file name, the device texture loaded from it, and the
// texture-coordinate extents screen-space drawing uses. A device reset after
// a loss makes it again from the file's bytes as read once (see
// ResourceFile.h); a file changed on disk is read again.

#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/PyreResource.h"
#include "orka/pyre/device/Resources.h"
#include "orka/system/FileAccess.h"

#include <optional>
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

    // Keeps a device texture loaded from a file that has not changed since;
    // otherwise drops the device texture, resets the extents to 1, 1, 0 and
    // loads the file (if any). A file that is missing, unreadable or too
    // large leaves no device texture (drawing with it draws untextured) and
    // is reported once on standard error.
    void OnRestoreDevice() override;
    // Releases the device texture.
    void OnLostDevice() override;
    void OnDestroyDevice() override {}

    // The device texture to draw with; a video texture brings it up to date first.
    virtual const Device::TexturePtr& GetDeviceTexture() const { return m_DeviceTexture; }
    // Whether a restore left a device texture to draw with, or one made when
    // first used (a video texture's).
    virtual bool IsRestored() const { return m_DeviceTexture != nullptr; }
    void SetDeviceTexture(Device::TexturePtr texture)
    {
        m_DeviceTexture = std::move(texture);
        m_Source.reset();
    }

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

private:
    // The identity of the file the device texture was made from.
    std::optional<Orka::TFileIdentity> m_Source;
};

} // namespace Orka::Pyre

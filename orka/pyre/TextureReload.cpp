/*
 * Swaps a fresh image from disk into an existing engine texture, so pointers to the texture stay
 * good, and touches it only after the new image has loaded.
 */
#include "orka/pyre/TextureReload.h"

#include "orka/pyre/Texture.h"
#include "orka/pyre/TextureMap.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/DebugTee.h"

namespace Orka::Pyre
{

bool ReloadTextureFromDisk(CTexture& texture, std::string& error)
{
    const std::string& file = texture.GetFileName();
    if (file.empty() || IsVideoFileName(file))
        return false;
    Device::IDevice* device = CPyreResource::GetDevice();
    if (device == nullptr)
    {
        error = "no graphics device";
        return false;
    }
    // Must exist before the load, since its text becomes the error message.
    Orka::CDebugTee log;
    Device::TexturePtr image = device->CreateTextureFromFile(file);
    if (image == nullptr)
    {
        error = log.Text().empty() ? "cannot load '" + file + "'" : log.Text();
        return false;
    }
    texture.SetDeviceTexture(std::move(image));
    return true;
}

} // namespace Orka::Pyre

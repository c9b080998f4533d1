/*
 * Compiles an effect's shader file again while the demo runs, and swaps the result in only once it
 * exists, so a failed compile leaves the current effect in place.
 */
#include "lumo/effects/EffectShader.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/DebugTee.h"

namespace Lumo
{

namespace Device = Orka::Pyre::Device;

bool CEffectShader::ReloadFromDisk(std::string& error)
{
    Device::IDevice* device = GetDevice();
    if (device == nullptr || m_FileName.empty())
        return false;
    Orka::CDebugTee log;
    Device::ShaderEffectPtr effect = device->CreateEffectFromFile(m_FileName);
    if (effect == nullptr)
    {
        error = log.Text().empty() ? "cannot compile '" + m_FileName + "'" : log.Text();
        return false;
    }
    Release();
    m_Effect = std::move(effect);
    m_LoadProblem.clear();
    return true;
}

bool CEffectShader::ReloadFile(const std::string& path, std::string& error)
{
    // Without a device or a file nothing compiles, and nothing is reported.
    std::string reason;
    // Tested left to right: a path that is not this effect's returns before anything compiles.
    if (path != m_FileName || ReloadFromDisk(reason) || reason.empty())
        return true;
    error = reason;
    return false;
}

} // namespace Lumo

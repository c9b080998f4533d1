#pragma once
// Keeps the device states that screen-space drawing changes — blending,
// depth test and writes, culling, scissor test and rectangle, texture stage 0
// and the vertex layout — and puts them back when it goes, so that text and
// GUI drawing leave the device as they found it.

#include "orka/pyre/device/Device.h"

#include <iterator>

namespace Orka::Pyre::Device
{

class CScreenStateGuard
{
public:
    explicit CScreenStateGuard(IDevice& device)
        : m_Device(device), m_Texture(device.GetTexture(0)), m_Fvf(device.GetFVF()),
          m_Scissor(device.GetScissorRect())
    {
        for (std::size_t i = 0; i < std::size(kStates); ++i)
            m_Values[i] = device.GetRenderState(kStates[i]);
    }
    ~CScreenStateGuard()
    {
        m_Device.SetTexture(0, m_Texture);
        m_Device.SetFVF(m_Fvf);
        m_Device.SetScissorRect(m_Scissor);
        for (std::size_t i = 0; i < std::size(kStates); ++i)
            m_Device.SetRenderState(kStates[i], m_Values[i]);
    }
    CScreenStateGuard(const CScreenStateGuard&) = delete;
    CScreenStateGuard& operator=(const CScreenStateGuard&) = delete;

    // The scissor test's state when the guard was made.
    bool WasScissorTestOn() const { return m_Values[6] != 0; }

private:
    static constexpr ERenderState kStates[] = {
        ERenderState::AlphaBlendEnable, ERenderState::SrcBlend,     ERenderState::DestBlend,
        ERenderState::ZEnable,          ERenderState::ZWriteEnable, ERenderState::CullMode,
        ERenderState::ScissorTestEnable};

    IDevice& m_Device;
    TexturePtr m_Texture;
    std::uint32_t m_Fvf;
    TPixelRect m_Scissor;
    std::uint32_t m_Values[std::size(kStates)] = {};
};

} // namespace Orka::Pyre::Device

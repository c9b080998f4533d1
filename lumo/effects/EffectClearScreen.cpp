#include "lumo/effects/EffectClearScreen.h"

#include "orka/patterns/Runable.h"
#include "orka/pyre/device/Device.h"

#include <cstdlib>
#include <memory>

namespace Lumo
{

CEffectClearScreen::CEffectClearScreen()
{
    Add("R", 0);
    Add("G", 0);
    Add("B", 0);
    AddOwnedSource<int>("rand", std::make_unique<Orka::Patterns::CRunable<int, CEffectClearScreen>>(
                                    this, &CEffectClearScreen::RandomChannel));
}

int CEffectClearScreen::RandomChannel()
{
    return std::rand() % 256;
}

std::uint32_t CEffectClearScreen::MakeColor(int r, int g, int b)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(r) & 0xFFu) << 16 |
           (static_cast<std::uint32_t>(g) & 0xFFu) << 8 | (static_cast<std::uint32_t>(b) & 0xFFu);
}

void CEffectClearScreen::Run(double)
{
    // The random values become the stored values (shown by the parameter
    // panel and saved); a bound channel still delivers its own source.
    SetValue("R", GetValue<int>("rand"));
    SetValue("G", GetValue<int>("rand"));
    SetValue("B", GetValue<int>("rand"));
    const std::uint32_t color =
        MakeColor(GetValue<int>("R"), GetValue<int>("G"), GetValue<int>("B"));
    if (Orka::Pyre::Device::IDevice* device = GetDevice())
        device->Clear(Orka::Pyre::Device::kClearTarget, color, 1.0f);
}

} // namespace Lumo

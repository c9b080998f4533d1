/*
 * Offers small calculations on four float parameters as named sources that other parameters can
 * read. The constructor binds each source name to a member function, and that function fetches its
 * inputs through Input at the moment of reading, so no result is stored between reads. The order
 * of the fetches is part of the behaviour, since reading an input may itself change it.
 */
#include "lumo/modifiers/ModifierOperate.h"

#include "orka/patterns/Runable.h"

#include <cmath>
#include <memory>

namespace Lumo
{
namespace
{
using Orka::Patterns::CRunable;
using Vector = Orka::Math::TVector3<float>;
} // namespace

CModifierOperate::CModifierOperate()
{
    Add("fop1", 0.0f);
    Add("fop2", 0.0f);
    Add("fop3", 0.0f);
    Add("fop4", 0.0f);
    using Self = CModifierOperate;
    // Each source holds this object's address, so it must not be used after the modifier is gone.
    AddOwnedSource<float>("sum", std::make_unique<CRunable<float, Self>>(this, &Self::Sum));
    AddOwnedSource<float>("mul", std::make_unique<CRunable<float, Self>>(this, &Self::Mul));
    AddOwnedSource<float>("div", std::make_unique<CRunable<float, Self>>(this, &Self::Div));
    AddOwnedSource<float>("sub", std::make_unique<CRunable<float, Self>>(this, &Self::Sub));
    AddOwnedSource<float>("time", std::make_unique<CRunable<float, Self>>(this, &Self::Time));
    AddOwnedSource<float>("sin", std::make_unique<CRunable<float, Self>>(this, &Self::Sin));
    AddOwnedSource<Vector>("MakeVector",
                           std::make_unique<CRunable<Vector, Self>>(this, &Self::MakeVector));
}

float CModifierOperate::Input(const char* name) const
{
    return GetValue<float>(name);
}

float CModifierOperate::Sum()
{
    const float fop2 = Input("fop2");
    const float fop3 = Input("fop3");
    const float fop4 = Input("fop4");
    const float fop1 = Input("fop1");
    // Float addition depends on order: with fop1 = 1e8, fop4 = -1e8, fop3 = 1 and fop2 = 0 this
    // gives 1, while adding fop3 to fop1 first would lose the 1.
    return fop1 + fop4 + fop3 + fop2;
}

float CModifierOperate::Mul()
{
    const float fop2 = Input("fop2");
    const float fop1 = Input("fop1");
    return fop1 * fop2;
}

float CModifierOperate::Div()
{
    const float fop2 = Input("fop2");
    if (fop2 == 0.0f)
        return 0.0f;
    const float fop1 = Input("fop1");
    return fop1 / fop2;
}

float CModifierOperate::Sub()
{
    const float fop2 = Input("fop2");
    const float fop1 = Input("fop1");
    return fop1 - fop2;
}

float CModifierOperate::Time()
{
    return static_cast<float>(DemoTime());
}

float CModifierOperate::Sin()
{
    return std::sin(Input("fop1"));
}

Vector CModifierOperate::MakeVector()
{
    const float fop2 = Input("fop2");
    const float fop1 = Input("fop1");
    const float fop3 = Input("fop3");
    return {fop1, fop2, fop3};
}

} // namespace Lumo

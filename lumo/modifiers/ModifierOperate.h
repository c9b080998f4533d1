#pragma once
// The operate modifier: four float inputs ("fop1" to "fop4") and seven
// computed values other parameters can refer to (".op1.sum"): sum, product,
// quotient, difference, the demo time, sine and a vector. Every value is
// worked out when it is read; inputs are read anew each time, in a fixed
// order that matters for inputs that change when read.

#include "lumo/modifiers/LumoModifier.h"
#include "orka/math/Vector3.h"
#include "orka/patterns/RegisteredName.h"

namespace Lumo
{

class CModifierOperate : public CLumoModifier<CModifierOperate>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CModifierOperate");

    CModifierOperate();

    // fop1 + fop4 + fop3 + fop2 (inputs read fop2, fop3, fop4, fop1).
    float Sum();
    // fop1 * fop2 (read fop2, fop1).
    float Mul();
    // fop1 / fop2, 0 when fop2 is 0 (then fop1 is not read).
    float Div();
    // fop1 - fop2 (read fop2, fop1).
    float Sub();
    // The demo time in seconds.
    float Time();
    // sin(fop1), radians.
    float Sin();
    // (fop1, fop2, fop3) (read fop2, fop1, fop3).
    Orka::Math::TVector3<float> MakeVector();

private:
    float Input(const char* name) const;
};

} // namespace Lumo

#pragma once
// Twist about the Z axis, animated by the demo time T: a vertex at height z
// turns by sin(((z - size/2) / size + T) * speed) * multiplier + T * anglespeed.
// "size" 0 switches the modifier off: its output then keeps what it held.
// "offset" is stored and has no effect.

#include "lumo/modifiers/MeshModifier.h"
#include "orka/patterns/RegisteredName.h"

namespace Lumo
{

class CMeshModifierTwist : public CMeshModifier<CMeshModifierTwist>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CMeshModifierTwist");

    CMeshModifierTwist();

    Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer* input) override;

    // The twist at demo time `time` (seconds), without the switch.
    Orka::Pyre::CMeshBuffer* Twist(Orka::Pyre::CMeshBuffer* input, double time);
};

} // namespace Lumo

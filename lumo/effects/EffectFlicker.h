#pragma once
// Draws, every frame, one of up to four textures into a jittered, nearly
// full-screen rectangle. Every "changetime" seconds of demo time (and at once
// when the demo time goes back) it picks a new rectangle, each edge at random
// between its two bounds, and a new texture among the first "textures"
// candidates. It follows the demo time, not its own local time.

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/Rect.h"

#include <string>

namespace Lumo
{

class CEffectFlicker : public CEffect<CEffectFlicker>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectFlicker");

    CEffectFlicker();

    void Run(double t) override;

    // The rectangle and texture drawn until the next change, and the demo
    // time of the last change.
    Orka::Pyre::TRect m_Rect;
    std::string m_TextureName;
    float m_LastChange = 0.0f;

private:
    // The eight edge parameters, read every frame.
    struct TEdgeRanges
    {
        float xa1, ya1, xa2, ya2, xb1, yb1, xb2, yb2;
    };
    void Change(float now, const TEdgeRanges& edges);
};

} // namespace Lumo

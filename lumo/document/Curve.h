#pragma once
// A curve: an editable path of key points sampled over the demo time. Its
// parameters "v" (vector) and "x", "y", "z" (floats) are computed at every
// read at the demo time of its evaluation context, so any float or vector parameter bound to
// a curve follows it. A curve has no name of its own: its name is its key in
// the document's registries.

#include "lumo/document/CurveKeys.h"
#include "lumo/document/EvaluationContext.h"
#include "orka/math/Vector3.h"
#include "orka/patterns/Parametrizable.h"

#include <cstddef>
#include <vector>

namespace Lumo
{

class CCurve : public Orka::Patterns::CParametrizable
{
public:
    CCurve();
    CCurve(const CCurve&) = delete;
    CCurve& operator=(const CCurve&) = delete;

    // The curve's value at a demo time (see EvaluateCurveKeys).
    Orka::Math::TVector3<float> Evaluate(double time) const;

    // Appends the key (x, y, 0).
    void AddKey(float x, float y);
    // Sets key index to (x, y, 0); false if there is no such key.
    bool MoveKey(std::size_t index, float x, float y);

    // The value at the current demo time, and its first component. "x", "y"
    // and "z" all publish the first component.
    Orka::Math::TVector3<float> CurrentValue();
    float CurrentX();

    // Fractions as the curve editor places them: x across, y down, z = 0; in
    // the order they were added.
    std::vector<Orka::Math::TVector3<float>> m_Keys;
    double m_Start = 0.0;
    double m_End = 60.0;
    float m_Scale = 1.0f;

private:
    EvaluationContextPtr m_Evaluation = CurrentEvaluationContext();
};

} // namespace Lumo

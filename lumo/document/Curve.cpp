/*
 * Publishes a path of keys as parameters computed at each read: the constructor binds them to
 * methods that pass the context's demo time to Evaluate, so edited keys show at the next read.
 */
#include "lumo/document/Curve.h"

#include "orka/patterns/Runable.h"

#include <memory>

namespace Lumo
{
namespace
{
using Orka::Patterns::CRunable;
using Vector = Orka::Math::TVector3<float>;
} // namespace

CCurve::CCurve()
{
    // The runables keep this object's address, so the curve must not move while they can be read.
    AddOwnedSource<Vector>("v",
                           std::make_unique<CRunable<Vector, CCurve>>(this, &CCurve::CurrentValue));
    AddOwnedSource<float>("x", std::make_unique<CRunable<float, CCurve>>(this, &CCurve::CurrentX));
    AddOwnedSource<float>("y", std::make_unique<CRunable<float, CCurve>>(this, &CCurve::CurrentX));
    AddOwnedSource<float>("z", std::make_unique<CRunable<float, CCurve>>(this, &CCurve::CurrentX));
}

Vector CCurve::Evaluate(double time) const
{
    // Four keys over 0 to 60: time 20 gives 20 * 4 / 60 = 1.33, a third of the way from key 1 to
    // key 2.
    return EvaluateCurveKeys(m_Keys, m_Start, m_End, m_Scale, time);
}

void CCurve::AddKey(float x, float y)
{
    // Timing follows the key count, so appending shifts earlier keys: over 0 to 60, key 1 moves
    // from 30 to 20 when a third is added.
    m_Keys.push_back({x, y, 0.0f});
}

bool CCurve::MoveKey(std::size_t index, float x, float y)
{
    if (index >= m_Keys.size())
        return false;
    m_Keys[index] = {x, y, 0.0f};
    return true;
}

Vector CCurve::CurrentValue()
{
    return Evaluate(m_Evaluation->demoTime);
}

float CCurve::CurrentX()
{
    return Evaluate(m_Evaluation->demoTime).x;
}

} // namespace Lumo

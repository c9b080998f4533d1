/*
 * Finds a group by name on each Run and runs it with the effect's time wrapped to that group's
 * length.
 */
#include "lumo/effects/EffectDrawGroup.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"

#include <cmath>

namespace Lumo
{

CEffectDrawGroup::CEffectDrawGroup()
{
    Add<std::string>("group_id", "QSX_fenna");
}

double CEffectDrawGroup::LoopTime(double t, double length)
{
    if (length == 0.0)
        return t;
    // For t = 7.5 and a length of 3, two whole periods are dropped and 1.5 remains. Truncation
    // goes toward zero, so a negative t stays negative.
    return t - std::trunc(t / length) * length;
}

CGroup* CEffectDrawGroup::FindDrawnGroup() const
{
    const CDocument* document = GetDocument();
    return document != nullptr ? document->FindGroup(GetValue<std::string>("group_id")) : nullptr;
}

void CEffectDrawGroup::Run(double t)
{
    CGroup* group = FindDrawnGroup();
    if (group == nullptr || m_Playing)
        return;
    m_Playing = true;
    group->Run(LoopTime(t, group->m_Length));
    m_Playing = false;
}

} // namespace Lumo

#pragma once
// Plays another group of the demo as one unit inside the group it stands in,
// looping it with the group's length as the period. A group that leads back
// to the effect playing it is played once, not without end.

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"

namespace Lumo
{

class CGroup;

class CEffectDrawGroup : public CEffect<CEffectDrawGroup>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectDrawGroup");

    CEffectDrawGroup();

    void Run(double t) override;

    // No device resources and nothing to do at the start.
    void OnRestoreDevice() override {}
    void OnLostDevice() override {}
    void OnStart() override {}

    // The group time for effect time t and group length: t minus the whole
    // periods it holds (t itself for a length of 0).
    static double LoopTime(double t, double length);

    // The group "group_id" names in the current document, or null.
    CGroup* FindDrawnGroup() const;

private:
    // Set while this effect plays its group, so that a group that (directly
    // or through other groups) contains this effect is not entered again.
    bool m_Playing = false;
};

} // namespace Lumo

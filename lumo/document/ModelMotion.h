#pragma once
// What a model import makes of the file's node animation and camera: the
// keys are sampled before the document changes (Plan), then every effect
// that draws an animated object gets its placement ("position",
// "yawpitchroll" and, where the animation scales it, "scale") bound to
// timed-key curves of its node, shared by the node's objects
// ("<group>_<node>_position", "_rotation", "_scale", in seconds or beats as
// the demo's keys are, starting at demo time 0), and the file's first
// camera becomes a camera effect on track 0 whose eye, target and up follow
// curves the same way. Where anything moves, every draw of the model places
// its object itself (the rest pose for those that do not move), so that no
// draw takes the world another effect left. A model without a camera can be
// given one that frames it (ModelFraming.h), made the same way.

#include "lumo/document/ModelFraming.h"
#include "orka/models/ModelData.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Lumo
{

class CDocument;
class IEffect;

class CModelMotion
{
public:
    // Samples the animation of every node that places an object, and the
    // camera. False with the reason when the keys would pass the import's
    // limit; a node whose rest pose cannot be undone is left still, with a
    // warning.
    bool Plan(const Orka::Models::TModel& model, std::string& error);
    // Warnings for the import to say once, each naming what it is about.
    const std::vector<std::string>& Warnings() const { return m_Warnings; }

    // True when the model has an animation or a camera to import.
    bool Moves() const { return !m_Placements.empty() || m_Camera.node >= 0 || m_Framing; }
    // True when the file has a camera.
    bool HasCamera() const { return m_Camera.node >= 0; }
    // Gives a model without a camera a still one standing as framing says.
    void Frame(const TModelFraming& framing);

    // Places the draw of object (see above); nothing when nothing moves.
    void Place(CDocument& document, IEffect& draw, const Orka::Models::TModelObject& object,
               const std::string& base);
    // The camera effect, when the model has a camera or is framed.
    void AddCamera(CDocument& document, const std::string& base, double length);

private:
    struct SCurves
    {
        std::string position, rotation, scale; // empty: constant
    };

    std::string CurveName(CDocument& document, const std::string& base, int node,
                          const std::string& what);

    const Orka::Models::TModelAnimation* m_Animation = nullptr;
    std::map<int, Orka::Models::TSampledPlacement> m_Placements;
    std::map<int, SCurves> m_Made; // by node
    Orka::Models::TModelCamera m_Camera;
    std::vector<Orka::Models::TSampledKey<Orka::Models::TCameraPose>> m_CameraKeys;
    std::vector<std::string> m_Warnings;
    std::optional<TModelFraming> m_Framing;
};

} // namespace Lumo

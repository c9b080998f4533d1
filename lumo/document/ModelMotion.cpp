/*
 * Samples a model's node animation and camera into keys, then writes them into the document as
 * timed curves and effect parameters. Plan runs first: it touches no document, fills the
 * placements and camera keys and keeps a pointer into the model, so the model has to outlive the
 * later calls. Frame, where used, comes before Place, because a framing also makes Moves true.
 * Place handles one draw per call and AddCamera makes the camera effect; keys become either a
 * curve or a constant through MakeCurve and Follow.
 */
#include "lumo/document/ModelMotion.h"

#include "lumo/document/Document.h"
#include "lumo/document/Effect.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/document/TimedKeyShift.h"

#include <algorithm>

namespace Lumo
{
namespace
{

using namespace Orka::Models;
using Vector = Orka::Math::TVector3<float>;

constexpr const char* kCameraEffectType = "Lumo::CEffectCamera";

Vector ToVector(const float v[3])
{
    return {v[0], v[1], v[2]};
}

// A timed-key curve named `name` through the values `value` picks from the
// keys, made unless they never change; its name, or empty with the one
// value in `constant`.
template <typename T, typename F>
std::string MakeCurve(CDocument& document, const std::string& name,
                      const std::vector<TSampledKey<T>>& keys, F&& value, Vector& constant)
{
    // keys must hold at least one entry. The first value goes to constant even when a curve is
    // made, so the caller has something to set if the name comes back empty.
    constant = value(keys.front().value);
    // Every key is compared exactly with the first: values 5, 5, 5 need no curve and leave the
    // constant 5, while 5, 5, 6 make a curve with all three keys.
    const bool changes =
        std::any_of(keys.begin(), keys.end(),
                    [&](const TSampledKey<T>& key) { return !(value(key.value) == constant); });
    if (!changes)
        return {};
    CTimedCurve* curve = document.CreateTimedCurve(name);
    if (curve == nullptr)
        return {};
    curve->SetComponents(3);
    std::vector<STimedKey> timed;
    timed.reserve(keys.size());
    const STempo& tempo = document.GetTempo();
    for (const TSampledKey<T>& key : keys)
        timed.push_back({SecondsToBeats(tempo, key.time), value(key.value),
                         key.step ? ETimedKind::Step : ETimedKind::Linear});
    curve->SetKeys(std::move(timed));
    return name;
}

// Binds parameter `parameter` to the curve, or sets the constant.
void Follow(IEffect& effect, const std::string& parameter, const std::string& curve,
            const Vector& constant)
{
    if (curve.empty())
        effect.SetValue(parameter, constant);
    else
        effect.SetBinding<Vector>(parameter, curve, "v");
}

} // namespace

bool CModelMotion::Plan(const TModel& model, std::string& error)
{
    m_Animation = &model.animation;
    const TModelAnimation& animation = model.animation;
    CAnimationSampler sampler(animation);
    for (const TModelObject& object : model.objects)
    {
        const int node = object.nodeIndex;
        // Objects without a node, nodes already sampled for an earlier object and nodes that stand
        // still are passed over, so objects that share a node share one entry in m_Placements.
        if (node < 0 || m_Placements.count(node) || !sampler.IsAnimated(node))
            continue;
        TSampledPlacement placement;
        if (!sampler.SamplePlacement(node, placement, error))
            return false;
        // The node gets no entry in m_Placements, so Place later leaves its draws at the rest
        // pose, while the import goes on.
        if (placement.singular)
        {
            m_Warnings.push_back(
                "node '" + object.node +
                "' is scaled to nothing at rest, so its animation is not imported");
            continue;
        }
        if (placement.sheared)
            m_Warnings.push_back("node '" + object.node +
                                 "': a scale along other axes than the object's own is drawn "
                                 "as the nearest turn and scale");
        m_Placements.emplace(node, std::move(placement));
    }
    m_Camera = animation.camera;
    // For a camera that does not move, m_CameraKeys stays empty and AddCamera takes the pose at
    // time 0 instead.
    if (m_Camera.node >= 0 && sampler.IsAnimated(m_Camera.node) &&
        !sampler.SampleCameraPose(m_Camera.node, m_CameraKeys, error))
        return false;
    return true;
}

// Joins the prefix of base, the cleaned node name when node is not negative, and what. The camera
// passes -1 and so gets no node part. If the result ends in door_position and is taken,
// door_position_2 is tried next, then door_position_3, until one is free.
std::string CModelMotion::CurveName(CDocument& document, const std::string& base, int node,
                                    const std::string& what)
{
    std::string name = TimedCurvePrefix(base);
    if (node >= 0)
        name += CleanObjectName(m_Animation->nodes[std::size_t(node)].name,
                                "node" + std::to_string(node)) +
                "_";
    name += what;
    std::string free = name;
    for (int n = 2; document.IsNameInUse(free); ++n)
        free = name + "_" + std::to_string(n);
    return free;
}

void CModelMotion::Place(CDocument& document, IEffect& draw, const TModelObject& object,
                         const std::string& base)
{
    if (!Moves())
        return;
    draw.SetValue("parametric_position", 1);
    const auto placement = m_Placements.find(object.nodeIndex);
    if (placement == m_Placements.end())
        return; // the rest pose: placed where the vertices are
    const TSampledPlacement& keys = placement->second;
    const int node = object.nodeIndex;
    Vector position, rotation, scale;
    // The first draw of a node makes its curves; later draws find the entry in m_Made and bind to
    // the same names, so two draws of one node add one set of curves.
    auto [made, isNew] = m_Made.try_emplace(node);
    SCurves& curves = made->second;
    if (isNew)
    {
        curves.position = MakeCurve(
            document, CurveName(document, base, node, "position"), keys.keys,
            [](const TPlacement& p) { return ToVector(p.position); }, position);
        curves.rotation = MakeCurve(
            document, CurveName(document, base, node, "rotation"), keys.keys,
            [](const TPlacement& p) { return ToVector(p.yawPitchRoll); }, rotation);
        if (keys.scaled)
            curves.scale = MakeCurve(
                document, CurveName(document, base, node, "scale"), keys.keys,
                [](const TPlacement& p) { return ToVector(p.scale); }, scale);
    }
    else
    {
        // MakeCurve does not run for a later draw, so the constants are read again from the first
        // key, the value MakeCurve would have returned.
        position = ToVector(keys.keys.front().value.position);
        rotation = ToVector(keys.keys.front().value.yawPitchRoll);
        scale = ToVector(keys.keys.front().value.scale);
    }
    Follow(draw, "position", curves.position, position);
    Follow(draw, "yawpitchroll", curves.rotation, rotation);
    if (keys.scaled)
    {
        draw.Add("scale", Vector{1.0f, 1.0f, 1.0f});
        Follow(draw, "scale", curves.scale, scale);
    }
}

void CModelMotion::Frame(const TModelFraming& framing)
{
    // The file's own camera wins; a framing given beside it is dropped.
    if (m_Camera.node < 0)
        m_Framing = framing;
}

void CModelMotion::AddCamera(CDocument& document, const std::string& base, double length)
{
    if (m_Camera.node < 0 && !m_Framing)
        return;
    std::string name = base + "_camera";
    for (int n = 2; document.IsNameInUse(name); ++n)
        name = base + "_camera_" + std::to_string(n);
    IEffect* camera = document.CreateEffect(kCameraEffectType, name, base, 0.0, length, 0);
    if (camera == nullptr)
        return;
    // A negative node here means the camera comes from m_Framing, which the test at the top has
    // shown to be set. Its values are constants, so no curve is made.
    if (m_Camera.node < 0)
    {
        camera->SetValue("IsLookAtCamera", true);
        camera->SetValue("fov", m_Framing->fov);
        camera->SetValue("Znear", m_Framing->znear);
        camera->SetValue("Zfar", m_Framing->zfar);
        camera->SetValue("Position", m_Framing->eye);
        camera->SetValue("LookAt", m_Framing->at);
        camera->SetValue("UpVector", m_Framing->up);
        return;
    }
    camera->SetValue("IsLookAtCamera", true);
    camera->SetValue("fov", float(m_Camera.yfov));
    if (m_Camera.aspectRatio > 0.0)
        camera->SetValue("Aspect", float(m_Camera.aspectRatio));
    camera->SetValue("Znear", float(m_Camera.znear));
    // Without a far plane in the file, far enough for what a near plane
    // this close can resolve.
    camera->SetValue("Zfar", float(m_Camera.zfar > 0.0 ? m_Camera.zfar : m_Camera.znear * 1e4));
    std::vector<TSampledKey<TCameraPose>> keys = m_CameraKeys;
    // A still camera gets a single key from its world pose at time 0. MakeCurve finds no change in
    // one key, so eye, target and up become constants without a case of their own.
    if (keys.empty())
        keys.push_back({0.0, false, CameraPoseOf(NodeWorldAt(*m_Animation, m_Camera.node, 0.0))});
    Vector eye, at, up;
    const std::string eyeCurve = MakeCurve(
        document, CurveName(document, base, -1, "camera_position"), keys,
        [](const TCameraPose& p) { return ToVector(p.eye); }, eye);
    const std::string atCurve = MakeCurve(
        document, CurveName(document, base, -1, "camera_lookat"), keys,
        [](const TCameraPose& p) { return ToVector(p.at); }, at);
    const std::string upCurve = MakeCurve(
        document, CurveName(document, base, -1, "camera_up"), keys,
        [](const TCameraPose& p) { return ToVector(p.up); }, up);
    Follow(*camera, "Position", eyeCurve, eye);
    Follow(*camera, "LookAt", atCurve, at);
    Follow(*camera, "UpVector", upCurve, up);
}

} // namespace Lumo

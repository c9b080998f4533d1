#pragma once
// A model's node animation and camera as its file gives them (glTF's
// conventions: right-handed, column vectors, times in seconds), and what the
// import makes of them: the placement of a drawn object and the pose of a
// camera at any time, sampled into keys. A node's world transform at a time
// is its parents' times its own translation, rotation and scale, each taken
// from its channel (STEP, LINEAR with rotations slerped, CUBICSPLINE with
// the file's tangents) or from the node's rest values.
//
// Objects are stored in their node's rest world transform (the reader bakes
// it into the vertices), so an object's placement at a time is the world at
// that time times the rest world's inverse, carried into the engine's
// left-handed space (z mirrored) and expressed as a draw's parameters:
// scaled along the object's axes, turned by yaw, pitch and roll
// (MatrixRotationYawPitchRoll) and then moved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orka::Models
{

using TMatrix4d = std::array<double, 16>; // column-major, column vectors

enum class EAnimatedProperty
{
    Translation,
    Rotation,
    Scale,
};

enum class EInterpolation
{
    Step,
    Linear,
    CubicSpline,
};

struct TAnimationChannel
{
    int node = -1;
    EAnimatedProperty property = EAnimatedProperty::Translation;
    EInterpolation interpolation = EInterpolation::Linear;
    std::vector<double> times; // seconds, non-decreasing, at least one
    // Per key 3 components (4 for a rotation, x y z w); a CUBICSPLINE key
    // holds its in-tangent, value and out-tangent in that order.
    std::vector<double> values;
};

struct TModelNode
{
    std::string name;
    int parent = -1;
    // Given as a matrix: not animated (glTF allows channels only on TRS nodes).
    bool matrix = false;
    TMatrix4d local{};                 // the rest transform
    double translation[3] = {0, 0, 0}; // the rest values of a TRS node
    double rotation[4] = {0, 0, 0, 1}; // unit quaternion x y z w
    double scale[3] = {1, 1, 1};
};

struct TModelCamera
{
    int node = -1; // -1: the model has none
    std::string name;
    double yfov = 0.8;        // radians
    double aspectRatio = 0.0; // 0: not given
    double znear = 0.1;
    double zfar = 0.0; // 0: not given (infinite)
};

struct TModelAnimation
{
    // Every node of the file (the ones outside the scene without a parent).
    std::vector<TModelNode> nodes;
    // At most one channel per node and property.
    std::vector<TAnimationChannel> channels;
    TModelCamera camera;
};

// The most keys all channels of a model may hold together.
inline constexpr std::size_t kMaxAnimationKeys = std::size_t(1) << 20;
// Sampled keys are 1 / kSampleRate apart where the parameters cannot follow
// the file's keys exactly.
inline constexpr double kSampleRate = 30.0;
// The most keys the samples of one import may hold together, and the most
// node transforms they may take to make.
inline constexpr std::size_t kMaxSampledKeys = std::size_t(1) << 20;
inline constexpr std::uint64_t kMaxSampleWork = std::uint64_t(1) << 24;

inline constexpr TMatrix4d kIdentityTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a * b.
TMatrix4d MultiplyTransforms(const TMatrix4d& a, const TMatrix4d& b);
// The transform of a glTF node's translation, rotation (normalised) and scale.
TMatrix4d ComposeTrs(const double translation[3], const double rotation[4], const double scale[3]);

// A node's world transform at a time (for one look; CAnimationSampler
// looks the channels up once for many); with `before`, STEP channels take the
// value they hold just before the time (the left limit at a key).
TMatrix4d NodeWorldAt(const TModelAnimation& animation, int node, double time, bool before = false);
// With every node at rest.
TMatrix4d NodeRestWorld(const TModelAnimation& animation, int node);

// [SECTION] sampled keys

struct TPlacement
{
    float position[3] = {0, 0, 0};
    float yawPitchRoll[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
};

struct TCameraPose
{
    float eye[3] = {0, 0, 0};
    float at[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
};

// A key of sampled values: a step holds until the next key; otherwise the
// values move in a straight line to the next key's. Two keys may share a
// time where a STEP channel jumps (the value just before, then after).
template <typename T> struct TSampledKey
{
    double time = 0.0;
    bool step = false;
    T value;
};

struct TSampledPlacement
{
    std::vector<TSampledKey<TPlacement>> keys;
    // The object's scale changes or is not 1 (a draw without scaling cannot show it).
    bool scaled = false;
    // Some key holds a shear (a non-uniform scale under a rotation), which
    // the placement shows only approximately.
    bool sheared = false;
    // The rest world cannot be undone (a scale of zero): no keys.
    bool singular = false;
};

// The pose of a camera whose node has this world transform.
TCameraPose CameraPoseOf(const TMatrix4d& world);

class CNodeEvaluator;

// Samples the nodes of one model: their channels are looked up once, and
// all samples together stay within kMaxSampledKeys keys and
// kMaxSampleWork node transforms (keys times the depth of the nodes).
class CAnimationSampler
{
public:
    explicit CAnimationSampler(const TModelAnimation& animation);
    ~CAnimationSampler();
    CAnimationSampler(const CAnimationSampler&) = delete;
    CAnimationSampler& operator=(const CAnimationSampler&) = delete;

    // True when a channel moves the node or one of its parents.
    bool IsAnimated(int node) const;

    // The placement keys of an object stored in node's rest world: keys at
    // every time a channel of the node or its parents has a key, and
    // between them at kSampleRate where the parameters do not move in
    // straight lines (samples a straight line between the file's keys
    // around them gives are left out). The yaw, pitch and roll keep to the
    // turn nearest the previous key. False with the reason when the limits
    // would be passed.
    bool SamplePlacement(int node, TSampledPlacement& out, std::string& error);
    // A camera node's pose keys in the engine's space (it looks along its
    // -z, its up is +y), in the same way.
    bool SampleCameraPose(int node, std::vector<TSampledKey<TCameraPose>>& out, std::string& error);
    // Keys the limit leaves.
    std::size_t KeysLeft() const { return m_Keys; }

private:
    std::unique_ptr<CNodeEvaluator> m_Evaluator;
    std::size_t m_Keys = kMaxSampledKeys;
    std::uint64_t m_Work = kMaxSampleWork;
};

} // namespace Orka::Models

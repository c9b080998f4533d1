/*
 * Turns keyed node translation, rotation and scale into sampled object placements and camera poses
 * in the engine's left-handed space. CNodeEvaluator finds the channels of a node and multiplies
 * local transforms up its parent chain to give a world matrix. SampleWorlds merges the key times
 * of that chain, evaluates worlds there and between them where the motion is not a straight line,
 * passes each through a convert callback, and drops samples that a straight line already gives.
 * CAnimationSampler keeps one evaluator and two allowances, m_Keys and m_Work, which its sampling
 * calls share, so what one call uses is gone for the next. The evaluator refers to the animation
 * without copying it, so the animation must outlive the sampler.
 */
#include "orka/models/ModelAnimation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace Orka::Models
{
namespace
{

constexpr TMatrix4d kIdentity = kIdentityTransform;

TMatrix4d Multiply(const TMatrix4d& a, const TMatrix4d& b)
{
    return MultiplyTransforms(a, b);
}

// The inverse of an affine transform; false when its 3x3 part is singular.
bool InvertAffine(const TMatrix4d& m, TMatrix4d& out)
{
    // Matrices are column-major: element (row, col) sits at col * 4 + row, which puts the
    // translation at 12 to 14.
    auto at = [&m](int row, int col) { return m[std::size_t(col * 4 + row)]; };
    // Cofactors of the first row; they give the determinant here and, divided by it, the first
    // column of the inverse.
    const double c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
    const double c01 = at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2);
    const double c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
    const double det = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
    double largest = 0.0;
    for (int i = 0; i < 12; ++i)
        largest = std::max(largest, std::abs(m[std::size_t(i)]));
    // The determinant grows with the cube of the entries, so the limit does too. A uniform scale
    // of 0.001 has determinant 1e-9 against a limit of 1e-21 and passes, while an all-zero 3x3
    // part fails because 0 <= 0.
    if (!std::isfinite(det) || std::abs(det) <= 1e-12 * largest * largest * largest)
        return false;
    const double inv[9] = {c00 / det,
                           (at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2)) / det,
                           (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) / det,
                           c01 / det,
                           (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) / det,
                           (at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2)) / det,
                           c02 / det,
                           (at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1)) / det,
                           (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) / det};
    out = kIdentity;
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
            out[std::size_t(col * 4 + row)] = inv[row * 3 + col];
        // The inverse must undo the translation after the 3x3 part, so its own translation is
        // minus the inverted 3x3 part times the old one.
        out[std::size_t(12 + row)] =
            -(inv[row * 3] * m[12] + inv[row * 3 + 1] * m[13] + inv[row * 3 + 2] * m[14]);
    }
    return true;
}

// The same transform in the engine's left-handed space (z mirrored on both sides).
TMatrix4d Mirrored(TMatrix4d m)
{
    // Flips the entries with exactly one index on z: 2, 6, 8, 9 and the z translation at 14. Entry
    // 10 would be negated twice, so it stays as it is.
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            if ((row == 2) != (col == 2) && row < 3)
                m[std::size_t(col * 4 + row)] = -m[std::size_t(col * 4 + row)];
    return m;
}

// [SECTION] channels

void Normalise(double q[4])
{
    // Quaternions are stored x, y, z, w. One of zero length has no direction to keep and becomes
    // the identity turn.
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (n > 0.0)
        for (int i = 0; i < 4; ++i)
            q[i] /= n;
    else
        q[0] = q[1] = q[2] = 0.0, q[3] = 1.0;
}

void Slerp(const double* a, const double* b, double u, double out[4])
{
    // Works on copies, since the inputs point into the channel's stored values and need not be of
    // unit length.
    double qa[4] = {a[0], a[1], a[2], a[3]}, qb[4] = {b[0], b[1], b[2], b[3]};
    Normalise(qa);
    Normalise(qb);
    double dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
    if (dot < 0.0) // the shorter way round
    {
        for (double& v : qb)
            v = -v;
        dot = -dot;
    }
    double wa = 1.0 - u, wb = u;
    // As the angle nears zero so does its sine, and the division would blow up. Above 0.9995
    // (about 1.8 degrees between the quaternions) the plain linear weights are close enough, and
    // the final Normalise restores unit length.
    if (dot < 0.9995)
    {
        const double angle = std::acos(std::min(dot, 1.0));
        const double s = std::sin(angle);
        wa = std::sin((1.0 - u) * angle) / s;
        wb = std::sin(u * angle) / s;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = wa * qa[i] + wb * qb[i];
    Normalise(out);
}

int Components(EAnimatedProperty property)
{
    return property == EAnimatedProperty::Rotation ? 4 : 3;
}

// The channel's value at a time into out (3 or 4 components).
void ChannelValue(const TAnimationChannel& c, double time, bool before, double out[4])
{
    const int n = Components(c.property);
    const bool cubic = c.interpolation == EInterpolation::CubicSpline;
    // A cubic key stores in-tangent, value and out-tangent in a row. For a rotation that is 12
    // numbers a key, so the value of key 2 starts at 2 * 12 + 4 = 28.
    const std::size_t stride = std::size_t(n) * (cubic ? 3 : 1);
    const std::size_t offset = cubic ? std::size_t(n) : 0; // the value after the in-tangent
    auto value = [&](std::size_t key) { return c.values.data() + key * stride + offset; };
    const std::size_t keys = c.times.size();
    // The last key at or before the time (before: strictly before, for a step).
    const bool left = before && c.interpolation == EInterpolation::Step;
    // With keys at 0, 1 and 2 and time 1, upper_bound gives next = 2 and so key 1; lower_bound
    // gives next = 1 and so key 0, the value a step held until then. The times must be sorted.
    const auto it = left ? std::lower_bound(c.times.begin(), c.times.end(), time)
                         : std::upper_bound(c.times.begin(), c.times.end(), time);
    const std::size_t next = std::size_t(it - c.times.begin());
    // Times before the first key take the first value and times from the last key on take the
    // last, so nothing is extrapolated. There must be at least one key, which CNodeEvaluator
    // ensures by not indexing empty channels.
    if (next == 0 || next >= keys || c.interpolation == EInterpolation::Step)
    {
        const std::size_t key = next == 0 ? 0 : next - 1;
        std::copy(value(key), value(key) + n, out);
        if (n == 4)
            Normalise(out);
        return;
    }
    const std::size_t key = next - 1;
    const double dt = c.times[next] - c.times[key];
    const double u = dt > 0.0 ? (time - c.times[key]) / dt : 1.0;
    if (c.interpolation == EInterpolation::Linear)
    {
        if (n == 4)
            Slerp(value(key), value(next), u, out);
        else
            for (int i = 0; i < n; ++i)
                out[i] = value(key)[i] + (value(next)[i] - value(key)[i]) * u;
        return;
    }
    // Cubic Hermite with the key's out-tangent and the next key's in-tangent,
    // both per second.
    const double u2 = u * u, u3 = u2 * u;
    // value() points at the middle of the key's triple, so the out-tangent is n numbers on and the
    // next key's in-tangent n numbers back. At u = 0.5 the values weigh 0.5 each and the tangents
    // 0.125 * dt and -0.125 * dt.
    const double* outTangent = value(key) + n;
    const double* inTangent = value(next) - n;
    for (int i = 0; i < n; ++i)
        out[i] = (2 * u3 - 3 * u2 + 1) * value(key)[i] + (u3 - 2 * u2 + u) * dt * outTangent[i] +
                 (-2 * u3 + 3 * u2) * value(next)[i] + (u3 - u2) * dt * inTangent[i];
    if (n == 4)
        Normalise(out);
}

} // namespace

// The channels of each node, by property; -1 for none.
class CNodeEvaluator
{
public:
    // Keeps a reference to the animation and stores channel indices, not copies.
    explicit CNodeEvaluator(const TModelAnimation& animation)
        : m_Animation(animation), m_Channels(animation.nodes.size(), {-1, -1, -1})
    {
        for (std::size_t i = 0; i < animation.channels.size(); ++i)
        {
            const TAnimationChannel& c = animation.channels[i];
            // A channel without keys or with a node out of range is left out. When two channels
            // drive the same property of a node, the later one wins. The property's enum value is
            // the array index, so it must lie in 0 to 2.
            if (c.node >= 0 && std::size_t(c.node) < m_Channels.size() && !c.times.empty())
                m_Channels[std::size_t(c.node)][std::size_t(c.property)] = int(i);
        }
    }

    bool Exists(int node) const { return node >= 0 && std::size_t(node) < m_Channels.size(); }

    // The node and its parents, the node first (bounded: the reader refuses cycles).
    std::vector<int> Chain(int node) const
    {
        std::vector<int> chain;
        // The walk ends at a parent that Exists refuses. The size test stops a loop of parents
        // too: with 3 nodes the chain never grows past 4 entries. An unknown start node gives an
        // empty chain, hence an identity world.
        for (int n = node; Exists(n) && chain.size() <= m_Channels.size();
             n = m_Animation.nodes[std::size_t(n)].parent)
            chain.push_back(n);
        return chain;
    }

    const TAnimationChannel* Channel(int node, EAnimatedProperty property) const
    {
        // The node is not checked here; callers pass nodes that come from Chain or have gone
        // through Exists.
        const int index = m_Channels[std::size_t(node)][std::size_t(property)];
        return index < 0 ? nullptr : &m_Animation.channels[std::size_t(index)];
    }

    std::vector<const TAnimationChannel*> ChainChannels(int node) const
    {
        std::vector<const TAnimationChannel*> channels;
        for (int n : Chain(node))
            for (EAnimatedProperty p : {EAnimatedProperty::Translation, EAnimatedProperty::Rotation,
                                        EAnimatedProperty::Scale})
                if (const TAnimationChannel* c = Channel(n, p))
                    channels.push_back(c);
        return channels;
    }

    TMatrix4d Local(int node, double time, bool before, bool rest) const
    {
        const TModelNode& n = m_Animation.nodes[std::size_t(node)];
        // A node given as a matrix keeps it, whatever channels target the node.
        if (n.matrix)
            return n.local;
        // Starts from the rest values, so a property without a channel keeps its rest value while
        // others move. The arrays have four slots because ChannelValue takes an output of that
        // size.
        double t[4] = {n.translation[0], n.translation[1], n.translation[2], 0};
        double r[4] = {n.rotation[0], n.rotation[1], n.rotation[2], n.rotation[3]};
        double s[4] = {n.scale[0], n.scale[1], n.scale[2], 0};
        bool animated = false;
        if (!rest)
            for (EAnimatedProperty p : {EAnimatedProperty::Translation, EAnimatedProperty::Rotation,
                                        EAnimatedProperty::Scale})
                if (const TAnimationChannel* c = Channel(node, p))
                {
                    ChannelValue(*c, time, before,
                                 p == EAnimatedProperty::Translation ? t
                                 : p == EAnimatedProperty::Rotation  ? r
                                                                     : s);
                    animated = true;
                }
        // Without channels the stored local matrix is returned as it is, not composed again.
        return animated ? ComposeTrs(t, r, s) : n.local;
    }

    TMatrix4d World(int node, double time, bool before, bool rest = false) const
    {
        TMatrix4d world = kIdentity;
        // The chain runs from the node up to its root, so each parent multiplies on the left of
        // what has been gathered below it.
        for (int n : Chain(node))
            world = Multiply(Local(n, time, before, rest), world);
        return world;
    }

private:
    const TModelAnimation& m_Animation;
    std::vector<std::array<int, 3>> m_Channels;
};

namespace
{

// [SECTION] sampling

enum class ESegment
{
    // The order of the values matters: segment() combines channels with std::max, so the most
    // demanding one must come last.
    Step,    // nothing moves between the keys
    Linear,  // only translations move, in straight lines
    Sampled, // anything else
};

// The two vectors run in parallel: inner[i] belongs to keys[i], and add() extends both together.
template <typename T> struct TSampler
{
    std::vector<TSampledKey<T>> keys;
    // Per key: a sample between the file's keys (may be left out).
    std::vector<char> inner;
};

// Keys at the times of the chain's keys and samples between them, each
// world made a value by convert(world, previous value or null).
template <typename T, typename F>
bool SampleWorlds(const CNodeEvaluator& evaluator, int node, std::size_t& budget,
                  std::uint64_t& work, std::vector<TSampledKey<T>>& out, std::string& error,
                  F&& convert, bool (*straight)(const T&, const T&, const T&, double))
{
    // Returns false with an error when either allowance runs out; out is then left untouched, but
    // what was used is not given back. A chain without channels has no times and succeeds with no
    // keys.
    const std::vector<const TAnimationChannel*> channels = evaluator.ChainChannels(node);
    // Each world costs a transform per node of the chain.
    const std::uint64_t depth = evaluator.Chain(node).size();
    std::vector<double> times;
    for (const TAnimationChannel* c : channels)
        times.insert(times.end(), c->times.begin(), c->times.end());
    // Channels often share key times. Sorting and removing equal ones yields strictly rising
    // times, so each span below is greater than zero.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    auto segment = [&](std::size_t i)
    {
        ESegment kind = ESegment::Step;
        for (const TAnimationChannel* c : channels)
        {
            // A channel holds its end values outside its own keys. One keyed from 1 to 2 adds
            // nothing to the segment from 0 to 1, since its first time is >= 1.
            if (c->times.front() >= times[i + 1] || c->times.back() <= times[i] ||
                c->interpolation == EInterpolation::Step)
                continue; // does not move between these keys
            // With the turns and scales of the chain at rest, the world position is a sum of
            // linearly moving parts and is linear itself, even if several nodes move. Two end keys
            // then suffice.
            if (c->property == EAnimatedProperty::Translation &&
                c->interpolation == EInterpolation::Linear)
                kind = std::max(kind, ESegment::Linear);
            else
                kind = ESegment::Sampled;
        }
        return kind;
    };

    TSampler<T> sampler;
    auto add = [&](double time, bool before, bool step, bool inner)
    {
        // The pointer into keys is only used by convert, which finishes before push_back can move
        // the elements.
        const T* previous = sampler.keys.empty() ? nullptr : &sampler.keys.back().value;
        sampler.keys.push_back(
            {time, step, convert(evaluator.World(node, time, before), previous)});
        sampler.inner.push_back(inner ? 1 : 0);
    };
    auto overBudget = [&]()
    {
        error = "the animation needs more than " + std::to_string(kMaxSampledKeys) +
                " keys (sampled at " + std::to_string(int(kSampleRate)) + " a second)";
        return false;
    };
    ESegment last = ESegment::Step;
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        const double t = times[i];
        // Work is charged before the worlds are evaluated, at a flat three chains per key time: 12
        // for a chain of 4 nodes. Testing first keeps the unsigned subtraction from wrapping.
        if (work < 3 * depth)
        {
            error = "the animation is too large to import (more than " +
                    std::to_string(kMaxSampleWork) + " node transforms to sample)";
            return false;
        }
        work -= 3 * depth;
        // After a step the value it holds is the one just before the jump.
        if (i > 0 && last != ESegment::Step &&
            evaluator.World(node, t, true) != evaluator.World(node, t, false))
        {
            // Here a step channel jumps while something else was moving. Two keys then share the
            // time t: this one ends the motion at the old value and the next starts from the new
            // one. After a segment that only held still, the previous key already holds the old
            // value.
            if (budget == 0)
                return overBudget();
            --budget;
            add(t, true, true, false); // the value a step leaves, just before it jumps
        }
        // The last time has no segment after it; Linear keeps its key from being marked as a step
        // and adds no samples.
        const ESegment kind = i + 1 < times.size() ? segment(i) : ESegment::Linear;
        last = kind;
        if (budget == 0)
            return overBudget();
        --budget;
        add(t, false, kind == ESegment::Step, false);
        if (kind != ESegment::Sampled)
            continue;
        const double span = times[i + 1] - t;
        // The number of equal parts, so there are count - 1 samples inside. At a rate of 30, a
        // span of 0.25 gives ceil(7.5) = 8 parts and 7 samples, 0.03125 apart.
        const double count = std::ceil(span * kSampleRate);
        // Compared as doubles and negated so that a huge or NaN count is refused before the cast
        // to size_t, which could not represent it.
        if (!(count - 1.0 < double(budget)))
            return overBudget();
        const std::size_t samples = std::size_t(count);
        if (double(work) < (count - 1.0) * double(depth))
        {
            error = "the animation is too large to import (more than " +
                    std::to_string(kMaxSampleWork) + " node transforms to sample)";
            return false;
        }
        work -= std::uint64_t(samples - 1) * depth;
        // Stops short of the segment's end, whose key the next round of the outer loop adds.
        for (std::size_t j = 1; j < samples; ++j)
            add(t + span * double(j) / double(samples), false, false, true);
        budget -= samples - 1;
    }

    // A run of samples that all lie on the straight line between the file's
    // keys around them is left out (a turn about one axis at an even speed).
    out.clear();
    // i always stands on a key that is not a sample, and end finds the next such key. For key,
    // three samples, key, end is i + 4; if all three lie on the line they are dropped and 3 keys
    // go back to the budget.
    for (std::size_t i = 0; i < sampler.keys.size();)
    {
        out.push_back(sampler.keys[i]);
        std::size_t end = i + 1;
        while (end < sampler.keys.size() && sampler.inner[end])
            ++end;
        if (end == i + 1 || end >= sampler.keys.size())
        {
            i = end;
            continue;
        }
        // When a jump follows, b is the key with the value just before it, so the samples are
        // measured against the motion they belong to.
        const TSampledKey<T>& a = sampler.keys[i];
        const TSampledKey<T>& b = sampler.keys[end];
        bool onLine = true;
        for (std::size_t j = i + 1; j < end && onLine; ++j)
            onLine = straight(a.value, b.value, sampler.keys[j].value,
                              (sampler.keys[j].time - a.time) / (b.time - a.time));
        if (!onLine)
            out.insert(out.end(), sampler.keys.begin() + std::ptrdiff_t(i + 1),
                       sampler.keys.begin() + std::ptrdiff_t(end));
        else
            budget += end - i - 1;
        i = end;
    }
    return true;
}

// u is the fraction of the way from a to b. The tolerance is absolute near zero and grows with the
// value: 1e-5 at 0, about 1e-3 at 100.
bool Near(const float* a, const float* b, const float* v, double u)
{
    for (int i = 0; i < 3; ++i)
    {
        const double line = a[i] + (double(b[i]) - a[i]) * u;
        if (std::abs(line - v[i]) > 1e-5 * (1.0 + std::abs(line)))
            return false;
    }
    return true;
}

// Angles are compared as plain numbers, which works because YawPitchRoll keeps them continuous
// from key to key instead of wrapping at half a turn.
bool PlacementStraight(const TPlacement& a, const TPlacement& b, const TPlacement& v, double u)
{
    return Near(a.position, b.position, v.position, u) &&
           Near(a.yawPitchRoll, b.yawPitchRoll, v.yawPitchRoll, u) &&
           Near(a.scale, b.scale, v.scale, u);
}

// A turn carries at and up along arcs, so its samples stay unless the bend is within Near's
// tolerance.
bool PoseStraight(const TCameraPose& a, const TCameraPose& b, const TCameraPose& v, double u)
{
    return Near(a.eye, b.eye, v.eye, u) && Near(a.at, b.at, v.at, u) && Near(a.up, b.up, v.up, u);
}

// The angle plus whole turns nearest to `near`.
double NearestTurn(double angle, double near)
{
    constexpr double kTurn = 2.0 * std::numbers::pi;
    // For angle -3.1 and near 3.1 the quotient is about 0.99 and rounds to one turn, giving about
    // 3.18 rather than a jump of nearly a full turn back.
    return angle + kTurn * std::round((near - angle) / kTurn);
}

// Yaw, pitch and roll of a rotation given by the rows of its row-vector
// matrix (MatrixRotationYawPitchRoll's convention), the one of its two
// forms and whole turns nearest the previous angles.
void YawPitchRoll(const double r[3][3], const float* previous, float out[3])
{
    // Rounding can push the entry slightly past 1, where asin would return NaN.
    const double pitch = std::asin(std::clamp(-r[2][1], -1.0, 1.0));
    double yaw, roll;
    if (std::cos(pitch) > 1e-6)
    {
        yaw = std::atan2(r[2][0], r[2][2]);
        roll = std::atan2(r[0][1], r[1][1]);
    }
    else
    {
        // Looking straight up or down, yaw and roll turn about the same axis and cannot be told
        // apart, so roll is set to zero and yaw takes the whole turn.
        yaw = std::atan2(-r[0][2], r[0][0]);
        roll = 0.0;
    }
    double best[3] = {yaw, pitch, roll};
    if (previous != nullptr)
    {
        // Both triples give the same rotation. After (0, 1.5, 0), a pitch of 1.6 is read back as
        // about (pi, 1.54, pi); the second form less whole turns is (0, 1.6, 0), which carries on
        // smoothly.
        const double forms[2][3] = {
            {yaw, pitch, roll},
            {yaw + std::numbers::pi, std::numbers::pi - pitch, roll + std::numbers::pi}};
        double bestDistance = -1.0;
        for (const auto& form : forms)
        {
            double candidate[3], distance = 0.0;
            for (int i = 0; i < 3; ++i)
            {
                candidate[i] = NearestTurn(form[i], previous[i]);
                distance += std::abs(candidate[i] - previous[i]);
            }
            // The small margin lets the first form win a tie, so rounding noise does not switch
            // between them.
            if (bestDistance < 0.0 || distance < bestDistance - 1e-9)
            {
                std::copy(candidate, candidate + 3, best);
                bestDistance = distance;
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        out[i] = float(best[i]);
}

} // namespace

// The product a * b in column-major storage: applied to a point, b acts first and then a.
TMatrix4d MultiplyTransforms(const TMatrix4d& a, const TMatrix4d& b)
{
    TMatrix4d r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[std::size_t(k * 4 + row)] * b[std::size_t(c * 4 + k)];
            r[std::size_t(c * 4 + row)] = s;
        }
    return r;
}

// Scales first, then turns, then moves. The quaternion need not be of unit length, and a zero one
// yields no turn, since all its products vanish.
TMatrix4d ComposeTrs(const double translation[3], const double rotation[4], const double scale[3])
{
    double q[4] = {rotation[0], rotation[1], rotation[2], rotation[3]};
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (n > 0.0)
        for (double& v : q)
            v /= n;
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // The rotation matrix of the unit quaternion, its columns scaled.
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                         2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                         2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    TMatrix4d m = kIdentity;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m[std::size_t(c * 4 + row)] = r[c * 3 + row] * scale[c];
    for (int row = 0; row < 3; ++row)
        m[std::size_t(12 + row)] = translation[row];
    return m;
}

// Indexes the channels afresh on each call; for many times on one animation a CAnimationSampler
// does that once.
TMatrix4d NodeWorldAt(const TModelAnimation& animation, int node, double time, bool before)
{
    return CNodeEvaluator(animation).World(node, time, before);
}

TMatrix4d NodeRestWorld(const TModelAnimation& animation, int node)
{
    return CNodeEvaluator(animation).World(node, 0.0, false, true);
}

CAnimationSampler::CAnimationSampler(const TModelAnimation& animation)
    : m_Evaluator(std::make_unique<CNodeEvaluator>(animation))
{
}

// Defined here, where CNodeEvaluator is complete, as the unique_ptr needs that to delete it.
CAnimationSampler::~CAnimationSampler() = default;

// A node also counts as animated when only one of its parents has a channel.
bool CAnimationSampler::IsAnimated(int node) const
{
    return m_Evaluator->Exists(node) && !m_Evaluator->ChainChannels(node).empty();
}

// Placements are relative to the rest pose, not absolute: a node resting at x = 2 and moved to x =
// 5 gets position 3. If the rest world cannot be inverted there is no such relation, so the call
// succeeds with singular set and no keys.
bool CAnimationSampler::SamplePlacement(int node, TSampledPlacement& out, std::string& error)
{
    out = {};
    error.clear();
    TMatrix4d restInverse;
    if (!InvertAffine(m_Evaluator->World(node, 0.0, false, true), restInverse))
    {
        out.singular = true;
        return true;
    }
    auto convert = [&](const TMatrix4d& world, const TPlacement* previous)
    {
        const TMatrix4d m = Mirrored(Multiply(world, restInverse));
        TPlacement p;
        // The rows of the row-vector matrix are the columns here; a row's
        // length is the scale along that axis.
        double rows[3][3];
        for (int i = 0; i < 3; ++i)
        {
            double length = 0.0;
            for (int j = 0; j < 3; ++j)
                length += m[std::size_t(i * 4 + j)] * m[std::size_t(i * 4 + j)];
            length = std::sqrt(length);
            // A row of zero length stays zero, with scale 0, and is caught by the degenerate test
            // below.
            for (int j = 0; j < 3; ++j)
                rows[i][j] = length > 0.0 ? m[std::size_t(i * 4 + j)] / length : 0.0;
            p.scale[i] = float(length);
            p.position[i] = float(m[std::size_t(12 + i)]);
        }
        auto dot = [](const double* a, const double* b)
        { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
        auto cross = [](const double* a, const double* b, double* c)
        {
            c[0] = a[1] * b[2] - a[2] * b[1];
            c[1] = a[2] * b[0] - a[0] * b[2];
            c[2] = a[0] * b[1] - a[1] * b[0];
        };
        double c[3];
        cross(rows[1], rows[2], c);
        // A rotation's axes satisfy row 1 x row 2 = row 0; a negative dot product means one axis
        // is mirrored. Negating both the row and its scale leaves their product unchanged and
        // makes the rows a proper rotation.
        if (dot(c, rows[0]) < 0.0) // a mirror: the first axis is scaled negatively
        {
            p.scale[0] = -p.scale[0];
            for (double& v : rows[0])
                v = -v;
        }
        const bool degenerate =
            std::min({std::abs(p.scale[0]), std::abs(p.scale[1]), std::abs(p.scale[2])}) < 1e-9f;
        if (!degenerate &&
            (std::abs(dot(rows[0], rows[1])) > 1e-4 || std::abs(dot(rows[0], rows[2])) > 1e-4 ||
             std::abs(dot(rows[1], rows[2])) > 1e-4))
        {
            // A shear: the nearest turn that keeps the last axis.
            out.sheared = true;
            // Takes out of the second axis its part along the third, then rebuilds the first as
            // their cross product, so YawPitchRoll gets perpendicular rows. The scales keep the
            // lengths measured before.
            const double along = dot(rows[1], rows[2]);
            for (int j = 0; j < 3; ++j)
                rows[1][j] -= along * rows[2][j];
            const double length = std::sqrt(dot(rows[1], rows[1]));
            for (double& v : rows[1])
                v /= length;
            cross(rows[1], rows[2], rows[0]);
        }
        if (degenerate)
        {
            // Flattened: keep the last turn, which no one can see now.
            for (int i = 0; i < 3; ++i)
                p.yawPitchRoll[i] = previous ? previous->yawPitchRoll[i] : 0.0f;
        }
        else
            YawPitchRoll(rows, previous ? previous->yawPitchRoll : nullptr, p.yawPitchRoll);
        // One factor away from 1 at any evaluated time sets the flag, a mirror's -1 included.
        for (float s : p.scale)
            out.scaled |= std::abs(s - 1.0f) > 1e-6f;
        return p;
    };
    return SampleWorlds<TPlacement>(*m_Evaluator, node, m_Keys, m_Work, out.keys, error, convert,
                                    &PlacementStraight);
}

TCameraPose CameraPoseOf(const TMatrix4d& world)
{
    // Points and directions of the camera's own space, carried into the
    // engine's: its -z looks forward (the mirror turns it into +z of m).
    const TMatrix4d m = Mirrored(world);
    // For an identity world this gives eye (0, 0, 0), at (0, 0, 1) and up (0, 1, 0). Dividing by
    // the lengths takes out any scale, so at is one unit from the eye.
    TCameraPose pose;
    double forward[3], up[3], fl = 0.0, ul = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        forward[i] = m[std::size_t(8 + i)];
        up[i] = m[std::size_t(4 + i)];
        fl += forward[i] * forward[i];
        ul += up[i] * up[i];
    }
    fl = std::sqrt(fl), ul = std::sqrt(ul);
    for (int i = 0; i < 3; ++i)
    {
        pose.eye[i] = float(m[std::size_t(12 + i)]);
        pose.at[i] = float(m[std::size_t(12 + i)] + (fl > 0.0 ? forward[i] / fl : 0.0));
        pose.up[i] = float(ul > 0.0 ? up[i] / ul : (i == 1 ? 1.0 : 0.0));
    }
    // A flattened world may leave no forward direction; looking along +z keeps at apart from eye.
    // The up vector falls back to +y in the same way.
    if (fl == 0.0)
        pose.at[2] = pose.eye[2] + 1.0f;
    return pose;
}

// Unlike SamplePlacement, this gives absolute poses. Directions do not wrap as angles do, so the
// previous value is not needed.
bool CAnimationSampler::SampleCameraPose(int node, std::vector<TSampledKey<TCameraPose>>& out,
                                         std::string& error)
{
    auto convert = [](const TMatrix4d& world, const TCameraPose*) { return CameraPoseOf(world); };
    return SampleWorlds<TCameraPose>(*m_Evaluator, node, m_Keys, m_Work, out, error, convert,
                                     &PoseStraight);
}

} // namespace Orka::Models

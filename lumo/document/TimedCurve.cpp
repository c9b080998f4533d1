/*
 * Holds a curve's keys in time order, publishes the curve's value as parameter sources and turns
 * keys into text and back. A read through a source goes to CurrentValue, which takes the tempo
 * from the current document and the time from the evaluation context, converts to the curve's own
 * axis and evaluates there. The edits keep the keys sorted, unused components at 0, and end in
 * Touch, which takes a new stamp from a counter shared by all curves.
 */
#include "lumo/document/TimedCurve.h"

#include "lumo/document/Document.h"
#include "orka/patterns/Runable.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace Lumo
{
namespace
{
using Orka::Patterns::CRunable;
using Vector = Orka::Math::TVector3<float>;

float& Component(Vector& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// Keeps the first `components` components, the others 0.
Vector Truncated(Vector v, int components)
{
    // With 2 components only z is cleared, with 3 nothing is.
    for (int i = components; i < 3; ++i)
        Component(v, i) = 0.0f;
    return v;
}

template <typename T> void AppendNumber(std::string& out, T value)
{
    // The shortest exact form of a double needs at most 24 characters, so the buffer cannot run
    // out.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Reads a number from the front of the text and drops it from there only on success. from_chars
// also accepts "inf" and "nan", hence the check for a finite value; it skips no leading spaces, so
// separators must be matched by Expect.
template <typename T> bool ParseNumber(std::string_view& text, T& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return false;
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return true;
}

bool Expect(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}
// The one count of stamps (the document lives on one thread; atomic all
// the same, it costs nothing here).
std::atomic<std::uint64_t> g_Stamps{0};
} // namespace

std::uint64_t CTimedCurve::LatestStamp()
{
    return g_Stamps.load(std::memory_order_relaxed);
}

void CTimedCurve::Touch()
{
    // fetch_add returns the count before the addition, so the 1 is added again to get this curve's
    // own number. The first stamp is 1.
    m_Stamp = g_Stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

CTimedCurve::~CTimedCurve()
{
    // The number itself goes with the curve; taking it moves LatestStamp on, so a reader that
    // compares it notices that a curve is gone.
    Touch();
}

CTimedCurve::CTimedCurve()
{
    Touch();
    using Self = CTimedCurve;
    AddOwnedSource<Vector>("v",
                           std::make_unique<CRunable<Vector, Self>>(this, &Self::CurrentValue));
    AddOwnedSource<float>("x", std::make_unique<CRunable<float, Self>>(this, &Self::CurrentX));
    AddOwnedSource<float>("y", std::make_unique<CRunable<float, Self>>(this, &Self::CurrentY));
    AddOwnedSource<float>("z", std::make_unique<CRunable<float, Self>>(this, &Self::CurrentZ));
}

Vector CTimedCurve::Evaluate(const STempo& tempo, double seconds) const
{
    // At 120 BPM, 1.5 seconds is evaluated at beat 3; without a BPM the time passes through
    // unchanged.
    return EvaluateAt(SecondsToBeats(tempo, seconds));
}

std::size_t CTimedCurve::AddKey(const STimedKey& key)
{
    STimedKey k = key;
    k.value = Truncated(k.value, m_Components);
    // Finds the first key later than the new one, which puts it behind its equals: adding time 2
    // to keys at 1, 2, 2, 3 gives index 3.
    const auto at = std::upper_bound(m_Keys.begin(), m_Keys.end(), k.time,
                                     [](double t, const STimedKey& e) { return t < e.time; });
    // The index before the insertion: it may move the keys to a new buffer.
    const auto index = static_cast<std::size_t>(at - m_Keys.begin());
    m_Keys.insert(at, k);
    Touch();
    return index;
}

std::size_t CTimedCurve::MoveKey(std::size_t index, double time, const Vector& value)
{
    if (index >= m_Keys.size())
        return std::numeric_limits<std::size_t>::max();
    STimedKey key = m_Keys[index];
    key.time = time;
    key.value = value;
    // Taking the key out and adding it again restores the order, and the returned index counts
    // without the old slot: of keys at 0, 1, 2, moving the first to 1.5 returns 1.
    m_Keys.erase(m_Keys.begin() + static_cast<std::ptrdiff_t>(index));
    return AddKey(key);
}

bool CTimedCurve::SetKind(std::size_t index, ETimedKind kind)
{
    if (index >= m_Keys.size())
        return false;
    m_Keys[index].kind = kind;
    Touch();
    return true;
}

bool CTimedCurve::RemoveKey(std::size_t index)
{
    if (index >= m_Keys.size())
        return false;
    m_Keys.erase(m_Keys.begin() + static_cast<std::ptrdiff_t>(index));
    Touch();
    return true;
}

bool CTimedCurve::SetKeys(std::vector<STimedKey> keys)
{
    // Checked before anything is touched, so a refusal leaves keys and stamp as they were. Equal
    // times pass.
    if (!std::ranges::is_sorted(keys, {}, &STimedKey::time))
        return false;
    for (STimedKey& key : keys)
        key.value = Truncated(key.value, m_Components);
    m_Keys = std::move(keys);
    Touch();
    return true;
}

void CTimedCurve::SetComponents(int components)
{
    // Narrowing loses data for good: going from 3 components to 1 and back leaves y and z at 0.
    m_Components = std::clamp(components, 1, 3);
    for (STimedKey& key : m_Keys)
        key.value = Truncated(key.value, m_Components);
    Touch();
}

Vector CTimedCurve::CurrentValue()
{
    // Without a document there is no tempo to convert the demo time with, so the curve is read at
    // 0 on its own axis.
    const CDocument* document = GetDocument();
    return document ? Evaluate(document->GetTempo(), m_Evaluation->demoTime) : EvaluateAt(0.0);
}

float CTimedCurve::CurrentX()
{
    return CurrentValue().x;
}

float CTimedCurve::CurrentY()
{
    return CurrentValue().y;
}

float CTimedCurve::CurrentZ()
{
    return CurrentValue().z;
}

// [SECTION] text form

std::string EncodeTimedKeys(const std::vector<STimedKey>& keys, int components)
{
    components = std::clamp(components, 1, 3);
    std::string out;
    out.reserve(keys.size() * 24);
    for (const STimedKey& key : keys)
    {
        AppendNumber(out, key.time);
        Vector value = key.value;
        for (int i = 0; i < components; ++i)
        {
            out += ' ';
            AppendNumber(out, Component(value, i));
        }
        out += ' ';
        out += TimedKindName(key.kind);
        out += '\n';
    }
    return out;
}

bool DecodeTimedKeys(std::string_view text, int components, std::vector<STimedKey>& keys,
                     std::string& reason)
{
    keys.clear();
    if (components < 1 || components > 3)
    {
        reason = "timed keys with " + std::to_string(components) + " components";
        return false;
    }
    // Keys gather here and reach the caller only once the whole text is read. With 2 components
    // the line "1.5 2 0.5 linear" becomes time 1.5, value (2, 0.5, 0), kind linear.
    std::vector<STimedKey> read;
    std::size_t line = 1;
    auto fail = [&](std::string_view what)
    {
        reason = "timed key " + std::to_string(line) + ": " + std::string(what);
        return false;
    };
    while (!text.empty())
    {
        STimedKey key;
        if (!ParseNumber(text, key.time))
            return fail("bad time");
        for (int i = 0; i < components; ++i)
            if (!Expect(text, ' ') || !ParseNumber(text, Component(key.value, i)))
                return fail("bad value");
        if (!Expect(text, ' '))
            return fail("no interpolation");
        const std::size_t end = text.find('\n');
        // The last line needs its newline too, as EncodeTimedKeys writes it.
        if (end == std::string_view::npos)
            return fail("unterminated");
        const auto kind = TimedKindFromName(text.substr(0, end));
        if (!kind)
            return fail("unknown interpolation");
        key.kind = *kind;
        text.remove_prefix(end + 1);
        if (!read.empty() && key.time < read.back().time)
            return fail("out of time order");
        // Tested before the push, so exactly kMaxTimedKeys keys are accepted and the next one
        // fails.
        if (read.size() == kMaxTimedKeys)
            return fail("more than " + std::to_string(kMaxTimedKeys) + " keys");
        read.push_back(key);
        ++line;
    }
    keys = std::move(read);
    return true;
}

} // namespace Lumo

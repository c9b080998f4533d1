#pragma once
// A timed-key curve: keys at times (beats when the demo has a BPM, seconds
// otherwise) with a value of one to three components and the interpolation
// to the next key. Like a curve it publishes "v" (the value) and "x", "y",
// "z" (its components), computed at every read at the demo time of its
// evaluation context (under the current document's tempo), so any
// parameter bound to it (".Name.x") follows it. Its name is its key in the
// document's registry.

#include "lumo/document/EvaluationContext.h"
#include "lumo/document/Tempo.h"
#include "lumo/document/TimedKeys.h"
#include "orka/patterns/Parametrizable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo
{

class CTimedCurve : public Orka::Patterns::CParametrizable
{
public:
    CTimedCurve();
    ~CTimedCurve() override;
    CTimedCurve(const CTimedCurve&) = delete;
    CTimedCurve& operator=(const CTimedCurve&) = delete;

    // The value at a time on the curve's own axis (beats or seconds).
    Orka::Math::TVector3<float> EvaluateAt(double curveTime) const
    {
        return EvaluateTimedKeys(m_Keys, curveTime);
    }
    // The value at a demo time in seconds under a tempo.
    Orka::Math::TVector3<float> Evaluate(const STempo& tempo, double seconds) const;

    const std::vector<STimedKey>& GetKeys() const { return m_Keys; }
    // Inserts the key after any keys at the same time; its index.
    std::size_t AddKey(const STimedKey& key);
    // Moves key index to a new time and value, keeping the keys sorted; the
    // key's new index, or -1 (as size_t max) if there is no such key.
    std::size_t MoveKey(std::size_t index, double time, const Orka::Math::TVector3<float>& value);
    bool SetKind(std::size_t index, ETimedKind kind);
    bool RemoveKey(std::size_t index);
    // Replaces all keys; false (and nothing changed) unless sorted by time.
    bool SetKeys(std::vector<STimedKey> keys);

    // How many components the values have: 1, 2 or 3. Only the first ones
    // are saved; the others read 0.
    int GetComponents() const { return m_Components; }
    void SetComponents(int components);

    // Tells one state of the keys from another without comparing them: a
    // number from one process-wide count, taken anew by every change, so no
    // two states of any curves share one (a curve made after another was
    // freed included).
    std::uint64_t GetStamp() const { return m_Stamp; }
    // The last number taken: it grows whenever any timed curve is made,
    // changed or freed.
    static std::uint64_t LatestStamp();

private:
    void Touch();

    Orka::Math::TVector3<float> CurrentValue();
    float CurrentX();
    float CurrentY();
    float CurrentZ();

    std::vector<STimedKey> m_Keys;
    int m_Components = 1;
    EvaluationContextPtr m_Evaluation = CurrentEvaluationContext();
    std::uint64_t m_Stamp = 0;
};

// [SECTION] the keys as text, as the demo file stores them
// One key per line: time, then `components` values, then the kind's name,
// separated by single spaces; numbers in their shortest exact form, so a
// save and load gives the same keys bit for bit.
std::string EncodeTimedKeys(const std::vector<STimedKey>& keys, int components);
// The most keys a curve's text may hold (about 32 MiB of keys).
inline constexpr std::size_t kMaxTimedKeys = std::size_t(1) << 20;
// False with a reason for text that is not such a list of at most
// kMaxTimedKeys keys sorted by time with finite numbers (keys is then left
// empty).
bool DecodeTimedKeys(std::string_view text, int components, std::vector<STimedKey>& keys,
                     std::string& reason);

} // namespace Lumo

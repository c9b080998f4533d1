#pragma once
// Moving timed-key curves in time as a whole: an imported animation is
// hundreds of keys, placed where the demo needs it by one shift of all its
// curves rather than key by key.

#include <string>
#include <vector>

namespace Lumo
{

class CDocument;

// The group a timed-key curve belongs to by its name: the longest group
// whose TimedCurvePrefix begins it (a model import names its curves
// "<group>_<node>_..."); empty when none does.
std::string TimedCurveGroup(const CDocument& document, const std::string& curveName);
// What the names of a group's timed curves begin with: the group's name with
// its dots made '_' (a dot would read as a component in bindings), then '_'.
std::string TimedCurvePrefix(const std::string& group);
// The timed-key curves that belong to the group so: every curve a model
// import made for its nodes and camera.
std::vector<std::string> GroupTimedCurves(const CDocument& document, const std::string& group);

// Moves every key of the named curves by `delta` on their own axis (beats
// when the demo has a BPM, seconds otherwise), keeping their values and
// kinds. False with a reason, and no curve changed, when a name is not a
// timed-key curve, the delta is not finite or a key's time would not be.
bool ShiftTimedCurves(CDocument& document, const std::vector<std::string>& names, double delta,
                      std::string& reason);

// Stretches the named curves' timing by `factor` about their earliest key
// (2: the animation takes twice as long from where it starts), keeping the
// values and kinds; *from is set to that earliest key's time. False with a
// reason, and no curve changed, when a name is not a timed-key curve, the
// factor is not a finite number above 0 or a key's time would not be
// finite.
bool StretchTimedCurves(CDocument& document, const std::vector<std::string>& names, double factor,
                        std::string& reason, double* from = nullptr);

} // namespace Lumo

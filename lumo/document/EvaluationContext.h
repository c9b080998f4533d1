#pragma once
// What a demo's objects are evaluated against in a frame: the demo time. The
// demo clock derives that time once a frame and hands it down to
// CDocument::RunDemo, which puts it into the document's context before the
// groups run. Curves, timed curves and the effects and modifiers that follow
// the demo time read it from the context they were made with: that of the
// document current at their construction (the one they are made for), or a
// context of their own at time 0 when there is none. They share the context,
// so one that outlives its document still reads a valid time.

#include <memory>

namespace Lumo
{

struct SEvaluationContext
{
    double demoTime = 0.0; // seconds
};

using EvaluationContextPtr = std::shared_ptr<const SEvaluationContext>;

// The current document's context, or one at time 0 without a document.
EvaluationContextPtr CurrentEvaluationContext();

} // namespace Lumo

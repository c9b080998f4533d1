#pragma once
// The process-wide registry of named parameter sets through which variables
// refer to each other (".object.variable"). Kept by the demo document: every
// named effect, curve and operate modifier is entered under its name. The
// map does not own the objects; whoever destroys an object must remove it.

#include <map>
#include <string>

namespace Orka::Patterns
{

class CParametrizable;

// Ordered by name (byte order). Single-threaded, like the rest of the document.
std::map<std::string, CParametrizable*>& NamedObjects();

} // namespace Orka::Patterns

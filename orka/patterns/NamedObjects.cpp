/*
 * Creates the map on the first call and returns that same map afterwards.
 */
#include "orka/patterns/NamedObjects.h"

namespace Orka::Patterns
{

std::map<std::string, CParametrizable*>& NamedObjects()
{
    static std::map<std::string, CParametrizable*> objects;
    return objects;
}

} // namespace Orka::Patterns

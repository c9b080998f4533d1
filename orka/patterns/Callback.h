#pragma once
// A visitor over the entries of a name->object map, and the walk that calls
// it once per entry in the map's key order.

#include <string>
#include <utility>

namespace Orka::Patterns
{

// E is the entry type, a pair of (name, object pointer).
template <typename E> class CCallback
{
public:
    virtual ~CCallback() = default;
    // The walks ignore the result; every entry is visited.
    virtual bool Invoke(const E& entry) = 0;
};

// Calls `callback` for every entry of `map` in key order.
template <typename Map, typename E> void ForEachEntry(const Map& map, CCallback<E>& callback)
{
    for (const auto& [name, object] : map)
        callback.Invoke(E(name, object));
}

} // namespace Orka::Patterns

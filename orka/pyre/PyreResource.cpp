#include "orka/pyre/PyreResource.h"

#include "orka/pyre/Pyre.h"

#include <list>
#include <vector>

namespace Orka::Pyre
{
namespace
{

using Registry = std::list<CPyreResource*>;

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// The nodes the walks in progress (innermost last) visit next. A destructor
// that removes such a node moves it on, so a resource may destroy others (or
// itself) inside a walk.
std::vector<Registry::iterator*>& GetWalks()
{
    static std::vector<Registry::iterator*> walks;
    return walks;
}

template <typename Call> void Walk(Call call)
{
    Registry& registry = GetRegistry();
    Registry::iterator next = registry.begin();
    GetWalks().push_back(&next);
    while (next != registry.end())
    {
        CPyreResource* resource = *next;
        ++next;
        call(resource);
    }
    GetWalks().pop_back();
}

} // namespace

CPyreResource::CPyreResource()
{
    Registry& registry = GetRegistry();
    m_Entry = registry.insert(registry.end(), this);
}

CPyreResource::~CPyreResource()
{
    for (Registry::iterator* walk : GetWalks())
        if (*walk == m_Entry)
            ++*walk;
    GetRegistry().erase(m_Entry);
}

Device::IDevice* CPyreResource::GetDevice()
{
    CPyre* pyre = GetPyre();
    return pyre != nullptr ? pyre->GetDevice() : nullptr;
}

void RestoreAllResources()
{
    Walk([](CPyreResource* r) { r->OnRestoreDevice(); });
}

void LoseAllResources()
{
    Walk([](CPyreResource* r) { r->OnLostDevice(); });
}

void DestroyAllResources()
{
    Walk([](CPyreResource* r) { r->OnDestroyDevice(); });
}

std::size_t GetResourceCount()
{
    return GetRegistry().size();
}

} // namespace Orka::Pyre

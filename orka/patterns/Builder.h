#pragma once
// Builders: a small object that knows one concrete class of a family and
// makes new instances of it. Constructing a builder enters it in its family's
// registry (in construction order); destroying it takes it out again, so a
// lookup never reaches a destroyed builder.

#include "orka/patterns/RegisteredName.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace Orka::Patterns
{

template <typename T> class IBuilder
{
public:
    IBuilder() { Registry().push_back(this); }
    virtual ~IBuilder()
    {
        auto& registry = Registry();
        const auto it = std::find(registry.begin(), registry.end(), this);
        if (it != registry.end())
            registry.erase(it);
    }
    IBuilder(const IBuilder&) = delete;
    IBuilder& operator=(const IBuilder&) = delete;

    // A new instance, owned by the caller; null if it cannot be made.
    virtual T* Create() = 0;

    const std::string& GetName() const { return m_Name; }

    // Create() of the first builder (in construction order) whose registered
    // name equals `name` exactly; null if there is none.
    static T* CreateByName(std::string_view name)
    {
        for (IBuilder* builder : Registry())
            if (builder->m_Name == name)
                return builder->Create();
        return nullptr;
    }

    // One name per builder, in registry order (duplicates kept).
    static std::vector<std::string> GetRegisteredNames()
    {
        std::vector<std::string> names;
        for (const IBuilder* builder : Registry())
            names.push_back(builder->m_Name);
        return names;
    }

    // The family registry; it does not own the builders.
    static std::vector<IBuilder*>& Registry()
    {
        static std::vector<IBuilder*> registry;
        return registry;
    }

    std::string m_Name;
};

// The builder of concrete class C (derived from T) under C's registered name.
template <typename T, RegisteredClass C> class CBuilder : public IBuilder<T>
{
public:
    CBuilder() { this->m_Name = std::string(RegisteredNameOf<C>()); }

    T* Create() override { return new (std::nothrow) C(); }
};

} // namespace Orka::Patterns

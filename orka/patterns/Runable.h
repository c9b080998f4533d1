#pragma once
// Value sources: an object publishes a value it computes itself as an
// ordinary variable of its parameter set. The source remembers the object and
// one of its member operations and calls it at every evaluation, with no
// caching.

#include <functional>
#include <type_traits>

namespace Orka::Patterns
{

template <typename T> class IRunable
{
public:
    virtual ~IRunable() = default;
    virtual T Run() = 0;
};

template <typename T, typename Owner> class CRunable : public IRunable<T>
{
public:
    // `operation` may be declared in any base of Owner, virtual bases
    // included: the call goes through the usual object-to-base conversion.
    template <typename Base>
    requires std::is_base_of_v<Base, Owner> CRunable(Owner* owner, T (Base::*operation)())
        : m_Owner(owner),
          m_Operation([operation](Owner* o) { return (AsBase<Base>(o)->*operation)(); })
    {
    }
    template <typename Base>
    requires std::is_base_of_v<Base, Owner> CRunable(Owner* owner, T (Base::*operation)() const)
        : m_Owner(owner),
          m_Operation([operation](Owner* o) { return (AsBase<Base>(o)->*operation)(); })
    {
    }

    T Run() override { return m_Operation(m_Owner); }

private:
    // The explicit object-to-base conversion first: applying a member of a
    // virtual base straight to the derived pointer is miscompiled by some
    // compilers.
    template <typename Base> static Base* AsBase(Owner* owner) { return owner; }

public:
    Owner* m_Owner; // not owned
    std::function<T(Owner*)> m_Operation;
};

} // namespace Orka::Patterns

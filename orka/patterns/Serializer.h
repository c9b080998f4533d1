#pragma once
// Writers of name->object maps. For the family tag
// IAutoRegisteredFactoryWithID<T>, each entry is written as: the object's
// registered name (m_TypeName) as a text, the entry's name as a text, then
// the records of the object's parameter aggregations in their order.

#include "orka/objects/Archive.h"
#include "orka/patterns/AutoRegisteredFactory.h"
#include "orka/patterns/Callback.h"
#include "orka/patterns/Parametrizable.h"

#include <string>
#include <type_traits>
#include <utility>

namespace Orka::Patterns
{

// The aggregations of `object` (a parameter set, or a family interface whose
// objects are parameter sets), in order; true if all were written.
template <typename T> bool WriteParametersOf(const T& object, Objects::CArchiveWriter& out)
{
    const IParametrizableAgregation2* set = nullptr;
    if constexpr (std::is_base_of_v<IParametrizableAgregation2, T>)
        set = &object;
    else if constexpr (std::is_polymorphic_v<T>)
        set = dynamic_cast<const IParametrizableAgregation2*>(&object);
    if (!set)
        return false;
    for (const IParametrizableAgregation* aggregation : set->m_Aggregations)
        if (!aggregation->Write(out))
            return false;
    return true;
}

template <typename F> class CSerializer;

template <typename T> class CSerializer<IAutoRegisteredFactoryWithID<T>>
{
public:
    using Entry = std::pair<std::string, T*>;

    class CWriteCallback : public CCallback<Entry>
    {
    public:
        explicit CWriteCallback(Objects::CArchiveWriter& out) : m_Out(out) {}

        bool Invoke(const Entry& entry) override
        {
            const bool ok = Write(entry);
            m_Succeeded = m_Succeeded && ok;
            return ok;
        }

        // False once an entry failed (the map walk itself ignores results).
        bool Succeeded() const { return m_Succeeded; }

    private:
        bool Write(const Entry& entry)
        {
            const T& object = *entry.second;
            if (!Objects::WriteText(m_Out, object.m_TypeName))
                return false;
            if (!Objects::WriteText(m_Out, entry.first))
                return false;
            return WriteParametersOf(object, m_Out);
        }

        Objects::CArchiveWriter& m_Out;
        bool m_Succeeded = true;
    };
};

} // namespace Orka::Patterns

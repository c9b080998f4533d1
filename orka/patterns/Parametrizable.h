#pragma once
// Parameter sets: the named, typed variables of an effect, modifier or curve.
//
// CParametrizable holds one aggregation per value kind, always in the order
// float, int, bool, string, vector — the order of the aggregations in
// m_Aggregations and therefore of a parameter set in the demo file. Because
// the five aggregations all have Add/GetValue/..., CParametrizable offers the
// same operations as templates that pick the kind from the value:
//   Add("speed", 1.0f); Add("count", 3); Add<std::string>("file", "a.png");
//   GetValue<float>("speed"); GetVariables<int>(); FindVariable("file");
//
// Record format of one aggregation: 32-bit count, then per variable its name,
// object and variable texts, a computed flag byte (1 if it has a source) and,
// for a constant only (no flag, no reference), its value.

#include "orka/math/Vector3.h"
#include "orka/objects/Archive.h"
#include "orka/patterns/VariableDescription.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orka::Patterns
{

class IParametrizableAgregation;

// The part the aggregations of one object share (a virtual base of each).
class IParametrizableAgregation2
{
public:
    static constexpr std::size_t kKinds = 5;

    // The aggregations of one object, which each add themselves: room for
    // the five of a parameter set inside the object (no allocation).
    class CAggregations
    {
    public:
        void push_back(IParametrizableAgregation* aggregation)
        {
            if (m_Count < kKinds)
                m_Items[m_Count++] = aggregation;
        }
        std::size_t size() const { return m_Count; }
        IParametrizableAgregation* operator[](std::size_t i) const { return m_Items[i]; }
        IParametrizableAgregation* const* begin() const { return m_Items; }
        IParametrizableAgregation* const* end() const { return m_Items + m_Count; }

    private:
        IParametrizableAgregation* m_Items[kKinds] = {};
        std::size_t m_Count = 0;
    };
    // One entry per aggregation, in construction order.
    CAggregations m_Aggregations;
};

class IParametrizableAgregation : public virtual IParametrizableAgregation2
{
public:
    virtual ~IParametrizableAgregation() = default;
    virtual bool Read(Objects::CArchiveReader& in) = 0;
    virtual bool Write(Objects::CArchiveWriter& out) const = 0;
};

namespace Detail
{
inline bool WriteValue(Objects::CArchiveWriter& out, float v)
{
    return Objects::WriteFloat(out, v);
}
inline bool WriteValue(Objects::CArchiveWriter& out, int v)
{
    return Objects::WriteInt32(out, v);
}
inline bool WriteValue(Objects::CArchiveWriter& out, bool v)
{
    return Objects::WriteBool(out, v);
}
inline bool WriteValue(Objects::CArchiveWriter& out, const std::string& v)
{
    return Objects::WriteText(out, v);
}
inline bool WriteValue(Objects::CArchiveWriter& out, const Math::TVector3<float>& v)
{
    return Objects::WriteVector3(out, v);
}
// Whether a variable's name is `name`. Names of one kind mostly have the
// same length and differ in their last characters (v1, v2, ...): those are
// compared first, without a call.
inline bool SameName(const std::string& a, std::string_view b)
{
    const std::size_t n = b.size();
    if (a.size() != n)
        return false;
    if (n == 0)
        return true;
    const char* x = a.data();
    const char* y = b.data();
    if (x[n - 1] != y[n - 1])
        return false;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}
inline bool ReadValue(Objects::CArchiveReader& in, float& v)
{
    return Objects::ReadFloat(in, v);
}
inline bool ReadValue(Objects::CArchiveReader& in, int& v)
{
    return Objects::ReadInt32(in, v);
}
inline bool ReadValue(Objects::CArchiveReader& in, bool& v)
{
    return Objects::ReadBool(in, v);
}
inline bool ReadValue(Objects::CArchiveReader& in, std::string& v)
{
    return Objects::ReadText(in, v);
}
inline bool ReadValue(Objects::CArchiveReader& in, Math::TVector3<float>& v)
{
    return Objects::ReadVector3(in, v);
}
// A constant record's value from the bytes in memory, set into the
// variable of that name or into a new one; false, with nothing changed or
// added, when the value's bytes are not all there.
template <ValueKind T, typename Lookup>
[[gnu::always_inline]] inline bool ParseValue(Objects::CMemoryCursor& cursor, std::string_view name,
                                              Lookup& find,
                                              std::vector<CVariableDescription<T>>& variables)
{
    T value{};
    if constexpr (std::is_same_v<T, std::string>)
    {
        std::string_view text;
        if (!cursor.ReadText(text))
            return false;
        if (CVariableDescription<T>* v = find(name))
        {
            v->m_Value.assign(text);
            return true;
        }
        variables.emplace_back(name, std::string(text));
        find.Added(name);
        return true;
    }
    else if constexpr (std::is_same_v<T, bool>)
    {
        std::uint8_t b = 0;
        if (!cursor.Read(b))
            return false;
        value = b != 0;
    }
    else if constexpr (std::is_same_v<T, Math::TVector3<float>>)
    {
        float xyz[3];
        if (!cursor.Read(xyz))
            return false;
        value = {xyz[0], xyz[1], xyz[2]};
    }
    else
    {
        if (!cursor.Read(value))
            return false;
    }
    if (CVariableDescription<T>* v = find(name))
    {
        v->m_Value = std::move(value);
        return true;
    }
    variables.emplace_back(name, std::move(value));
    find.Added(name);
    return true;
}
} // namespace Detail

template <ValueKind T> class CParametrizableAgregation : public IParametrizableAgregation
{
public:
    CParametrizableAgregation() { m_Aggregations.push_back(this); }
    // An aggregation belongs to its object: copying would leave
    // m_Aggregations pointing into the source.
    CParametrizableAgregation(const CParametrizableAgregation&) = delete;
    CParametrizableAgregation& operator=(const CParametrizableAgregation&) = delete;

    // Declarations. Duplicate names are accepted; the first one wins on lookup.
    // The value is taken by value: a text made for the call moves in.
    void Add(std::string_view name, T value)
    {
        Reserve();
        m_Variables.emplace_back(name, std::move(value));
    }
    void AddBound(std::string_view name, std::string_view object, std::string_view variable)
    {
        Reserve();
        m_Variables.emplace_back(name, T{}, object, variable);
    }
    // The source is not owned by the variable (see CParametrizable::AddOwnedSource).
    void AddSource(std::string_view name, IRunable<T>* source)
    {
        Reserve();
        m_Variables.emplace_back(name, T{}, std::string_view(), std::string_view(), source);
    }

    // False if no variable has that name.
    bool SetValue(std::string_view name, const T& value)
    {
        CVariableDescription<T>* v = Find(name);
        if (!v)
            return false;
        v->m_Value = value;
        return true;
    }
    bool SetBinding(std::string_view name, std::string_view object, std::string_view variable)
    {
        CVariableDescription<T>* v = Find(name);
        if (!v)
            return false;
        v->m_Object = object;
        v->m_Variable = variable;
        return true;
    }

    // The evaluated value; the kind's zero, silently, for an unknown name.
    T GetValue(std::string_view name) const
    {
        const CVariableDescription<T>* v = Find(name);
        return v ? v->GetValue() : T{};
    }

    std::vector<CVariableDescription<T>>& GetVariables() { return m_Variables; }
    const std::vector<CVariableDescription<T>>& GetVariables() const { return m_Variables; }

    CVariableDescription<T>* Find(std::string_view name)
    {
        for (CVariableDescription<T>& v : m_Variables)
            if (Detail::SameName(v.m_Name, name))
                return &v;
        return nullptr;
    }
    const CVariableDescription<T>* Find(std::string_view name) const
    {
        return const_cast<CParametrizableAgregation*>(this)->Find(name);
    }

    // Final: a Read or Write with the same parameters in a class derived
    // from CParametrizable would otherwise override all five aggregations
    // at once. Such classes name their own operations differently.
    bool Write(Objects::CArchiveWriter& out) const final
    {
        if (!Objects::WriteUInt32(out, static_cast<std::uint32_t>(m_Variables.size())))
            return false;
        for (const CVariableDescription<T>& v : m_Variables)
        {
            const bool computed = v.m_Source != nullptr;
            if (!Objects::WriteText(out, v.m_Name) || !Objects::WriteText(out, v.m_Object) ||
                !Objects::WriteText(out, v.m_Variable) || !Objects::WriteFlag(out, computed))
                return false;
            if (!computed && v.m_Object.empty() && v.m_Variable.empty() &&
                !Detail::WriteValue(out, v.m_Value))
                return false;
        }
        return true;
    }

    // Applies each record as it is read: a constant sets (or adds) the
    // variable's value, a reference sets (or adds) its binding, a computed
    // record leaves the variable (and the source its object attached) alone.
    // Fails at the first record that cannot be read; what was applied stays.
    bool Read(Objects::CArchiveReader& in) final
    {
        std::uint32_t count = 0;
        // A record takes at least three empty texts and the flag.
        if (!in.ReadCount(count, 13, "variable records"))
            return false;
        CLookup find(m_Variables);
        // Records wholly in memory are parsed from the bytes themselves; the
        // first one that is not there in full is left to the reader's own
        // reads below, which read it the same way and say why it fails.
        std::uint32_t i = 0;
        Objects::CMemoryCursor cursor = in.MemoryCursor();
        for (; i < count; ++i)
        {
            const Objects::CMemoryCursor start = cursor;
            std::string_view name, object, variable;
            std::uint8_t computed = 0;
            if (!cursor.ReadText(name) || !cursor.ReadText(object) || !cursor.ReadText(variable) ||
                !cursor.Read(computed))
            {
                cursor = start;
                break;
            }
            if (computed != 0)
                continue;
            if (!object.empty() || !variable.empty())
            {
                Bind(name, object, variable, find);
                continue;
            }
            if (!Detail::ParseValue(cursor, name, find, m_Variables))
            {
                cursor = start;
                break;
            }
        }
        in.Consume(cursor);
        return i == count || ReadRecords(in, count - i, find);
    }
    std::vector<CVariableDescription<T>> m_Variables;

private:
    // Finds the variable of a record's name while a block is read. A name
    // is looked up among the first variables one by one (a set seldom has
    // more than a few of a kind); beyond that, through a map from name to
    // the first variable of that name, made on the first need and kept in
    // step with the variables added, so that a large set reads in linear
    // time.
    class CLookup
    {
    public:
        explicit CLookup(std::vector<CVariableDescription<T>>& variables) : m_Variables(variables)
        {
        }
        [[gnu::always_inline]] CVariableDescription<T>* operator()(std::string_view name)
        {
            const std::size_t size = m_Variables.size();
            const std::size_t scanned = size < kScanned ? size : kScanned;
            for (std::size_t k = 0; k < scanned; ++k)
                if (Detail::SameName(m_Variables[k].m_Name, name))
                    return &m_Variables[k];
            return size <= kScanned ? nullptr : FindMapped(name);
        }
        // A variable of that name was appended.
        void Added(std::string_view name)
        {
            if (m_First)
                m_First->emplace(std::string(name), m_Variables.size() - 1);
        }

    private:
        CVariableDescription<T>* FindMapped(std::string_view name)
        {
            if (!m_First)
            {
                m_First.emplace();
                m_First->reserve(m_Variables.size());
                for (std::size_t k = kScanned; k < m_Variables.size(); ++k)
                    m_First->emplace(m_Variables[k].m_Name, k);
            }
            const auto it = m_First->find(std::string(name));
            return it == m_First->end() ? nullptr : &m_Variables[it->second];
        }

        static constexpr std::size_t kScanned = 16;
        std::vector<CVariableDescription<T>>& m_Variables;
        std::optional<std::unordered_map<std::string, std::size_t>> m_First;
    };

    // The general reads of the records left (from a stream, or a record not
    // all there).
    bool ReadRecords(Objects::CArchiveReader& in, std::uint32_t count, CLookup& find)
    {
        std::string nameScratch, objectScratch, variableScratch;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::string_view name, object, variable;
            bool computed = false;
            if (!Objects::ReadTextView(in, name, nameScratch) ||
                !Objects::ReadTextView(in, object, objectScratch) ||
                !Objects::ReadTextView(in, variable, variableScratch) ||
                !Objects::ReadFlag(in, computed))
                return false;
            if (computed)
                continue;
            if (object.empty() && variable.empty())
            {
                // Straight into the variable: a value is only changed when
                // its read succeeds.
                if (CVariableDescription<T>* v = find(name))
                {
                    if (!Detail::ReadValue(in, v->m_Value))
                        return false;
                }
                else
                {
                    T value{};
                    if (!Detail::ReadValue(in, value))
                        return false;
                    m_Variables.emplace_back(name, std::move(value));
                    find.Added(name);
                }
            }
            else
                Bind(name, object, variable, find);
        }
        return true;
    }

    // A reference record: sets (or adds) the variable's binding.
    void Bind(std::string_view name, std::string_view object, std::string_view variable,
              CLookup& find)
    {
        if (CVariableDescription<T>* v = find(name))
        {
            v->m_Object.assign(object);
            v->m_Variable.assign(variable);
        }
        else
        {
            m_Variables.emplace_back(name, T{}, object, variable);
            find.Added(name);
        }
    }

    // Room for a few variables at the first declaration: an object declares
    // its variables of a kind one after the other, and growing one by one
    // would move them at every second, fourth, ... declaration.
    void Reserve()
    {
        constexpr std::size_t kFirstCapacity = 4;
        if (m_Variables.capacity() == 0)
            m_Variables.reserve(kFirstCapacity);
    }
};

class CParametrizable : public CParametrizableAgregation<float>,
                        public CParametrizableAgregation<int>,
                        public CParametrizableAgregation<bool>,
                        public CParametrizableAgregation<std::string>,
                        public CParametrizableAgregation<Math::TVector3<float>>
{
public:
    CParametrizable() = default;
    virtual ~CParametrizable() = default;

    // The aggregation of one kind.
    template <ValueKind T> CParametrizableAgregation<T>& Kind() { return *this; }
    template <ValueKind T> const CParametrizableAgregation<T>& Kind() const { return *this; }

    template <ValueKind T> void Add(std::string_view name, T value)
    {
        Kind<T>().Add(name, std::move(value));
    }
    void Add(std::string_view name, const char* value) { Add<std::string>(name, value); }
    template <ValueKind T>
    void AddBound(std::string_view name, std::string_view object, std::string_view variable)
    {
        Kind<T>().AddBound(name, object, variable);
    }
    template <ValueKind T> void AddSource(std::string_view name, IRunable<T>* source)
    {
        Kind<T>().AddSource(name, source);
    }
    // Declares a computed variable whose source this parameter set owns and
    // frees when it is destroyed. Owners use this for the sources they make:
    //   AddOwnedSource<float>("x", std::make_unique<CRunable<float, CCurve>>(this, &CCurve::X));
    template <ValueKind T>
    IRunable<T>* AddOwnedSource(std::string_view name, std::unique_ptr<IRunable<T>> source)
    {
        IRunable<T>* raw = source.get();
        m_OwnedSources.push_back(std::shared_ptr<void>(std::move(source)));
        Kind<T>().AddSource(name, raw);
        return raw;
    }

    template <ValueKind T> bool SetValue(std::string_view name, const T& value)
    {
        return Kind<T>().SetValue(name, value);
    }
    bool SetValue(std::string_view name, const char* value)
    {
        return SetValue<std::string>(name, value);
    }
    template <ValueKind T>
    bool SetBinding(std::string_view name, std::string_view object, std::string_view variable)
    {
        return Kind<T>().SetBinding(name, object, variable);
    }
    template <ValueKind T> T GetValue(std::string_view name) const
    {
        return Kind<T>().GetValue(name);
    }
    template <ValueKind T> std::vector<CVariableDescription<T>>& GetVariables()
    {
        return Kind<T>().GetVariables();
    }
    template <ValueKind T> const std::vector<CVariableDescription<T>>& GetVariables() const
    {
        return Kind<T>().GetVariables();
    }

    // The first variable with that name, kinds searched in their order; null
    // if there is none. For editing a variable as text.
    IVariableDescription* FindVariable(std::string_view name);
    // Every variable, kind by kind in their order, each in declaration order.
    std::vector<IVariableDescription*> GetAllVariables();

    // The records of the five aggregations in order. Stop at the first one
    // that fails and report it (a damaged block must stop the file read).
    bool WriteParameters(Objects::CArchiveWriter& out) const;
    bool ReadParameters(Objects::CArchiveReader& in);

private:
    std::vector<std::shared_ptr<void>> m_OwnedSources;
};

} // namespace Orka::Patterns

#pragma once
// One declared variable of a parameter set: a name and, at any time, one of
// three forms — a constant, a reference to a variable of the same kind of
// another named object (".object.variable"), or a value computed by a source.
// A reference takes precedence over a source, and a source over the constant.

#include "orka/math/Vector3.h"
#include "orka/patterns/ASCIIConversor.h"
#include "orka/patterns/Runable.h"

#include <string>
#include <string_view>

namespace Orka::Patterns
{

// The five value kinds, in their fixed order.
template <typename T>
concept ValueKind = std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, bool> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, Math::TVector3<float>>;

// The value of variable `variable` of the object named `object` in
// NamedObjects, or the kind's zero. An unknown object writes
// "Error, unknown virtualvariable" to the debug output; a chain of references
// deeper than kMaxReferenceDepth (a cycle) is cut there with one debug line.
template <ValueKind T> T EvaluateReference(const std::string& object, const std::string& variable);
inline constexpr int kMaxReferenceDepth = 32;

class IVariableDescription
{
public:
    virtual ~IVariableDescription() = default;
    virtual std::string GetText() const = 0;
    virtual void SetFromText(const std::string& text) = 0;
    virtual const std::string& GetName() const = 0;
};

template <ValueKind T> class CVariableDescription : public IVariableDescription
{
public:
    CVariableDescription() = default;
    // Names are copied once, straight from the caller's characters (most
    // are literals or views of the bytes being read).
    CVariableDescription(std::string_view name, T value) : m_Name(name), m_Value(std::move(value))
    {
    }
    CVariableDescription(std::string_view name, T value, std::string_view object,
                         std::string_view variable, IRunable<T>* source = nullptr)
        : m_Name(name), m_Object(object), m_Variable(variable), m_Value(std::move(value)),
          m_Source(source)
    {
    }

    const std::string& GetName() const override { return m_Name; }
    bool IsBound() const { return !m_Object.empty(); }

    T GetValue() const
    {
        if (!m_Object.empty())
            return EvaluateReference<T>(m_Object, m_Variable);
        if (m_Source)
            return m_Source->Run();
        return m_Value;
    }

    // ".object.variable(value)" for a reference, else the value's text.
    std::string GetText() const override
    {
        if (!m_Object.empty() || !m_Variable.empty())
            return "." + m_Object + "." + m_Variable + "(" +
                   CASCIIConversor<T>::ToASCII(GetValue()) + ")";
        return CASCIIConversor<T>::ToASCII(GetValue());
    }

    // ".object.variable" binds (both sides non-empty; the first inner dot
    // splits them); anything else clears the reference and sets the
    // constant from the text, without its leading dot if it had one. The
    // source is never touched.
    void SetFromText(const std::string& text) override
    {
        const bool leadingDot = !text.empty() && text[0] == '.';
        const std::string rest = leadingDot ? text.substr(1) : text;
        if (leadingDot && rest.size() >= 3)
        {
            const std::size_t dot = rest.find('.', 1);
            if (dot != std::string::npos && dot <= rest.size() - 2)
            {
                m_Object = rest.substr(0, dot);
                m_Variable = rest.substr(dot + 1);
                return;
            }
        }
        m_Object.clear();
        m_Variable.clear();
        m_Value = CASCIIConversor<T>::ToData(rest);
    }

    std::string m_Name;
    std::string m_Object;
    std::string m_Variable;
    T m_Value{};
    IRunable<T>* m_Source = nullptr; // not owned; copies share it
};

} // namespace Orka::Patterns

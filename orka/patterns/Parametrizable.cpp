/*
 * Resolves references from one named parameter set to another and runs whole-set operations over
 * the five kinds. EvaluateReference finds the target set in NamedObjects and asks it for the
 * variable, with a per-thread depth counter bounding nested evaluations. The CParametrizable
 * methods visit the kinds in one fixed order, which decides both lookup priority and record order.
 */
#include "orka/patterns/Parametrizable.h"

#include "orka/patterns/NamedObjects.h"
#include "orka/system/DebugOutput.h"

namespace Orka::Patterns
{

namespace
{
// Depth of the reference chain being evaluated, to cut cycles.
thread_local int g_ReferenceDepth = 0;
} // namespace

template <ValueKind T> T EvaluateReference(const std::string& object, const std::string& variable)
{
    const auto& objects = NamedObjects();
    const auto it = objects.find(object);
    if (it == objects.end() || !it->second)
    {
        DebugOutput("Error, unknown virtualvariable\n");
        return T{};
    }
    // The counter holds the evaluations already open on this thread, so at most kMaxReferenceDepth
    // of them nest.
    if (g_ReferenceDepth >= kMaxReferenceDepth)
    {
        // Only the innermost evaluation writes; the outer ones pass the zero on.
        DebugOutput("Error, virtualvariable references form a cycle\n");
        return T{};
    }
    ++g_ReferenceDepth;
    T value = it->second->GetValue<T>(variable);
    --g_ReferenceDepth;
    return value;
}

// The template body is visible only here, so each kind used elsewhere needs its instantiation in
// this list.
template float EvaluateReference<float>(const std::string&, const std::string&);
template int EvaluateReference<int>(const std::string&, const std::string&);
template bool EvaluateReference<bool>(const std::string&, const std::string&);
template std::string EvaluateReference<std::string>(const std::string&, const std::string&);
template Math::TVector3<float> EvaluateReference<Math::TVector3<float>>(const std::string&,
                                                                        const std::string&);

// Kind order settles names shared between kinds: with a float and an int both called "size", the
// float is returned.
IVariableDescription* CParametrizable::FindVariable(std::string_view name)
{
    IVariableDescription* found = Kind<float>().Find(name);
    if (!found)
        found = Kind<int>().Find(name);
    if (!found)
        found = Kind<bool>().Find(name);
    if (!found)
        found = Kind<std::string>().Find(name);
    if (!found)
        found = Kind<Math::TVector3<float>>().Find(name);
    return found;
}

std::vector<IVariableDescription*> CParametrizable::GetAllVariables()
{
    std::vector<IVariableDescription*> all;
    auto append = [&all](auto& variables)
    {
        // These pointers go straight into the variable vectors, so adding a variable to the set
        // can leave them dangling.
        for (auto& v : variables)
            all.push_back(&v);
    };
    append(GetVariables<float>());
    append(GetVariables<int>());
    append(GetVariables<bool>());
    append(GetVariables<std::string>());
    append(GetVariables<Math::TVector3<float>>());
    return all;
}

bool CParametrizable::WriteParameters(Objects::CArchiveWriter& out) const
{
    for (const IParametrizableAgregation* aggregation : m_Aggregations)
        if (!aggregation->Write(out))
            return false;
    return true;
}

bool CParametrizable::ReadParameters(Objects::CArchiveReader& in)
{
    // Records carry no kind tag, so reading must follow the order used for writing. On failure,
    // the aggregations already read keep their new values.
    for (IParametrizableAgregation* aggregation : m_Aggregations)
        if (!aggregation->Read(in))
            return false;
    return true;
}

} // namespace Orka::Patterns

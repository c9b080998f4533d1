#pragma once
// The registered name of a creatable class: its namespace-qualified name
// ("Lumo::CEffectBass"), the key of its family's builders, the type tag in the
// demo file and the entry in the editor's type lists. Each class writes it out
// in its body with one line:
//   class CEffectBass : public CEffect<CEffectBass>
//   {
//   public:
//       ORKA_REGISTERED_NAME("Lumo::CEffectBass");
//       ...

#include <concepts>
#include <string_view>

#define ORKA_REGISTERED_NAME(text)                                                                 \
    static constexpr std::string_view RegisteredName()                                             \
    {                                                                                              \
        return text;                                                                               \
    }

namespace Orka::Patterns
{

template <typename C>
concept RegisteredClass = requires
{
    {
        C::RegisteredName()
        } -> std::convertible_to<std::string_view>;
};

template <RegisteredClass C> constexpr std::string_view RegisteredNameOf()
{
    return C::RegisteredName();
}

} // namespace Orka::Patterns

#pragma once
// Conversion between a value of one of the five parameter kinds and its text
// form (what the parameter panel shows and accepts). Texts are read and
// written in the classic locale, so the decimal separator is always a point.
//
// float, bool and string have their own conversions; every other type goes
// through a text stream and writes a warning to the debug output first, which
// is what int and the vector do.

#include "orka/math/Vector3.h"
#include "orka/objects/Archive.h"
#include "orka/system/DebugOutput.h"

#include <iosfwd>
#include <locale>
#include <sstream>
#include <string>

namespace Orka::Math
{
// "[x,y,z]", each component formatted as a float.
std::ostream& operator<<(std::ostream& out, const TVector3<float>& v);
// Takes one character, reads x, takes one character, reads y, takes one,
// reads z, takes one. The separators are not checked: "(1;2;3)" reads as
// [1,2,3]. Components that cannot be read are 0.
std::istream& operator>>(std::istream& in, TVector3<float>& v);
} // namespace Orka::Math

namespace Orka::Patterns
{

// Display name of T in the conversion warnings ("int",
// "class Orka::Math::TVector3<float>"); the archive trace uses the same names.
template <typename T> constexpr std::string_view ConversionTypeName()
{
    return Objects::TypeDisplayName<T>();
}

template <typename T> class CASCIIConversor
{
public:
    static std::string ToASCII(const T& value)
    {
        DebugOutput("NO 2ASCII CONVERSION IN CASCIIConversor<");
        DebugOutput(ConversionTypeName<T>());
        DebugOutput(">\n");
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << value;
        return out.str();
    }

    // A text that does not start with a value of the kind gives the kind's
    // zero (for a vector, the components that could not be read are 0).
    static T ToData(const std::string& text)
    {
        DebugOutput("NO 2DATA CONVERSION IN CASCIIConversor<");
        DebugOutput(ConversionTypeName<T>());
        DebugOutput(">\n");
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        T value{};
        in >> value;
        return in.fail() && !std::is_class_v<T> ? T{} : value;
    }
};

// General notation, at most 6 significant digits, no trailing zeros: 0.5,
// 2, 0.333333, 1.23457e+06.
template <> class CASCIIConversor<float>
{
public:
    static std::string ToASCII(const float& value);
    // Leading white space, then the longest prefix that forms a decimal
    // number; the rest is ignored. 0 if there is none.
    static float ToData(const std::string& text);
};

// "1" or "0"; reading takes a decimal integer and is true only if it is 1.
template <> class CASCIIConversor<bool>
{
public:
    static std::string ToASCII(const bool& value);
    static bool ToData(const std::string& text);
};

// The text itself, both ways.
template <> class CASCIIConversor<std::string>
{
public:
    static std::string ToASCII(const std::string& value) { return value; }
    static std::string ToData(const std::string& text) { return text; }
};

} // namespace Orka::Patterns

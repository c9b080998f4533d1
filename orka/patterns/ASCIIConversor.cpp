/*
 * Turns vectors, floats and bools into text and back. The vector operators use whatever stream
 * they are given, locale included, while the float and bool conversions do not depend on the
 * global locale. Unreadable floats and bools come back as 0 and false; the vector reader also
 * leaves its stream failed.
 */
#include "orka/patterns/ASCIIConversor.h"

#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>

namespace Orka::Math
{

std::ostream& operator<<(std::ostream& out, const TVector3<float>& v)
{
    return out << '[' << v.x << ',' << v.y << ',' << v.z << ']';
}

std::istream& operator>>(std::istream& in, TVector3<float>& v)
{
    TVector3<float> result{};
    float* components[3] = {&result.x, &result.y, &result.z};
    for (float* component : components)
    {
        in.get(); // the separator, whatever it is
        if (!(in >> *component))
        {
            *component = 0.f;
            break;
        }
    }
    // Without a closing character, as in "[1,2,3", this sets the fail bit, yet v still gets
    // [1,2,3].
    if (in)
        in.get(); // the closing character
    v = result;
    return in;
}

} // namespace Orka::Math

namespace Orka::Patterns
{

std::string CASCIIConversor<float>::ToASCII(const float& value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

float CASCIIConversor<float>::ToData(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // from_chars takes a minus but no plus, so a plus is skipped here. In "+-5" it stays, and the
    // digit check below then gives 0.
    if (p != end && *p == '+' && p + 1 != end && p[1] != '-')
        ++p;
    // Only a decimal number: no "inf" or "nan".
    const char* first = p != end && *p == '-' ? p + 1 : p;
    if (first == end || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.'))
        return 0.f;
    float value = 0.f;
    const auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
        return 0.f;
    return ec == std::errc() ? value : 0.f;
}

std::string CASCIIConversor<bool>::ToASCII(const bool& value)
{
    return value ? "1" : "0";
}

bool CASCIIConversor<bool>::ToData(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    int value = 0;
    in >> value;
    // "1.5" stops at the point, reads 1 and is true; "2" and "true" are false.
    return !in.fail() && value == 1;
}

} // namespace Orka::Patterns

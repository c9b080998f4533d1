/*
 * Checks the conversion between values and text, one type after another. Float, bool and string
 * convert silently, while int and the vector type convert as well but send a warning to the debug
 * output, which CDebugCapture collects. In the cases here unusable text is no error: it gives
 * zero, false, or zero for the vector components that could not be read.
 */
#include "orka/patterns/ASCIIConversor.h"

#include "tests/support/Capture.h"

#include <gtest/gtest.h>

using namespace Orka::Patterns;
using Orka::Math::TVector3;
using Vec = TVector3<float>;

TEST(ASCIIConversor, FloatTextIsGeneralWithSixDigits)
{
    // Six significant digits with trailing zeros dropped. 1234567 has the decimal exponent 6,
    // which no longer fits that precision, so it is rounded and written with an exponent.
    const std::pair<float, const char*> cases[] = {
        {0.5f, "0.5"},     {2.f, "2"}, {1.f / 3.f, "0.333333"}, {1234567.f, "1.23457e+06"},
        {-1.25f, "-1.25"}, {0.f, "0"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CASCIIConversor<float>::ToASCII(value), text);
}

TEST(ASCIIConversor, FloatReadsTheLongestNumberPrefix)
{
    // Reading stops at the first character that cannot continue the number. "1e" gives 1 because
    // an exponent mark without digits is not part of it, "+-1" fails at the second sign, and "inf"
    // is not accepted, unlike in strtof.
    const std::pair<const char*, float> cases[] = {
        {" 3.5abc", 3.5f}, {"-2e2x", -200.f}, {"+4", 4.f},  {".25", 0.25f}, {"1e", 1.f},
        {"abc", 0.f},      {"", 0.f},         {"inf", 0.f}, {"+-1", 0.f}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CASCIIConversor<float>::ToData(text), value) << text;
}

TEST(ASCIIConversor, BoolIsOneOrZero)
{
    EXPECT_EQ(CASCIIConversor<bool>::ToASCII(true), "1");
    EXPECT_EQ(CASCIIConversor<bool>::ToASCII(false), "0");
    // The leading number decides and only the value 1 is true: "01" and " 1x" qualify, while "2"
    // is false even though it is not zero.
    const std::pair<const char*, bool> cases[] = {{"1", true},  {"01", true}, {" 1x", true},
                                                  {"2", false}, {"0", false}, {"yes", false}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CASCIIConversor<bool>::ToData(text), value) << text;
}

TEST(ASCIIConversor, StringIsKeptAsIs)
{
    EXPECT_EQ(CASCIIConversor<std::string>::ToData("  a b  "), "  a b  ");
    EXPECT_EQ(CASCIIConversor<std::string>::ToASCII(" x "), " x ");
}

TEST(ASCIIConversor, IntConvertsWithOneWarningEachWay)
{
    PyreTest::CDebugCapture debug;
    EXPECT_EQ(CASCIIConversor<int>::ToASCII(-42), "-42");
    EXPECT_EQ(debug.Text(), "NO 2ASCII CONVERSION IN CASCIIConversor<int>\n");
    // Emptied so that the next check sees the warning of the reading direction alone.
    debug.Clear();
    EXPECT_EQ(CASCIIConversor<int>::ToData("  17apples"), 17);
    EXPECT_EQ(debug.Text(), "NO 2DATA CONVERSION IN CASCIIConversor<int>\n");
    EXPECT_EQ(CASCIIConversor<int>::ToData("x"), 0);
}

TEST(ASCIIConversor, VectorTextRoundTripsWithWarnings)
{
    PyreTest::CDebugCapture debug;
    EXPECT_EQ(CASCIIConversor<Vec>::ToASCII({1.f, 0.5f, -2.f}), "[1,0.5,-2]");
    EXPECT_EQ(CASCIIConversor<Vec>::ToData("[1,0.5,-2]"), (Vec{1.f, 0.5f, -2.f}));
    // One warning per vector and direction, not one per component, because the floats inside
    // convert silently.
    EXPECT_EQ(debug.Text(), "NO 2ASCII CONVERSION IN CASCIIConversor<class "
                            "Orka::Math::TVector3<float>>\n"
                            "NO 2DATA CONVERSION IN CASCIIConversor<class "
                            "Orka::Math::TVector3<float>>\n");
}

TEST(ASCIIConversor, VectorSeparatorsAreNotChecked)
{
    PyreTest::CDebugCapture debug;
    // One character is skipped before each number, whatever it is. "1,2,3" therefore loses its 1,
    // finds a comma where a number should start, and stays at zero throughout. A component that
    // cannot be read ends the reading, so "[7,x,9]" keeps the 7 but not the 9.
    const std::pair<const char*, Vec> cases[] = {{"(1;2;3)", {1, 2, 3}}, {"[1, 2, 3]", {1, 2, 3}},
                                                 {"1,2,3", {0, 0, 0}},   {"[4,5", {4, 5, 0}},
                                                 {"", {0, 0, 0}},        {"[7,x,9]", {7, 0, 0}}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CASCIIConversor<Vec>::ToData(text), value) << text;
}

TEST(ASCIIConversor, FloatBoolStringDoNotWarn)
{
    PyreTest::CDebugCapture debug;
    CASCIIConversor<float>::ToASCII(1.f);
    CASCIIConversor<float>::ToData("1");
    CASCIIConversor<bool>::ToData("1");
    CASCIIConversor<std::string>::ToData("1");
    EXPECT_EQ(debug.Text(), "");
}

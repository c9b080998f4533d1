// The operate modifier: its computed values, the order in which it reads its
// inputs, and its use through references.

#include "lumo/modifiers/ModifierOperate.h"

#include "lumo/document/Document.h"
#include "orka/patterns/Builder.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Lumo;
using Vector = Orka::Math::TVector3<float>;

namespace
{

// A float source that logs which input was read.
class CLoggingSource : public Orka::Patterns::IRunable<float>
{
public:
    // The log is held by reference, so the string vector must outlive the source.
    CLoggingSource(std::vector<std::string>& log, std::string name, float value)
        : m_Log(log), m_Name(std::move(name)), m_Value(value)
    {
    }
    float Run() override
    {
        // The name is logged at the moment of the read, so the order of entries is the order in
        // which the modifier pulls its inputs.
        m_Log.push_back(m_Name);
        return m_Value;
    }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
    float m_Value;
};

// An operate modifier whose inputs are sources that log their reads.
struct SLoggedOperate
{
    SLoggedOperate(float f1, float f2, float f3, float f4)
    {
        const float values[] = {f1, f2, f3, f4};
        for (int i = 0; i < 4; ++i)
        {
            // Index 0 becomes "fop1" and index 3 "fop4". This matches the modifier only while its
            // first four float variables are the inputs, which DefaultsAndNames checks.
            const std::string name = "fop" + std::to_string(i + 1);
            sources.push_back(std::make_unique<CLoggingSource>(log, name, values[i]));
            // The variable gets a raw pointer; ownership stays in sources. The unique_ptr keeps
            // the address valid when the vector grows.
            op.GetVariables<float>()[i].m_Source = sources.back().get();
        }
    }
    // Evaluates one float output on an emptied log and returns a copy, so results of successive
    // calls do not mix.
    std::vector<std::string> Reads(const char* variable)
    {
        log.clear();
        op.GetValue<float>(variable);
        return log;
    }
    // Declaration order matters: op is destroyed first, then the sources it points to, then the
    // log they refer to.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<CLoggingSource>> sources;
    CModifierOperate op;
};

using Reads = std::vector<std::string>;

} // namespace

TEST(ModifierOperate, DefaultsAndNames)
{
    PyreTest::CDebugCapture debug;
    CDocument doc;
    CModifierOperate op;
    EXPECT_EQ(op.m_TypeName, "Lumo::CModifierOperate");
    std::vector<std::string> names;
    for (const auto& v : op.GetVariables<float>())
        names.push_back(v.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"fop1", "fop2", "fop3", "fop4", "sum", "mul", "div",
                                               "sub", "time", "sin"}));
    ASSERT_EQ(op.GetVariables<Vector>().size(), 1u);
    EXPECT_EQ(op.GetVariables<Vector>()[0].m_Name, "MakeVector");
    for (const char* name : {"sum", "mul", "div", "sub", "sin", "time"})
        EXPECT_EQ(op.GetValue<float>(name), 0.0f) << name;
    EXPECT_EQ(op.GetValue<Vector>("MakeVector"), (Vector{}));
    // The modifier was never handed to the document, yet its "time" output follows the demo time
    // set there.
    doc.SetDemoTime(7.5);
    EXPECT_EQ(op.GetValue<float>("time"), 7.5f);
}

TEST(ModifierOperate, Arithmetic)
{
    CModifierOperate op;
    op.SetValue("fop1", 3.0f);
    EXPECT_EQ(op.GetValue<float>("div"), 0.0f); // fop2 is 0
    EXPECT_EQ(op.GetValue<float>("mul"), 0.0f);
    // The unset fop2 counts as 0, so 3 - 0 gives 3.
    EXPECT_EQ(op.GetValue<float>("sub"), 3.0f);
    op.SetValue("fop2", 4.0f);
    op.SetValue("fop3", 5.0f);
    op.SetValue("fop4", 6.0f);
    // The sum takes all four inputs, 3 + 4 + 5 + 6, while mul, div and sub use just fop1 and fop2:
    // 12, 0.75 and -1.
    EXPECT_EQ(op.GetValue<float>("sum"), 18.0f);
    EXPECT_EQ(op.GetValue<float>("mul"), 12.0f);
    EXPECT_EQ(op.GetValue<float>("div"), 0.75f);
    EXPECT_EQ(op.GetValue<float>("sub"), -1.0f);
    EXPECT_EQ(op.GetValue<Vector>("MakeVector"), (Vector{3, 4, 5}));
    // Half of pi as a float: the sine takes its input in radians.
    op.SetValue("fop1", 1.5707964f);
    EXPECT_FLOAT_EQ(op.GetValue<float>("sin"), 1.0f);
}

TEST(ModifierOperate, InputsAreReadInTheirOrder)
{
    SLoggedOperate logged(1, 2, 3, 4);
    EXPECT_EQ(logged.Reads("sum"), (Reads{"fop2", "fop3", "fop4", "fop1"}));
    EXPECT_EQ(logged.Reads("mul"), (Reads{"fop2", "fop1"}));
    EXPECT_EQ(logged.Reads("div"), (Reads{"fop2", "fop1"}));
    EXPECT_EQ(logged.Reads("sub"), (Reads{"fop2", "fop1"}));
    EXPECT_EQ(logged.Reads("sin"), (Reads{"fop1"}));
    EXPECT_EQ(logged.Reads("time"), Reads{});
    // Reads() evaluates float outputs, so the vector output needs the log cleared by hand.
    logged.log.clear();
    logged.op.GetValue<Vector>("MakeVector");
    EXPECT_EQ(logged.log, (Reads{"fop2", "fop1", "fop3"}));

    // The divisor is read first, and a zero there ends the evaluation with 0 before the dividend
    // is pulled.
    SLoggedOperate byZero(1, 0, 0, 0);
    EXPECT_EQ(byZero.Reads("div"), Reads{"fop2"}); // fop1 not read
}

TEST(ModifierOperate, ChainedThroughReferences)
{
    PyreTest::CDebugCapture debug;
    PyreTest::CMessageCapture messages;
    // The builder makes the class known by name, so it has to exist before the
    // CreateOperateModifier calls.
    Orka::Patterns::CBuilder<ILumoModifier, CModifierOperate> builder;
    CDocument doc;
    ILumoModifier* clock = doc.CreateOperateModifier("Lumo::CModifierOperate", "clock");
    ILumoModifier* twice = doc.CreateOperateModifier("Lumo::CModifierOperate", "twice");
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(twice, nullptr);
    // The reference names the modifier and then its output, so fop1 of "twice" is evaluated from
    // the "time" output of "clock".
    twice->FindVariable("fop1")->SetFromText(".clock.time");
    twice->SetValue("fop2", 2.0f);
    for (double t : {0.0, 1.25, 30.0})
    {
        doc.SetDemoTime(t);
        // The reference is followed anew after each time change: at 1.25 the product is 1.25 * 2 =
        // 2.5.
        EXPECT_FLOAT_EQ(twice->GetValue<float>("mul"), static_cast<float>(2.0 * t));
    }
    EXPECT_TRUE(messages.Messages().empty());
}

/*
 * Checks named parameters of five kinds: constants, references to another object's variable, and
 * values computed by a source. References are resolved through the global NamedObjects registry
 * when a value is read, so the tests register objects there and the fixture empties it afterwards.
 * Saving writes each kind as a count followed by its records, and reading merges such a block into
 * the variables already declared. MixedBlock builds a block by hand to compare reading from memory
 * with reading from a stream, and CCounter makes each call of a computed source visible.
 */
#include "orka/patterns/Parametrizable.h"

#include "orka/patterns/NamedObjects.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <vector>

using namespace Orka::Patterns;
using Orka::Math::TVector3;
using Vec = TVector3<float>;
namespace Ob = Orka::Objects;

namespace
{

// A parameter set that publishes one computed float and counts its calls.
class CCounter : public CParametrizable
{
public:
    CCounter()
    {
        Add("a", 1.0f);
        // Every evaluation of "tick" ends up in Tick on this very object, so the value read tells
        // how many evaluations there have been.
        AddOwnedSource<float>("tick",
                              std::make_unique<CRunable<float, CCounter>>(this, &CCounter::Tick));
    }
    // Counts before returning, so the first read gives 1.
    float Tick() { return static_cast<float>(++m_Calls); }
    int m_Calls = 0;
};

// Registers objects in NamedObjects for one test and empties it afterwards.
class ParametrizableTest : public testing::Test
{
protected:
    // The registry holds plain addresses of objects local to a test body, which are gone by now.
    // Left in place, they would dangle for the next test.
    void TearDown() override { NamedObjects().clear(); }
    void Name(const std::string& name, CParametrizable& object) { NamedObjects()[name] = &object; }
};

std::string Save(const CParametrizable& p)
{
    // The writer appends to this string, so the bytes are complete once WriteParameters returns.
    std::string buffer;
    Ob::CArchiveWriter out(buffer);
    EXPECT_TRUE(p.WriteParameters(out));
    return buffer;
}

// A block with a record of every form: constants of each kind, names and
// texts cut at a zero byte, short and long ones, a reference, a computed
// record and a name declared twice by the reader.
std::string MixedBlock()
{
    std::string data;
    Ob::CArchiveWriter out(data);
    // Writes the part that all records share. A value follows only when the record is neither
    // computed nor bound to an object.
    auto head = [&](std::string_view name, std::string_view object, std::string_view variable,
                    bool computed)
    {
        Ob::WriteText(out, name), Ob::WriteText(out, object), Ob::WriteText(out, variable);
        Ob::WriteFlag(out, computed);
    };
    using namespace std::string_view_literals;
    // Each kind opens with its record count, which must match the records below: here f, cut, the
    // long name, r and tick make 5.
    Ob::WriteUInt32(out, 5);
    head("f", "", "", false), Ob::WriteFloat(out, 2.f);
    // The sv suffix keeps the bytes behind the zero in the view; a plain literal would end at
    // "cut" and the cut in the reader would go untested.
    head("cut\0after"sv, "", "", false), Ob::WriteFloat(out, 3.f);
    head("a float whose name is longer than thirty-two bytes", "", "", false);
    Ob::WriteFloat(out, 4.f);
    // Bound to an object, so no value follows; the next bytes are already the head of "tick".
    head("r", "obj", "var\0x"sv, false);
    head("tick", "", "", true);
    // The ints begin here, then come bools, texts and vectors, in the order the reader expects.
    Ob::WriteUInt32(out, 1);
    head("twice", "", "", false), Ob::WriteInt32(out, 7);
    Ob::WriteUInt32(out, 1);
    head("b", "", "", false), Ob::WriteBool(out, true);
    Ob::WriteUInt32(out, 2);
    head("s", "", "", false), Ob::WriteText(out, "ten bytes\0and more"sv);
    head("long", "", "", false);
    Ob::WriteText(out, "a text of forty bytes, cut at 37 \0 here"sv);
    Ob::WriteUInt32(out, 1);
    head("v", "", "", false), Ob::WriteVector3(out, Vec{1, 2, 3});
    return data;
}

// The reader of MixedBlock: a computed "tick" and an int declared twice.
struct SMixedTarget : CCounter
{
    // CCounter's constructor has already declared "a" and "tick", so those two come first among
    // the floats.
    SMixedTarget()
    {
        Add("twice", 1);
        Add("twice", 2);
    }
};

} // namespace

TEST_F(ParametrizableTest, MemoryAndStreamReadsAgreeOnEveryPrefix)
{
    // Memory is parsed in place, a stream through the reader's own reads:
    // every prefix of the block gives the same result, message, variables
    // and bytes left either way.
    const std::string data = MixedBlock();
    for (std::size_t size = 0; size <= data.size(); ++size)
    {
        // Both targets are new for each size, because a failed read keeps the records it completed
        // and would colour the next round.
        SMixedTarget fromMemory, fromStream;
        // Each prefix in memory of its own size: a read past it is caught.
        const std::vector<char> prefix(data.begin(), data.begin() + std::ptrdiff_t(size));
        // At size 0 the vector's data() may be null, so the reader has to cope with an empty block
        // at any address.
        Ob::CArchiveReader memory(prefix.data(), prefix.size());
        std::istringstream bytes(data.substr(0, size));
        Ob::CArchiveReader stream(bytes);
        const bool read = fromMemory.ReadParameters(memory);
        // Only the whole block reads successfully; even one missing byte is a failure.
        EXPECT_EQ(read, size == data.size()) << size;
        EXPECT_EQ(fromStream.ReadParameters(stream), read) << size;
        EXPECT_EQ(memory.Error(), stream.Error()) << size;
        EXPECT_EQ(memory.Remaining(), stream.Remaining()) << size;
        // Comparing the saved bytes covers names, bindings, constants and order at once. Saving a
        // computed variable writes just its flag, without calling the source.
        EXPECT_EQ(Save(fromMemory), Save(fromStream)) << size;
    }
    SMixedTarget p;
    Ob::CArchiveReader in(data.data(), data.size());
    ASSERT_TRUE(p.ReadParameters(in));
    EXPECT_EQ(p.GetValue<float>("cut"), 3.f);
    EXPECT_EQ(p.GetValue<float>("a float whose name is longer than thirty-two bytes"), 4.f);
    // "r" is not declared by the target, so it is appended as the last float, after "a", "tick"
    // and the three added constants. Its variable "var\0x" is cut at the zero.
    EXPECT_EQ(p.GetVariables<float>().back().m_Variable, "var");
    // The first call of Tick gives 1, which shows that neither reading nor saving evaluated it.
    EXPECT_EQ(p.GetValue<float>("tick"), 1.f) << "the source stays";
    EXPECT_EQ(p.GetVariables<int>()[0].m_Value, 7) << "the first of a name is read";
    EXPECT_EQ(p.GetVariables<int>()[1].m_Value, 2);
    EXPECT_EQ(p.GetValue<std::string>("s"), "ten bytes");
    EXPECT_EQ(p.GetValue<std::string>("long"), "a text of forty bytes, cut at 37 ");
    EXPECT_EQ(p.GetValue<Vec>("v"), (Vec{1, 2, 3}));
}

// The order float, int, bool, text, vector is also the order of the kinds in a saved block, so
// changing it would change the format.
TEST_F(ParametrizableTest, AggregationsAreListedInKindOrder)
{
    CParametrizable p;
    ASSERT_EQ(p.m_Aggregations.size(), 5u);
    EXPECT_EQ(p.m_Aggregations[0], static_cast<IParametrizableAgregation*>(&p.Kind<float>()));
    EXPECT_EQ(p.m_Aggregations[2], static_cast<IParametrizableAgregation*>(&p.Kind<bool>()));
    EXPECT_EQ(p.m_Aggregations[4], static_cast<IParametrizableAgregation*>(&p.Kind<Vec>()));
}

TEST_F(ParametrizableTest, DeclaresReadsAndSetsEachKind)
{
    CParametrizable p;
    p.Add("f", 1.5f);
    p.Add("i", 3);
    p.Add("b", true);
    // A literal has to land in the text kind. Plain overload rules would prefer turning the
    // pointer into a bool over building a std::string.
    p.Add("s", "text");
    p.Add("v", Vec{1, 2, 3});
    EXPECT_EQ(p.GetValue<float>("f"), 1.5f);
    EXPECT_EQ(p.GetValue<int>("i"), 3);
    EXPECT_TRUE(p.GetValue<bool>("b"));
    EXPECT_EQ(p.GetValue<std::string>("s"), "text");
    EXPECT_EQ(p.GetValue<Vec>("v"), (Vec{1, 2, 3}));
    EXPECT_TRUE(p.SetValue("s", "other"));
    EXPECT_EQ(p.GetValue<std::string>("s"), "other");
    // Unknown names: zero and false, silently; kinds do not mix.
    PyreTest::CDebugCapture debug;
    EXPECT_FALSE(p.SetValue("missing", 1.f));
    // "f" exists only as a float, so the int lookup finds nothing to bind.
    EXPECT_FALSE(p.SetBinding<int>("f", "x", "y"));
    EXPECT_EQ(p.GetValue<int>("f"), 0);
    EXPECT_EQ(p.GetValue<Vec>("missing"), (Vec{}));
    EXPECT_EQ(debug.Text(), "");
}

TEST_F(ParametrizableTest, DuplicateNameReadsTheFirstAndKeepsBoth)
{
    CParametrizable p;
    p.Add("a", 1.0f);
    p.Add("a", 2.0f);
    EXPECT_EQ(p.GetValue<float>("a"), 1.0f);
    EXPECT_EQ(p.GetVariables<float>().size(), 2u);
    const std::string data = Save(p);
    Ob::CArchiveReader in(data.data(), data.size());
    std::uint32_t floatCount = 0;
    // The float count is the first thing in the block. It is 2 although lookups by name reach just
    // the first "a".
    ASSERT_TRUE(Ob::ReadUInt32(in, floatCount));
    EXPECT_EQ(floatCount, 2u);
}

TEST_F(ParametrizableTest, ReferenceTakesTheOtherObjectsValue)
{
    CParametrizable curve, effect;
    curve.Add("x", 0.5f);
    Name("curve1", curve);
    effect.Add("speed", 9.f);
    auto* speed = effect.FindVariable("speed");
    ASSERT_NE(speed, nullptr);
    // The text splits into object "curve1" and variable "x"; the declared 9 is no longer what a
    // read returns.
    speed->SetFromText(".curve1.x");
    EXPECT_EQ(effect.GetValue<float>("speed"), 0.5f);
    // The text shows the reference with its current value in brackets.
    EXPECT_EQ(speed->GetText(), ".curve1.x(0.5)");
    // Typing back what GetText showed binds to a variable "x(0.5)", which
    // does not exist: zero without a message.
    PyreTest::CDebugCapture debug;
    speed->SetFromText(".curve1.x(0.5)");
    EXPECT_EQ(effect.GetValue<float>("speed"), 0.f);
    EXPECT_EQ(debug.Text(), "");
}

TEST_F(ParametrizableTest, IntBoundToFloatIsZeroSilently)
{
    CParametrizable curve, effect;
    curve.Add("x", 0.5f);
    Name("curve1", curve);
    effect.AddBound<int>("n", "curve1", "x");
    PyreTest::CDebugCapture debug;
    // The object is found but has no int named "x", and a value is not converted between kinds.
    // Only an unknown object gives a message.
    EXPECT_EQ(effect.GetValue<int>("n"), 0);
    EXPECT_EQ(debug.Text(), "");
}

TEST_F(ParametrizableTest, UnknownObjectWarnsAtEveryEvaluation)
{
    CParametrizable effect;
    effect.AddBound<float>("speed", "gone", "x");
    PyreTest::CDebugCapture debug;
    EXPECT_EQ(effect.GetValue<float>("speed"), 0.f);
    EXPECT_EQ(effect.GetValue<float>("speed"), 0.f);
    EXPECT_EQ(debug.Text(), "Error, unknown virtualvariable\nError, unknown virtualvariable\n");
}

TEST_F(ParametrizableTest, ReferenceCycleTerminatesWithZeroAndOneLine)
{
    CParametrizable a, b;
    a.AddBound<float>("x", "b", "y");
    b.AddBound<float>("y", "a", "x");
    Name("a", a);
    Name("b", b);
    PyreTest::CDebugCapture debug;
    // The lookup goes from a.x to b.y and back to a.x. It must stop by itself, and the message
    // must appear once, not once for each level on the way out.
    EXPECT_EQ(a.GetValue<float>("x"), 0.f);
    EXPECT_EQ(debug.Text(), "Error, virtualvariable references form a cycle\n");
    // Self reference, and the depth counter is back to zero afterwards.
    b.AddBound<float>("self", "b", "self");
    EXPECT_EQ(b.GetValue<float>("self"), 0.f);
    b.Add("plain", 4.f);
    a.AddBound<float>("ok", "b", "plain");
    // An ordinary reference still resolves after two cycles. A depth left over from them would
    // make this read fail.
    EXPECT_EQ(a.GetValue<float>("ok"), 4.f);
}

TEST_F(ParametrizableTest, SetFromTextCases)
{
    struct SCase
    {
        const char* text;
        const char* object;
        const char* variable;
        float value;
    };
    const SCase cases[] = {
        {".curve1.x", "curve1", "x", 7.f}, // binds; constant untouched
        {".5", "", "", 5.f},               // leading dot, no inner dot: a number
        {".a.", "", "", 0.f},              // inner dot must leave both sides non-empty
        {"..b", "", "", 0.f},
        {"2.5", "", "", 2.5f},
        {".o.v.w", "o", "v.w", 7.f}, // first inner dot splits
    };
    for (const SCase& c : cases)
    {
        // Starts from 7, so a row that expects 7 shows that binding left the constant alone, and a
        // row that expects another value shows it was overwritten. ".5" gives 5, not 0.5, because
        // the leading dot is dropped first.
        CVariableDescription<float> v("speed", 7.f);
        v.SetFromText(c.text);
        EXPECT_EQ(v.m_Object, c.object) << c.text;
        EXPECT_EQ(v.m_Variable, c.variable) << c.text;
        EXPECT_EQ(v.m_Value, c.value) << c.text;
    }
}

TEST_F(ParametrizableTest, ComputedVariableCallsItsSourceEveryTime)
{
    CCounter counter;
    // The numbers below depend on the order of the calls, as each evaluation adds one.
    EXPECT_EQ(counter.GetValue<float>("tick"), 1.f);
    EXPECT_EQ(counter.GetValue<float>("tick"), 2.f);
    // A constant typed in is stored but the source keeps delivering.
    counter.FindVariable("tick")->SetFromText("100");
    EXPECT_EQ(counter.GetValue<float>("tick"), 3.f);
    // GetText evaluates the variable too, so showing it uses up call 4.
    EXPECT_EQ(counter.FindVariable("tick")->GetText(), "4");
    // Bound from another object: same value as reading it directly.
    CParametrizable other;
    other.AddBound<float>("t", "counter", "tick");
    // The name is registered after the binding was made, which works because references are looked
    // up at evaluation.
    Name("counter", counter);
    EXPECT_EQ(other.GetValue<float>("t"), 5.f);
}

TEST_F(ParametrizableTest, RecordLayoutOfConstantBoundAndComputed)
{
    CCounter p; // float a = 1 (constant), tick (computed)
    p.AddBound<float>("r", "o", "v");
    const std::string data = Save(p);
    std::string expected;
    Ob::CArchiveWriter out(expected);
    Ob::WriteUInt32(out, 3);
    Ob::WriteText(out, "a"), Ob::WriteText(out, ""), Ob::WriteText(out, "");
    Ob::WriteFlag(out, false), Ob::WriteFloat(out, 1.f);
    Ob::WriteText(out, "tick"), Ob::WriteText(out, ""), Ob::WriteText(out, "");
    Ob::WriteFlag(out, true);
    Ob::WriteText(out, "r"), Ob::WriteText(out, "o"), Ob::WriteText(out, "v");
    // Neither the computed record above nor this bound one carries a value; only the constant "a"
    // does.
    Ob::WriteFlag(out, false);
    // The remaining four kinds are empty but still write their zero counts, or a reader would lose
    // its place.
    for (int kind = 1; kind < 5; ++kind)
        Ob::WriteUInt32(out, 0);
    EXPECT_EQ(data, expected);
}

TEST_F(ParametrizableTest, ReadSetsDeclaredAddsUnknownAndKeepsSources)
{
    CParametrizable source;
    source.Add("f", 2.f);
    source.Add("extra", 3.f);
    source.Add("i", -4);
    source.Add("b", true);
    source.Add("s", "hello");
    source.Add("v", Vec{1, 2, 3});
    source.AddBound<int>("link", "obj", "var");
    // Without a source the record is saved as a constant under the same name the target computes,
    // which sets up the last check of this test.
    source.AddSource<float>("tick", nullptr); // no source: a constant
    const std::string data = Save(source);

    CCounter target; // declares a and tick (computed)
    target.Add("f", 0.f);
    target.Add("b", false);
    target.Add("link", 0);
    Ob::CArchiveReader in(data.data(), data.size());
    ASSERT_TRUE(target.ReadParameters(in));
    // Nothing may be left over, or data stored behind the parameters would be read from the wrong
    // place.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(target.GetValue<float>("a"), 1.f); // missing from the file: default
    EXPECT_EQ(target.GetValue<float>("f"), 2.f);
    EXPECT_EQ(target.GetValue<float>("extra"), 3.f); // added
    EXPECT_EQ(target.GetValue<int>("i"), -4);
    EXPECT_TRUE(target.GetValue<bool>("b"));
    EXPECT_EQ(target.GetValue<std::string>("s"), "hello");
    EXPECT_EQ(target.GetValue<Vec>("v"), (Vec{1, 2, 3}));
    // "link" is the first int here although the source declared "i" before it: the target had
    // already declared "link", and "i" was appended on reading.
    EXPECT_EQ(target.GetVariables<int>()[0].m_Object, "obj");
    EXPECT_EQ(target.GetValue<float>("tick"), 1.f) << "a stored constant set, source kept";
}

TEST_F(ParametrizableTest, ComputedRecordLeavesTheSourceInPlace)
{
    CCounter original;
    const std::string data = Save(original);
    CCounter copy;
    Ob::CArchiveReader in(data.data(), data.size());
    ASSERT_TRUE(copy.ReadParameters(in));
    EXPECT_EQ(copy.GetValue<float>("tick"), 1.f);
    // Both records matched variables already declared, so none was added twice.
    EXPECT_EQ(copy.GetVariables<float>().size(), 2u);
}

TEST_F(ParametrizableTest, DamagedBlocksAreRefused)
{
    CParametrizable source;
    source.Add("name", 1.f);
    source.Add("s", "some text");
    const std::string data = Save(source);
    // Every truncation fails; what was read in full before stays.
    for (std::size_t size = 0; size < data.size(); ++size)
    {
        // A new target each time, so no variable from a longer or shorter prefix can help the
        // read.
        CParametrizable target;
        Ob::CArchiveReader in(data.data(), size);
        EXPECT_FALSE(target.ReadParameters(in)) << size;
    }
    // A count that cannot fit in the rest is refused before reading on.
    std::string huge;
    Ob::CArchiveWriter out(huge);
    // Claims 4294967295 floats with only one short text behind it. Trusting the count could mean a
    // huge allocation or a very long loop.
    Ob::WriteUInt32(out, 0xFFFFFFFFu);
    Ob::WriteText(out, "x");
    CParametrizable target;
    Ob::CArchiveReader in(huge.data(), huge.size());
    EXPECT_FALSE(target.ReadParameters(in));
    EXPECT_NE(in.Error().find("does not fit"), std::string::npos);
    EXPECT_TRUE(target.GetVariables<float>().empty());
}

TEST_F(ParametrizableTest, FindAndListVariablesAcrossKinds)
{
    CParametrizable p;
    p.Add("v", Vec{});
    p.Add("f", 1.f);
    p.Add("s", "x");
    // The list goes by kind, then by declaration: added as v, f, s, it comes back as f, s, v.
    const auto all = p.GetAllVariables();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->GetName(), "f");
    EXPECT_EQ(all[1]->GetName(), "s");
    EXPECT_EQ(all[2]->GetName(), "v");
    EXPECT_EQ(p.FindVariable("nope"), nullptr);
    // Text is taken as typed, with its spaces.
    p.FindVariable("s")->SetFromText(" padded ");
    EXPECT_EQ(p.GetValue<std::string>("s"), " padded ");
}

/*
 * Checks the creation of products by name, the walk over a map with a callback, and the writing of
 * a map entry. A builder enters the registry of its product family when constructed and leaves it
 * when destroyed, so the tests hold builders as local variables and their lifetime decides what
 * can be created. CreateByName searches that registry for the exact name and has the builder it
 * finds make the product.
 */
#include "orka/patterns/Builder.h"

#include "orka/patterns/AutoRegisteredFactory.h"
#include "orka/patterns/Callback.h"
#include "orka/patterns/Serializer.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace Orka::Patterns;
namespace Ob = Orka::Objects;

namespace Shapes
{
// A family with a virtual GetTypeName, as the modifier base declares it.
class IShape : public IAutoRegisteredFactory<IShape>
{
public:
    // Products are deleted through a pointer to the family, which requires a virtual destructor.
    virtual ~IShape() = default;
    // The base version returns an empty text, so a name read through an IShape pointer must come
    // from an override in the product.
    virtual std::string GetTypeName() const { return {}; }
};
class CCircle : public CAutoRegisteredFactory<IShape, CCircle>
{
public:
    ORKA_REGISTERED_NAME("Shapes::CCircle");
};
class CSquare : public CAutoRegisteredFactory<IShape, CSquare>
{
public:
    ORKA_REGISTERED_NAME("Shapes::CSquare");
};
// Another family, to check that registries are per family.
class IColour : public IAutoRegisteredFactory<IColour>
{
public:
    virtual ~IColour() = default;
};
class CRed : public CAutoRegisteredFactory<IColour, CRed>
{
public:
    ORKA_REGISTERED_NAME("Shapes::CRed");
};
// A product that is also a parameter set, for the map writer.
class IParamShape : public IAutoRegisteredFactory<IParamShape>
{
public:
    virtual ~IParamShape() = default;
};
class CParamShape : public CAutoRegisteredFactory<IParamShape, CParamShape>, public CParametrizable
{
public:
    ORKA_REGISTERED_NAME("Shapes::CParamShape");
    // Provides one parameter, so that WriteParameters has something to write in the serializer
    // test.
    CParamShape() { Add("size", 2.f); }
};
} // namespace Shapes

using namespace Shapes;

TEST(Builder, CreatesByExactNameInRegistrationOrder)
{
    // The builders are never called directly; they only have to stay alive until the end of the
    // test. Their order of declaration is the order of the registered names.
    CBuilder<IShape, CCircle> circle;
    CBuilder<IShape, CSquare> square;
    CBuilder<IColour, CRed> red;
    EXPECT_EQ(IBuilder<IShape>::GetRegisteredNames(),
              (std::vector<std::string>{"Shapes::CCircle", "Shapes::CSquare"}));
    // The caller owns the product that CreateByName returns.
    std::unique_ptr<IShape> made(IBuilder<IShape>::CreateByName("Shapes::CSquare"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_TypeName, "Shapes::CSquare");
    EXPECT_EQ(made->GetTypeName(), "Shapes::CSquare");
    // A match needs the full name in the same case and within the same family: "Shapes::CRed" is
    // registered, but only for IColour.
    for (const char* name : {"CSquare", "shapes::csquare", "Shapes::CRed", ""})
        EXPECT_EQ(IBuilder<IShape>::CreateByName(name), nullptr) << name;
    EXPECT_EQ(IBuilder<IColour>::CreateByName("Shapes::CCircle"), nullptr);
}

TEST(Builder, DuplicateNamesUseTheFirstAndDestroyedBuildersLeave)
{
    // Counts its products, which shows which of two builders with the same name was asked.
    struct CCountingBuilder : CBuilder<IShape, CCircle>
    {
        IShape* Create() override
        {
            ++m_Made;
            return CBuilder::Create();
        }
        int m_Made = 0;
    };
    CCountingBuilder first;
    {
        CCountingBuilder second;
        // A duplicate name is not refused; both entries stay in the list and the search uses the
        // one registered first.
        EXPECT_EQ(IBuilder<IShape>::GetRegisteredNames().size(), 2u);
        delete IBuilder<IShape>::CreateByName("Shapes::CCircle");
        EXPECT_EQ(first.m_Made, 1);
        EXPECT_EQ(second.m_Made, 0);
    }
    // The second builder left the registry at the end of its block, and the first still serves the
    // name.
    EXPECT_EQ(IBuilder<IShape>::Registry().size(), 1u);
    delete IBuilder<IShape>::CreateByName("Shapes::CCircle");
    EXPECT_EQ(first.m_Made, 2);
}

TEST(Builder, EveryProductTracesItsNameAndInstanced)
{
    PyreTest::CDebugCapture debug;
    CCircle a, b;
    EXPECT_EQ(debug.Text(), "Shapes::CCircleInstanced \nShapes::CCircleInstanced \n");
    // Constructing products directly registers no builder, and none remains from the tests before.
    EXPECT_TRUE(IBuilder<IShape>::Registry().empty());
}

namespace
{
struct CCollect : CCallback<std::pair<std::string, IShape*>>
{
    bool Invoke(const std::pair<std::string, IShape*>& entry) override
    {
        m_Names.push_back(entry.first);
        return false; // ignored by the walk
    }
    std::vector<std::string> m_Names;
};
} // namespace

TEST(Callback, VisitsEveryEntryInKeyOrder)
{
    CCircle c;
    std::map<std::string, IShape*> map = {{"b", &c}, {"B", &c}, {"a", &c}};
    CCollect collect;
    ForEachEntry(map, collect);
    // std::map orders its keys by character value, so "B" comes before the lower-case letters.
    EXPECT_EQ(collect.m_Names, (std::vector<std::string>{"B", "a", "b"}));
}

TEST(Serializer, WritesTypeNameEntryNameAndParameters)
{
    CParamShape shape;
    std::string data;
    Ob::CArchiveWriter out(data);
    CSerializer<IAutoRegisteredFactoryWithID<IParamShape>>::CWriteCallback write(out);
    EXPECT_TRUE(write.Invoke({"box", &shape}));
    EXPECT_TRUE(write.Succeeded());

    // Built with the same WriteText and WriteParameters calls, so the test fixes the order of the
    // three parts and not their encoding.
    std::string expected;
    Ob::CArchiveWriter ex(expected);
    Ob::WriteText(ex, "Shapes::CParamShape");
    Ob::WriteText(ex, "box");
    shape.WriteParameters(ex);
    EXPECT_EQ(data, expected);
}

/*
 * Exercises the registration that takes place while an attributed object is being constructed.
 * Members enter their object's list in declaration order, and a declaration such as
 * CNextSerializable marks the member after it as serializable. The small classes below place
 * members and declarations in different arrangements, and the tests compare the resulting lists by
 * address. WriteObject and ReadObject then work from the serializable members, so the later tests
 * look at the bytes. Checks that ConstructionDepth is back at zero show that a finished or failed
 * construction leaves nothing behind for the next object.
 */
#include "orka/objects/AttributedObject.h"

#include "orka/objects/Member.h"
#include "orka/objects/Scene.h"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Orka;
using Orka::Objects::CArchiveReader;
using Orka::Objects::CArchiveWriter;

namespace
{

// A non-sticky declaration followed by two members, then a declaration after
// the last member.
class COnceImpl : public CObject
{
public:
    CNextSerializable m_Declaration;
    CMember<std::string> m_First;
    CMember<std::string> m_Second;
    // When COnce is nested in COuter, this declaration is the last thing built before m_After, so
    // it would mark m_After if it were still pending once the inner object is complete.
    CNextSerializable m_Trailing;

protected:
    // Protected, so the class can only be built as the base of another class, here
    // CObjectInstance<COnceImpl>.
    COnceImpl() = default;
    COnceImpl(const COnceImpl&) = default;
    COnceImpl& operator=(const COnceImpl&) = default;
};
using COnce = CObjectInstance<COnceImpl>;

// An attributed object held by a member, between two plain members.
class COuterImpl : public CObject
{
public:
    CMember<std::string> m_Before;
    CNextSerializable m_Declaration;
    CMember<COnce> m_Inner;
    CMember<std::string> m_After;

protected:
    COuterImpl() = default;
    COuterImpl(const COuterImpl&) = default;
    COuterImpl& operator=(const COuterImpl&) = default;
};
using COuter = CObjectInstance<COuterImpl>;

// Has a member but no declaration, so its list of serializable members is empty.
class CNothingImpl : public CObject
{
public:
    CMember<std::string> m_Text;

protected:
    CNothingImpl() = default;
};
using CNothing = CObjectInstance<CNothingImpl>;

struct SThrowing
{
    SThrowing() { throw std::runtime_error("no"); }
};

class CThrowingImpl : public CObject
{
public:
    CStickySerializable m_Declaration;
    CMember<std::string> m_Text;
    // m_Declaration and m_Text already exist when this member throws, so unwinding starts in the
    // middle of the registration.
    CMember<SThrowing> m_Throws;

protected:
    CThrowingImpl() = default;
};
using CThrowing = CObjectInstance<CThrowingImpl>;

// Copies the list, so a state taken before an assignment can be compared with the state after it.
std::vector<const IMember*> Members(const CObject& object)
{
    return {object.GetMembers().begin(), object.GetMembers().end()};
}

} // namespace

// The specialization has to be declared before the first use that would instantiate the general
// template for COnce, so it stands ahead of the tests.
template <> struct Orka::Objects::TTypeDisplayName<COnce>
{
    static constexpr std::string_view value = "class COnce";
};

TEST(AttributedObjectTest, ModelRegistersBaseMembersFirstAllSerializable)
{
    Objects::CModel model;
    // Comparing addresses fixes both the set of members and their order, which is also the order
    // of a model's fields in the scene file.
    const std::vector<const IMember*> expected = {&model.m_Matrices, &model.m_Mesh, &model.m_Name,
                                                  &model.m_Texture};
    EXPECT_EQ(Members(model), expected);
    const auto serializable = model.GetSerializableMembers();
    EXPECT_EQ(std::vector<const IMember*>(serializable.begin(), serializable.end()), expected);

    // The nested mesh registered its own members with itself only.
    const std::vector<const IMember*> mesh = {&model.m_Mesh->m_Vertices, &model.m_Mesh->m_Faces};
    EXPECT_EQ(Members(*model.m_Mesh), mesh);
    EXPECT_EQ(Detail::ConstructionDepth(), 0u);
}

TEST(AttributedObjectTest, NonStickyAttributeMarksOnlyTheNextMember)
{
    COnce object;
    EXPECT_TRUE(object.m_First.IsSerializable());
    EXPECT_FALSE(object.m_Second.IsSerializable());
    EXPECT_EQ(object.m_First.GetAttributes().size(), 1u);
    // The declaration after the last member is attached to nothing.
    EXPECT_TRUE(object.m_Second.GetAttributes().empty());
    // The trailing declaration does not fall back to the object itself either.
    EXPECT_TRUE(object.GetAttributes().empty());
    ASSERT_EQ(object.GetSerializableMembers().size(), 1u);
    EXPECT_EQ(object.GetSerializableMembers()[0], &object.m_First);
}

TEST(AttributedObjectTest, NestedObjectRegistersOnlyItselfWithTheOuterObject)
{
    COuter outer;
    // Three entries, not five: the two strings inside m_Inner belong to the inner object's list
    // only.
    const std::vector<const IMember*> expected = {&outer.m_Before, &outer.m_Inner, &outer.m_After};
    EXPECT_EQ(Members(outer), expected);
    const std::vector<const IMember*> inner = {&outer.m_Inner->m_First, &outer.m_Inner->m_Second};
    EXPECT_EQ(Members(*outer.m_Inner), inner);

    // The outer declaration marks the nested member, nothing after it; the
    // inner object's trailing declaration does not leak out.
    EXPECT_FALSE(outer.m_Before.IsSerializable());
    EXPECT_TRUE(outer.m_Inner.IsSerializable());
    EXPECT_FALSE(outer.m_After.IsSerializable());
    EXPECT_TRUE(outer.m_Inner->m_First.IsSerializable());
    EXPECT_FALSE(outer.m_Inner->m_Second.IsSerializable());
    EXPECT_EQ(Detail::ConstructionDepth(), 0u);
}

TEST(AttributedObjectTest, CopiesRegisterTheirOwnMembersAndAssignmentCopiesValues)
{
    COuter a;
    *a.m_Before = "before";
    *a.m_Inner->m_First = "first";
    COuter copy(a);
    EXPECT_EQ(*copy.m_Before, "before");
    EXPECT_EQ(*copy.m_Inner->m_First, "first");
    // The copy has to list its own addresses; entries taken over from a would point into another
    // object.
    const std::vector<const IMember*> own = {&copy.m_Before, &copy.m_Inner, &copy.m_After};
    EXPECT_EQ(Members(copy), own);
    // Marks are rebuilt for the copy as well: its declaration reaches m_Inner and stops before
    // m_After.
    EXPECT_TRUE(copy.m_Inner.IsSerializable());
    EXPECT_FALSE(copy.m_After.IsSerializable());

    COuter b;
    const auto membersBefore = Members(b);
    const auto attributesBefore = b.m_Inner.GetAttributes();
    // The target is already registered, so assignment may change values only; its member list and
    // attributes must be the same before and after.
    b = a;
    EXPECT_EQ(*b.m_Before, "before");
    EXPECT_EQ(*b.m_Inner->m_First, "first");
    EXPECT_EQ(Members(b), membersBefore);
    EXPECT_EQ(b.m_Inner.GetAttributes(), attributesBefore);
    EXPECT_EQ(Detail::ConstructionDepth(), 0u);
}

TEST(AttributedObjectTest, WritesOnlySerializableMembersInOrder)
{
    COuter outer;
    *outer.m_Before = "x";
    *outer.m_Inner->m_First = "ab";
    *outer.m_Inner->m_Second = "zz";
    *outer.m_After = "y";
    std::string bytes;
    CArchiveWriter out(bytes);
    ASSERT_TRUE(WriteObject(out, outer));
    // Of the four strings only m_First of the inner object is written: m_Before, m_After and the
    // inner m_Second carry no mark. That gives the length 2 in four little-endian bytes and then
    // the two letters, 6 bytes in all. The size is passed explicitly because the literal contains
    // zero bytes, which would otherwise end it early.
    EXPECT_EQ(bytes, std::string("\x02\0\0\0ab", 6));

    COuter back;
    CArchiveReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(ReadObject(in, back));
    EXPECT_EQ(*back.m_Inner->m_First, "ab");
    // "zz" was never written, so the string keeps its default value in the object read back.
    EXPECT_EQ(*back.m_Inner->m_Second, "");
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(AttributedObjectTest, ObjectWithoutSerializableMembersWritesNothing)
{
    CNothing object;
    std::string bytes;
    CArchiveWriter out(bytes);
    EXPECT_TRUE(WriteObject(out, object));
    EXPECT_TRUE(bytes.empty());
}

TEST(AttributedObjectTest, MemberWithoutEncodingFails)
{
    CMember<int> member;
    std::string bytes;
    CArchiveWriter out(bytes);
    EXPECT_FALSE(member.Write(out));
    // Four bytes are there to be read, so the failure comes from the type int and not from a lack
    // of input.
    CArchiveReader in("\0\0\0\0", 4);
    EXPECT_FALSE(member.Read(in));
}

TEST(AttributedObjectTest, ThrowingConstructorLeavesTheContextEmpty)
{
    EXPECT_THROW(CThrowing object, std::runtime_error);
    EXPECT_EQ(Detail::ConstructionDepth(), 0u);
    // Objects made afterwards still register normally.
    Objects::CModel model;
    EXPECT_EQ(model.GetSerializableMembers().size(), 4u);
}

TEST(AttributedObjectTest, StreamFormsRoundTrip)
{
    Objects::CModel model;
    *model.m_Name = "name";
    model.m_Mesh->m_Faces->push_back(Objects::CFace{{1, 2, 3}});
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(WriteObject(stream, model));
    Objects::CModel back;
    ASSERT_TRUE(ReadObject(stream, back));
    EXPECT_EQ(*back.m_Name, "name");
    EXPECT_EQ(*back.m_Mesh->m_Faces, *model.m_Mesh->m_Faces);
    // A stream cut short is refused.
    std::stringstream shortStream(stream.str().substr(0, 10));
    Objects::CModel cut;
    EXPECT_FALSE(ReadObject(shortStream, cut));
}

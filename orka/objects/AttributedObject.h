#pragma once
// Attributed objects: a small reflection layer. A class derived from CObject
// declares its data as CMember<T> members (Member.h) and may declare attribute
// declarations (Attribute.h) among them. While the object is constructed,
// each member registers itself with the object in declaration order and picks
// up the attributes declared before it; the object can then be archived as
// the sequence of its members that carry ASerializableAttribute.
//
// How registration works: a process-wide construction context (two stacks,
// one entry per object under construction) is driven by the constructors
// themselves, so member declaration order is registration order and a base
// class's members come before the derived class's:
//  1. CAttributedObject's constructor takes every pending declaration of the
//     innermost object under construction and then drops the non-sticky ones.
//  2. CObject's constructor pushes the object and a new pending list.
//  3. Attribute declarations append themselves to the pending list; members
//     collect the pending attributes and register with the innermost object.
//  4. CObjectInstance<T>'s constructor, which runs after the whole of T, pops.
// Copy and move construction replay the same steps for the new object.
// Assignment copies member values only: registrations and attributes stay.
//
// Attributed classes keep their constructors protected so that they can only
// be instantiated as CObjectInstance<T>, which is what closes the context.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace Orka
{
namespace Objects
{
class CArchiveReader;
class CArchiveWriter;
} // namespace Objects

class CAttribute;
class CAttributeInstance;
class IMember;
class CObject;

class IAttributedObject
{
public:
    virtual ~IAttributedObject() = default;
    virtual void AddAttribute(CAttribute* attribute) = 0;
    virtual const std::vector<CAttribute*>& GetAttributes() const = 0;

    // True if one of the attributes is an ASerializableAttribute (or derived).
    bool IsSerializable() const;
};

class CAttributedObject : public virtual IAttributedObject
{
public:
    CAttributedObject();
    // A copy takes the attributes pending for it, like a new object: its
    // attributes come from its own declarations, not from the original's.
    CAttributedObject(const CAttributedObject&);
    CAttributedObject& operator=(const CAttributedObject&) { return *this; }
    ~CAttributedObject() override = default;

    void AddAttribute(CAttribute* attribute) override { m_Attributes.push_back(attribute); }
    const std::vector<CAttribute*>& GetAttributes() const override { return m_Attributes; }

private:
    void TakePendingAttributes();

    // Not owned: attributes live in their declarations.
    std::vector<CAttribute*> m_Attributes;
};

class CObject : public CAttributedObject
{
public:
    CObject& operator=(const CObject&) { return *this; }
    ~CObject() override;

    const std::vector<IMember*>& GetMembers() const { return m_Members; }
    // The members, in registration order, that carry ASerializableAttribute.
    std::vector<IMember*> GetSerializableMembers() const;

    // Called by a member under construction (Member.h).
    void RegisterMember(IMember* member) { m_Members.push_back(member); }

protected:
    CObject();
    CObject(const CObject&);

private:
    // Sub-objects of this object, not owned separately.
    std::vector<IMember*> m_Members;
};

// The construction context, used by the constructors above and below.
namespace Detail
{
// The innermost object under construction, or null.
CObject* CurrentObject();
// Appends a declaration to the innermost pending list; false (and nothing
// happens) when no attributed object is under construction.
bool AddPendingAttribute(CAttributeInstance* declaration);
void BeginObject(CObject* object);
void EndObject(CObject* object);
// Number of objects under construction (for tests).
std::size_t ConstructionDepth();
} // namespace Detail

// The only form in which attributed objects are instantiated: its constructor
// runs after the whole of T and closes T's construction.
template <typename T> class CObjectInstance final : public T
{
public:
    CObjectInstance() { Detail::EndObject(this); }
    CObjectInstance(const CObjectInstance& other) : T(other) { Detail::EndObject(this); }
    CObjectInstance(CObjectInstance&& other) : T(std::move(other)) { Detail::EndObject(this); }
    CObjectInstance& operator=(const CObjectInstance& other)
    {
        T::operator=(other);
        return *this;
    }
    CObjectInstance& operator=(CObjectInstance&& other)
    {
        T::operator=(std::move(other));
        return *this;
    }
};

// Writes the object's serializable members in order, nothing around them.
bool WriteObject(Objects::CArchiveWriter& out, const CObject& object);
// Reads the object's serializable members in order; stops at the first that
// fails (the members read before it keep their new values).
bool ReadObject(Objects::CArchiveReader& in, CObject& object);

// The same on a binary stream; reading is bounded by what is left in it.
bool WriteObject(std::ostream& out, const CObject& object);
bool ReadObject(std::istream& in, CObject& object);

} // namespace Orka

#pragma once
// Attributes and their declarations. An attribute declaration is a data member
// of an attributed object's class; while the object is being constructed it
// hands its attribute to the members declared after it (see AttributedObject.h).

namespace Orka
{

// Base of every attribute.
class CAttribute
{
public:
    virtual ~CAttribute() = default;
};

// Marker: a member carrying it is stored when its object is archived.
class ASerializableAttribute : public CAttribute
{
};

// The declaration of one attribute inside the body of an attributed object.
// Constructing it (also by copy or move, which rebuilds the declaration for
// the new object) appends it to the pending attributes of the innermost object
// under construction. Assignment changes nothing: a declaration has no value.
class CAttributeInstance
{
public:
    CAttributeInstance();
    CAttributeInstance(const CAttributeInstance&);
    CAttributeInstance& operator=(const CAttributeInstance&) { return *this; }
    virtual ~CAttributeInstance() = default;

    // True if the attribute applies to every later member of the same object,
    // false if it applies to the next member only.
    virtual bool IsSticky() const = 0;
    virtual CAttribute* GetAttribute() = 0;
};

// A declaration carrying one ASerializableAttribute. Scene classes derive their
// nested declaration classes from the sticky form.
template <bool Sticky> class TSerializableDeclaration : public CAttributeInstance
{
public:
    bool IsSticky() const override { return Sticky; }
    CAttribute* GetAttribute() override { return &m_Attribute; }

private:
    ASerializableAttribute m_Attribute;
};

using CStickySerializable = TSerializableDeclaration<true>;
using CNextSerializable = TSerializableDeclaration<false>;

} // namespace Orka

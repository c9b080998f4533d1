/*
 * Gives attributes to members while their object is being constructed, and archives the members
 * marked serializable. Each thread keeps a stack of objects under construction. CObject's
 * constructor pushes the object, declarations then add themselves to its pending list, and a
 * CAttributedObject constructed next takes its attributes from that list. EndObject must close
 * objects in reverse order of BeginObject. WriteObject and ReadObject later walk the same filtered
 * member list.
 */
#include "orka/objects/AttributedObject.h"

#include "orka/objects/Archive.h"
#include "orka/objects/Attribute.h"
#include "orka/objects/Member.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/Trace.h"

#include <algorithm>

namespace Orka
{
namespace
{
// One entry per object under construction, innermost last. Objects are
// constructed on one thread; the context is per thread so that a second
// thread cannot corrupt it.
struct SConstructionContext
{
    std::vector<CObject*> objects;
    // Runs parallel to objects: pending[i] belongs to objects[i], so both are always pushed and
    // popped together.
    std::vector<std::vector<CAttributeInstance*>> pending;
};

SConstructionContext& Context()
{
    thread_local SConstructionContext context;
    return context;
}
} // namespace

namespace Detail
{
CObject* CurrentObject()
{
    auto& ctx = Context();
    return ctx.objects.empty() ? nullptr : ctx.objects.back();
}

bool AddPendingAttribute(CAttributeInstance* declaration)
{
    auto& ctx = Context();
    if (ctx.objects.empty())
    {
        DebugOutput("Error, attribute declared outside an attributed object\n");
        return false;
    }
    // Only the pointer is stored. This runs inside the declaration's base constructor, when its
    // virtual IsSticky and GetAttribute cannot be called yet.
    ctx.pending.back().push_back(declaration);
    return true;
}

void BeginObject(CObject* object)
{
    auto& ctx = Context();
    ctx.objects.push_back(object);
    ctx.pending.emplace_back();
}

void EndObject(CObject* object)
{
    auto& ctx = Context();
    // On a mismatch the stack stays as it is, since popping would remove another object's entry.
    if (ctx.objects.empty() || ctx.objects.back() != object)
    {
        DebugOutput("Error, attributed object construction closed out of order\n");
        return;
    }
    ctx.objects.pop_back();
    ctx.pending.pop_back();
}

std::size_t ConstructionDepth()
{
    return Context().objects.size();
}
} // namespace Detail

CAttributeInstance::CAttributeInstance()
{
    Detail::AddPendingAttribute(this);
}

CAttributeInstance::CAttributeInstance(const CAttributeInstance&)
{
    Detail::AddPendingAttribute(this);
}

bool IAttributedObject::IsSerializable() const
{
    const auto& attributes = GetAttributes();
    return std::any_of(attributes.begin(), attributes.end(),
                       [](const CAttribute* a)
                       { return dynamic_cast<const ASerializableAttribute*>(a) != nullptr; });
}

CAttributedObject::CAttributedObject()
{
    TakePendingAttributes();
}

CAttributedObject::CAttributedObject(const CAttributedObject&) : IAttributedObject()
{
    // The source's attribute pointers are not copied, because they refer to declarations inside
    // the source's owner.
    TakePendingAttributes();
}

void CAttributedObject::TakePendingAttributes()
{
    auto& ctx = Context();
    if (ctx.objects.empty())
        return;
    auto& pending = ctx.pending.back();
    // With a sticky A and a non-sticky B pending, the first member gets both and the second gets
    // only A.
    for (CAttributeInstance* declaration : pending)
        m_Attributes.push_back(declaration->GetAttribute());
    std::erase_if(pending, [](const CAttributeInstance* d) { return !d->IsSticky(); });
}

CObject::CObject()
{
    // The base constructor has already run, so a nested object took its attributes from the
    // enclosing object before becoming the innermost one itself.
    Detail::BeginObject(this);
}

CObject::CObject(const CObject& other) : IAttributedObject(), CAttributedObject(other)
{
    Detail::BeginObject(this);
}

CObject::~CObject()
{
    // Only when a constructor threw: the object never reached CObjectInstance.
    auto& ctx = Context();
    if (!ctx.objects.empty() && ctx.objects.back() == this)
    {
        ctx.objects.pop_back();
        ctx.pending.pop_back();
    }
}

std::vector<IMember*> CObject::GetSerializableMembers() const
{
    // Keeps the order of m_Members, which is the archive's layout: no member names or count are
    // written, so reordering members or changing their attributes makes older data unreadable.
    std::vector<IMember*> result;
    for (IMember* member : m_Members)
    {
        if (member->IsSerializable())
            result.push_back(member);
    }
    return result;
}

bool WriteObject(Objects::CArchiveWriter& out, const CObject& object)
{
    for (const IMember* member : object.GetSerializableMembers())
    {
        if (!member->Write(out))
            return false;
    }
    return true;
}

bool ReadObject(Objects::CArchiveReader& in, CObject& object)
{
    Trace("RD attributed object ");
    for (IMember* member : object.GetSerializableMembers())
    {
        if (IsTraceEnabled())
            Trace("RD " + member->GetTypeName());
        // Stops at the first failure; members before it have already been read, so the object may
        // be left partly changed.
        if (!member->Read(in))
            return false;
    }
    return true;
}

bool WriteObject(std::ostream& out, const CObject& object)
{
    Objects::CArchiveWriter writer(out);
    return WriteObject(writer, object) && !writer.Failed();
}

bool ReadObject(std::istream& in, CObject& object)
{
    Objects::CArchiveReader reader(in);
    return ReadObject(reader, object) && !reader.Failed();
}

} // namespace Orka

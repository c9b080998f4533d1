#pragma once
// Members of attributed objects: data members that register with the object
// under construction, carry the attributes declared before them and archive
// their own value.

#include "orka/objects/Archive.h"
#include "orka/objects/AttributedObject.h"
#include "orka/system/Trace.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orka
{

class IMember : public virtual IAttributedObject
{
public:
    // Plain IMember has no encoding: both operations fail.
    virtual bool Write(Objects::CArchiveWriter& out) const;
    virtual bool Read(Objects::CArchiveReader& in);

    // Display name of the member's value type, for the read trace.
    const std::string& GetTypeName() const { return m_TypeName; }

protected:
    explicit IMember(std::string typeName) : m_TypeName(std::move(typeName)) {}
    IMember(const IMember&) = default;
    IMember& operator=(const IMember&) { return *this; }

private:
    std::string m_TypeName;
};

// Gives a value of any type an attribute list. The inner attributed object is
// created before the value, so it is the member that takes the attributes
// pending for it, also when the value is itself an attributed object.
template <typename T> class CMakeAttributedObject : public virtual IAttributedObject
{
public:
    void AddAttribute(CAttribute* attribute) override { m_Attributed.AddAttribute(attribute); }
    const std::vector<CAttribute*>& GetAttributes() const override
    {
        return m_Attributed.GetAttributes();
    }

protected:
    CAttributedObject m_Attributed;

public:
    T m_Value{};
};

// ---------------------------------------------------------------------------
// Encodings of member values. TMemberCodec<T> gives the display name of T,
// Write and Read; a type without a specialisation has no encoding.

template <typename T> struct TMemberCodec
{
    static std::string TypeName() { return "unknown type"; }
    static bool Write(Objects::CArchiveWriter&, const T&) { return false; }
    static bool Read(Objects::CArchiveReader&, T&) { return false; }
};

// Text.
template <> struct TMemberCodec<std::string>
{
    static std::string TypeName() { return "class std::string"; }
    static bool Write(Objects::CArchiveWriter& out, const std::string& v)
    {
        return Objects::WriteText(out, v);
    }
    static bool Read(Objects::CArchiveReader& in, std::string& v)
    {
        return Objects::ReadText(in, v);
    }
};

// Array of plain records.
template <Objects::PlainRecord R> struct TMemberCodec<std::vector<R>>
{
    static std::string TypeName()
    {
        return "class std::vector<" + std::string(Objects::TypeDisplayName<R>()) + ">";
    }
    static bool Write(Objects::CArchiveWriter& out, const std::vector<R>& v)
    {
        return Objects::WriteArray(out, v);
    }
    static bool Read(Objects::CArchiveReader& in, std::vector<R>& v)
    {
        return Objects::ReadArray(in, v);
    }
};

namespace Detail
{
// Bytes taken by the archive form of a default-constructed T: the least any
// stored T can take, since every empty text, array and nested object is the
// shortest form of its kind. Bounds the count of an array of objects.
template <typename T> std::uint64_t MinimumEncodedSize()
{
    static const std::uint64_t size = []
    {
        const bool trace = IsTraceEnabled();
        SetTraceEnabled(false);
        std::string buffer;
        Objects::CArchiveWriter writer(buffer);
        T scratch;
        WriteObject(writer, scratch);
        SetTraceEnabled(trace);
        return std::uint64_t(buffer.size());
    }();
    return size;
}
} // namespace Detail

// One attributed object.
template <typename U> struct TMemberCodec<CObjectInstance<U>>
{
    static std::string TypeName()
    {
        return std::string(Objects::TypeDisplayName<CObjectInstance<U>>());
    }
    static bool Write(Objects::CArchiveWriter& out, const CObjectInstance<U>& v)
    {
        return WriteObject(out, v);
    }
    static bool Read(Objects::CArchiveReader& in, CObjectInstance<U>& v)
    {
        Objects::TraceType(Objects::TypeDisplayName<CObjectInstance<U>>());
        return ReadObject(in, v);
    }
};

// Array of attributed objects.
template <typename U> struct TMemberCodec<std::vector<CObjectInstance<U>>>
{
    using Element = CObjectInstance<U>;
    static std::string TypeName()
    {
        return "class std::vector<" + std::string(Objects::TypeDisplayName<Element>()) + ">";
    }
    static bool Write(Objects::CArchiveWriter& out, const std::vector<Element>& v)
    {
        return Objects::WriteObjectArray(out, v, Objects::TypeDisplayName<Element>(),
                                         [](Objects::CArchiveWriter& w, const Element& e)
                                         { return WriteObject(w, e); });
    }
    static bool Read(Objects::CArchiveReader& in, std::vector<Element>& v)
    {
        return Objects::ReadObjectArray(
            in, v, Objects::TypeDisplayName<Element>(),
            [](Objects::CArchiveReader& r, Element& e) { return ReadObject(r, e); },
            Detail::MinimumEncodedSize<Element>());
    }
};

// ---------------------------------------------------------------------------

// A data member of an attributed object. Registers with the innermost object
// under construction (also when copied or moved, for the new object).
// Assignment copies the value only.
template <typename T> class CMember : public IMember, public CMakeAttributedObject<T>
{
public:
    CMember() : IMember(TMemberCodec<T>::TypeName()) { Register(); }
    CMember(const CMember& other) : IAttributedObject(), IMember(other), CMakeAttributedObject<T>()
    {
        this->m_Value = other.m_Value;
        Register();
    }
    CMember(CMember&& other) : IAttributedObject(), IMember(other), CMakeAttributedObject<T>()
    {
        this->m_Value = std::move(other.m_Value);
        Register();
    }
    CMember& operator=(const CMember& other)
    {
        this->m_Value = other.m_Value;
        return *this;
    }
    CMember& operator=(CMember&& other)
    {
        this->m_Value = std::move(other.m_Value);
        return *this;
    }

    bool Write(Objects::CArchiveWriter& out) const override
    {
        return TMemberCodec<T>::Write(out, this->m_Value);
    }
    bool Read(Objects::CArchiveReader& in) override
    {
        return TMemberCodec<T>::Read(in, this->m_Value);
    }

    T& operator*() { return this->m_Value; }
    const T& operator*() const { return this->m_Value; }
    T* operator->() { return &this->m_Value; }
    const T* operator->() const { return &this->m_Value; }

private:
    void Register()
    {
        if (CObject* object = Detail::CurrentObject())
            object->RegisterMember(this);
    }
};

} // namespace Orka

// The COM interface of a command target as a part of the object: the part
// is a member whose table pointer the target's interface map lists, and it
// answers QueryInterface, AddRef and Release through the target, so the
// object has one reference count for all its interfaces.
#pragma once

#include "ui/framework/cmdtarget.h"

template <class Interface>
class CGInterfacePart : public Interface {
public:
    explicit CGInterfacePart(CCmdTarget* owner) : m_owner(owner) {}
    CGInterfacePart(const CGInterfacePart&) = delete;
    CGInterfacePart& operator=(const CGInterfacePart&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override { return m_owner->QueryInterfaceRef(iid, object); }
    ULONG AddRef() override { return static_cast<ULONG>(m_owner->ExternalAddRef()); }
    ULONG Release() override { return static_cast<ULONG>(m_owner->ReleaseRef()); }

protected:
    ~CGInterfacePart() = default;
    CCmdTarget* m_owner;
};

// The offset of a member inside its object, for interface map entries.
template <class Object, class Member>
size_t CGMemberOffset(const Object* object, const Member* member)
{
    return static_cast<size_t>(reinterpret_cast<const char*>(member) - reinterpret_cast<const char*>(object));
}

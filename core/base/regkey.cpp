/*
 * Holds at most one open registry key: Open replaces the held key, QueryBinaryValue reads through
 * it, and Close, which the destructor also calls, gives it back.
 */
#include "core/base/regkey.h"

#include "platform/kernel/winerror.h"

LONG CRegistryKey::Open(HKEY parent, const char* subKey, REGSAM access, bool create)
{
    // A failed open therefore leaves no key held.
    Close();
    HKEY key = nullptr;
    const LONG rc = create ? RegCreateKeyExA(parent, subKey, 0, nullptr, 0, access, nullptr, &key, nullptr)
                           : RegOpenKeyExA(parent, subKey, 0, access, &key);
    if (rc == ERROR_SUCCESS) {
        m_key = key;
        m_access = access;
    }
    return rc;
}

LONG CRegistryKey::Close()
{
    if (!m_key) {
        m_access = 0;
        return ERROR_SUCCESS;
    }
    const LONG rc = RegCloseKey(m_key);
    m_key = nullptr;
    m_access = 0;
    return rc;
}

LONG CRegistryKey::QueryBinaryValue(const char* name, void* buffer, DWORD* size)
{
    if (!m_key || !size)
        return ERROR_INVALID_PARAMETER;
    DWORD type = 0;
    // The type is checked after the read, so a mismatch can leave buffer and size already written.
    const LONG rc = RegQueryValueExA(m_key, name, nullptr, &type, static_cast<BYTE*>(buffer), size);
    if (rc != ERROR_SUCCESS)
        return rc;
    return type == REG_BINARY ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

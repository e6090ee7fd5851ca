// CRegistryKey: a small wrapper of an open registry key, used by dialogs
// that keep binary settings in the registry.
#pragma once

#include "platform/kernel/registry.h"
#include "platform/kernel/windef.h"

class CRegistryKey {
public:
    CRegistryKey() = default;
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;
    ~CRegistryKey() { Close(); }

    // Opens (or with create, creates) a subkey; closes any key held before.
    // Returns a Win32 error code.
    LONG Open(HKEY parent, const char* subKey, REGSAM access = KEY_READ, bool create = false);
    // Closes the key: 0 without one, else RegCloseKey's result.
    LONG Close();
    // Reads a binary value: 87 without a key or without a size; the
    // registry's error when the query fails; 13 when the value is not of
    // type REG_BINARY; 0 when read. size is the buffer size in, the value's
    // size out.
    LONG QueryBinaryValue(const char* name, void* buffer, DWORD* size);

    HKEY GetHandle() const { return m_key; }
    DWORD GetAccess() const { return m_access; }

private:
    HKEY m_key = nullptr;
    DWORD m_access = 0;
};

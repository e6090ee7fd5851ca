// The registry: keys and values kept in files, one file per root key, in the
// folder named by the environment variable TAVRO_REGISTRY_DIR (default:
// $XDG_CONFIG_HOME/tavro/registry, else ~/.config/tavro/registry).
//
// Key and value names are code page 1251 text and compare without regard to
// case (upper-case images of code page 1251); keys keep the case they were
// created with. Subkeys enumerate in alphabetical order, values in the order
// they were first set. Every change rewrites the root's file atomically
// (temporary file, then rename; mode 0600) under an exclusive lock of the
// folder's lock file, so that threads and processes may write at once; a
// read sees the file as the last complete change left it.
//
// The functions return Win32 error codes: ERROR_FILE_NOT_FOUND for a missing
// key or value, ERROR_MORE_DATA for a buffer too small, ERROR_ACCESS_DENIED
// for a handle opened without the access the call needs (or deleting a key
// that still has subkeys), ERROR_KEY_DELETED for a handle whose key was
// deleted, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ERROR_BAD_PATHNAME
// for a subkey path that begins with '\', ERROR_REGISTRY_CORRUPT for a file
// that cannot be read (it is then left untouched) and
// ERROR_REGISTRY_IO_FAILED when the file cannot be written.
#pragma once

#include <string>

#include "platform/kernel/windef.h"

struct SECURITY_ATTRIBUTES;  // defined with the file functions
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using REGSAM = DWORD;
using PHKEY = HKEY*;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(0x80000000u))))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(0x80000001u))))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(0x80000002u))))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(0x80000003u))))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u

#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_EXECUTE 0x00020019u
#define KEY_ALL_ACCESS 0x000F003Fu
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000u
#endif

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                        LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, DWORD* lpdwDisposition);
LSTATUS RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCloseKey(HKEY hKey);
LSTATUS RegFlushKey(HKEY hKey);

// String values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are stored with their
// terminating NUL(s), added when the caller's data lacks them.
LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                         DWORD* lpcbData);
LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes a key without subkeys ("" deletes the key of hKey itself).
LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD* lpReserved, LPSTR lpClass,
                      DWORD* lpcchClass, FILETIME* lpftLastWriteTime);
LSTATUS RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                      DWORD* lpType, BYTE* lpData, DWORD* lpcbData);
LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, DWORD* lpcchClass, DWORD* lpReserved, DWORD* lpcSubKeys,
                         DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues, DWORD* lpcbMaxValueNameLen,
                         DWORD* lpcbMaxValueLen, DWORD* lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);

// The folder that holds the registry's files (see above). Stores kept
// beside the registry, such as the certificate stores, live below it.
std::string RegistryFilesFolder();
// The file that holds a root key's tree (empty for another handle).
std::string RegistryRootFile(HKEY root);
// Reads a string value (REG_SZ or REG_EXPAND_SZ) of root\key without its
// terminating NUL; false when the key or the value is missing or the value
// is not a string.
bool RegReadString(HKEY root, const char* key, const char* value, std::string* out);

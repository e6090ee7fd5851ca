// Private profile (INI) files: "[section]" lines followed by "key=value"
// lines, written with CR LF. Programs without a registry key keep their
// settings in one. File names go through the file layer (PathToNative); a
// name without a folder is relative to the current folder.
//
// Section and key names compare without regard to ASCII case. Every change
// rewrites the file whole (temporary file, then rename).
#pragma once

#include "platform/kernel/windef.h"

// Sets key=value in the section (created at the end when missing, the key at
// the end of its section). A null value deletes the key; a null key deletes
// the whole section. FALSE when the file cannot be read or written.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Copies the value (or `defaultValue` when the file, section or key is
// missing) into buffer, cut to size - 1 characters. Answers the characters
// copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);

// The value read as a decimal number (its leading digits, with an optional
// sign), or `defaultValue` when missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// The system's own settings file, win.ini, kept in the registry's folder
// (RegistryFilesFolder): GetPrivateProfileIntA on it.
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);

// Files that a cash register's front-office program writes: a pass takes
// one only when the register has finished with it. Linux has no share
// modes, so a file counts as ready when it exists, an exclusive advisory
// lock on it is granted (a writer holding one keeps it), and it has stopped
// changing (its size and modification time stay the same over a short
// re-check when it was written moments ago).
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

// A ready file, open for reading and writing and locked until Close.
class CSettledFile {
public:
    CSettledFile() = default;
    ~CSettledFile() { Close(); }
    CSettledFile(const CSettledFile&) = delete;
    CSettledFile& operator=(const CSettledFile&) = delete;

    // False, with nothing open, when the file is missing, locked or still
    // changing. recentMs: a file modified less than this long ago is
    // looked at again after recheckMs.
    bool Open(const char* path, uint32_t recentMs = 2000, uint32_t recheckMs = 250);
    void Close();
    HANDLE Handle() const { return m_handle; }
    bool IsOpen() const { return m_handle != nullptr; }

private:
    HANDLE m_handle = nullptr;
};

// path + YYYYMMDDhhmmss of the current local time + ".bak".
CString BackupFileName(const char* path);

// Writes "@" over the first byte (the file's import is done); true on success.
bool MarkFileImported(HANDLE handle);

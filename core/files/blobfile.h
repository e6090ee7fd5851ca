// CursorBlobFile: the append-only temporary file that holds the long values
// (texts and long binaries) of a data cursor, and the 12-byte reference to
// one value that the cursor keeps in the row in place of the value.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

#pragma pack(push, 1)
// Stored inside cursor rows: the byte offset in the blob file (64-bit, low
// word first) and the length in bytes. Texts are stored with their
// terminating zero; length 0 reads as nothing.
struct CursorBlobRef {
    int64_t offset = 0;
    uint32_t length = 0;
};
#pragma pack(pop)
static_assert(sizeof(CursorBlobRef) == 12);

class CursorBlobFile {
public:
    CursorBlobFile() = default;
    ~CursorBlobFile() { Close(); }
    CursorBlobFile(const CursorBlobFile&) = delete;
    CursorBlobFile& operator=(const CursorBlobFile&) = delete;

    // A new temporary file, exclusive, deleted when closed. On failure the
    // handle stays invalid and the system error code is kept.
    bool Open();
    // Closes (and so deletes) the file when it is open.
    void Close();
    // Writes ref.length bytes at the end of the file and stores their
    // offset in ref. True when all were written; true at once for length 0;
    // false without a file.
    bool Append(CursorBlobRef& ref, const void* data);
    // Reads ref.length bytes from ref.offset into buffer. True when all
    // were read; true at once for length 0.
    bool Read(const CursorBlobRef& ref, void* buffer);

    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    DWORD GetLastSystemError() const { return m_lastError; }
    const CString& GetFileName() const { return m_name; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    uint32_t m_reserved = 0;
    DWORD m_lastError = 0;
    CString m_name;
};

// Long values of data cursors in an append-only temporary file.
#include "core/files/blobfile.h"

#include "core/files/filepath.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"

bool CursorBlobFile::Open()
{
    // Reopening drops the previous file, so references made against it no longer apply.
    Close();
    m_name = MakeTempFileName();
    m_file = CreateFileA(m_name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        m_lastError = GetLastError();
        return false;
    }
    return true;
}

void CursorBlobFile::Close()
{
    // Open and the destructor come here whether or not a file is open; the handle reset below
    // makes a repeated call do nothing.
    if (m_file == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

bool CursorBlobFile::Append(CursorBlobRef& ref, const void* data)
{
    if (ref.length == 0)
        return true;
    if (m_file == INVALID_HANDLE_VALUE || data == nullptr)
        return false;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER end;
    end.QuadPart = 0;
    // Read moves the same file pointer, so every append seeks to the end again; the zero move also
    // returns that position. With 100 bytes in the file, a 20-byte value gets offset 100 and the
    // next one 120.
    if (!SetFilePointerEx(m_file, zero, &end, FILE_END)) {
        m_lastError = GetLastError();
        return false;
    }
    ref.offset = end.QuadPart;
    DWORD written = 0;
    if (!WriteFile(m_file, data, ref.length, &written, nullptr) || written != ref.length) {
        m_lastError = GetLastError();
        return false;
    }
    return true;
}

bool CursorBlobFile::Read(const CursorBlobRef& ref, void* buffer)
{
    if (ref.length == 0)
        return true;
    if (m_file == INVALID_HANDLE_VALUE || buffer == nullptr || ref.offset < 0)
        return false;
    LARGE_INTEGER at;
    at.QuadPart = ref.offset;
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with fewer bytes, so the count catches a reference
    // that reaches past it.
    if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) || !ReadFile(m_file, buffer, ref.length, &read, nullptr) ||
        read != ref.length) {
        m_lastError = GetLastError();
        return false;
    }
    return true;
}

/*
 * Passes message bytes to a file through the output interface, counting a write as done when the
 * last byte has been accepted. Create comes first; until then WriteBytes returns false.
 */
#include "exchange/mailoutput.h"

#include <cstring>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

bool CMailOutput::WriteText(const char* text)
{
    return WriteBytes(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

CMailFileOutput::~CMailFileOutput()
{
    Close();
}

bool CMailFileOutput::Create(const char* path)
{
    Close();
    m_file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_file != INVALID_HANDLE_VALUE;
}

bool CMailFileOutput::WriteBytes(const char* data, int32_t n)
{
    if (m_file == INVALID_HANDLE_VALUE || n < 0)
        return false;
    while (n > 0) {
        DWORD written = 0;
        // One call may take fewer bytes than asked, so the loop goes on with the rest. Success
        // with zero bytes counts as failure, or the loop would never end.
        if (!WriteFile(m_file, data, static_cast<DWORD>(n), &written, nullptr) || written == 0)
            return false;
        data += written;
        n -= static_cast<int32_t>(written);
    }
    return true;
}

bool CMailFileOutput::Close()
{
    if (m_file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    return true;
}

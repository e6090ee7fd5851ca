// Where a mail message writes itself: a file (the ".eml" spool) or the
// SMTP client's connection.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

class CMailOutput {
public:
    virtual ~CMailOutput() = default;
    // Writes all n bytes; false on the first failure.
    virtual bool WriteBytes(const char* data, int32_t n) = 0;
    // Writes a NUL-terminated text.
    bool WriteText(const char* text);
};

// A new file (an existing one is replaced), not shared while it is open.
class CMailFileOutput : public CMailOutput {
public:
    CMailFileOutput() = default;
    ~CMailFileOutput() override;
    CMailFileOutput(const CMailFileOutput&) = delete;
    CMailFileOutput& operator=(const CMailFileOutput&) = delete;

    bool Create(const char* path);
    bool WriteBytes(const char* data, int32_t n) override;
    // Closes the file; false when it was not open.
    bool Close();

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

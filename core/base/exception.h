// Exceptions of the framework. They are thrown by value and caught by
// reference:
//     try { ... } catch (CException& e) { e.ReportError(); }
#pragma once

#include "core/base/object.h"
#include "core/text/cstring.h"

#include <cstdint>

// Virtual slots: GetRuntimeClass, destructor, GetErrorMessage, ReportError.
class CException : public CObject {
    CG_DECLARE_DYNCREATE(CException)

public:
    CException();
    ~CException() override;

    // The message into buffer (at most size bytes, NUL included) and its help
    // context. The base class has none: false, an empty buffer, context 0.
    virtual bool GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext = nullptr) const;
    // Shows the message in a message box titled "Исключение" with the given
    // type and returns the box's answer; -1 when there is no message.
    virtual int ReportError(unsigned type = 0, unsigned helpContext = 0);
};

class CFileException : public CException {
    CG_DECLARE_DYNCREATE(CFileException)

public:
    enum Cause : int32_t {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException(int32_t cause = none, int32_t osError = -1, const char* fileName = nullptr);
    ~CFileException() override;

    // The C library's text for the stored OS error number.
    bool GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext = nullptr) const override;

    // The cause for a Windows error code.
    static int32_t OsErrorToException(int32_t osError);
    // The cause for a Linux errno value.
    static int32_t ErrnoToException(int errnoValue);

    int32_t m_cause;
    int32_t m_osError;  // -1 when none
    CString m_fileName;
};

// Throws a CFileException.
[[noreturn]] void ThrowFileException(int32_t cause, int32_t osError, const char* fileName);
// Nothing for 0; otherwise throws with the cause of the Windows error code.
void ThrowFileExceptionFromOsError(int32_t osError, const char* fileName);

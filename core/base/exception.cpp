/*
 * Describes failures as exception objects and turns system error numbers into a small set of
 * causes. ThrowFileExceptionFromOsError looks up the cause with OsErrorToException and passes it
 * with the original number to ThrowFileException, which throws. ErrnoToException is the matching
 * table for errno values. For display, ReportError has GetErrorMessage fill a local buffer and
 * shows the text in a message box.
 */
#include "core/base/exception.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/msgbox.h"

#include <cerrno>
#include <cstring>
#include <string>

CG_IMPLEMENT_DYNCREATE(CException, CObject)
CG_IMPLEMENT_DYNCREATE(CFileException, CException)

CException::CException() = default;

CException::~CException() = default;

bool CException::GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext) const
{
    // There is no text at this level: the caller gets an empty string and false, on which
    // ReportError returns -1 without showing a box.
    if (buffer && size)
        buffer[0] = 0;
    if (helpContext)
        *helpContext = 0;
    return false;
}

int CException::ReportError(unsigned type, unsigned /*helpContext*/)
{
    char message[512];
    if (!GetErrorMessage(message, sizeof(message), nullptr))
        return -1;
    return MessageBoxA(nullptr, message, "Исключение", type);
}

CFileException::CFileException(int32_t cause, int32_t osError, const char* fileName)
    : m_cause(cause),
      m_osError(osError),
      m_fileName(fileName)
{}

CFileException::~CFileException() = default;

bool CFileException::GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    // The answer is true even when there is nowhere to put the text.
    if (!buffer || !size)
        return true;
    char raw[256];
    // GNU strerror_r: the text may be returned in place of raw.
    const char* text = strerror_r(m_osError, raw, sizeof(raw));
    std::string converted = Utf8ToCp1251(text ? text : "");
    // Leaves room for the NUL: 10 characters fit whole into size 11, but size 4 keeps the first 3.
    // The text is cut after conversion, when each character is one byte, so none is split.
    size_t n = converted.size() < size ? converted.size() : size - 1;
    std::memcpy(buffer, converted.data(), n);
    buffer[n] = 0;
    return true;
}

int32_t CFileException::OsErrorToException(int32_t osError)
{
    // Numbers that are not listed give genericException; only 0 gives none.
    switch (osError) {
    case 0: return none;
    case 2:
    case 6:
    case 18:
    case 107: return fileNotFound;
    case 3:
    case 15:
    case 17:
    case 34:
    case 52:
    case 53:
    case 55:
    case 67:
    case 70:
    case 85:
    case 111:
    case 123:
    case 124:
    case 125:
    case 144:
    case 154:
    case 161:
    case 206:
    case 208:
    case 267: return badPath;
    case 4:
    case 36:
    case 68:
    case 113: return tooManyOpenFiles;
    case 5:
    case 12:
    case 19:
    case 29:
    case 54:
    case 58:
    case 64:
    case 65:
    case 71:
    case 80:
    case 82:
    case 86:
    case 170:
    case 183:
    case 999: return accessDenied;
    case 11:
    case 26:
    case 60:
    case 66:
    case 114:
    case 182:
    case 191:
    case 193: return invalidFile;
    case 16:
    case 145: return removeCurrentDir;
    case 62: return directoryFull;
    case 24:
    case 25:
    case 27:
    case 30:
    case 131:
    case 132: return badSeek;
    case 20:
    case 21:
    case 22:
    case 23:
    case 57:
    case 59:
    case 88:
    case 117:
    case 995:
    case 996:
    case 997: return hardIO;
    case 32: return sharingViolation;
    case 33:
    case 108:
    case 167: return lockViolation;
    case 39:
    case 112: return diskFull;
    case 38: return endOfFile;
    default: return genericException;
    }
}

int32_t CFileException::ErrnoToException(int errnoValue)
{
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so a separate case for it would be a
    // duplicate label and would not compile.
    switch (errnoValue) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR: return accessDenied;
    case EBADF:
    case ENOEXEC: return invalidFile;
    case ENOTEMPTY:
    case EBUSY: return removeCurrentDir;
    case ESPIPE:
    case EOVERFLOW: return badSeek;
    case EIO:
    case ENXIO:
    case ENODEV: return hardIO;
    case ETXTBSY: return sharingViolation;
    case EAGAIN:
    case EDEADLK:
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return diskFull;
    default: return genericException;
    }
}

void ThrowFileException(int32_t cause, int32_t osError, const char* fileName)
{
    // osError travels beside the cause because GetErrorMessage builds its text from that number,
    // not from the cause.
    throw CFileException(cause, osError, fileName);
}

void ThrowFileExceptionFromOsError(int32_t osError, const char* fileName)
{
    // Returns normally for 0, so a caller can pass on a result without testing it first.
    if (osError != 0)
        ThrowFileException(CFileException::OsErrorToException(osError), osError, fileName);
}

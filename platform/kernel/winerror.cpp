/*
 * Holds the last-error code of each thread, translates errno values into Win32 codes and supplies
 * Russian message texts for many of them. The three parts are joined only by their callers:
 * ErrnoToWin32Error returns a code without storing it, and FormatMessageA takes the code as an
 * argument instead of reading the stored one. FormatMessageA does store a new code when it fails,
 * so a caller that still needs the old one must fetch it first.
 */
#include "platform/kernel/winerror.h"

#include <cerrno>
#include <cstring>

namespace {
// One value per thread, so a failure in one thread can't overwrite the code another is about to
// read. It changes only through SetLastError, and a successful FormatMessageA leaves an older code
// in place.
thread_local DWORD t_lastError = 0;

// One row of the message table, found by code in FormatMessageA.
struct SystemMessage {
    DWORD code;
    // A string literal without a line end, which FormatMessageA adds; it lives as long as the
    // program and is not to be freed.
    const char* text;
};

// The system's own texts for the codes the system reports to its users.
const SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, "Операция успешно завершена."},
    {ERROR_INVALID_FUNCTION, "Неверная функция."},
    {ERROR_FILE_NOT_FOUND, "Не удается найти указанный файл."},
    {ERROR_PATH_NOT_FOUND, "Системе не удается найти указанный путь."},
    {ERROR_TOO_MANY_OPEN_FILES, "Системе не удается открыть файл."},
    {ERROR_ACCESS_DENIED, "Отказано в доступе."},
    {ERROR_INVALID_HANDLE, "Неверный дескриптор."},
    {ERROR_NOT_ENOUGH_MEMORY, "Недостаточно памяти для обработки команды."},
    {ERROR_INVALID_ACCESS, "Неверный код доступа."},
    {ERROR_INVALID_DATA, "Недопустимые данные."},
    {ERROR_OUTOFMEMORY, "Недостаточно памяти для завершения операции."},
    {ERROR_INVALID_DRIVE, "Системе не удается найти указанный диск."},
    {ERROR_NOT_SAME_DEVICE, "Системе не удается переместить файл на другой диск."},
    {ERROR_NO_MORE_FILES, "Больше файлов нет."},
    {ERROR_WRITE_PROTECT, "Носитель защищен от записи."},
    {ERROR_NOT_READY, "Устройство не готово."},
    {ERROR_SEEK, "Не удается найти указанную область или дорожку на диске."},
    {ERROR_WRITE_FAULT, "Системе не удается произвести запись на указанное устройство."},
    {ERROR_READ_FAULT, "Системе не удается произвести чтение с указанного устройства."},
    {ERROR_GEN_FAILURE, "Присоединенное к системе устройство не работает."},
    {ERROR_SHARING_VIOLATION, "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом."},
    {ERROR_LOCK_VIOLATION,
     "Процесс не может получить доступ к файлу, так как часть этого файла заблокирована другим процессом."},
    {ERROR_HANDLE_EOF, "Достигнут конец файла."},
    {ERROR_HANDLE_DISK_FULL, "Диск заполнен."},
    {ERROR_NOT_SUPPORTED, "Запрос не поддерживается."},
    {ERROR_BAD_NETPATH, "Не найден сетевой путь."},
    {ERROR_FILE_EXISTS, "Файл существует."},
    {ERROR_CANNOT_MAKE, "Не удается создать файл или папку."},
    {ERROR_INVALID_PARAMETER, "Параметр задан неверно."},
    {ERROR_BROKEN_PIPE, "Канал был закрыт."},
    {ERROR_OPEN_FAILED, "Системе не удается открыть указанное устройство или файл."},
    {ERROR_DISK_FULL, "Недостаточно места на диске."},
    {ERROR_CALL_NOT_IMPLEMENTED, "Эта функция не поддерживается в данной системе."},
    {ERROR_SEM_TIMEOUT, "Превышен таймаут семафора."},
    {ERROR_INSUFFICIENT_BUFFER, "Область данных, переданная системному вызову, слишком мала."},
    {ERROR_INVALID_NAME, "Синтаксическая ошибка в имени файла, имени папки или метке тома."},
    {ERROR_NEGATIVE_SEEK, "Попытка установить указатель на файл перед началом файла."},
    {ERROR_DIR_NOT_EMPTY, "Папка не пуста."},
    {ERROR_BUSY, "Требуемый ресурс занят."},
    {ERROR_ALREADY_EXISTS, "Невозможно создать файл, так как он уже существует."},
    {ERROR_FILENAME_EXCED_RANGE, "Имя файла или его расширение имеет слишком большую длину."},
    {ERROR_MORE_DATA, "Имеются дополнительные данные."},
    {ERROR_NO_MORE_ITEMS, "Нет больше данных."},
    {ERROR_DIRECTORY, "Неверно задано имя папки."},
    {ERROR_OPERATION_ABORTED,
     "Операция ввода/вывода была прервана из-за завершения потока команд или по запросу приложения."},
    {ERROR_IO_INCOMPLETE, "Наложенное событие ввода/вывода не находится в сигнальном состоянии."},
    {ERROR_IO_PENDING, "Выполняется наложенное событие ввода/вывода."},
    {ERROR_NOACCESS, "Неверная попытка доступа к адресу памяти."},
    {ERROR_INVALID_FLAGS, "Недопустимые флаги."},
    {ERROR_FILE_INVALID, "Том для файла был внешне изменен, поэтому открытый файл стал недействительным."},
    {ERROR_BADKEY, "Недопустимый раздел реестра."},
    {ERROR_CANTOPEN, "Не удается открыть раздел реестра."},
    {ERROR_CANTREAD, "Не удается прочитать раздел реестра."},
    {ERROR_CANTWRITE, "Не удается записать раздел реестра."},
    {ERROR_IO_DEVICE, "Запрос не был выполнен из-за ошибки ввода/вывода на устройстве."},
    {ERROR_MAPPED_ALIGNMENT, "Базовый адрес или смещение в файле не выровнены должным образом."},
    {ERROR_NOT_FOUND, "Элемент не найден."},
    {ERROR_CONNECTION_REFUSED, "Удаленный компьютер отклонил это сетевое подключение."},
    {ERROR_TIMEOUT, "Операция возвращена из-за истечения времени ожидания."},
};
}  // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}

// Takes the errno value as an argument, so the caller should save errno before other calls can
// change it. Several errno values share one result, so the mapping can't be reversed.
DWORD ErrnoToWin32Error(int errnoValue)
{
    switch (errnoValue) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // Opening a directory for writing fails with EISDIR on Linux, where Windows answers access
    // denied.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    // The limit of the process and that of the whole system are reported alike.
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    // A used-up quota looks the same to the caller as a full disk.
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return ERROR_BUSY;
    // This is what a non-blocking file lock reports when another holder has the range. EWOULDBLOCK
    // is the same number on Linux, so it lands here too and can't have a case of its own.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EDEADLK: return ERROR_LOCK_FAILED;
    case ESPIPE: return ERROR_SEEK;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EIO: return ERROR_IO_DEVICE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    // ENOTSUP has the same value on Linux and is covered by this case; a second label for it would
    // not compile.
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ECANCELED:
    // A call interrupted by a signal is reported like a cancelled one, so a caller that wants to
    // retry after EINTR must test errno itself.
    case EINTR: return ERROR_OPERATION_ABORTED;
    case EFAULT: return ERROR_NOACCESS;
    case ERANGE:
    case EOVERFLOW: return ERROR_ARITHMETIC_OVERFLOW;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case ENXIO:
    case ENODEV: return ERROR_NOT_READY;
    // Unlisted values become a general failure, so an unknown error is not mistaken for success.
    default: return ERROR_GEN_FAILURE;
    }
}

// Copies the table's text for dwMessageId into the caller's buffer and returns its length without
// the terminator. 0 means failure, with the reason in the last error. Source, language and insert
// arguments have no effect.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                     DWORD nSize, va_list* Arguments)
{
    (void)lpSource;
    (void)dwLanguageId;
    (void)Arguments;
    // Only the system table with a buffer owned by the caller is served; asking for an allocated
    // buffer, or for a string or module as source, is refused even when the system flag is also
    // set.
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) ||
        (dwFlags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const SystemMessage& message : kSystemMessages) {
        if (message.code != dwMessageId)
            continue;
        size_t length = std::strlen(message.text);
        // The three extra bytes are CR, LF and the terminating null: a text of 10 bytes needs
        // nSize of at least 13 and returns 12. Lengths are in bytes, not letters, and a buffer
        // that is too small is left unwritten.
        if (length + 3 > nSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(lpBuffer, message.text, length);
        // Copying 3 bytes takes the literal's own null along, which ends the string.
        std::memcpy(lpBuffer + length, "\r\n", 3);
        return static_cast<DWORD>(length + 2);
    }
    // Some codes that ErrnoToWin32Error returns, such as ERROR_FILE_TOO_LARGE, have no text in the
    // table and end here, so callers need a fallback of their own.
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}

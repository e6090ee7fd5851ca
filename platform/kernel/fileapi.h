// Files and folders with the Win32 interface.
//
// Paths are code page 1251 text and may use '\' or '/'. Before a path
// reaches the kernel, backslashes become '/', a drive prefix "X:" is dropped
// (so "C:\data\a.txt" is "/data/a.txt" and "C:a.txt" is relative to the
// current folder) and the text is converted to UTF-8; names read back from
// the kernel are converted to code page 1251. Paths produced here (full
// paths, the temporary folder) use '/'.
//
// Failures set the Win32 error code (GetLastError). Share modes are accepted
// but not enforced; LockFile takes advisory byte-range locks (open file
// description locks), which other LockFile callers respect but plain reads
// and writes do not. Handles are never inherited by child programs.
#pragma once

#include "platform/kernel/windef.h"

#include <string>

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

// Volume flags of GetVolumeInformationA.
#define FS_CASE_SENSITIVE 0x00000001
#define FS_CASE_IS_PRESERVED 0x00000002
#define FS_UNICODE_STORED_ON_DISK 0x00000004

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Only Offset/OffsetHigh are used: a read or write with an OVERLAPPED record
// happens at that offset (synchronously) and leaves the file pointer alone.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile);
// A read at the end of the file succeeds with 0 bytes. A write that stops
// early (disk full, file size limit) succeeds with the bytes written and
// leaves the reason in GetLastError; a write of nothing at all fails.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
// INVALID_SET_FILE_POINTER with GetLastError() != 0 on failure; on success
// the last error is 0.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, LARGE_INTEGER* lpNewFilePointer,
                      DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, DWORD* lpFileSizeHigh);
BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize);
BOOL SetEndOfFile(HANDLE hFile);
BOOL FlushFileBuffers(HANDLE hFile);
BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
              DWORD nNumberOfBytesToLockHigh);
BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                DWORD nNumberOfBytesToUnlockHigh);
// Times are UTC file times. The creation time is the file's birth time where
// the file system records one, else zero. SetFileTime ignores it.
BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime, FILETIME* lpLastWriteTime);
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime);

// Attributes: DIRECTORY for folders, ARCHIVE for other files, READONLY when
// the owner may not write, HIDDEN for names starting with '.'.
DWORD GetFileAttributesA(LPCSTR lpFileName);
BOOL DeleteFileA(LPCSTR lpFileName);
// Fails with ERROR_ALREADY_EXISTS when the new name exists; moves across
// file systems by copying.
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
#define MOVEFILE_REPLACE_EXISTING 0x00000001
// MoveFileA; with MOVEFILE_REPLACE_EXISTING an existing file of the new name
// is replaced in one step (within one file system).
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryA(LPCSTR lpPathName);

// The temporary folder: $TMPDIR when set, else /tmp, ending in '/'.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// path + '/' + up to 3 prefix characters + the unique number in hex + ".TMP".
// uUnique 0 picks a free number and creates the (empty) file.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);
// The absolute form of a path, with "." and ".." resolved in the text (not
// through the file system) and '/' separators. Returns the length, or the
// size needed (NUL included) when the buffer is too small; 0 on failure.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
// Every Linux file system is reported as case sensitive, case preserving and
// storing Unicode names; the name is the file system's type ("ext4", ...).
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           DWORD* lpVolumeSerialNumber, DWORD* lpMaximumComponentLength, DWORD* lpFileSystemFlags,
                           LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);

// Wildcards '*' and '?' in the last part of the path, matched without
// regard to case; "*.*" matches every name. "." and ".." are reported as
// Windows reports them. Close the search with FindClose.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// The title of a file name: its last part. 0 on success; the size needed
// (NUL included) when the buffer is too small; -1 for an invalid name (empty,
// ending in a separator or holding wildcards).
SHORT GetFileTitleA(LPCSTR lpszFile, LPSTR lpszTitle, WORD cchSize);

// The kernel's form of a path (see the top of this file), and the system's
// form of a name the kernel reports.
std::string PathToNative(LPCSTR path);
std::string NameFromNative(const std::string& utf8);

// The descriptor behind a file handle (for this layer's own calls), or -1
// with ERROR_INVALID_HANDLE. It stays the handle's: never close it.
int FileDescriptorOfHandle(HANDLE hFile);

// UTC file time of a Unix time (seconds and nanoseconds since 1970).
FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds);

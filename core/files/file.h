// CFile: the file class every other file class builds on. It works on a
// file handle or, for temporary files (flag modeTempMemory), in memory until
// the data passes kMemorySpillLimit bytes, when it moves to a disk file that
// is deleted on close.
#pragma once

#include "core/base/exception.h"
#include "core/base/object.h"
#include "core/files/filepath.h"
#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "platform/kernel/windef.h"

#include <cstdint>

// What GetStatus reports. Cleared before it is filled.
struct CFileStatus {
    CDateTime m_ctime;  // creation (the last write time when unknown)
    CDateTime m_mtime;  // last write
    CDateTime m_atime;  // last access (the last write time when unknown)
    int32_t m_size = 0;
    uint8_t m_attribute = 0;  // low byte of the file attributes
    char m_szFullName[MAX_PATH] = {};
};

// Derived classes rely on the order of the virtual operations:
//  1 GetRuntimeClass    2 destructor       3 SetDeleteOnClose   4 GetPosition
//  5 GetFileName        6 GetFileTitle     7 GetFilePath        8 SetFilePath
//  9 Create            10 Open            11 Duplicate         12 Seek
// 13 SetLength         14 GetLength       15 Read              16 WriteLine
// 17 Write             18 LockRange       19 UnlockRange       20 Abort
// 21 Flush             22 Close           23 GetBufferPointer
// New operations of a derived class come after GetBufferPointer.
class CFile : public CObject {
    CG_DECLARE_DYNCREATE(CFile)

public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeTempMemory = 0x0004,  // temporary file kept in memory at first
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeBinary = 0x8000,  // ignored
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    static constexpr int32_t kMemorySpillLimit = 50000000;
    static constexpr int32_t kMemoryMinShift = 16;
    static constexpr int32_t kMemoryMaxShift = 24;

    CFile();
    // On a handle the object does not own: it is not closed on destruction.
    explicit CFile(HANDLE handle);
    // Opens by name and flags; on failure the object stays closed.
    CFile(const char* fileName, unsigned flags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes what the object owns, through CFile::Close of this class.
    ~CFile() override;

    virtual void SetDeleteOnClose(bool deleteOnClose = true);
    virtual int32_t GetPosition();
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(const char* path);
    // Open with modeCreate | modeReadWrite.
    virtual bool Create(const char* fileName, CFileException* error = nullptr);
    // False on failure; `error`, when given, receives the OS error, the
    // cause and the name.
    virtual bool Open(const char* fileName, unsigned flags, CFileException* error = nullptr);
    // A new object on a duplicate of the handle (delete it when done); null
    // without a handle or in memory mode.
    virtual CFile* Duplicate() const;
    // The new position; -1 on failure.
    virtual int32_t Seek(int32_t offset, int origin);
    // n other than -1 moves to n first; the file then ends at the position.
    virtual bool SetLength(int32_t n);
    virtual int32_t GetLength();
    virtual uint32_t Read(void* buffer, uint32_t n);
    // The text and CR LF; returns the bytes written.
    virtual uint32_t WriteLine(const char* text);
    virtual uint32_t Write(const void* buffer, uint32_t n);
    virtual bool LockRange(uint32_t offset, uint32_t n);
    virtual bool UnlockRange(uint32_t offset, uint32_t n);
    // Closes the handle ignoring errors and forgets the path.
    virtual void Abort();
    virtual bool Flush();
    virtual void Close();
    // Direct access to the file's buffer; a plain file gives none (0).
    virtual uint32_t GetBufferPointer(unsigned kind, uint32_t n, void** begin, void** end);

    bool GetStatus(CFileStatus& status) const;

    // When on, failures throw a CFileException (see Write for short writes).
    // Off after construction; Close keeps it.
    void SetExceptions(bool on) { m_exceptions = on; }
    bool GetExceptions() const { return m_exceptions; }

    HANDLE GetHandle() const { return m_hFile; }
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE || m_memoryMode; }
    bool IsMemoryMode() const { return m_memoryMode; }
    // A memory file that moved to its disk file: nobody else opens that file.
    bool IsSpilled() const { return m_spilled; }
    bool OwnsHandle() const { return m_ownsHandle; }
    int32_t GetMemoryBlockShift() const { return m_memShift; }
    int32_t GetMemoryCapacity() const { return m_memCapacity; }

protected:
    // Handle none, flags off, no memory buffer, sizes 0, block shift 16.
    void Reset();
    // Makes the memory buffer hold n bytes; false when it cannot grow.
    bool MemGrow(int64_t n);
    uint32_t MemWrite(const void* buffer, uint32_t n);
    // Moves the memory data to the disk file of m_path.
    bool SpillToDisk();
    // Throws the last OS error when exceptions are on.
    void ThrowLastError(const char* fileName) const;
    void ThrowOutOfMemory() const;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    bool m_deleteOnClose = false;
    bool m_ownsHandle = false;
    CString m_path;
    int32_t m_memShift = kMemoryMinShift;
    int32_t m_memCapacity = 0;
    int32_t m_memPosition = 0;
    int32_t m_memSize = 0;
    bool m_memoryMode = false;
    bool m_exceptions = false;
    bool m_spilled = false;
    char* m_memBuffer = nullptr;
};

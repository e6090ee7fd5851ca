// Files that live in memory: CMemFile in a growable heap block, CSharedFile
// in a global memory block (HGLOBAL) that can be handed to the clipboard and
// to OLE data transfer, and COleStreamFile on an IStream.
//
// The three keep the slot order of CFile and append their own slots (see
// the class comments). No operation throws.
#pragma once

#include <cstdint>

#include "core/files/file.h"
#include "platform/kernel/stream.h"

// Appended slots, in order: Alloc, Memcpy, Free, GrowFile, Seek, SetLength.
// The CFile slots of Seek, SetLength and WriteLine are not overridden: a
// seek through the CFile slot does nothing and answers 0.
class CMemFile : public CFile {
    CG_DECLARE_DYNAMIC(CMemFile)

public:
    // Buffer-pointer kinds of GetBufferPointer.
    enum BufferKind : unsigned { bufferRead = 0, bufferWrite = 1, bufferCommit = 2, bufferCheck = 3 };

    // An empty file that grows by growBy bytes at a time (0: never grows);
    // the buffer is freed on close.
    explicit CMemFile(uint32_t growBy = 1024);
    ~CMemFile() override;

    int32_t GetPosition() override;
    int32_t GetLength() override;
    uint32_t Read(void* buffer, uint32_t n) override;
    // Returns n, or 0 (nothing written) when the buffer cannot hold
    // position + n.
    uint32_t Write(const void* data, uint32_t n) override;
    CFile* Duplicate() const override { return nullptr; }
    bool LockRange(uint32_t, uint32_t) override { return false; }
    bool UnlockRange(uint32_t, uint32_t) override { return false; }
    void Abort() override { Close(); }
    bool Flush() override { return true; }
    void Close() override;
    // Kind 3: whether the file can grow. Kind 2: commits n bytes written
    // directly into the buffer. Kind 1: a window of up to n bytes to write
    // at the position (the buffer grown first). Kind 0: a window of up to
    // n bytes of data to read at the position (n = 0xFFFFFFFF: to the end),
    // the position moved past it. Returns the window's size; other kinds
    // give no window and 0.
    uint32_t GetBufferPointer(unsigned kind, uint32_t n, void** begin, void** end) override;

    // Reallocates without zero-fill; null on failure (block unchanged).
    virtual uint8_t* Alloc(uint8_t* block, uint32_t n);
    virtual void Memcpy(uint8_t* destination, const uint8_t* source, uint32_t n);
    virtual void Free(uint8_t* block);
    // Makes the buffer hold n bytes: by whole grow-by steps (exactly n with
    // step 1); nothing with step 0. On failure the sizes stay.
    virtual void GrowFile(uint32_t n);
    // Origin 0 start, 1 position, 2 file size; another origin, or a target
    // before the start or beyond 4 GB, leaves the position. Moving past the
    // file size grows the buffer (not the file size). Returns the position.
    virtual uint32_t Seek(int32_t offset, uint32_t origin);
    // Grows the buffer to n and sets the file size; the position is pulled
    // back to n. False (nothing changed) when the buffer cannot hold n.
    virtual bool SetLength(uint32_t n);

    uint32_t GetGrowBy() const { return m_growBy; }
    uint32_t GetBufferSize() const { return m_bufferSize; }
    uint8_t* GetBuffer() const { return m_buffer; }
    bool GetAutoDelete() const { return m_autoDelete; }
    void SetAutoDelete(bool on) { m_autoDelete = on; }

protected:
    uint32_t m_growBy;
    uint32_t m_position = 0;
    uint32_t m_bufferSize = 0;
    uint32_t m_fileSize = 0;
    uint8_t* m_buffer = nullptr;
    bool m_autoDelete = true;
};

// A memory file in a global memory block. Appended slot: Realloc.
class CSharedFile : public CMemFile {
    CG_DECLARE_DYNAMIC(CSharedFile)

public:
    explicit CSharedFile(uint32_t allocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, uint32_t growBy = 4096);
    ~CSharedFile() override;

    uint8_t* Alloc(uint8_t* block, uint32_t n) override;
    void Free(uint8_t* block) override;
    virtual uint8_t* Realloc(uint8_t* block, uint32_t n);

    // Works on an existing block (locked while attached): buffer and file
    // size become its size. A null handle does nothing.
    void SetHandle(HGLOBAL handle, bool mayGrow = true);
    // Unlocks and hands the block to the caller; the file is then empty.
    HGLOBAL Detach();
    HGLOBAL GetHandle() const { return m_handle; }

private:
    uint32_t m_allocFlags;
    HGLOBAL m_handle = nullptr;
    bool m_mayGrow = true;
};

// A file on an IStream. Appended slots, in order: GetPosition64, GetName,
// Seek64, SetLength64, GetLength64.
class COleStreamFile : public CFile {
    CG_DECLARE_DYNAMIC(COleStreamFile)

public:
    // Uses the stream without owning it (may be null); the name is the one
    // the stream reports, as a full path.
    explicit COleStreamFile(IStream* stream = nullptr);
    // Releases the stream when the object owns it.
    ~COleStreamFile() override;

    int32_t GetPosition() override;
    // A new object on a clone of the stream (it owns the clone); null
    // without a stream or when cloning fails.
    CFile* Duplicate() const override;
    // -1 for a failed seek.
    int32_t Seek(int32_t offset, int origin) override;
    bool SetLength(int32_t n) override;
    int32_t GetLength() override;
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* data, uint32_t n) override;
    bool LockRange(uint32_t offset, uint32_t n) override;
    bool UnlockRange(uint32_t offset, uint32_t n) override;
    void Abort() override;
    bool Flush() override;
    void Close() override;

    virtual int64_t GetPosition64();
    virtual CString GetName() const { return m_name; }
    virtual int64_t Seek64(int64_t offset, int origin);
    virtual bool SetLength64(uint64_t n);
    virtual int64_t GetLength64();

    void Attach(IStream* stream);
    IStream* Detach();
    IStream* GetStream() const { return m_stream; }
    bool OwnsStream() const { return m_ownsStream; }

    // A stream on new global memory, freed with the stream; on failure the
    // exception (may be null) is filled and false returned.
    bool CreateMemoryStream(CFileException* error = nullptr);

    // The cause of a file exception for an HRESULT: storage codes that
    // carry an OS error take that error's cause; STG_E_INUSE and
    // STG_E_SHAREREQUIRED give sharingViolation; everything else
    // genericException (OS error: the HRESULT).
    static void SetErrorFromHResult(CFileException* error, HRESULT hr);

private:
    void SetNameFromStream();
    void ReleaseStream();

    IStream* m_stream = nullptr;
    CString m_name;
    bool m_ownsStream = false;
};

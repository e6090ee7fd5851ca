/*
 * Checks three kinds of file kept in memory or over a COM stream: a growable buffer, a file in a
 * global memory block, and a file over an IStream. The tests drive each one through writes, seeks
 * and reads and compare the returned counts and positions with the length and buffer size.
 * Failures show up as return values such as 0, false or -1, so the tests can go on using the same
 * file after a refused call. Ownership is checked by counting global blocks before and after a
 * scope, and by a wrapper stream that keeps its own reference count.
 */
#include "core/files/memfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text/alloc.h"

namespace {

TEST(CMemFile, GrowsByWholeSteps)
{
    // The buffer size is rounded up to a multiple of the step: 1 byte needs one step of 1024, and
    // 1500 bytes need two, which gives 2048.
    CMemFile f(1024);
    EXPECT_EQ(f.Write("x", 1), 1u);
    EXPECT_EQ(f.GetBufferSize(), 1024u);
    EXPECT_EQ(f.GetLength(), 1);
    std::string big(1500, 'a');
    // Going back to the start makes the next write overwrite the "x", so the length becomes 1500
    // and not 1501.
    f.Seek(0, CFile::begin);
    EXPECT_EQ(f.Write(big.data(), 1500), 1500u);
    EXPECT_EQ(f.GetBufferSize(), 2048u);
    EXPECT_EQ(f.GetLength(), 1500);

    // With a step of 1 the rounding has no effect and the buffer is exactly as large as the data.
    CMemFile exact(1);
    exact.Write(big.data(), 700);
    EXPECT_EQ(exact.GetBufferSize(), 700u);
}

TEST(CMemFile, GrowByZeroWritesNothing)
{
    // A step of 0 means the buffer may not grow, so even the first write has nowhere to go and
    // returns 0. The bufferCheck query answers 0 here and 1 for a file that has a step.
    CMemFile f(0);
    EXPECT_EQ(f.Write("abc", 3), 0u);
    EXPECT_EQ(f.GetLength(), 0);
    EXPECT_EQ(f.GetBufferSize(), 0u);
    void* b = nullptr;
    EXPECT_EQ(f.GetBufferPointer(CMemFile::bufferCheck, 0, &b, nullptr), 0u);
}

TEST(CMemFile, WriteReadAndPosition)
{
    CMemFile f(16);
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetPosition(), 11);
    char buffer[32] = {};
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 0u);  // at the end
    // From here the position runs 11 - 5 = 6, then 9 after "wor", then 9 - 2 = 7. Bytes 7 to 10
    // are "orld", so the request for 100 is cut to 4 and ends at 11 again.
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    EXPECT_EQ(f.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "wor");
    EXPECT_EQ(f.Seek(-2, CFile::current), 7u);
    EXPECT_EQ(f.Read(buffer, 100), 4u);
    EXPECT_EQ(std::string(buffer, 4), "orld");
    EXPECT_EQ(f.Read(buffer, 0), 0u);
    // Other origins and targets before the start leave the position.
    EXPECT_EQ(f.Seek(3, 7), 11u);
    // The target would be 11 - 20 = -9, so the seek is refused and returns the unchanged position
    // 11.
    EXPECT_EQ(f.Seek(-20, CFile::current), 11u);
}

TEST(CMemFile, SeekPastTheEndGrowsBufferNotFile)
{
    CMemFile f(1);
    f.Write("12345", 5);
    // The target is 5 + 10 = 15. The buffer must reach that far, but the length stays 5 because
    // only written data or SetLength moves it, and a read from 15 therefore finds nothing.
    EXPECT_EQ(f.Seek(10, CFile::end), 15u);
    EXPECT_GE(f.GetBufferSize(), 15u);
    EXPECT_EQ(f.GetLength(), 5);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 0u);
    // The CFile slot does nothing for a memory file.
    CFile& base = f;
    // The call through the base reference reaches a different Seek, which returns 0. The position
    // must still be 15 afterwards, not 2.
    EXPECT_EQ(base.Seek(2, CFile::begin), 0);
    EXPECT_EQ(f.GetPosition(), 15);
}

TEST(CMemFile, SetLengthAndClose)
{
    CMemFile f(8);
    f.Write("abcdefgh", 8);
    // Cutting the file to 3 bytes also pulls the position back from 8 to 3, so it does not stay
    // beyond the new end.
    EXPECT_TRUE(f.SetLength(3));
    EXPECT_EQ(f.GetLength(), 3);
    EXPECT_EQ(f.GetPosition(), 3);
    // Twenty bytes in steps of 8 take three steps, hence a buffer of 24.
    EXPECT_TRUE(f.SetLength(20));
    EXPECT_EQ(f.GetBufferSize(), 24u);
    // Close also clears the growth step, and that is what makes the later Write and SetLength fail
    // instead of allocating a new buffer.
    f.Close();
    EXPECT_EQ(f.GetBuffer(), nullptr);
    EXPECT_EQ(f.GetLength(), 0);
    EXPECT_EQ(f.GetGrowBy(), 0u);
    EXPECT_EQ(f.Write("a", 1), 0u);  // a closed file does not grow again
    EXPECT_FALSE(f.SetLength(1));
}

TEST(CMemFile, SlotsOfAMemoryFile)
{
    CMemFile f;
    EXPECT_EQ(f.Duplicate(), nullptr);
    EXPECT_FALSE(f.LockRange(0, 1));
    EXPECT_FALSE(f.UnlockRange(0, 1));
    EXPECT_TRUE(f.Flush());
    EXPECT_TRUE(f.IsKindOf(CG_RUNTIME_CLASS(CFile)));
}

TEST(CMemFile, BufferPointerKinds)
{
    CMemFile f(4);
    void* b = nullptr;
    void* e = nullptr;
    EXPECT_EQ(f.GetBufferPointer(CMemFile::bufferCheck, 0, &b, &e), 1u);

    // Write window: the buffer grows to position + n.
    EXPECT_EQ(f.GetBufferPointer(CMemFile::bufferWrite, 6, &b, &e), 6u);
    EXPECT_EQ(static_cast<char*>(e) - static_cast<char*>(b), 6);
    std::memcpy(b, "abcdef", 6);
    // Bytes copied straight into the window do not count as file data yet. The bufferCommit call
    // moves both length and position forward by 6, and it needs no output pointers.
    EXPECT_EQ(f.GetLength(), 0);
    EXPECT_EQ(f.GetBufferPointer(CMemFile::bufferCommit, 6, nullptr, nullptr), 6u);
    EXPECT_EQ(f.GetLength(), 6);
    EXPECT_EQ(f.GetPosition(), 6);

    // Read windows stop at the file size and move the position.
    f.Seek(1, CFile::begin);
    EXPECT_EQ(f.GetBufferPointer(CMemFile::bufferRead, 2, &b, &e), 2u);
    EXPECT_EQ(std::string(static_cast<char*>(b), 2), "bc");
    EXPECT_EQ(f.GetPosition(), 3);
    // The count is the largest 32-bit value, so adding it to position 3 would wrap to 2. The
    // window must instead be cut to the 3 bytes left, "def".
    EXPECT_EQ(f.GetBufferPointer(CMemFile::bufferRead, 0xFFFFFFFFu, &b, &e), 3u);
    EXPECT_EQ(std::string(static_cast<char*>(b), 3), "def");
    EXPECT_EQ(f.GetBufferPointer(CMemFile::bufferRead, 10, &b, &e), 0u);

    // Mode 9 is none of the known kinds: the result is 0 and both output pointers come back null.
    EXPECT_EQ(f.GetBufferPointer(9, 10, &b, &e), 0u);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(e, nullptr);
}

TEST(CMemFile, AllocationFailureLeavesTheFile)
{
    CMemFile f(4);
    f.Write("ab", 2);
    std::string big(100000, 'c');
    // While this hook is set, it answers true for any size and the allocation fails. It is taken
    // out right after the write, so that later allocations work again.
    SetMemFailHook([](size_t) { return true; });
    EXPECT_EQ(f.Write(big.data(), 100000), 0u);
    SetMemFailHook(nullptr);
    // The failed growth must keep the old buffer: still 2 bytes of data in one step of 4.
    EXPECT_EQ(f.GetLength(), 2);
    EXPECT_EQ(f.GetBufferSize(), 4u);
    // A sum that passes 4 GB writes nothing.
    f.Seek(-1, CFile::current);
    // The position is 1, and 1 + 0xFFFFFFFF wraps to 0 in 32 bits, which would seem to fit the
    // buffer. The write has to be refused before any copying, since the source is only a short
    // literal.
    EXPECT_EQ(f.Write("x", 0xFFFFFFFFu), 0u);
}

TEST(CSharedFile, DetachHandsOverTheBlock)
{
    // Baseline for the leak check at the end: the block made here changes owner twice and must be
    // freed exactly once.
    size_t before = GlobalBlockCount();
    HGLOBAL h;
    {
        CSharedFile f;
        EXPECT_EQ(f.Write("abc", 3), 3u);
        ASSERT_NE(f.GetHandle(), nullptr);
        // From here the test owns the block. The file is left empty, and its destructor must not
        // free what it gave away.
        h = f.Detach();
        EXPECT_EQ(f.GetHandle(), nullptr);
        EXPECT_EQ(f.GetLength(), 0);
        EXPECT_EQ(f.GetBuffer(), nullptr);
        char c;
        EXPECT_EQ(f.Read(&c, 1), 0u);
    }
    ASSERT_NE(h, nullptr);
    EXPECT_GE(GlobalSize(h), 3u);
    EXPECT_EQ(std::memcmp(GlobalLock(h), "abc", 3), 0);
    GlobalUnlock(h);

    // The block read back through a second file, which frees it on close.
    {
        CSharedFile g;
        g.SetHandle(h, false);
        // A file given a handle takes the whole block size as its length, which may be more than
        // the 3 bytes written earlier.
        EXPECT_EQ(g.GetLength(), static_cast<int32_t>(GlobalSize(h)));
        char buffer[3];
        EXPECT_EQ(g.Read(buffer, 3), 3u);
        EXPECT_EQ(std::string(buffer, 3), "abc");
        // Without may-grow the block cannot be reallocated.
        g.Seek(0, CFile::end);
        std::string big(10000, 'z');
        EXPECT_EQ(g.Write(big.data(), 10000), 0u);
    }
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(CSharedFile, GrowsThroughGlobalMemory)
{
    size_t before = GlobalBlockCount();
    {
        CSharedFile f(GMEM_MOVEABLE, 16);
        std::string data;
        for (int i = 0; i < 100; ++i)
            data += static_cast<char>('a' + i % 26);
        // Writing one byte at a time makes the block grow repeatedly. It ends at seven steps of
        // 16, which is 112 bytes for 100 bytes of data, and the contents must survive each move.
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(f.Write(&data[i], 1), 1u);
        EXPECT_EQ(GlobalSize(f.GetHandle()), 112u);
        f.Seek(0, CFile::begin);
        std::string back(100, '\0');
        EXPECT_EQ(f.Read(back.data(), 100), 100u);
        EXPECT_EQ(back, data);
        // Growing reallocates the one block instead of leaving old ones behind, so the count is up
        // by just one.
        EXPECT_EQ(GlobalBlockCount(), before + 1);
    }
    EXPECT_EQ(GlobalBlockCount(), before);
    CSharedFile none;
    none.SetHandle(nullptr);
    EXPECT_EQ(none.GetHandle(), nullptr);
}

TEST(CSharedFile, SetHandleReplacesTheBlock)
{
    size_t before = GlobalBlockCount();
    {
        CSharedFile f(GMEM_MOVEABLE, 16);
        f.Write("old", 3);
        // The new block is exactly 2 bytes, so the append below cannot succeed without
        // reallocating it.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 2);
        std::memcpy(GlobalLock(h), "ab", 2);
        GlobalUnlock(h);
        // The file drops its old block and takes over h. The final block count proves that both
        // were freed.
        f.SetHandle(h);
        EXPECT_EQ(f.GetHandle(), h);
        EXPECT_EQ(f.GetPosition(), 0);
        f.Seek(0, CFile::end);
        EXPECT_EQ(f.Write("cd", 2), 2u);  // may grow, as the file could before
        f.Seek(0, CFile::begin);
        char buffer[4];
        EXPECT_EQ(f.Read(buffer, 4), 4u);
        EXPECT_EQ(std::string(buffer, 4), "abcd");
    }
    EXPECT_EQ(GlobalBlockCount(), before);
}

// A stream that reports a name, over a memory stream.
class NamedStream final : public IStream {
public:
    // Takes over the caller's reference to the inner stream without adding one. The last Release
    // gives it back.
    NamedStream(IStream* inner, std::u16string name) : m_inner(inner), m_name(std::move(name)) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return m_inner->QueryInterface(iid, object); }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG n = --m_refs;
        if (n == 0) {
            m_inner->Release();
            delete this;
        }
        return n;
    }
    HRESULT Read(void* b, ULONG n, ULONG* r) override { return m_inner->Read(b, n, r); }
    HRESULT Write(const void* d, ULONG n, ULONG* w) override { return m_inner->Write(d, n, w); }
    HRESULT Seek(LARGE_INTEGER m, DWORD o, ULARGE_INTEGER* p) override { return m_inner->Seek(m, o, p); }
    HRESULT SetSize(ULARGE_INTEGER s) override { return m_inner->SetSize(s); }
    HRESULT CopyTo(IStream* t, ULARGE_INTEGER n, ULARGE_INTEGER* r, ULARGE_INTEGER* w) override
    {
        return m_inner->CopyTo(t, n, r, w);
    }
    HRESULT Commit(DWORD f) override
    {
        ++commits;
        return m_inner->Commit(f);
    }
    HRESULT Revert() override
    {
        ++reverts;
        return m_inner->Revert();
    }
    HRESULT LockRegion(ULARGE_INTEGER o, ULARGE_INTEGER n, DWORD t) override { return m_inner->LockRegion(o, n, t); }
    HRESULT UnlockRegion(ULARGE_INTEGER o, ULARGE_INTEGER n, DWORD t) override
    {
        return m_inner->UnlockRegion(o, n, t);
    }
    HRESULT Stat(STATSTG* st, DWORD flags) override
    {
        HRESULT hr = m_inner->Stat(st, flags);
        // The name is allocated with the COM task allocator because the caller of Stat frees it.
        // The size counts the terminating zero and is in bytes, two per UTF-16 unit.
        if (SUCCEEDED(hr) && flags != STATFLAG_NONAME) {
            st->pwcsName = static_cast<LPWSTR>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(char16_t)));
            std::memcpy(st->pwcsName, m_name.c_str(), (m_name.size() + 1) * sizeof(char16_t));
        }
        return hr;
    }
    HRESULT Clone(IStream** s) override { return m_inner->Clone(s); }

    int commits = 0;
    int reverts = 0;

private:
    // Private, so the object can only be destroyed through Release, which also lets go of the
    // inner stream.
    ~NamedStream() = default;
    IStream* m_inner;
    std::u16string m_name;
    ULONG m_refs = 1;
};

TEST(COleStreamFile, NameReadWriteAndRelease)
{
    IStream* inner = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &inner), S_OK);
    auto* named = new NamedStream(inner, u"/tmp/отчёт.bin");
    // The count is now 2. The object has to outlive both files below, because the tests read its
    // counters after each file is done with it.
    named->AddRef();  // the test keeps one reference
    {
        COleStreamFile f(named);
        // The stream reports its name in UTF-16, and the file returns it as UTF-8 text.
        EXPECT_STREQ(f.GetName().GetText(), "/tmp/отчёт.bin");
        EXPECT_FALSE(f.OwnsStream());
        EXPECT_EQ(f.Write("hello", 5), 5u);
        EXPECT_EQ(f.GetLength(), 5);
        EXPECT_EQ(f.GetPosition(), 5);
        EXPECT_EQ(f.Seek(-3, CFile::current), 2);  // the offset sign-extended
        char buffer[8] = {};
        EXPECT_EQ(f.Read(buffer, 8), 3u);
        EXPECT_STREQ(buffer, "llo");
        // A target before the start makes the stream fail the seek, which this file reports as -1,
        // unlike the memory file.
        EXPECT_EQ(f.Seek(-10, CFile::begin), -1);
        EXPECT_TRUE(f.SetLength(2));
        EXPECT_EQ(f.GetLength64(), 2);
        EXPECT_TRUE(f.LockRange(0, 2));
        // Byte 1 lies inside the range 0 to 1 that is already locked, so the second lock is
        // refused.
        EXPECT_FALSE(f.LockRange(1, 1));
        EXPECT_TRUE(f.UnlockRange(0, 2));
        EXPECT_TRUE(f.Flush());
        EXPECT_EQ(named->commits, 1);
    }
    // Not owned: the destructor left the stream alone.
    EXPECT_EQ(named->commits, 1);
    {
        COleStreamFile f(named);
        f.Abort();
        EXPECT_EQ(named->reverts, 1);
        EXPECT_EQ(f.GetStream(), nullptr);
        EXPECT_TRUE(f.GetName().IsEmpty());
    }
    // Abort released one reference: the test's own is the last.
    EXPECT_EQ(named->Release(), 0u);
}

TEST(COleStreamFile, MemoryStreamDuplicateDetach)
{
    size_t before = GlobalBlockCount();
    {
        COleStreamFile f;
        // Without a stream the calls return 0 or null and do not touch the buffer, so even a null
        // buffer is accepted.
        EXPECT_EQ(f.Read(nullptr, 1), 0u);
        EXPECT_EQ(f.Seek(0, CFile::begin), 0);
        EXPECT_EQ(f.Duplicate(), nullptr);
        ASSERT_TRUE(f.CreateMemoryStream());
        EXPECT_TRUE(f.OwnsStream());
        EXPECT_TRUE(f.GetName().IsEmpty());
        f.Write("abcdef", 6);
        CFile* dup = f.Duplicate();
        ASSERT_NE(dup, nullptr);
        // The duplicate starts at the position of the original, 6, and must be rewound before it
        // can read the data. The caller owns it and deletes it.
        EXPECT_EQ(dup->GetPosition(), 6);
        dup->Seek(0, CFile::begin);
        char buffer[6];
        EXPECT_EQ(dup->Read(buffer, 6), 6u);
        EXPECT_EQ(std::string(buffer, 6), "abcdef");
        delete dup;

        // Detach passes the stream on without releasing it, so the same memory stream lives on in
        // the second file.
        IStream* s = f.Detach();
        EXPECT_EQ(f.GetStream(), nullptr);
        COleStreamFile g;
        g.Attach(s);
        EXPECT_EQ(g.GetLength(), 6);
        g.Close();  // releases it
    }
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(COleStreamFile, ErrorFromHResult)
{
    // Storage codes with a small low part give that part as the system error: 0x80030020 ends in
    // 0x20, which is 32. Codes from 0x80030100 on and those of other facilities keep the full
    // HRESULT. So 0x80070005 stays generic although its low part is 5.
    struct Case {
        uint32_t hr;
        int32_t cause;
        int32_t osError;
    } cases[] = {
        {0x80030020u, CFileException::sharingViolation, 32},
        {0x80030002u, CFileException::fileNotFound, 2},
        {0x80030070u, CFileException::diskFull, 112},
        {0x80030100u, CFileException::sharingViolation, static_cast<int32_t>(0x80030100u)},
        {0x80030106u, CFileException::sharingViolation, static_cast<int32_t>(0x80030106u)},
        {0x80004005u, CFileException::genericException, static_cast<int32_t>(0x80004005u)},
        {0x80070005u, CFileException::genericException, static_cast<int32_t>(0x80070005u)},
    };
    for (const Case& c : cases) {
        CFileException e;
        COleStreamFile::SetErrorFromHResult(&e, static_cast<HRESULT>(c.hr));
        EXPECT_EQ(e.m_cause, c.cause) << std::hex << c.hr;
        EXPECT_EQ(e.m_osError, c.osError) << std::hex << c.hr;
    }
    // A null exception pointer must be accepted without a crash.
    COleStreamFile::SetErrorFromHResult(nullptr, E_FAIL);
}

}  // namespace

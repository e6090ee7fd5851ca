/*
 * Checks the IStream kept in a global memory block: reading, writing, seeking, resizing, cloning,
 * region locks and copying. Each test makes its streams with CreateStreamOnHGlobal, whose second
 * argument decides whether the last release also frees the block. Several tests compare
 * GlobalBlockCount before and after to show that no block is left behind or freed too early.
 * Allocation failures are forced one by one, to check that a failed call nulls its output and
 * leaves the caller's block alone.
 */
#include "platform/kernel/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/globalmem.h"
#include "support/alloc_fail.h"

namespace {

// IStream takes offsets and sizes as 64-bit unions; this and L let the tests pass plain numbers.
ULARGE_INTEGER U(uint64_t v)
{
    ULARGE_INTEGER u;
    u.QuadPart = v;
    return u;
}

LARGE_INTEGER L(int64_t v)
{
    LARGE_INTEGER l;
    l.QuadPart = v;
    return l;
}

// Rewinds, then reads in pieces of 7 until a read succeeds with no bytes. The stream's position is
// left at the end, so a following write would append.
std::string ReadAll(IStream* s)
{
    s->Seek(L(0), STREAM_SEEK_SET, nullptr);
    std::string out;
    char buffer[7];
    ULONG got = 0;
    while (SUCCEEDED(s->Read(buffer, sizeof buffer, &got)) && got)
        out.append(buffer, got);
    return out;
}

TEST(HGlobalStream, WriteSeekReadAndSize)
{
    size_t before = GlobalBlockCount();
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ULONG n = 0;
    EXPECT_EQ(s->Write("hello world", 11, &n), S_OK);
    EXPECT_EQ(n, 11u);
    ULARGE_INTEGER pos;
    // Five back from the end of 11 bytes is position 6, the start of "world".
    EXPECT_EQ(s->Seek(L(-5), STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 6u);
    char buffer[16] = {};
    // Asking for 16 with 5 left still succeeds; only the count tells how much came.
    EXPECT_EQ(s->Read(buffer, sizeof buffer, &n), S_OK);
    EXPECT_EQ(std::string(buffer, n), "world");
    EXPECT_EQ(s->Read(buffer, sizeof buffer, &n), S_OK);  // at the end: nothing
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->Seek(L(-1), STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
    // 7 is no seek origin; the valid ones are 0 to 2.
    EXPECT_EQ(s->Seek(L(0), 7, &pos), STG_E_INVALIDFUNCTION);

    // Past the end: the gap reads as zeros once written over.
    s->Seek(L(13), STREAM_SEEK_SET, nullptr);
    // Written at 13 after 11 bytes, so bytes 11 and 12 are the gap and the length becomes 14.
    s->Write("!", 1, nullptr);
    EXPECT_EQ(ReadAll(s), std::string("hello world\0\0!", 14));
    EXPECT_EQ(s->SetSize(U(5)), S_OK);
    STATSTG st;
    EXPECT_EQ(s->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(st.cbSize.QuadPart, 5u);
    EXPECT_EQ(st.pwcsName, nullptr);
    EXPECT_EQ(ReadAll(s), "hello");

    HGLOBAL h = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(s, &h), S_OK);
    EXPECT_NE(h, nullptr);
    // The last reference goes, and the block with it, since the stream was made with TRUE; the
    // handle fetched above must not be freed separately.
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(HGlobalStream, ExistingBlockKeptWithoutDeleteOnRelease)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(h), "abc", 3);
    GlobalUnlock(h);
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(h, FALSE, &s), S_OK);
    EXPECT_EQ(ReadAll(s), "abc");
    s->Release();
    // Made with FALSE, the stream leaves the block to the caller, who frees it; GlobalFree answers
    // null on success.
    EXPECT_EQ(GlobalSize(h), 3u);
    EXPECT_EQ(GlobalFree(h), nullptr);

    int forged = 0;
    EXPECT_EQ(CreateStreamOnHGlobal(&forged, FALSE, &s), E_INVALIDARG);
    // The pointer still held the released stream, so null here shows that the failed call cleared
    // it.
    EXPECT_EQ(s, nullptr);
}

TEST(HGlobalStream, ClonesShareDataAndLocks)
{
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    s->Write("abcdef", 6, nullptr);
    IStream* c = nullptr;
    ASSERT_EQ(s->Clone(&c), S_OK);
    ULARGE_INTEGER pos;
    c->Seek(L(0), STREAM_SEEK_CUR, &pos);
    EXPECT_EQ(pos.QuadPart, 6u);  // the clone starts at the same position
    c->Write("gh", 2, nullptr);
    EXPECT_EQ(ReadAll(s), "abcdefgh");

    EXPECT_EQ(s->LockRegion(U(0), U(4), LOCK_EXCLUSIVE), S_OK);
    // Bytes 2 to 5 overlap the 0 to 3 locked through the other stream; 4 to 7 only touch them and
    // are granted.
    EXPECT_EQ(c->LockRegion(U(2), U(4), LOCK_EXCLUSIVE), STG_E_LOCKVIOLATION);
    EXPECT_EQ(c->LockRegion(U(4), U(4), LOCK_EXCLUSIVE), S_OK);
    EXPECT_EQ(s->LockRegion(U(0), U(1), LOCK_ONLYONCE), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->UnlockRegion(U(0), U(4), LOCK_EXCLUSIVE), S_OK);
    EXPECT_EQ(s->UnlockRegion(U(0), U(4), LOCK_EXCLUSIVE), STG_E_LOCKVIOLATION);

    void* unknown = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<void*>(s));
    // QueryInterface added a reference, which is given back here.
    static_cast<IStream*>(unknown)->Release();
    GUID other = {1, 2, 3, {4}};
    EXPECT_EQ(s->QueryInterface(other, &unknown), E_NOINTERFACE);

    ReleaseInterface(&s);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ReadAll(c), "abcdefgh");  // the data lives while a clone does
    ReleaseInterface(&c);
}

TEST(HGlobalStream, OutOfMemoryLeavesTheCallersBlockAlone)
{
    const size_t before = GlobalBlockCount();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(h, nullptr);
    int poison = 0;
    // 0: the shared block record, 1: the stream object.
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        // Starts as a non-null address, so the null check below proves that the failing call wrote
        // to it.
        IStream* s = reinterpret_cast<IStream*>(&poison);
        testsupport::FailingAllocation fail(n);
        EXPECT_EQ(CreateStreamOnHGlobal(h, TRUE, &s), E_OUTOFMEMORY);
        EXPECT_TRUE(fail.Fired());
        EXPECT_EQ(s, nullptr);
        // Still the caller's: not freed on the way out.
        EXPECT_NE(GlobalFlags(h), GMEM_INVALID_HANDLE);
    }
    // A stream that would make its own block leaves none behind.
    for (int n = 0; n < 3; ++n) {
        // One failure more than above, because the stream now allocates its own block as well.
        IStream* s = nullptr;
        testsupport::FailingAllocation fail(n);
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), E_OUTOFMEMORY) << n;
        EXPECT_EQ(s, nullptr);
    }
    // The one extra block is h, still held by the test.
    EXPECT_EQ(GlobalBlockCount(), before + 1);

    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(h, TRUE, &s), S_OK);
    IStream* clone = reinterpret_cast<IStream*>(&poison);
    {
        // The scope ends the forced failure before the stream is released.
        testsupport::FailingAllocation fail(0);
        EXPECT_EQ(s->Clone(&clone), E_OUTOFMEMORY);
    }
    EXPECT_EQ(clone, nullptr);
    ReleaseInterface(&s);
    EXPECT_EQ(GlobalBlockCount(), before);  // the stream freed the block on release
}

TEST(HGlobalStream, CopyTo)
{
    IStream* a = nullptr;
    IStream* b = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &a);
    CreateStreamOnHGlobal(nullptr, TRUE, &b);
    std::string big(10000, 'x');
    // A different last byte shows up a copy whose tail is lost or misplaced.
    big[9999] = 'y';
    a->Write(big.data(), static_cast<ULONG>(big.size()), nullptr);
    // CopyTo starts at the current position, which the write left at the end; without the rewind
    // nothing would be copied.
    a->Seek(L(0), STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER read, written;
    // More is asked for than the 10000 bytes there are; the copy stops at the end and still
    // succeeds.
    EXPECT_EQ(a->CopyTo(b, U(20000), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 10000u);
    EXPECT_EQ(written.QuadPart, 10000u);
    EXPECT_EQ(ReadAll(b), big);
    a->Release();
    b->Release();
}

}  // namespace

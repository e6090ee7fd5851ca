// Data sources, data objects, enumerators, drop sources and drop targets,
// and drags between two windows driven by injected input.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/memfile.h"
#include "platform/window/dragdrop.h"
#include "platform/window/scrollinfo.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/oledatasource.h"
#include "ui/framework/oledropsource.h"
#include "ui/framework/oledroptarget.h"
#include "ui/framework/oleenum.h"
#include "ui/framework/olemedium.h"

namespace {

// The length includes the terminator, so "abc" takes 4 bytes and BlockText can read the block back
// as a C string. The block belongs to the caller until it is freed or handed to a source, a medium
// or the clipboard.
HGLOBAL TextBlock(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), text, n);
    GlobalUnlock(h);
    return h;
}

// Copies the text into the string before unlocking, so the result outlives the block. The handle
// must be non-null and hold terminated text; it is not freed here.
std::string BlockText(HGLOBAL h)
{
    std::string s(static_cast<const char*>(GlobalLock(h)));
    GlobalUnlock(h);
    return s;
}

// Builds a request with no target device and index -1, which stands for the whole of the data. The
// tymed argument may combine several media, as the delayed format 200 does further down.
FORMATETC Format(CLIPFORMAT cf, DWORD tymed = TYMED_HGLOBAL)
{
    return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, tymed};
}

// ---- data source ------------------------------------------------------------

TEST(OleDataSource, GetDataHandsOutACopyOfTheCachedBlock)
{
    // Counted outside the inner scope and compared after it, so the source's destructor has run by
    // then. A block that is neither released by the test nor freed by the source shows up as a
    // difference.
    const size_t before = GlobalBlockCount();
    {
        COleDataSource source;
        HGLOBAL own = TextBlock("привет");
        // The source takes the block over here. The test never frees it, and the block count still
        // balances at the end.
        source.CacheGlobalData(CF_TEXT, own);
        IDataObject* data = source.GetDataObject();

        FORMATETC f = Format(CF_TEXT);
        EXPECT_EQ(data->QueryGetData(&f), S_OK);
        STGMEDIUM m{};
        ASSERT_EQ(data->GetData(&f, &m), S_OK);
        EXPECT_EQ(m.tymed, TYMED_HGLOBAL);
        EXPECT_NE(m.hGlobal, own);
        // With no release object, ReleaseStgMedium frees the handle itself. That is right only
        // because the caller received a copy and not the cached block.
        EXPECT_EQ(m.pUnkForRelease, nullptr);
        EXPECT_EQ(BlockText(m.hGlobal), "привет");
        ReleaseStgMedium(&m);
        EXPECT_EQ(BlockText(own), "привет");  // the source keeps its block

        // A format never cached, or asked in a medium it is not kept in.
        FORMATETC other = Format(CF_UNICODETEXT);
        EXPECT_EQ(data->GetData(&other, &m), DV_E_FORMATETC);
        EXPECT_EQ(data->QueryGetData(&other), DV_E_FORMATETC);
        FORMATETC stream = Format(CF_TEXT, TYMED_ISTREAM);
        EXPECT_EQ(data->GetData(&stream, &m), DV_E_FORMATETC);

        // GetDataHere writes into the caller's block when it is large enough.
        STGMEDIUM here{};
        here.tymed = TYMED_HGLOBAL;
        here.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 64);
        EXPECT_EQ(data->GetDataHere(&f, &here), S_OK);
        EXPECT_EQ(BlockText(here.hGlobal), "привет");
        // Two bytes cannot hold the text and its terminator, so the call is refused and the block
        // is left with the caller. Both blocks are therefore released below, the filled one and
        // the refused one.
        HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 2);
        STGMEDIUM tooSmall{};
        tooSmall.tymed = TYMED_HGLOBAL;
        tooSmall.hGlobal = small;
        EXPECT_EQ(data->GetDataHere(&f, &tooSmall), DV_E_FORMATETC);
        ReleaseStgMedium(&here);
        ReleaseStgMedium(&tooSmall);

        FORMATETC canonical{};
        EXPECT_EQ(data->GetCanonicalFormatEtc(&f, &canonical), DATA_S_SAMEFORMATETC);
        // Starts at a non-zero value so that the check for 0 proves the call wrote to it. The junk
        // pointer in advises serves the same end and is never dereferenced.
        DWORD connection = 7;
        EXPECT_EQ(data->DAdvise(&f, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
        EXPECT_EQ(connection, 0u);
        EXPECT_EQ(data->DUnadvise(1), OLE_E_ADVISENOTSUPPORTED);
        IEnumSTATDATA* advises = reinterpret_cast<IEnumSTATDATA*>(&connection);
        EXPECT_EQ(data->EnumDAdvise(&advises), OLE_E_ADVISENOTSUPPORTED);
        EXPECT_EQ(advises, nullptr);

        // The interface answers through the source's one reference count.
        IUnknown* unknown = nullptr;
        ASSERT_EQ(data->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
        // The source starts with one reference and QueryInterface adds the second. The Release
        // that follows must bring it back to 1, because this source lives on the stack and its
        // scope ends it.
        EXPECT_EQ(source.m_refCount.load(), 2);
        unknown->Release();
        // Non-null at first, so the null found afterwards shows that a failed QueryInterface
        // clears its output.
        void* none = &f;
        EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        source.CacheGlobalData(CF_TEXT, nullptr);  // a null block changes nothing
        EXPECT_EQ(source.GetEntryCount(), 1u);
    }
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(OleDataSource, CachingAFormatAgainReplacesItsBlockAndTheCacheGrowsByTen)
{
    const size_t before = GlobalBlockCount();
    {
        COleDataSource source;
        source.CacheGlobalData(CF_TEXT, TextBlock("one"));
        // The second block replaces the first in the same entry. The source has to free "one" at
        // this point or at the latest with itself, otherwise the block count at the end would be
        // one too high.
        source.CacheGlobalData(CF_TEXT, TextBlock("two"));
        EXPECT_EQ(source.GetEntryCount(), 1u);
        FORMATETC f = Format(CF_TEXT);
        STGMEDIUM m{};
        ASSERT_EQ(source.GetData(&f, &m), S_OK);
        EXPECT_EQ(BlockText(m.hGlobal), "two");
        ReleaseStgMedium(&m);
        // Ten new formats join CF_TEXT, which makes 11 entries. That is one more than the first
        // step of ten holds, so the capacity moves on to 20.
        for (CLIPFORMAT cf = 100; cf < 110; ++cf)
            source.CacheGlobalData(cf, TextBlock("x"));
        EXPECT_EQ(source.GetEntryCount(), 11u);
        EXPECT_EQ(source.GetCacheCapacity(), 20u);
        source.Empty();
        EXPECT_EQ(source.GetEntryCount(), 0u);
    }
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(OleDataSource, LookupMatchesIndexesAndReusesTheEntryOfAnotherDevice)
{
    COleDataSource source;
    // The first field gives the size of the whole structure in bytes, here 4 + 8 = 12, as a
    // DVTARGETDEVICE begins. Both printers have the same size and differ only in rest[0], 1
    // against 9, so telling them apart takes a comparison of contents.
    struct Device {
        DWORD size = 12;
        BYTE rest[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    } printerA, printerB;
    printerB.rest[0] = 9;
    FORMATETC a{CF_TEXT, reinterpret_cast<DVTARGETDEVICE*>(&printerA), DVASPECT_CONTENT, 0, TYMED_HGLOBAL};
    FORMATETC b{CF_TEXT, reinterpret_cast<DVTARGETDEVICE*>(&printerB), DVASPECT_CONTENT, 0, TYMED_HGLOBAL};
    source.CacheGlobalData(CF_TEXT, TextBlock("A"), &a);
    STGMEDIUM m{};
    FORMATETC askA = a;  // index -1 matches the cached 0
    askA.lindex = -1;
    ASSERT_EQ(source.GetData(&askA, &m), S_OK);
    EXPECT_EQ(BlockText(m.hGlobal), "A");
    ReleaseStgMedium(&m);
    // Without an entry for its device a format takes the last match: caching
    // for printer B reuses A's entry, and the screen finds it too.
    source.CacheGlobalData(CF_TEXT, TextBlock("B"), &b);
    // A second entry for printer B would make this 2. The screen request below carries no device
    // at all and still reads "B", the block that replaced "A".
    EXPECT_EQ(source.GetEntryCount(), 1u);
    FORMATETC screen = Format(CF_TEXT);
    ASSERT_EQ(source.GetData(&screen, &m), S_OK);
    EXPECT_EQ(BlockText(m.hGlobal), "B");
    ReleaseStgMedium(&m);
    // Another index or aspect does not match.
    FORMATETC index5 = a;
    // The cached entry has index 0, so 5 is neither equal to it nor the -1 that matched above.
    index5.lindex = 5;
    EXPECT_EQ(source.QueryGetData(&index5), DV_E_FORMATETC);
    FORMATETC icon = a;
    icon.dwAspect = DVASPECT_ICON;
    EXPECT_EQ(source.QueryGetData(&icon), DV_E_FORMATETC);
    // An entry without data yet matches any index.
    source.DelayRenderData(0, &index5);
    // Index 7 equals neither the cached 0 nor the delayed 5. Only the delayed entry can answer,
    // because it holds no data yet and its index is not compared.
    FORMATETC index7 = index5;
    index7.lindex = 7;
    index7.cfFormat = CF_TEXT;
    EXPECT_EQ(source.QueryGetData(&index7), S_OK);
}

// Renders its formats on request.
class RenderingSource : public COleDataSource {
public:
    // Returns a fresh block that passes to the source. Answering FALSE for format 200 leaves that
    // format to OnRenderFileData; when both decline, as for 201, GetData fails with
    // DV_E_FORMATETC.
    BOOL OnRenderGlobalData(FORMATETC* f, HGLOBAL* h) override
    {
        if (f->cfFormat != CF_TEXT)
            return FALSE;
        *h = TextBlock("global");
        return TRUE;
    }
    BOOL OnRenderFileData(FORMATETC* f, CFile* file) override
    {
        if (f->cfFormat != 200)
            return FALSE;
        // Twelve bytes are the 11 characters and the terminator, which BlockText needs when the
        // file's memory comes back as a global block.
        return file->Write("from a file", 12) == 12;
    }
    // Copies the text before looking at the format, so set is filled even when the answer is
    // FALSE. The medium is only read and stays with whoever passed it.
    BOOL OnSetData(FORMATETC* f, STGMEDIUM* m, BOOL) override
    {
        set = BlockText(m->hGlobal);
        return f->cfFormat == 300;
    }
    std::string set;
};

TEST(OleDataSource, DelayedFormatsAreRenderedOnRequest)
{
    const size_t before = GlobalBlockCount();
    {
        RenderingSource source;
        source.DelayRenderData(CF_TEXT);
        // One entry offers both media, so the same rendered text can be fetched as a global block
        // and as a stream. Passing 0 as the format to DelayRenderData makes it take the format
        // from this structure.
        FORMATETC fileFormat = Format(200, TYMED_HGLOBAL | TYMED_ISTREAM);
        source.DelayRenderData(0, &fileFormat);
        source.DelayRenderData(201);

        STGMEDIUM m{};
        FORMATETC text = Format(CF_TEXT);
        ASSERT_EQ(source.GetData(&text, &m), S_OK);
        EXPECT_EQ(BlockText(m.hGlobal), "global");
        ReleaseStgMedium(&m);

        // Through a memory file on global memory.
        FORMATETC viaFile = Format(200);
        ASSERT_EQ(source.GetData(&viaFile, &m), S_OK);
        EXPECT_EQ(m.tymed, TYMED_HGLOBAL);
        EXPECT_EQ(BlockText(m.hGlobal), "from a file");
        ReleaseStgMedium(&m);

        // Through a stream on global memory.
        FORMATETC viaStream = Format(200, TYMED_ISTREAM);
        ASSERT_EQ(source.GetData(&viaStream, &m), S_OK);
        ASSERT_EQ(m.tymed, TYMED_ISTREAM);
        COleStreamFile file;
        file.Attach(m.pstm);
        // Rewinds first, so the read does not depend on where the rendering left the stream's
        // position.
        file.Seek(0, CFile::begin);
        char buffer[16] = {};
        EXPECT_EQ(file.Read(buffer, sizeof buffer), 12u);
        EXPECT_STREQ(buffer, "from a file");
        // The file only borrowed the stream. Detaching leaves the reference with the medium, and
        // ReleaseStgMedium then gives it up.
        file.Detach();
        ReleaseStgMedium(&m);

        // Nothing renders 201.
        FORMATETC none = Format(201);
        EXPECT_EQ(source.GetData(&none, &m), DV_E_FORMATETC);
    }
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(OleDataSource, SetDataNeedsASetEntryAndTheMediumKind)
{
    RenderingSource source;
    HGLOBAL h = TextBlock("in");
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = h;
    FORMATETC f = Format(300);
    EXPECT_EQ(source.SetData(&f, &m, FALSE), DV_E_FORMATETC);  // no set entry
    // FALSE as the last argument of SetData keeps the medium with the caller whatever the answer
    // is, so the test frees the block itself.
    GlobalFree(h);
}

TEST(OleDataSource, EnumeratorsWalkTheGetFormats)
{
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, TextBlock("a"));
    source.CacheGlobalData(CF_UNICODETEXT, TextBlock("b"));
    // A format without data yet is listed like a cached one and comes third, after the two text
    // formats.
    source.DelayRenderData(150);
    IEnumFORMATETC* e = nullptr;
    ASSERT_EQ(source.GetDataObject()->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    FORMATETC got[4] = {};
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    EXPECT_EQ(got[1].cfFormat, CF_UNICODETEXT);

    IEnumFORMATETC* clone = nullptr;
    // The clone starts at the original's position, 2 of 3, and moves on by itself from there. That
    // is why it still yields 150 after the original has read past it.
    ASSERT_EQ(e->Clone(&clone), S_OK);
    // Four are asked for and one is left, so Next delivers that one and reports the shortfall with
    // S_FALSE. A caller has to look at the fetched count and not at the result alone.
    EXPECT_EQ(e->Next(4, got, &fetched), S_FALSE);  // one left
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].cfFormat, 150);
    e->Release();  // the clone keeps the buffer alive
    // The count pointer may be null here because only a single element is requested.
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].cfFormat, 150);
    EXPECT_EQ(clone->Reset(), S_OK);
    // Skipping onto the last element already counts as the end.
    EXPECT_EQ(clone->Skip(1), S_OK);
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    // After Reset the two skips moved from 0 to 1 and then to 2, the last of three elements. The
    // second one said S_FALSE, yet the element is still there to be read; only after this Next is
    // the list used up.
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].cfFormat, 150);
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    clone->Release();

    // The entries above were all made for getting, so the set direction yields a valid enumerator
    // with nothing in it.
    IEnumFORMATETC* sets = nullptr;
    ASSERT_EQ(source.GetDataObject()->EnumFormatEtc(DATADIR_SET, &sets), S_OK);
    EXPECT_EQ(sets->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    sets->Release();
}

TEST(OleEnumFormatEtc, NextGivesTheCallerItsOwnTargetDevice)
{
    struct Device {
        DWORD size = 8;
        BYTE rest[4] = {1, 2, 3, 4};
    } device;
    // Created with new and never deleted here: the last Release through the interface ends it.
    auto* e = new CEnumFormatEtc;
    FORMATETC f{CF_TEXT, reinterpret_cast<DVTARGETDEVICE*>(&device), DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    ASSERT_TRUE(e->AddFormat(f));
    FORMATETC out{};
    EXPECT_EQ(e->GetEnumFormatEtc()->Next(1, &out, nullptr), S_OK);
    ASSERT_NE(out.ptd, nullptr);
    // The device must be equal in content but at another address. The copy lies in task memory and
    // belongs to the caller, who frees it with CoTaskMemFree.
    EXPECT_NE(out.ptd, f.ptd);
    EXPECT_TRUE(TargetDevicesEqual(out.ptd, f.ptd));
    CoTaskMemFree(out.ptd);
    // Growth by whole steps of 10.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(e->AddFormat(Format(static_cast<CLIPFORMAT>(i + 10))));
    // One format from above and 25 from the loop make 26, so the list had to grow past 10 and then
    // past 20 without losing entries.
    EXPECT_EQ(e->GetCount(), 26u);
    e->GetEnumFormatEtc()->Release();
}

// ---- receiving side and media -----------------------------------------------

// A data object whose media carry a release object.
class LendingData final : public CRefCounted<IDataObject> {
public:
    HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override
    {
        if (f->cfFormat != CF_TEXT)
            return DV_E_FORMATETC;
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = block;
        // Lends the block itself instead of a copy. With a release object set, ReleaseStgMedium
        // calls Release on it and leaves the handle alone; the AddRef below pays for that call and
        // keeps the block alive while the medium is in use.
        m->pUnkForRelease = this;
        AddRef();
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* f) override { return f->cfFormat == CF_TEXT ? S_OK : DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HGLOBAL block = TextBlock("lent");

private:
    // The block goes with the last reference, so a medium still on loan cannot lose its memory.
    // The destructor is private because the object is meant to end through Release and not by
    // delete.
    ~LendingData() override { GlobalFree(block); }
    bool Answers(REFIID iid) const override { return iid == IID_IDataObject; }
};

TEST(OleDataObject, GlobalDataIsCopiedWhenTheMediumIsLent)
{
    const size_t before = GlobalBlockCount();
    {
        auto* lending = new LendingData;
        COleDataObject object;
        // TRUE hands over the reference that new created, so the test never releases lending
        // itself. The balanced block count shows that the object and its block went away with the
        // wrapper.
        object.Attach(lending, TRUE);
        EXPECT_TRUE(object.IsDataAvailable(CF_TEXT));
        EXPECT_FALSE(object.IsDataAvailable(CF_UNICODETEXT));
        HGLOBAL h = object.GetGlobalData(CF_TEXT);
        ASSERT_NE(h, nullptr);
        // The lent block belongs to the data object, so the caller must get a different handle.
        // Only that makes the GlobalFree below legitimate.
        EXPECT_NE(h, lending->block);
        EXPECT_EQ(BlockText(h), "lent");
        GlobalFree(h);
        EXPECT_EQ(object.GetGlobalData(CF_UNICODETEXT), nullptr);
        FORMATETC streamOnly = Format(CF_TEXT, TYMED_ISTREAM);
        // LendingData looks at the format alone and would answer this with its global block. It is
        // therefore GetGlobalData that turns down a request which does not include global memory.
        EXPECT_EQ(object.GetGlobalData(0, &streamOnly), nullptr);
    }
    EXPECT_EQ(GlobalBlockCount(), before);

    // A source's own medium is handed over unchanged.
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, TextBlock("own"));
    COleDataObject fromSource;
    // With FALSE the caller keeps its own reference and the wrapper's Release drops only what the
    // wrapper added, which brings the source back to a count of 1.
    fromSource.Attach(source.GetDataObject(), FALSE);
    HGLOBAL h = fromSource.GetGlobalData(CF_TEXT);
    EXPECT_EQ(BlockText(h), "own");
    GlobalFree(h);
    fromSource.BeginEnumFormats();
    FORMATETC f{};
    EXPECT_TRUE(fromSource.GetNextFormat(&f));
    EXPECT_EQ(f.cfFormat, CF_TEXT);
    EXPECT_FALSE(fromSource.GetNextFormat(&f));
    fromSource.Release();
    EXPECT_EQ(source.m_refCount.load(), 1);
}

TEST(OleDataObject, ClipboardMode)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // After a successful call the block belongs to the clipboard and must not be freed here,
    // unlike the one GetGlobalData returns below.
    SetClipboardData(CF_TEXT, TextBlock("на буфере"));
    CloseClipboard();
    COleDataObject object;
    object.AttachClipboard();
    EXPECT_TRUE(object.IsClipboard());
    EXPECT_TRUE(object.IsDataAvailable(CF_TEXT));
    HGLOBAL h = object.GetGlobalData(CF_TEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BlockText(h), "на буфере");
    GlobalFree(h);
    object.Release();
    EXPECT_FALSE(object.IsClipboard());
    EXPECT_FALSE(object.IsDataAvailable(CF_TEXT));  // no object now
}

TEST(OleClipboard, SetRendersEveryFormatAndFlushKeepsTheData)
{
    const UINT html = RegisterClipboardFormatA("HTML Format");
    // Both sources live on the heap and start with one reference of the test's own. The clipboard
    // adds and drops its references beside that one, and ReleaseRef gives up the test's at the
    // end.
    auto* source = new COleDataSource;
    source->CacheGlobalData(CF_TEXT, TextBlock("текст"));
    source->CacheGlobalData(static_cast<CLIPFORMAT>(html), TextBlock("<b>x</b>"));
    auto* other = new COleDataSource;
    other->CacheGlobalData(CF_TEXT, TextBlock("другой"));
    ASSERT_EQ(OleSetClipboard(source->GetDataObject()), S_OK);

    // Read back through the clipboard's data object.
    IDataObject* clip = nullptr;
    ASSERT_EQ(OleGetClipboard(&clip), S_OK);
    struct Case {
        UINT format;
        const char* text;
    };
    for (const Case& c : {Case{CF_TEXT, "текст"}, Case{html, "<b>x</b>"}}) {
        FORMATETC f{static_cast<CLIPFORMAT>(c.format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        ASSERT_EQ(clip->GetData(&f, &m), S_OK) << c.text;
        EXPECT_EQ(BlockText(m.hGlobal), c.text);
        ReleaseStgMedium(&m);
    }
    // Released before the reference count is checked, so that this object cannot add to the 2
    // expected there: the test's reference and the clipboard's.
    clip->Release();

    // Current while nothing else took the clipboard.
    EXPECT_EQ(OleIsCurrentClipboard(source->GetDataObject()), S_OK);
    EXPECT_EQ(OleIsCurrentClipboard(other->GetDataObject()), S_FALSE);
    EXPECT_EQ(OleIsCurrentClipboard(nullptr), S_FALSE);
    EXPECT_EQ(source->m_refCount.load(), 2) << "the clipboard holds a reference";

    // Flushed: the source goes, the data stays.
    ASSERT_EQ(OleFlushClipboard(), S_OK);
    EXPECT_EQ(source->m_refCount.load(), 1);
    EXPECT_EQ(OleIsCurrentClipboard(source->GetDataObject()), S_FALSE);
    // The test's reference was the last one, so the source is gone before the clipboard is read.
    // Whatever is found now can only be data the flush stored.
    source->ReleaseRef();
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle still belongs to the clipboard, so it is read while the clipboard is open and not
    // freed.
    EXPECT_EQ(BlockText(GetClipboardData(CF_TEXT)), "текст");
    EXPECT_TRUE(IsClipboardFormatAvailable(html));
    CloseClipboard();

    // Another source replaces it; anyone emptying the clipboard ends its
    // being current; null empties.
    ASSERT_EQ(OleSetClipboard(other->GetDataObject()), S_OK);
    EXPECT_EQ(OleIsCurrentClipboard(other->GetDataObject()), S_OK);
    // The new source offers only plain text. The HTML format left by the flush must have been
    // cleared when the source was set.
    EXPECT_FALSE(IsClipboardFormatAvailable(html));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(OleIsCurrentClipboard(other->GetDataObject()), S_FALSE);
    // Set once more because emptying ended the first placement. Both placements took a reference,
    // and the count of 1 below shows that both were given back.
    ASSERT_EQ(OleSetClipboard(other->GetDataObject()), S_OK);
    ASSERT_EQ(OleSetClipboard(nullptr), S_OK);
    EXPECT_EQ(other->m_refCount.load(), 1) << "let go when replaced";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    other->ReleaseRef();
}

TEST(OleMedium, FillFormatEtcAndCopies)
{
    FORMATETC given = Format(5);
    FORMATETC out{};
    // A given structure wins over the format argument and is returned itself, so CF_TEXT is
    // ignored here and out stays untouched. Without a structure a format of 0 leaves nothing to
    // build from and yields null.
    EXPECT_EQ(FillFormatEtc(&given, CF_TEXT, &out), &given);
    EXPECT_EQ(FillFormatEtc(nullptr, 0, &out), nullptr);
    ASSERT_EQ(FillFormatEtc(nullptr, CF_TEXT, &out), &out);
    EXPECT_EQ(out.cfFormat, CF_TEXT);
    EXPECT_EQ(out.ptd, nullptr);
    EXPECT_EQ(out.dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(out.lindex, -1);
    // All bits set, so the default request accepts whatever medium the data comes in.
    EXPECT_EQ(out.tymed, 0xFFFFFFFFu);

    HGLOBAL source = TextBlock("abc");
    HGLOBAL fresh = CopyGlobalMemory(nullptr, source);
    EXPECT_EQ(BlockText(fresh), "abc");
    // The low byte of GlobalFlags is the lock count.
    EXPECT_EQ(GlobalFlags(fresh) & 0xFF, 0u);  // unlocked again
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 2);
    // The text needs 4 bytes and the block has 2, so nothing is returned and small stays the
    // test's to free. The next call reuses fresh, which is large enough, and returns that same
    // handle.
    EXPECT_EQ(CopyGlobalMemory(small, source), nullptr);
    EXPECT_EQ(CopyGlobalMemory(fresh, source), fresh);

    // Streams: a new reference, or the contents into an existing stream.
    IStream* from = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &from), S_OK);
    from->Write("stream", 6, nullptr);
    STGMEDIUM src{};
    src.tymed = TYMED_ISTREAM;
    src.pstm = from;
    STGMEDIUM empty{};
    ASSERT_TRUE(CopyStgMedium(0, &empty, &src));
    // An empty destination receives the same stream with one more reference. Releasing it
    // therefore leaves from usable for the second copy.
    EXPECT_EQ(empty.pstm, from);
    ReleaseStgMedium(&empty);
    IStream* to = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &to), S_OK);
    STGMEDIUM dst{};
    dst.tymed = TYMED_ISTREAM;
    dst.pstm = to;
    ASSERT_TRUE(CopyStgMedium(0, &dst, &src));
    STATSTG st{};
    to->Stat(&st, STATFLAG_NONAME);
    // After the write from stands at position 6, where a copy from the current position would find
    // nothing. Six bytes in the destination mean that the whole stream was copied.
    EXPECT_EQ(st.cbSize.QuadPart, 6u);
    ReleaseStgMedium(&dst);
    ReleaseStgMedium(&src);

    // Kinds that do not match, and kinds that do not exist here.
    STGMEDIUM global{};
    // This medium only aliases source, which is freed directly at the end. Releasing the medium as
    // well would free the block twice.
    global.tymed = TYMED_HGLOBAL;
    global.hGlobal = source;
    STGMEDIUM streamDst{};
    streamDst.tymed = TYMED_ISTREAM;
    EXPECT_FALSE(CopyStgMedium(0, &streamDst, &global));
    STGMEDIUM gdi{};
    gdi.tymed = TYMED_GDI;
    STGMEDIUM none{};
    EXPECT_FALSE(CopyStgMedium(0, &none, &gdi));
    GlobalFree(source);
    GlobalFree(small);
    GlobalFree(fresh);
}

TEST(OleMedium, FileMediaCopyNamesAndFiles)
{
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/oledrop_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string a = std::string(folder) + "/a.txt";
    const std::string b = std::string(folder) + "/b.txt";
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // anything copies them.
    std::ofstream(a) << "file contents";
    std::ofstream(b) << "old";
    // Widens byte by byte, which is enough for the ASCII paths used here; the cast keeps bytes
    // above 127 from being sign-extended. The loop runs to size() inclusive to take the terminator
    // along. Task memory is required because ReleaseStgMedium frees the name with CoTaskMemFree.
    auto wide = [](const std::string& s) {
        auto* w = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
        for (size_t i = 0; i <= s.size(); ++i)
            w[i] = static_cast<unsigned char>(s[i]);
        return w;
    };
    STGMEDIUM src{};
    src.tymed = TYMED_FILE;
    src.lpszFileName = wide(a);
    STGMEDIUM name{};
    ASSERT_TRUE(CopyStgMedium(0, &name, &src));
    EXPECT_NE(name.lpszFileName, src.lpszFileName);
    ReleaseStgMedium(&name);
    STGMEDIUM dst{};
    dst.tymed = TYMED_FILE;
    dst.lpszFileName = wide(b);
    // With a name already in the destination the contents are copied into that file, and "old" is
    // overwritten. The empty medium above received only its own copy of the name.
    ASSERT_TRUE(CopyStgMedium(0, &dst, &src));
    std::ifstream in(b);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "file contents");
    ReleaseStgMedium(&dst);
    ReleaseStgMedium(&src);
    // Releasing a file medium leaves the file.
    EXPECT_TRUE(std::ifstream(a).good());
    // Both files have to go first, since rmdir removes only an empty folder.
    std::remove(a.c_str());
    std::remove(b.c_str());
    rmdir(folder);
}

// ---- drop source and effects -------------------------------------------------

TEST(OleDropSource, QueryContinueAndFeedback)
{
    COleDropSource source;
    // The rows show which condition wins. Escape or the right button cancels even while the left
    // button is held; otherwise a held left button continues. Once it is up, a started drag drops
    // and one that never started is cancelled. Ctrl does not affect the answer.
    struct Case {
        BOOL started;
        BOOL escape;
        DWORD keys;
        HRESULT answer;
    } cases[] = {
        {TRUE, TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {TRUE, FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},  // the cancel button
        {TRUE, FALSE, MK_LBUTTON, S_OK},
        {TRUE, FALSE, 0, DRAGDROP_S_DROP},
        {FALSE, FALSE, 0, DRAGDROP_S_CANCEL},
        {TRUE, FALSE, MK_CONTROL, DRAGDROP_S_DROP},
    };
    for (const Case& c : cases) {
        // Set anew for each row, because a cancelling row clears the flag and would spoil the next
        // one.
        source.m_dragStarted = c.started;
        EXPECT_EQ(source.OnQueryContinueDrag(c.escape, c.keys), c.answer) << c.escape << " " << c.keys;
    }
    source.m_dragStarted = TRUE;
    source.OnQueryContinueDrag(TRUE, 0);
    EXPECT_FALSE(source.m_dragStarted);  // a cancel clears the flag
    // The default cursors are asked for only once the drag has started. The cancel above cleared
    // the flag, so this first answer is a plain S_OK.
    EXPECT_EQ(source.OnGiveFeedback(DROPEFFECT_COPY), S_OK);
    source.m_dragStarted = TRUE;
    EXPECT_EQ(source.OnGiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_EQ(GetDragSettings().minDist, 2);
    // The drag tests below depend on these values: 150 ms is short of the delay and 250 ms is past
    // it, and the scroll test steps around 50 ms in the same way.
    EXPECT_EQ(GetDragSettings().delay, 200);
    EXPECT_EQ(GetDragSettings().scrollInset, 11);
    EXPECT_EQ(GetDragSettings().scrollDelay, 50);
    EXPECT_EQ(GetDragSettings().scrollInterval, 50);
}

TEST(OleDropTarget, EffectFilter)
{
    // An allowed effect passes unchanged. A move that is not allowed turns into a copy or a link,
    // whichever is offered; a copy turns into a move before a link; a link has no substitute and
    // becomes none. The scroll bit survives although the allowed mask does not contain it.
    struct Case {
        DROPEFFECT effect, allowed, result;
    } cases[] = {
        {DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {DROPEFFECT_MOVE, DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_MOVE, DROPEFFECT_MOVE | DROPEFFECT_COPY, DROPEFFECT_MOVE},
        {DROPEFFECT_COPY, DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_MOVE},
        {DROPEFFECT_COPY, DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_LINK, DROPEFFECT_COPY, DROPEFFECT_NONE},
        {DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_NONE},
        {DROPEFFECT_SCROLL | DROPEFFECT_MOVE, DROPEFFECT_MOVE, DROPEFFECT_SCROLL | DROPEFFECT_MOVE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COleDropTarget::FilterDropEffect(c.effect, c.allowed), c.result) << c.effect << " " << c.allowed;
}

// ---- drags between windows ---------------------------------------------------

// A window that accepts text drops and records what happens to it.
class DropWindow : public CGWnd {
public:
    DWORD OnDragEnter(void* data, DWORD keys, POINT pt) override
    {
        log.push_back("enter");
        return OnDragOver(data, keys, pt);
    }
    // The answer depends on the keys alone once text is available: copy with Ctrl, move without.
    // It never answers link, which matters in the scroll test.
    DWORD OnDragOver(void* data, DWORD keys, POINT) override
    {
        auto* object = static_cast<COleDataObject*>(data);
        if (!object || !object->IsDataAvailable(CF_TEXT))
            return DROPEFFECT_NONE;
        return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    void OnDragLeave() override { log.push_back("leave"); }
    BOOL OnDrop(void* data, DWORD effect, POINT pt) override
    {
        auto* object = static_cast<COleDataObject*>(data);
        // The returned block is this window's own, so it is freed after its text has been copied
        // out.
        HGLOBAL h = object->GetGlobalData(CF_TEXT);
        dropped = h ? BlockText(h) : "";
        GlobalFree(h);
        dropEffect = effect;
        dropPoint = pt;
        log.push_back("drop");
        return TRUE;
    }
    // Off by default, so a drag passing near the window's edge gets no scrolling unless a test
    // asks for it.
    DWORD OnDragScroll(DWORD, POINT) override { return scrolls ? DROPEFFECT_SCROLL : DROPEFFECT_NONE; }
    BOOL OnScroll(UINT code, UINT, BOOL doScroll) override
    {
        // A call with doScroll unset only asks whether scrolling is possible. It gets TRUE and is
        // not recorded, so scrollCodes lists real scrolls alone.
        if (doScroll)
            scrollCodes.push_back(code);
        return TRUE;
    }

    std::vector<std::string> log;
    std::string dropped;
    DWORD dropEffect = 0;
    POINT dropPoint{};
    bool scrolls = false;
    std::vector<UINT> scrollCodes;
};

// A window that starts a drag of its text when pressed.
class DragWindow : public CGWnd {
public:
    void OnLButtonDown(UINT, int, int) override
    {
        COleDataSource* source = new COleDataSource(this);
        source->CacheGlobalData(CF_TEXT, TextBlock("перетащено"));
        // For a press at (50, 50) this is 48 to 53 with the far edge excluded, so (51, 51) is
        // inside and (80, 50) outside. pressAt is in screen coordinates like the injected input;
        // the handler's own arguments are ignored.
        RECT start{pressAt.x - 2, pressAt.y - 2, pressAt.x + 3, pressAt.y + 3};
        // Returns only when the drag has ended, so the rest of the gesture is handled inside this
        // call. The source keeps the test's reference until then and is released right after.
        result = source->DoDragDrop(allowed, &start);
        source->ReleaseRef();
        ++drags;
    }
    POINT pressAt{};
    DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Not a drop effect, so a drag that never ran differs from one that ended with 0.
    DWORD result = 0xDEAD;
    int drags = 0;
};

class OleDragTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        // The windows cover x from 10 to 210 and from 300 to 500, with a gap between them, so each
        // injected point belongs to one window at most.
        ASSERT_TRUE(from.CreateEx(0, "from", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, 0));
        ASSERT_TRUE(to.CreateEx(0, "to", WS_POPUP | WS_VISIBLE, 300, 10, 200, 100, nullptr, 0));
        target = new COleDropTarget;
        ASSERT_TRUE(target->Register(&to));
        from.pressAt = POINT{50, 50};
    }
    void TearDown() override
    {
        to.DestroyWindow();
        from.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }

    DragWindow from;
    DropWindow to;
    COleDropTarget* target = nullptr;
};

TEST_F(OleDragTest, RegisteredTargetBelongsToTheWindow)
{
    EXPECT_EQ(to.m_dropTarget, target);
    EXPECT_EQ(GetRegisteredDropTarget(to.m_hWnd), target->GetDropTarget());
    EXPECT_EQ(target->GetRegisteredWindow(), to.m_hWnd);
    COleDropTarget second;
    EXPECT_FALSE(second.Register(nullptr));
    // A window takes one target at a time, and the refused call leaves the first registration as
    // it was.
    EXPECT_EQ(RegisterDragDrop(to.m_hWnd, second.GetDropTarget()), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(target->m_refCount.load(), 3);  // the lock and the registration
    target->Revoke();
    EXPECT_EQ(to.m_dropTarget, nullptr);
    EXPECT_EQ(GetRegisteredDropTarget(to.m_hWnd), nullptr);
    EXPECT_EQ(target->m_refCount.load(), 1);
    EXPECT_EQ(RevokeDragDrop(to.m_hWnd), DRAGDROP_E_NOTREGISTERED);
    // Revoke left only the creator's reference and cleared the window's pointer, so the test ends
    // the target itself and TearDown destroys a window that no longer refers to it.
    delete target;
}

TEST_F(OleDragTest, DragToTheOtherWindowDropsTheText)
{
    // The whole gesture is queued before DrainQueue. Handling the press enters DoDragDrop, and
    // that call needs the later moves and the release to come to an end.
    InjectMouse(WM_LBUTTONDOWN, POINT{50, 50});
    InjectMouse(WM_MOUSEMOVE, POINT{80, 50});   // leaves the start rectangle
    InjectMouse(WM_MOUSEMOVE, POINT{350, 40});  // over the target
    InjectMouse(WM_MOUSEMOVE, POINT{360, 45});
    InjectMouse(WM_LBUTTONUP, POINT{360, 45});
    DrainQueue();
    EXPECT_EQ(from.drags, 1);
    EXPECT_EQ(from.result, DROPEFFECT_MOVE);
    EXPECT_EQ(to.dropped, "перетащено");
    EXPECT_EQ(to.dropEffect, DROPEFFECT_MOVE);
    // The release at screen (360, 45) minus the window's origin (300, 10) gives (60, 35).
    EXPECT_EQ(to.dropPoint.x, 60);  // client coordinates of the target
    EXPECT_EQ(to.dropPoint.y, 35);
    // The second move over the target goes to OnDragOver, which logs nothing. A drop ends the
    // visit by itself, so no "leave" precedes or follows it.
    EXPECT_EQ(to.log, (std::vector<std::string>{"enter", "drop"}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(OleDragTest, MoveWhereOnlyCopyIsAllowedBecomesCopy)
{
    from.allowed = DROPEFFECT_COPY;
    InjectMouse(WM_LBUTTONDOWN, POINT{50, 50});
    InjectMouse(WM_MOUSEMOVE, POINT{350, 40});
    InjectMouse(WM_LBUTTONUP, POINT{350, 40});
    DrainQueue();
    // Without Ctrl the window answers move, which the source does not allow. The filtered effect
    // reaches both sides, so the target and the source agree on copy.
    EXPECT_EQ(to.dropEffect, DROPEFFECT_COPY);
    EXPECT_EQ(from.result, DROPEFFECT_COPY);
}

TEST_F(OleDragTest, ReleaseInsideTheStartRectangleBeforeTheDelayGivesNoDrag)
{
    InjectMouse(WM_LBUTTONDOWN, POINT{50, 50});
    // 150 ms is below the delay of 200 and (51, 51) is inside the start rectangle, so neither
    // condition for starting is met. DoDragDrop still ran and returned, hence one drag with result
    // 0 and no word to the target.
    AdvanceVirtualClock(150);
    InjectMouse(WM_MOUSEMOVE, POINT{51, 51});
    InjectMouse(WM_LBUTTONUP, POINT{51, 51});
    DrainQueue();
    EXPECT_EQ(from.drags, 1);
    EXPECT_EQ(from.result, 0u);
    EXPECT_TRUE(to.log.empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(OleDragTest, HoldingTheButtonPastTheDelayStartsTheDrag)
{
    InjectMouse(WM_LBUTTONDOWN, POINT{50, 50});
    // Past the delay of 200 ms the drag starts even though the pointer has not left the rectangle.
    AdvanceVirtualClock(250);
    InjectMouse(WM_MOUSEMOVE, POINT{51, 51});  // still inside the rectangle
    InjectMouse(WM_MOUSEMOVE, POINT{350, 40});
    InjectMouse(WM_LBUTTONUP, POINT{350, 40});
    DrainQueue();
    EXPECT_EQ(to.dropped, "перетащено");
    EXPECT_EQ(from.result, DROPEFFECT_MOVE);
}

TEST_F(OleDragTest, EscapeCancelsTheDrag)
{
    InjectMouse(WM_LBUTTONDOWN, POINT{50, 50});
    InjectMouse(WM_MOUSEMOVE, POINT{350, 40});
    // Pressed while the drag is over the target, which must then hear "leave" instead of "drop".
    // The button release that follows finds no drag to complete.
    InjectKeyPress(VK_ESCAPE);
    InjectMouse(WM_LBUTTONUP, POINT{350, 40});
    DrainQueue();
    EXPECT_EQ(from.result, 0u);
    EXPECT_TRUE(to.dropped.empty());
    EXPECT_EQ(to.log, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(OleDragTest, CtrlAtTheDropCopies)
{
    InjectMouse(WM_LBUTTONDOWN, POINT{50, 50});
    InjectMouse(WM_MOUSEMOVE, POINT{350, 40});
    // No mouse move follows the key press, so the copy shows that the key state is taken anew
    // after the last move. The key is let go afterwards so that it does not stay held.
    InjectKey(VK_CONTROL, true);
    InjectMouse(WM_LBUTTONUP, POINT{350, 40});
    InjectKey(VK_CONTROL, false);
    DrainQueue();
    EXPECT_EQ(to.dropEffect, DROPEFFECT_COPY);
}

TEST_F(OleDragTest, LeavingTheTargetTellsIt)
{
    InjectMouse(WM_LBUTTONDOWN, POINT{50, 50});
    InjectMouse(WM_MOUSEMOVE, POINT{80, 50});
    InjectMouse(WM_MOUSEMOVE, POINT{350, 40});
    // The source window has no registered target, so the release there drops nothing and the
    // result is 0.
    InjectMouse(WM_MOUSEMOVE, POINT{60, 60});  // back over the source
    InjectMouse(WM_LBUTTONUP, POINT{60, 60});
    DrainQueue();
    EXPECT_EQ(to.log, (std::vector<std::string>{"enter", "leave"}));
    EXPECT_EQ(from.result, 0u);
}

TEST_F(OleDragTest, TheBorderBandScrollsAfterTheDelayAndThenEveryInterval)
{
    to.scrolls = true;
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, TextBlock("x"));
    // Calls the interface directly instead of injecting input, which gives exact control over the
    // time between calls. On entry effect holds the allowed effects, on return the chosen one.
    IDropTarget* t = target->GetDropTarget();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // The bottom band of the 200 x 100 target at screen (300, 10).
    POINTL band{400, 10 + 95};
    ASSERT_EQ(t->DragEnter(source.GetDataObject(), 0, band, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_SCROLL | DROPEFFECT_MOVE);
    EXPECT_EQ(to.log, (std::vector<std::string>{"leave"}));  // the feedback goes while scrolling
    EXPECT_TRUE(to.scrollCodes.empty());
    // The high byte holds the vertical code and the low byte the horizontal one, with 0xFF for no
    // scrolling in that direction. Down alone is 0x01FF. Zero cannot mean "none", because line up
    // with line left is exactly 0, so the idle value is 0xFFFF.
    const UINT down = (SB_LINEDOWN << 8) | 0xFF;
    EXPECT_EQ(target->GetLastScrollCode(), down);

    // The effect is filled in again for each call because DragOver overwrites it. band is captured
    // by reference, so assigning a new point moves the following calls.
    auto over = [&](DWORD ms, DWORD keys = 0) {
        AdvanceVirtualClock(ms);
        DWORD e = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        t->DragOver(keys, band, &e);
        return e;
    };
    over(49);
    EXPECT_TRUE(to.scrollCodes.empty());
    over(1);  // 50 ms in the band
    EXPECT_EQ(to.scrollCodes, (std::vector<UINT>{down}));
    // The interval counts from the scroll just made: 49 ms give nothing, and 1 ms more brings the
    // second one.
    over(49);
    EXPECT_EQ(to.scrollCodes.size(), 1u);
    EXPECT_EQ(over(1, MK_CONTROL), DROPEFFECT_SCROLL | DROPEFFECT_COPY);
    EXPECT_EQ(to.scrollCodes.size(), 2u);
    // No time passes, so only the keys change. OnDragOver in DropWindow never returns link, so
    // while scrolling the effect comes from the target's own reading of the keys.
    EXPECT_EQ(over(0, MK_CONTROL | MK_SHIFT), DROPEFFECT_SCROLL | DROPEFFECT_LINK);

    // The top-left corner scrolls both ways, with a fresh delay.
    band = POINTL{302, 12};
    // The first call in the corner only notices the new direction and starts its delay. The next
    // one, 50 ms later, scrolls.
    over(10);
    over(50);
    EXPECT_EQ(to.scrollCodes.back(), static_cast<UINT>((SB_LINEUP << 8) | SB_LINELEFT));

    // Leaving the band restores the normal feedback through OnDragEnter.
    to.log.clear();
    // In client coordinates this is (100, 40), farther from every edge than the scroll inset of
    // 11.
    band = POINTL{400, 50};
    EXPECT_EQ(over(10), DROPEFFECT_MOVE);
    EXPECT_EQ(to.log, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(target->GetLastScrollCode(), 0xFFFFu);
    EXPECT_EQ(t->DragLeave(), S_OK);
    // The source is on the stack, so the target must have dropped its reference before the scope
    // ends.
    EXPECT_EQ(source.m_refCount.load(), 1);  // the target let the data go
}

TEST_F(OleDragTest, DragOverWithoutEnterIsUnexpected)
{
    DWORD effect = DROPEFFECT_COPY;
    // The point lies inside the window, so the call fails for want of a data object from DragEnter
    // and not because of the position. The effect is cleared as well, so a caller that ignores the
    // result sees no permission to drop.
    EXPECT_EQ(target->GetDropTarget()->DragOver(0, POINTL{350, 40}, &effect), E_UNEXPECTED);
    EXPECT_EQ(effect, 0u);
}

}  // namespace

// The data source of a drag or a clipboard transfer: it offers formats
// through an IDataObject, either cached (a block handed over at once) or
// rendered on request by its render operations, and starts drags.
#pragma once

#include <vector>

#include "platform/ole/dataobj.h"
#include "ui/framework/interfacepart.h"

class CFile;
class CGWnd;
class COleDropSource;

class COleDataSource : public CCmdTarget {
    CG_DECLARE_DYNAMIC(COleDataSource)

public:
    // owner: the window drags start from (the main window when null).
    explicit COleDataSource(CGWnd* owner = nullptr);
    // Empties the cache.
    ~COleDataSource() override;

    // Render operations, asked for formats cached without data. The global
    // one may fill *hGlobal (a block given in it must be written, not
    // replaced); the file one writes into a memory file or a stream file.
    virtual BOOL OnRenderGlobalData(FORMATETC* formatEtc, HGLOBAL* hGlobal);
    virtual BOOL OnRenderFileData(FORMATETC* formatEtc, CFile* file);
    // Global memory when the medium allows it (OnRenderGlobalData, then a
    // shared memory file), else a stream (OnRenderFileData); false
    // otherwise.
    virtual BOOL OnRenderData(FORMATETC* formatEtc, STGMEDIUM* medium);
    virtual BOOL OnSetData(FORMATETC* formatEtc, STGMEDIUM* medium, BOOL release);

    // Offers the block under the format (or the FORMATETC given); the
    // source owns the block from now on. A null handle does nothing.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL hGlobal, FORMATETC* formatEtc = nullptr);
    // Offers the format without data: it is rendered on request.
    void DelayRenderData(CLIPFORMAT format, FORMATETC* formatEtc = nullptr);
    // Runs a drag of this source's data. startRect (screen coordinates): the
    // drag starts when the pointer leaves it; null: an empty rectangle at the
    // pointer, widened by "DragMinDist"; all zeros: at once. The effect the
    // target took, 0 when the drag never started or was cancelled.
    DROPEFFECT DoDragDrop(DWORD allowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          const RECT* startRect = nullptr, COleDropSource* dropSource = nullptr);
    // Frees every entry and its medium.
    void Empty();

    IDataObject* GetDataObject() { return &m_xDataObject; }
    const CGInterfaceMap* GetInterfaceMap() const override;

    // The IDataObject operations.
    HRESULT GetData(FORMATETC* formatEtc, STGMEDIUM* medium);
    HRESULT GetDataHere(FORMATETC* formatEtc, STGMEDIUM* medium);
    HRESULT QueryGetData(FORMATETC* formatEtc);
    HRESULT SetData(FORMATETC* formatEtc, STGMEDIUM* medium, BOOL release);
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator);

    size_t GetEntryCount() const { return m_cache.size(); }
    size_t GetCacheCapacity() const { return m_cache.capacity(); }

private:
    struct Entry {
        FORMATETC format;
        STGMEDIUM medium;  // TYMED_NULL: rendered on request
        DWORD direction;
    };

    // The entry for the format and direction (see the .cpp); null when none.
    Entry* Lookup(const FORMATETC* formatEtc, DWORD direction);
    // The matching entry emptied for reuse, or a new one.
    Entry* GetCacheEntry(const FORMATETC* formatEtc, DWORD direction);

    std::vector<Entry> m_cache;
    CGWnd* m_owner;

    struct XDataObject : CGInterfacePart<IDataObject> {
        using CGInterfacePart::CGInterfacePart;
        COleDataSource* Source() { return static_cast<COleDataSource*>(m_owner); }
        HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override { return Source()->GetData(f, m); }
        HRESULT GetDataHere(FORMATETC* f, STGMEDIUM* m) override { return Source()->GetDataHere(f, m); }
        HRESULT QueryGetData(FORMATETC* f) override { return Source()->QueryGetData(f); }
        HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
        HRESULT SetData(FORMATETC* f, STGMEDIUM* m, BOOL release) override { return Source()->SetData(f, m, release); }
        HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** e) override
        {
            return Source()->EnumFormatEtc(direction, e);
        }
        HRESULT DAdvise(FORMATETC* f, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
        HRESULT DUnadvise(DWORD connection) override;
        HRESULT EnumDAdvise(IEnumSTATDATA** e) override;
    } m_xDataObject{this};
};

/*
 * Exposes a drag-and-drop payload to scripts through IDispatch and moves it to and from OLE data
 * objects and the clipboard. Incoming data is copied into the payload by SetDataObject, while the
 * received object is kept because dropped file names are read from it on request. Scripts then
 * read or change the payload through InvokeMember, which hands indexed entry fields to
 * EntryMember. PutDataToClipboard sends the payload out and needs a data source attached
 * beforehand.
 */
#include "automation/dragdropobject.h"

#include <cstring>
#include <string>
#include <vector>

#include "automation/dispargs.h"
#include "automation/variantout.h"
#include "core/text/textutil.h"
#include "core/value/variantconv.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/dropfiles.h"
#include "platform/window/winuser.h"
#include "ui/framework/oledatasource.h"

const IID IID_IDragDropDataObject = {0xF0638823, 0xC166, 0x4C6E, {0xB2, 0x98, 0xE2, 0x7F, 0x06, 0x07, 0xC8, 0x72}};

namespace {

// These ids are the case labels and range tests of InvokeMember, TakesText and EntryMember, so a
// new or renumbered member has to be changed in all of them.
const DispatchName kDragNames[] = {
    {"sourcetype", 550}, {"sourcename", 551}, {"contenttype", 552}, {"customData", 553}, {"text", 554},
    {"objcount", 555},   {"branch", 556},     {"objtype", 557},     {"objcode", 558},    {"objid", 559},
    {"filecount", 560},  {"filename", 561},   {"addobject", 1550},  {"setobject", 1552}, {"putdatatoclipboard", 1553},
};

// Members whose put accepts nothing but a BSTR. The entry count (555) and object id (559) are left
// out because their values go through VariantToInt.
bool TakesText(DISPID id)
{
    return (id >= 552 && id <= 554) || (id >= 556 && id <= 558);
}

// A copy of the bytes in a new movable block; null when none can be made.
HGLOBAL BlockOf(const void* bytes, size_t size)
{
    // Movable memory is what the clipboard and TYMED_HGLOBAL transfers expect. The caller owns the
    // returned block until it hands it on.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    void* at = block ? GlobalLock(block) : nullptr;
    if (!at) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(at, bytes, size);
    GlobalUnlock(block);
    return block;
}

// The HGLOBAL data of a format, or false.
bool ReadFormat(IDataObject* data, CLIPFORMAT format, std::string* bytes)
{
    FORMATETC f{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&f, &medium)) || medium.tymed != TYMED_HGLOBAL || !medium.hGlobal)
        return false;
    // GlobalSize may report more than the sender asked for, so the copy can end in extra bytes.
    // Readers must stop at a terminator or a declared length, not at the end of the string.
    const SIZE_T size = GlobalSize(medium.hGlobal);
    const void* at = GlobalLock(medium.hGlobal);
    if (at)
        bytes->assign(static_cast<const char*>(at), size);
    GlobalUnlock(medium.hGlobal);
    // The bytes have been copied by now, so the medium can go back by whatever release rule its
    // sender set.
    ReleaseStgMedium(&medium);
    return at != nullptr;
}

}  // namespace

CoIDragDropDataObject::CoIDragDropDataObject()
{
    m_classIID = IID_IDragDropDataObject;
}

CoIDragDropDataObject::~CoIDragDropDataObject()
{
    ReleaseTransfer();
}

bool CoIDragDropDataObject::Answers(REFIID iid) const
{
    return iid == IID_IDragDropDataObject || IObject::Answers(iid);
}

// Each pointer is nulled after its release, so a repeated call does nothing. The two references
// are of different kinds: a COM reference on the received object and an external one on the
// outgoing source.
void CoIDragDropDataObject::ReleaseTransfer()
{
    if (m_received)
        m_received->Release();
    m_received = nullptr;
    if (m_outgoing)
        m_outgoing->ReleaseRef();
    m_outgoing = nullptr;
}

void CoIDragDropDataObject::SetDataSource(COleDataSource* source)
{
    // The new reference is taken before the old one is dropped, so that setting the same source
    // again can't destroy it in between.
    if (source)
        source->ExternalAddRef();
    if (m_outgoing)
        m_outgoing->ReleaseRef();
    m_outgoing = source;
}

void CoIDragDropDataObject::SetSource(int32_t type, const char* name)
{
    m_payload.sourceType = type;
    m_payload.sourceName = name ? name : "";
}

void CoIDragDropDataObject::SetDataObject(IDataObject* data)
{
    if (data)
        data->AddRef();
    if (m_received)
        m_received->Release();
    m_received = data;
    // This also wipes what SetSource stored, so SetSource has to come after this call if its
    // values are to last. A null object leaves the payload empty.
    m_payload.Clear();
    if (!data)
        return;
    std::string bytes;
    const auto format = static_cast<CLIPFORMAT>(RegisterClipboardFormatA(kDragDropClipboardFormat));
    // Must run before the text is read: unpacking clears the whole payload, text included.
    if (ReadFormat(data, format, &bytes))
        UnpackDragDropBlock(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &m_payload);
    if (ReadFormat(data, CF_UNICODETEXT, &bytes)) {
        // UTF-16 up to its terminator (or the block's end).
        std::u16string text;
        // Joins little-endian byte pairs, so 41 00 becomes 0x0041. The unsigned casts stop bytes
        // from 0x80 up from spreading their sign into the high half, and an odd last byte is
        // ignored.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        // The detour through a BSTR lets AnsiFromBSTR do the conversion to the program's narrow
        // text.
        BSTR b = SysAllocStringLen(reinterpret_cast<const WCHAR*>(text.data()), static_cast<UINT>(text.size()));
        m_payload.text = AnsiFromBSTR(b);
        SysFreeString(b);
    } else if (ReadFormat(data, CF_TEXT, &bytes)) {
        // Going through c_str() cuts the text at its first zero and drops any padding of the
        // block. Without a zero, the string's own terminator ends it.
        m_payload.text = std::string(bytes.c_str());
    }
}

HRESULT CoIDragDropDataObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    // Checked first because the table lookup reads names[0] and writes ids[0] unconditionally.
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    // Building the narrow name can throw, and a C++ exception must not cross a COM call, so it
    // becomes an error code.
    try {
        if (FindOwnDispatchIds(kDragNames, names, count, ids))
            return S_OK;
        return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
    } catch (...) {
        return E_INVALIDARG;
    }
}

HRESULT CoIDragDropDataObject::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // Has to stay ahead of the reversal, so that the base class gets the arguments in the order
    // they arrived.
    if (id >= kDynamicBase)
        return IObject::InvokeMember(id, flags, params, result);
    // From here on rgvarg[0] is the first argument as the script wrote it; the argument checks and
    // cases below count on that.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    const VARIANT* value = nullptr;
    if (put) {
        value = PutValueOf(params);
        if (!value || (TakesText(id) && value->vt != VT_BSTR))
            return SetError(E_INVALIDARG);
    }
    static const VARTYPE kAdd[] = {VT_BSTR, VT_BSTR, VT_BSTR};
    // The fourth argument, the object id, may have any type since VariantToInt converts it; the
    // three texts must be BSTRs.
    if (id == 1550 && (params->cArgs != 4 || !CheckArgTypes(params, 3, kAdd)))
        return SetError(E_INVALIDARG);
    // Same rule as for addobject, shifted by one: the leading index is converted too, so its type
    // isn't checked.
    if (id == 1552 && (params->cArgs != 5 || params->rgvarg[1].vt != VT_BSTR || params->rgvarg[2].vt != VT_BSTR ||
                       params->rgvarg[3].vt != VT_BSTR))
        return SetError(E_INVALIDARG);
    SetError(S_OK);
    switch (id) {
    case 550:
        if (!put && result)
            SetVariantLong(result, m_payload.sourceType);
        return S_OK;  // a put changes nothing
    case 551:
        if (!put && result)
            SetVariantText(result, m_payload.sourceName.c_str());
        return S_OK;
    case 552:
    case 553:
    case 554: {
        std::string& field = id == 552 ? m_payload.contentType : id == 553 ? m_payload.customData : m_payload.text;
        if (put)
            field = TextOfVariant(*value);
        else if (result)
            SetVariantText(result, field.c_str());
        return S_OK;
    }
    case 555:
        if (put) {
            // A smaller count drops entries from the end and a larger one appends zero entries. A
            // negative count is ignored, still with S_OK.
            const int32_t count = VariantToInt(value);
            if (count >= 0)
                m_payload.entries.resize(static_cast<size_t>(count));
        } else if (result) {
            SetVariantLong(result, static_cast<int32_t>(m_payload.entries.size()));
        }
        return S_OK;
    case 556:
    case 557:
    case 558:
    case 559: return EntryMember(id, put, params, value, result);
    case 560:
    case 561: {
        // The received data's dropped file list (CF_HDROP); none: 0 or an
        // empty text with S_FALSE.
        std::string bytes;
        // The file list is fetched from the received object on each call and isn't stored in the
        // payload, so it is gone once SetDataObject gets null.
        const bool listed = m_received && ReadFormat(m_received, CF_HDROP, &bytes);
        std::vector<std::string> paths;
        if (listed) {
            if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size())) {
                std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
                GlobalUnlock(block);
                paths = DropFilesPaths(block);
                GlobalFree(block);
            }
        }
        if (id == 560) {
            if (result)
                SetVariantLong(result, static_cast<int32_t>(paths.size()));
            return listed ? S_OK : S_FALSE;
        }
        // A missing index becomes -1 and gives an empty text, as does one past the end. The return
        // code tells only whether a file list was there, not whether the index was valid.
        const int32_t index = params->cArgs > 0 ? VariantToInt(&params->rgvarg[0]) : -1;
        std::string path;
        if (index >= 0 && static_cast<size_t>(index) < paths.size())
            path = paths[static_cast<size_t>(index)].substr(0, 260);
        if (result)
            SetVariantText(result, path.c_str());
        return listed ? S_OK : S_FALSE;
    }
    case 1550:
    case 1552: {
        // Skips setobject's index, so both members share the code below. setobject(2, "A", "B",
        // "C", 7) reads its texts from rgvarg[1] to [3] and the id from [4]; addobject reads [0]
        // to [2] and [3], and its index is the current count, which appends.
        const UINT first = id == 1552 ? 1 : 0;
        const int32_t index =
            id == 1552 ? VariantToInt(&params->rgvarg[0]) : static_cast<int32_t>(m_payload.entries.size());
        const int32_t objectId = VariantToInt(&params->rgvarg[first + 3]);
        // Fails only for a negative index, which addobject can't produce. The script sees that in
        // the result, as the call itself still returns S_OK.
        const bool done = m_payload.SetEntry(index, TextOfVariant(params->rgvarg[first]).c_str(),
                                             TextOfVariant(params->rgvarg[first + 1]).c_str(),
                                             TextOfVariant(params->rgvarg[first + 2]).c_str(), &objectId);
        if (result) {
            // 1 for success, not VARIANT_TRUE.
            VariantClear(result);
            result->vt = VT_BOOL;
            result->boolVal = done ? 1 : 0;
        }
        return S_OK;
    }
    case 1553: return PutDataToClipboard(result);
    default: return S_OK;
    }
}

HRESULT CoIDragDropDataObject::EntryMember(DISPID id, bool put, DISPPARAMS* params, const VARIANT* value,
                                           VARIANT* result)
{
    if (!put) {
        if (params->cArgs != 1)
            return SetError(E_INVALIDARG);
        const int32_t index = VariantToInt(&params->rgvarg[0]);
        // Reading outside the list gives 0 or an empty text without an error and never grows the
        // list, unlike a put.
        const bool inside = index >= 0 && static_cast<size_t>(index) < m_payload.entries.size();
        const DragDropEntry* entry = inside ? &m_payload.entries[static_cast<size_t>(index)] : nullptr;
        if (!result)
            return S_OK;
        if (id == 559)
            SetVariantLong(result, entry ? entry->objectId : 0);
        else
            SetVariantText(result, !entry      ? ""
                                   : id == 556 ? entry->branch
                                   : id == 557 ? entry->objectType
                                               : entry->objectCode);
        return S_OK;
    }
    if ((id == 556 && params->cArgs != 2) || params->cArgs < 2)
        return SetError(E_INVALIDARG);
    // The index is the first argument named other than the put's value.
    int32_t positions[1] = {0};
    // When both arguments are named, the reversed names are the index's and then
    // DISPID_PROPERTYPUT. Position 0 is then listed as the index, and PutValueOf has taken the
    // value from position 1.
    int32_t count = 0;
    ListNamedArgs(params, 1, positions, &count);
    const int32_t index = VariantToInt(&params->rgvarg[count > 0 ? positions[0] : 0]);
    const std::string text = TextOfVariant(*value);
    const int32_t number = id == 559 ? VariantToInt(value) : 0;
    // Null for the other three fields leaves them as they are, so one put changes one field. An
    // index past the end adds entries up to it.
    const bool done = m_payload.SetEntry(index, id == 556 ? text.c_str() : nullptr, id == 557 ? text.c_str() : nullptr,
                                         id == 558 ? text.c_str() : nullptr, id == 559 ? &number : nullptr);
    return done ? S_OK : S_FALSE;
}

HRESULT CoIDragDropDataObject::PutDataToClipboard(VARIANT* result)
{
    // Without a data source from SetDataSource nothing is touched, neither the clipboard nor the
    // result.
    if (!m_outgoing)
        return SetError(OLE_E_BLANK);
    // False is stored up front, so the early returns below report failure through the result while
    // the call returns S_OK.
    if (result)
        SetVariantBool(result, false);
    const auto format = static_cast<CLIPFORMAT>(RegisterClipboardFormatA(kDragDropClipboardFormat));
    const std::vector<unsigned char> block = PackDragDropBlock(m_payload);
    const std::string& text = m_payload.text;
    // These two blocks are for the clipboard; the data source gets copies of its own further down,
    // because one memory handle can't have two owners.
    HGLOBAL packed = BlockOf(block.data(), block.size());
    // The extra byte keeps the terminator, which CF_TEXT readers need to find the end.
    HGLOBAL plain = BlockOf(text.c_str(), text.size() + 1);
    if (!format || !packed || !plain) {
        if (packed)
            GlobalFree(packed);
        if (plain)
            GlobalFree(plain);
        return S_OK;
    }
    // Offered through the data source, then placed on the clipboard (the
    // clipboard makes CF_UNICODETEXT from CF_TEXT on request).
    m_outgoing->Empty();
    m_outgoing->CacheGlobalData(format, BlockOf(block.data(), block.size()));
    m_outgoing->CacheGlobalData(CF_TEXT, BlockOf(text.c_str(), text.size() + 1));
    // The clipboard hasn't taken the blocks yet, so they are freed here. The data source was
    // already refilled and keeps the new data even when the clipboard can't be opened.
    if (!OpenClipboard(nullptr)) {
        GlobalFree(packed);
        GlobalFree(plain);
        return S_OK;
    }
    EmptyClipboard();
    SetClipboardData(format, packed);
    SetClipboardData(CF_TEXT, plain);
    CloseClipboard();
    if (result)
        SetVariantBool(result, true);
    return S_OK;
}

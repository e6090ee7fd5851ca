// The data cursor object: construction and the cursor it wraps, names
// (members, then fields, then the base object's), the call and the
// properties.
#include "automation/datacursorobject.h"

#include <new>
#include <string>

#include "automation/dispargs.h"
#include "automation/variantout.h"
#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "core/value/variantconv.h"

// Puts a data cursor within reach of scripts as an Automation object: GetIDsOfNames turns a name
// into a number, and InvokeMember acts on that number. Fixed members are tried before the cursor's
// fields, and those before the base object's names. At the call the range of the number picks the
// route: 500 to 510 for properties, 1500 to 1546 for methods, 10000 and up for fields. m_cursor
// and m_borrowed go together: a borrowed cursor is not deleted here and may vanish while the
// object lives, so InvokeMember checks it before use.
const IID IID_IDataCursor = {0x2EDA3F2C, 0x02FF, 0x4FDC, {0xB4, 0x30, 0xCA, 0x48, 0xB4, 0x17, 0xC9, 0xD3}};
const IID IID_IDataCursorBorrowed = {0x8E125882, 0xBB72, 0x4B1E, {0x94, 0x53, 0x06, 0xB0, 0xE9, 0xB4, 0x58, 0x19}};
const IID IID_IStruct = {0xA28A5E6D, 0x1AFD, 0x4AF7, {0x8E, 0xE4, 0x0A, 0x49, 0xBC, 0xFD, 0xA9, 0xF6}};

namespace {

struct CursorMember {
    DISPID id;
    const char* name;
};

// The 11 properties, then the 47 methods.
const CursorMember kCursorMembers[] = {
    {500, "getfield"},
    {501, "autoupdate"},
    {502, "processdeleted"},
    {503, "dateformat"},
    {504, "datedelimiter"},
    {505, "exclusionfieldslist"},
    {506, "inclusionfieldslist"},
    {507, "order"},
    {508, "errorcode"},
    {509, "error"},
    {510, "errorsql"},
    {1500, "create"},
    {1501, "isopened"},
    {1502, "close"},
    {1503, "append"},
    {1504, "replace"},
    {1545, "replaceall"},
    {1505, "skip"},
    {1506, "setrecno"},
    {1507, "go"},
    {1508, "origingo"},
    {1509, "gobottom"},
    {1510, "gotop"},
    {1511, "recall"},
    {1512, "delete"},
    {1513, "deleteall"},
    {1514, "deleted"},
    {1515, "locate"},
    {1516, "locatenext"},
    {1517, "exchange"},
    {1518, "sqlload"},
    {1519, "sqldownload"},
    {1520, "sqlupload"},
    {1521, "fcount"},
    {1522, "recsize"},
    {1523, "recno"},
    {1524, "originrecno"},
    {1525, "reccount"},
    {1526, "fnum"},
    {1527, "fsize"},
    {1528, "ftype"},
    {1529, "eof"},
    {1530, "bof"},
    {1531, "scan"},
    {1532, "scanfor"},
    {1533, "scanwhile"},
    {1534, "beginscan"},
    {1535, "beginscanwhile"},
    {1536, "fname"},
    {1537, "rowasstring"},
    {1538, "getfields"},
    {1539, "sort"},
    {1546, "findindex"},
    {1540, "addfilter"},
    {1541, "clearfilter"},
    {1542, "appendfrom"},
    {1543, "scatter"},
    {1544, "gather"},
};

// The table is built on the first call and kept. A position in it is also used as a position in
// kCursorMembers, so the names must go in in array order and none may appear twice: "create" is
// found at 11, after the 11 properties, and gives 1500.
DISPID CursorMemberOfName(const char* name)
{
    static const CDispatchNames table = [] {
        CDispatchNames names;
        for (const CursorMember& m : kCursorMembers)
            names.AddOrFind(m.name);
        return names;
    }();
    const int32_t found = table.Find(name);
    return found >= 0 ? kCursorMembers[found].id : DISPID_UNKNOWN;
}

// Reals lose their fraction before the test, so putting 0.7 means false and 1.2 means true.
bool PutLogical(const VARIANT& v)
{
    if (v.vt == VT_R4 || v.vt == VT_R8)
        return TruncatedInteger(v) != 0;
    return VariantToBool(&v) != VARIANT_FALSE;
}

}  // namespace

CoIDataCursor::CoIDataCursor(bool withoutCursor)
{
    m_classIID = IID_IDataCursor;
    m_className = "CoIDataCursor";
    // Without a cursor m_cursor stays null, and InvokeMember answers OLE_E_BLANK until one is
    // attached or taken.
    if (!withoutCursor)
        m_cursor = new CDataCursor;
}

CoIDataCursor::~CoIDataCursor()
{
    if (!m_borrowed)
        delete m_cursor;
    m_cursor = nullptr;
}

bool CoIDataCursor::Answers(REFIID iid) const
{
    // DataCursorOfObject casts to CoIDataCursor on the strength of this answer, so no other class
    // may answer to IID_IDataCursor.
    return iid == IID_IDataCursor || iid == IID_IDataCursorBorrowed;
}

CDataCursor* CoIDataCursor::GetCursor(CDataCursor** out) const
{
    // The owner of a borrowed cursor can destroy it while this object still holds the pointer, so
    // the pointer alone proves nothing.
    CDataCursor* live = IsLiveObject(m_cursor) ? m_cursor : nullptr;
    if (out)
        *out = live;
    return live;
}

void CoIDataCursor::AttachCursor(CDataCursor* cursor)
{
    // The old cursor goes before the new pointer is stored, so the caller must not pass the one
    // this object owns.
    if (!m_borrowed)
        delete m_cursor;
    m_cursor = cursor;
    m_borrowed = true;
}

CDataCursor* CoIDataCursor::TakeOwnCursor()
{
    // A borrowed cursor is just let go, since deleting it is its owner's business. One already
    // owned comes back as it is, with its contents.
    if (m_borrowed || !m_cursor) {
        m_cursor = new CDataCursor;
        m_borrowed = false;
    }
    return m_cursor;
}

CDataCursor* DataCursorOfObject(IDispatch* object)
{
    void* answered = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IDataCursor, &answered)) || !answered)
        return nullptr;
    // The void pointer is taken back as IDispatch first and then narrowed step by step to the
    // class.
    auto* wrapper = static_cast<CoIDataCursor*>(static_cast<IObject*>(static_cast<IDispatch*>(answered)));
    CDataCursor* cursor = wrapper->GetCursor();
    // This gives back the reference QueryInterface added. The returned cursor is therefore not
    // held by it, and the caller must keep the object alive while using the cursor.
    wrapper->Release();
    return cursor;
}

HRESULT CoIDataCursor::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        // Only the first name is resolved below; the others keep this value unless the base object
        // fills them in.
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        const std::string name = AnsiFromBSTR(names[0]);
        ids[0] = CursorMemberOfName(name.c_str());
        if (ids[0] == DISPID_UNKNOWN) {
            if (CDataCursor* cursor = GetCursor()) {
                const int field = cursor->FindField(name.c_str());
                // The number carries the field's position, not its name: the third field gets
                // 10002.
                if (field >= 0)
                    ids[0] = kFieldBase + field;
            }
        }
        if (ids[0] == DISPID_UNKNOWN)
            return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
        return S_OK;
    } catch (...) {
        // Exceptions must not cross the COM boundary, so they end here as an error code.
        return E_INVALIDARG;
    }
}

int32_t CoIDataCursor::FieldOfArgument(const VARIANT& v) const
{
    // A text is taken as a name even when it looks like a number: "3" looks for a field of that
    // name, while the number 3 is the index itself.
    if (v.vt == VT_BSTR)
        return m_cursor->FindField(TextOfVariant(v).c_str());
    return VariantToInt(&v);
}

HRESULT CoIDataCursor::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // Handed on before the arguments are reordered, so the base object sees them as they came.
    // kDynamicBase has to lie above the field numbers, or fields would end up here too.
    if (id >= kDynamicBase)
        return IObject::InvokeMember(id, flags, params, result);
    // Automation passes arguments last first, while the code from here on counts them from the
    // first.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    // After this test the property and method code uses m_cursor directly.
    if (!GetCursor())
        return SetError(OLE_E_BLANK);
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    int32_t putAt = -1;
    if (put) {
        // The value of a put is the argument at the same index as DISPID_PROPERTYPUT in the list
        // of named ones.
        for (UINT i = 0; params->rgdispidNamedArgs && i < params->cNamedArgs; ++i) {
            if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
                putAt = static_cast<int32_t>(i);
                break;
            }
        }
        if (putAt < 0 || static_cast<UINT>(putAt) >= params->cArgs)
            return SetError(E_INVALIDARG);
        // Putting getfield takes a field name besides the value. Checking it here lets
        // InvokeProperty read positions[0] without a test.
        if (id == 500) {
            int32_t positions[2] = {};
            int32_t named = 0;
            ListNamedArgs(params, 2, positions, &named);
            if (named != 1 || params->rgvarg[positions[0]].vt != VT_BSTR)
                return SetError(E_INVALIDARG);
        }
        if ((id == 505 || id == 506) && params->rgvarg[putAt].vt != VT_BSTR)
            return SetError(E_INVALIDARG);
    }
    // Must come before the member runs: create and the SQL calls record an error and still return
    // S_OK, and a later reset would wipe it out.
    SetError(S_OK);
    if (id >= kFieldBase) {
        const int field = id - kFieldBase;
        CEvalValue value;
        if (put) {
            if (EvalValueFromVariant(&value, &params->rgvarg[putAt]))
                m_cursor->SetValue(field, value);
        } else if (field < m_cursor->GetFieldCount()) {
            // Read only while the index is within the present fields, because a number resolved
            // earlier may outlast the structure it came from. Otherwise the result is left alone.
            m_cursor->GetFieldValue(field, value);
            EvalValueToVariant(&value, result);
        }
        return S_OK;
    }
    if (id >= 500 && id <= 510)
        return InvokeProperty(id, put, params, putAt, result);
    // Putting to a method number falls through to the plain S_OK below.
    if (id >= 1500 && id <= 1546 && !put)
        return InvokeMethod(id, params, result);
    return S_OK;  // base members and other numbers: nothing
}

HRESULT CoIDataCursor::InvokeProperty(DISPID id, bool put, DISPPARAMS* params, int32_t putAt, VARIANT* result)
{
    CDataCursor& c = *m_cursor;
    const VARIANT* value = put ? &params->rgvarg[putAt] : nullptr;
    switch (id) {
    case 500: {
        if (put) {
            int32_t positions[2] = {};
            int32_t named = 0;
            ListNamedArgs(params, 2, positions, &named);
            const int field = c.FindField(TextOfVariant(params->rgvarg[positions[0]]).c_str());
            CEvalValue v;
            if (field >= 0 && EvalValueFromVariant(&v, value))
                c.SetValue(field, v);
            return S_OK;
        }
        if (params->cArgs < 1 || params->rgvarg[0].vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        const int field = c.FindField(TextOfVariant(params->rgvarg[0]).c_str());
        // An unknown field is no error: reading leaves the result as it was, and putting writes
        // nothing.
        if (field >= 0) {
            CEvalValue v;
            c.GetFieldValue(field, v);
            EvalValueToVariant(&v, result);
        }
        return S_OK;
    }
    case 501:
        if (put)
            c.SetLoaderFlag(PutLogical(*value));
        else
            SetVariantBool(result, c.GetLoaderFlag() != 0);
        return S_OK;
    case 502:
        if (put)
            c.SetProcessDeleted(PutLogical(*value));
        else
            SetVariantBool(result, c.GetProcessDeleted());
        return S_OK;
    case 503:
        if (put)
            c.SetDateOrder(TruncatedInteger(*value));
        else
            SetVariantLong(result, c.GetDateOrder());
        return S_OK;
    // The separator travels as its character code. Reading goes through unsigned char so that
    // codes above 127 stay positive, 183 and not -73.
    case 504:
        if (put)
            c.SetDateSeparator(static_cast<char>(TruncatedInteger(*value)));
        else
            SetVariantLong(result, static_cast<unsigned char>(c.GetDateSeparator()));
        return S_OK;
    case 505:
        if (put)
            c.SetExcludeList(TextOfVariant(*value).c_str());
        else
            SetVariantText(result, c.GetExcludeList());
        return S_OK;
    case 506:
        if (put)
            c.SetIncludeList(TextOfVariant(*value).c_str());
        else
            SetVariantText(result, c.GetIncludeList());
        return S_OK;
    case 507:
        if (put)
            c.SetAscending(PutLogical(*value));
        else
            SetVariantBool(result, c.IsAscending());
        return S_OK;
    // From here to the default the values are read-only: a put is accepted and ignored.
    case 508:
        if (!put)
            SetVariantLong(result, c.GetErrorCode());
        return S_OK;
    case 509:
        if (!put)
            SetVariantText(result, c.GetErrorText());
        return S_OK;
    default:
        if (!put)
            SetVariantText(result, c.GetLastSQL());
        return S_OK;
    }
}

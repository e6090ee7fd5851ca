// The data source object: its settings, connect, queries on a branch,
// gathering from several branches and the code/name lists.
#include "automation/datasourceobject.h"

#include <memory>
#include <string>

#include "automation/datacursorobject.h"
#include "automation/dispargs.h"
#include "automation/variantout.h"
#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "core/value/variantconv.h"
#include "datasource/datasource.h"
#include "script/evaluate.h"

// Lets scripts set up a data source, connect it and run queries and list builds through it. Names
// become numbers, and InvokeMember first serves the properties, then sends method numbers to a
// handler that checks its arguments, calls the wrapped source and returns its success as the
// result. The wrapped source is owned or borrowed, as m_borrowed tells, and the object's evaluator
// has to follow that source's database. So attaching and connecting both repoint it, and the list
// methods, which pass that evaluator along, belong after one of them.
const IID IID_IDataSource = {0x1E0AA494, 0xC781, 0x4B86, {0x9D, 0x05, 0x02, 0xE5, 0x9B, 0xD5, 0x3C, 0x6B}};

namespace {

struct SourceMember {
    DISPID id;
    const char* name;
};

// SourceMemberOfName uses a position in its name table as a position here, so each name may stand
// here just once.
const SourceMember kSourceMembers[] = {
    {600, "servername"},
    {601, "database"},
    {602, "username"},
    {603, "password"},
    {604, "port"},
    {605, "sourcetype"},
    {606, "host"},
    {607, "branch"},
    {4, "errorcode"},
    {608, "errorstring"},
    {1600, "connect"},
    {1601, "query"},
    {1602, "datacollecting"},
    {1603, "filllistfromspr"},
    {1604, "fillsourcelist"},
};

DISPID SourceMemberOfName(const char* name)
{
    static const CDispatchNames table = [] {
        CDispatchNames names;
        for (const SourceMember& m : kSourceMembers)
            names.AddOrFind(m.name);
        return names;
    }();
    const int32_t found = table.Find(name);
    return found >= 0 ? kSourceMembers[found].id : DISPID_UNKNOWN;
}

// Present arguments k of the list are texts.
bool TextsWherePresent(const DISPPARAMS* params, std::initializer_list<UINT> positions)
{
    for (const UINT k : positions)
        if (k < params->cArgs && params->rgvarg[k].vt != VT_BSTR)
            return false;
    return true;
}

// An object argument, or a zero value standing for none.
bool ObjectOrZero(const DISPPARAMS* params, UINT k)
{
    if (k >= params->cArgs)
        return true;
    const VARIANT& v = params->rgvarg[k];
    return v.vt == VT_DISPATCH || v.vt == VT_EMPTY || v.vt == VT_NULL || VariantToInt(&v) == 0;
}

// Null covers an absent argument, a zero and an object without a live cursor. Query and
// DataCollecting then use a temporary cursor, while the list methods pass the null on.
CDataCursor* CursorArgument(const DISPPARAMS* params, UINT k)
{
    if (k >= params->cArgs || params->rgvarg[k].vt != VT_DISPATCH)
        return nullptr;
    return DataCursorOfObject(params->rgvarg[k].pdispVal);
}

// Compares with VARIANT_TRUE itself, where BoolArgument of the data cursor's methods tests for
// anything but VARIANT_FALSE.
bool FlagIsTrue(const DISPPARAMS* params, UINT k, bool absent)
{
    return k < params->cArgs ? VariantToBool(&params->rgvarg[k]) == VARIANT_TRUE : absent;
}

std::string TextArgument(const DISPPARAMS* params, UINT k)
{
    return k < params->cArgs ? TextOfVariant(params->rgvarg[k]) : std::string();
}

}  // namespace

CoIDataSource::CoIDataSource()
{
    m_classIID = IID_IDataSource;
    // The object starts with a source of its own, so properties can be set before any connect.
    m_wrapped = new CDataSource;
}

CoIDataSource::~CoIDataSource()
{
    // A borrowed source is left to its owner.
    if (!m_borrowed)
        delete m_wrapped;
    m_wrapped = nullptr;
}

bool CoIDataSource::Answers(REFIID iid) const
{
    return iid == IID_IDataSource;
}

void CoIDataSource::AttachDataSource(CDataSource* source)
{
    // An owned source is deleted before the new pointer is stored, so it must not itself be the
    // one passed in.
    if (!m_borrowed)
        delete m_wrapped;
    m_wrapped = source;
    m_borrowed = true;
    // The evaluator keeps a plain pointer to the database and would otherwise go on using that of
    // the former source. Attaching null leaves it without one.
    PointEvaluatorAt(source ? source->GetDatabase() : nullptr);
}

void CoIDataSource::PointEvaluatorAt(CDatabase* database)
{
    // The object's lists evaluate their folder conditions on its own
    // database. An evaluator lent by the environment is not repointed: the
    // object takes one of its own.
    if (!OwnsEvaluator())
        SetEvaluator(nullptr);
    // Asked for only after the lent evaluator has been dropped, so the pointer is never written
    // into one that others share.
    if (CEvaluate* evaluator = GetEvaluator())
        evaluator->m_database = database;
}

CDataSource* CoIDataSource::TakeOwnDataSource()
{
    // A borrowed source is let go without deleting it; one already owned is returned with its
    // settings.
    if (m_borrowed || !m_wrapped) {
        m_wrapped = new CDataSource;
        m_borrowed = false;
    }
    return m_wrapped;
}

CDataSource* DataSourceOfObject(IDispatch* object)
{
    void* answered = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IDataSource, &answered)) || !answered)
        return nullptr;
    auto* wrapper = static_cast<CoIDataSource*>(static_cast<IObject*>(static_cast<IDispatch*>(answered)));
    // The pointer is not kept alive by the reference released next, so the caller has to hold the
    // object for as long as it uses the source.
    CDataSource* source = wrapper->GetWrappedSource();
    wrapper->Release();
    return source;
}

HRESULT CoIDataSource::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        // Member names win over the base object's, which are asked only when the table has no
        // match.
        ids[0] = SourceMemberOfName(AnsiFromBSTR(names[0]).c_str());
        return ids[0] == DISPID_UNKNOWN ? IObject::GetIDsOfNames(iid, names, count, lcid, ids) : S_OK;
    } catch (...) {
        return E_INVALIDARG;
    }
}

HRESULT CoIDataSource::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // Goes to the base object before the arguments are reordered, so it gets them as they came.
    if (id >= kDynamicBase)
        return IObject::InvokeMember(id, flags, params, result);
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    if (!m_wrapped)
        return SetError(OLE_E_BLANK);
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    const VARIANT* value = nullptr;
    if (put) {
        // A put without a value marked DISPID_PROPERTYPUT, or with the mark beyond the arguments,
        // is refused just below.
        for (UINT i = 0; params->rgdispidNamedArgs && i < params->cNamedArgs; ++i)
            if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT && i < params->cArgs)
                value = &params->rgvarg[i];
        if (!value)
            return SetError(E_INVALIDARG);
        // Port and source type are missing here because they are numbers, cut to integers when
        // put.
        if ((id == 600 || id == 601 || id == 602 || id == 603 || id == 607) && value->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
    }
    // Clears the last error before the member runs, so an error the member sets stays readable
    // after the call.
    SetError(S_OK);
    CDataSource& s = *m_wrapped;
    switch (id) {
    case 600:
        if (put)
            s.SetServerName(TextOfVariant(*value).c_str());
        else
            SetVariantText(result, s.GetServerName());
        return S_OK;
    case 601:
        if (put)
            s.m_databaseName = TextOfVariant(*value).c_str();
        else
            SetVariantText(result, s.GetDatabaseName());
        return S_OK;
    case 602:
        if (put)
            s.SetUserName(TextOfVariant(*value).c_str());
        else
            SetVariantText(result, s.GetUserName());
        return S_OK;
    case 603:
        if (put)
            s.SetPassword(TextOfVariant(*value).c_str());
        else
            SetVariantText(result, s.GetPassword());
        return S_OK;
    case 604:
        if (put)
            s.SetPort(TruncatedInteger(*value));
        else
            SetVariantLong(result, s.GetPort());
        return S_OK;
    case 605:
        if (put)
            s.m_kind = TruncatedInteger(*value);
        else
            SetVariantLong(result, s.m_kind);
        return S_OK;
    // host, branch, errorcode and errorstring can only be read. Putting one answers S_OK and
    // changes nothing, though branch still insists on a text.
    case 606:
        if (!put)
            SetVariantText(result, s.GetHost());
        return S_OK;
    case 607:
        if (!put)
            SetVariantText(result, s.GetBranchCode());
        return S_OK;
    case 4:
        // Just 1 or 0 for error or none; the details are in errorstring.
        if (!put)
            SetVariantLong(result, s.HasError() ? 1 : 0);
        return S_OK;
    case 608:
        if (!put)
            SetVariantText(result, s.GetErrorText());
        return S_OK;
    default: break;
    }
    // Keeps an assignment to a method's name from running the method.
    if (put)
        return S_OK;
    switch (id) {
    case 1600: return Connect(params, result);
    case 1601: return Query(params, result);
    case 1602: return DataCollecting(params, result);
    case 1603: return FillListFromSpr(params, result);
    case 1604: return FillSourceList(params, result);
    default: return S_OK;  // the base members and other numbers: nothing
    }
}

// Each argument is optional and overrides a setting only when it says something, so a bare connect
// uses the properties as they stand.
HRESULT CoIDataSource::Connect(DISPPARAMS* params, VARIANT* result)
{
    if (params->cArgs > 4 || !TextsWherePresent(params, {0, 1, 2}))
        return SetError(E_INVALIDARG);
    CDataSource& s = *m_wrapped;
    const CString server = TextArgument(params, 0).c_str();
    const CString user = TextArgument(params, 1).c_str();
    const CString password = TextArgument(params, 2).c_str();
    // Absent is -1 and leaves the source type alone. 0 is a type like the others, hence the test
    // for 0 or more below.
    const int32_t type = params->cArgs > 3 ? VariantToInt(&params->rgvarg[3]) : -1;
    if (!server.IsBlank())
        s.SetServerName(server);
    if (!user.IsBlank())
        s.SetUserName(user);
    if (!password.IsBlank())
        s.SetPassword(password);
    if (type >= 0)
        s.m_kind = type;
    const bool connected = s.BuildConnectString();
    // A failed connect takes the database away from the evaluator, so conditions are not evaluated
    // on the earlier one.
    PointEvaluatorAt(connected ? s.GetDatabase() : nullptr);
    SetVariantBool(result, connected);
    return S_OK;
}

// The third argument picks the kind of query: an object to be filled with rows, or a text, also
// when absent, for a single value that becomes the result.
HRESULT CoIDataSource::Query(DISPPARAMS* params, VARIANT* result)
{
    if (params->cArgs < 2 || params->cArgs > 4 || !TextsWherePresent(params, {0, 1}))
        return SetError(E_INVALIDARG);
    CDataSource& s = *m_wrapped;
    const std::string branch = TextArgument(params, 0);
    const std::string sql = TextArgument(params, 1);
    const bool rollback = FlagIsTrue(params, 3, false);
    // Set first so that each later way out which finds nothing already answers false.
    SetVariantBool(result, false);
    const VARTYPE third = params->cArgs > 2 ? params->rgvarg[2].vt : static_cast<VARTYPE>(VT_BSTR);
    if (third == VT_DISPATCH) {
        std::unique_ptr<CDataCursor> temporary;
        CDataCursor* cursor = CursorArgument(params, 2);
        if (!cursor) {
            temporary = std::make_unique<CDataCursor>();
            cursor = temporary.get();
        }
        const bool done = s.QueryOnBranch(branch.c_str(), sql.c_str(), cursor, rollback);
        // The branch is recorded with the failure here and for single values, as the result itself
        // says no more than false.
        if (!done)
            s.NoteBranchFailure(branch.c_str());
        SetVariantBool(result, done);
        return S_OK;
    }
    // A third argument of another type, such as a number, ends the call with false and no SQL run.
    if (third != VT_BSTR)
        return S_OK;
    const CString field = TextArgument(params, 2).c_str();
    CEvalValue value;
    // A blank field name is passed as null, the same as no name given.
    if (s.QueryValueOnBranch(branch.c_str(), sql.c_str(), &value, field.IsBlank() ? nullptr : field.GetText(), 0,
                             rollback)) {
        // Removes the false set above, so that the value found takes its place with its own type.
        VariantClear(result);
        EvalValueToVariant(&value, result);
    } else {
        s.NoteBranchFailure(branch.c_str());
    }
    return S_OK;
}

HRESULT CoIDataSource::DataCollecting(DISPPARAMS* params, VARIANT* result)
{
    // Position 2 is left out of the text check because it holds the cursor or a zero; 5 and 6 are
    // flags and may be of any type.
    if (params->cArgs < 2 || params->cArgs > 7 || !TextsWherePresent(params, {0, 1, 3, 4}) || !ObjectOrZero(params, 2))
        return SetError(E_INVALIDARG);
    std::unique_ptr<CDataCursor> temporary;
    CDataCursor* cursor = CursorArgument(params, 2);
    // Without a cursor the branches are still queried, into one that is thrown away, and the
    // script learns only whether it worked.
    if (!cursor) {
        temporary = std::make_unique<CDataCursor>();
        cursor = temporary.get();
    }
    // The temporary texts live until the whole call expression ends, so their c_str pointers hold
    // throughout it. The two flags have different defaults: true for argument 5, false for 6.
    const bool done = m_wrapped->QueryBranches(TextArgument(params, 0).c_str(), TextArgument(params, 1).c_str(), cursor,
                                               TextArgument(params, 3).c_str(), TextArgument(params, 4).c_str(),
                                               FlagIsTrue(params, 5, true), FlagIsTrue(params, 6, false));
    SetVariantBool(result, done);
    return S_OK;
}

HRESULT CoIDataSource::FillListFromSpr(DISPPARAMS* params, VARIANT* result)
{
    // At least four arguments are required, so argument 3 can be read below without a test. It is
    // a number used as a yes or no and so is not among the texts.
    if (params->cArgs < 4 || params->cArgs > 10 || !TextsWherePresent(params, {0, 1, 2, 4, 5, 6, 7, 8}) ||
        !ObjectOrZero(params, 9))
        return SetError(E_INVALIDARG);
    // Absent texts go in as empty ones. The evaluator is the object's own, on the database last
    // set by Connect or AttachDataSource.
    const bool done = m_wrapped->BuildFolderTree(
        TextArgument(params, 0).c_str(), TextArgument(params, 1).c_str(), TextArgument(params, 2).c_str(),
        VariantToInt(&params->rgvarg[3]) != 0, TextArgument(params, 4).c_str(), TextArgument(params, 5).c_str(),
        TextArgument(params, 6).c_str(), TextArgument(params, 7).c_str(), TextArgument(params, 8).c_str(),
        GetEvaluator(), nullptr, CursorArgument(params, 9));
    SetVariantBool(result, done);
    return S_OK;
}

HRESULT CoIDataSource::FillSourceList(DISPPARAMS* params, VARIANT* result)
{
    // Argument 1 is a number and is left out of the text check; the minimum of four guarantees
    // that it is there.
    if (params->cArgs < 4 || params->cArgs > 5 || !TextsWherePresent(params, {0, 2, 3}) || !ObjectOrZero(params, 4))
        return SetError(E_INVALIDARG);
    // Without a cursor at position 4 a null is passed, not a temporary cursor as in Query.
    const bool done = m_wrapped->FillCodeNameList(TextArgument(params, 0).c_str(), VariantToInt(&params->rgvarg[1]),
                                                  TextArgument(params, 2).c_str(), TextArgument(params, 3).c_str(),
                                                  GetEvaluator(), nullptr, CursorArgument(params, 4));
    SetVariantBool(result, done);
    return S_OK;
}

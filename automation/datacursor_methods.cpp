// The data cursor object's methods: creation, navigation, row marks,
// searches, sorting and filters, loading from and writing to a database
// through a data source object, copying rows and the structure exchange.
#include <string>

#include "automation/datacursorobject.h"
#include "automation/datasourceobject.h"
#include "automation/factory.h"
#include "automation/structobject.h"
#include "automation/variantout.h"
#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "core/value/variantconv.h"
#include "datasource/datasource.h"

namespace {

// Runs the method calls of the data cursor object on the cursor it wraps. Argument count and types
// are first checked against a table by method number, so the code after that can index the
// arguments directly; a switch then turns the number into cursor calls, with SQL transfers and the
// struct exchange in helpers of their own. They share m_cursor, which the caller must have found
// live, and expect the arguments already in call order. A failed creation or SQL transfer shows as
// a false result plus a recorded error, while the call still returns S_OK.
constexpr int kAny = -1;

// Argument counts and the arguments that must be a text (T) or an object
// (O), by position.
struct CursorMethodRule {
    DISPID id;
    int least;
    int most;  // kAny: no limit
    // One letter per argument from the first. Another character such as '-' leaves its position
    // unchecked, and so does the end of the string: "TO-TT" wants texts at 0, 3 and 4, an object
    // at 1 and takes anything at 2.
    const char* kinds;
};

// Searched by number, so the rows may stand in any order. The least count is what lets
// InvokeMethod and its helpers read args[0], args[1] and so on without a test of their own;
// lowering it for a method means guarding those reads.
const CursorMethodRule kCursorMethodRules[] = {
    {1500, 1, kAny, "T"}, {1501, 0, kAny, ""},   {1502, 0, kAny, ""},   {1503, 0, kAny, ""}, {1504, 2, 2, ""},
    {1545, 2, 2, ""},     {1505, 0, 1, ""},      {1506, 1, 2, ""},      {1507, 1, 1, ""},    {1508, 1, 1, ""},
    {1509, 0, kAny, ""},  {1510, 0, kAny, ""},   {1511, 0, kAny, ""},   {1512, 0, kAny, ""}, {1513, 0, kAny, ""},
    {1514, 0, kAny, ""},  {1515, 2, 3, "-T"},    {1516, 0, 3, "-T"},    {1517, 2, 2, ""},    {1518, 2, 4, "TOTT"},
    {1519, 2, 4, "TOTT"}, {1520, 2, 5, "TO-TT"}, {1521, 0, 0, ""},      {1522, 0, 0, ""},    {1523, 0, 0, ""},
    {1524, 0, 0, ""},     {1525, 0, 0, ""},      {1526, 1, 1, "T"},     {1527, 1, 1, "T"},   {1528, 1, 1, "T"},
    {1529, 0, 0, ""},     {1530, 0, 0, ""},      {1531, 0, 0, ""},      {1532, 2, 3, "TT"},  {1533, 2, 3, "TT"},
    {1534, 0, 0, ""},     {1535, 0, 0, ""},      {1536, 1, 1, ""},      {1537, 1, 1, ""},    {1538, 0, 0, ""},
    {1539, 1, kAny, "T"}, {1546, 1, kAny, ""},   {1540, 6, 7, "T--TT"}, {1541, 0, 0, ""},    {1542, 1, 2, "O"},
    {1543, 0, 1, "O"},    {1544, 1, kAny, "O"},
};

// A number without a rule passes, so a new method that needs arguments must also get a row in the
// table.
bool CursorArgumentsFit(DISPID id, const DISPPARAMS* params)
{
    const int count = static_cast<int>(params->cArgs);
    for (const CursorMethodRule& rule : kCursorMethodRules) {
        if (rule.id != id)
            continue;
        // locatenext either goes on with a search (no arguments) or starts one (a field and a text
        // at least), so a single argument is refused although it lies within 0 to 3.
        if (count < rule.least || (rule.most != kAny && count > rule.most) || (id == 1516 && count == 1))
            return false;
        // Stops at whichever ends first, the letters or the arguments, so a missing optional
        // argument is no error: sqlload with three arguments is checked as T, O, T.
        for (int k = 0; rule.kinds[k] && k < count; ++k) {
            const VARTYPE vt = params->rgvarg[k].vt;
            if ((rule.kinds[k] == 'T' && vt != VT_BSTR) || (rule.kinds[k] == 'O' && vt != VT_DISPATCH))
                return false;
        }
        return true;
    }
    return true;
}

// Argument k (from 0) as an integer, or the default when absent.
int32_t IntArgument(const DISPPARAMS* params, UINT k, int32_t absent)
{
    return params->cArgs > k ? VariantToInt(&params->rgvarg[k]) : absent;
}

// Whatever VariantToBool does not turn into VARIANT_FALSE counts as true.
bool BoolArgument(const DISPPARAMS* params, UINT k, bool absent)
{
    return params->cArgs > k ? VariantToBool(&params->rgvarg[k]) != VARIANT_FALSE : absent;
}

// A field list argument: absent or blank gives no list.
std::string ListArgument(const DISPPARAMS* params, UINT k)
{
    return params->cArgs > k ? TextOfVariant(params->rgvarg[k]) : std::string();
}

// Null stands for no list at all. Otherwise the pointer lies inside the given string, which must
// therefore outlive every use of it.
const char* ListOrNull(const std::string& list)
{
    return CString(list.c_str()).IsBlank() ? nullptr : list.c_str();
}

}  // namespace

HRESULT CoIDataCursor::InvokeMethod(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    if (!CursorArgumentsFit(id, params))
        return SetError(E_INVALIDARG);
    // Dereferenced without a test because InvokeMember has already refused a call that has no live
    // cursor.
    CDataCursor& c = *m_cursor;
    VARIANT* args = params->rgvarg;
    const UINT count = params->cArgs;
    switch (id) {
    case 1500: {
        // Create answers 0 for success.
        const bool made = c.Create(TextOfVariant(args[0]).c_str()) == 0;
        SetVariantBool(result, made);
        if (!made)
            SetErrorWithText(E_INVALIDARG, c.GetErrorText());
        return S_OK;
    }
    case 1501: SetVariantBool(result, c.IsOpen()); return S_OK;
    case 1502: c.Close(); return S_OK;
    case 1503: SetVariantBool(result, c.AppendBlank()); return S_OK;
    case 1504:
    case 1545: {
        CEvalValue value;
        // A value that cannot be converted leaves the cursor unchanged and is not reported to the
        // script.
        if (!EvalValueFromVariant(&value, &args[1]))
            return S_OK;
        const int32_t field = FieldOfArgument(args[0]);
        if (id == 1504)
            c.SetValue(field, value);
        else
            c.ReplaceAll(field, value);
        return S_OK;
    }
    case 1505: c.Skip(IntArgument(params, 0, 1), true); return S_OK;
    // setrecno lets the script choose the second argument of Go, which go, gotop and gobottom fix
    // at true.
    case 1506: c.Go(IntArgument(params, 0, 0), BoolArgument(params, 1, true)); return S_OK;
    case 1507: c.Go(IntArgument(params, 0, 0), true); return S_OK;
    case 1508: c.GoStored(IntArgument(params, 0, 0), true); return S_OK;
    // Rows count from 0, so the last of 5 is row 4.
    case 1509: c.Go(c.GetRecordCount() - 1, true); return S_OK;
    case 1510: c.Go(0, true); return S_OK;
    case 1511: c.RecallCurrent(); return S_OK;
    case 1512: c.DeleteCurrent(); return S_OK;
    case 1513: c.DeleteAll(BoolArgument(params, 0, false)); return S_OK;
    case 1514: SetVariantBool(result, c.IsCurrentDeleted()); return S_OK;
    case 1515:
        SetVariantBool(result, c.LocateFromTop(FieldOfArgument(args[0]), TextOfVariant(args[1]).c_str(),
                                               IntArgument(params, 2, 0)));
        return S_OK;
    case 1516:
        if (count == 0)
            SetVariantBool(result, c.LocateNext());
        else
            SetVariantBool(result, c.Locate(FieldOfArgument(args[0]), TextOfVariant(args[1]).c_str(),
                                            IntArgument(params, 2, 0), true, false));
        return S_OK;
    case 1517: c.ExchangeRows(VariantToInt(&args[0]), VariantToInt(&args[1])); return S_OK;
    case 1518:
    case 1519:
    case 1520: return InvokeSql(id, params, result);
    // A closed cursor is not asked: this and recsize answer 0 for it.
    case 1521: SetVariantLong(result, c.IsOpen() ? c.GetFieldCount() : 0); return S_OK;
    case 1522: SetVariantLong(result, c.IsOpen() ? c.GetRowSize() : 0); return S_OK;
    case 1523: SetVariantLong(result, c.GetPosition()); return S_OK;
    case 1524: SetVariantLong(result, c.GetPhysicalRow()); return S_OK;
    case 1525: SetVariantLong(result, c.GetRecordCount()); return S_OK;
    case 1526:
    case 1527:
    case 1528: {
        // One lookup by name serves fnum, fsize and ftype, which differ just in what they return
        // about the field.
        const int field = c.FindField(TextOfVariant(args[0]).c_str());
        SetVariantLong(result, id == 1526 ? field : id == 1527 ? c.GetFieldWidth(field) : c.GetFieldType(field));
        return S_OK;
    }
    // With 3 rows, positions 0 to 2 are rows and 3 is past the end. An empty cursor is at its end
    // already at position 0.
    case 1529: SetVariantBool(result, c.GetPosition() >= c.GetRecordCount()); return S_OK;
    // True on row 0 as well as before it, so a backward loop that stops on bof has not yet handled
    // the first row.
    case 1530: SetVariantBool(result, c.GetPosition() < 1); return S_OK;
    case 1531: SetVariantBool(result, c.ScanNext()); return S_OK;
    case 1532:
        SetVariantBool(result, c.ScanFor(TextOfVariant(args[0]).c_str(), TextOfVariant(args[1]).c_str(),
                                         IntArgument(params, 2, 0)));
        return S_OK;
    case 1533:
        // Unlike scanfor, the field is resolved to an index here, and an absent third argument
        // means 0x40, not 0.
        SetVariantBool(result, c.ScanWhile(c.FindField(TextOfVariant(args[0]).c_str()), TextOfVariant(args[1]).c_str(),
                                           IntArgument(params, 2, 0x40)));
        return S_OK;
    case 1534: c.BeginScan(); return S_OK;
    case 1535: c.SetScanStarted(true); return S_OK;
    case 1536: SetVariantText(result, c.GetFieldName(VariantToInt(&args[0]))); return S_OK;
    case 1537: SetVariantText(result, c.GetValuesText(BoolArgument(params, 0, false))); return S_OK;
    case 1538: SetVariantText(result, c.GetFieldNamesText()); return S_OK;
    case 1539: {
        // An unknown name drops the order.
        const int field = c.FindField(TextOfVariant(args[0]).c_str());
        // The rule table lets further arguments through, but just the first is read.
        c.Sort(field < 0 ? -1 : field);
        return S_OK;
    }
    case 1546: {
        const VARIANT& key = args[0];
        bool found = false;
        // The key's own type picks the search: 5 goes to FindIndexInt and 5.0 to FindIndexReal. A
        // type without a case, such as an empty variant, answers false with no search made.
        switch (key.vt) {
        case VT_I2:
        case VT_I4:
        case VT_BOOL:
        case VT_I1:
        case VT_UI1: found = c.FindIndexInt(VariantToInt(&key)); break;
        case VT_R4: found = c.FindIndexReal(key.fltVal); break;
        case VT_R8: found = c.FindIndexReal(key.dblVal); break;
        case VT_DATE: {
            CEvalValue date;
            // The date member is read only once the converted value is known to hold a date.
            if (EvalValueFromVariant(&date, &key) && date.GetType() == kEvalDate)
                found = c.FindIndexDate(date.m_value.date);
            break;
        }
        case VT_BSTR: found = c.FindIndexText(TextOfVariant(key).c_str(), BoolArgument(params, 1, false)); break;
        default: break;
        }
        SetVariantBool(result, found);
        return S_OK;
    }
    case 1540: {
        // Both conditions come before both values, so the lower bound is made of arguments 1 and 3
        // and the upper of 2 and 4.
        DataCursorFilter filter;
        filter.fieldName = TextOfVariant(args[0]).c_str();
        filter.conditionFrom = VariantToInt(&args[1]);
        filter.conditionTo = VariantToInt(&args[2]);
        filter.valueFrom = TextOfVariant(args[3]).c_str();
        filter.valueTo = TextOfVariant(args[4]).c_str();
        filter.andor = VariantToInt(&args[5]);
        // Without the seventh argument texts compare without case, as a new
        // filter does.
        filter.ignoreCase = BoolArgument(params, 6, true);
        c.ApplyFilter(&filter);
        return S_OK;
    }
    case 1541: c.ClearFilter(); return S_OK;
    case 1542: {
        // Null means an object of another class or a data cursor object whose cursor is gone. Both
        // are refused before a row is appended.
        CDataCursor* source = DataCursorOfObject(args[0].pdispVal);
        if (!source)
            return SetError(E_INVALIDARG);
        c.AppendFromCursor(*source, BoolArgument(params, 1, false));
        return S_OK;
    }
    // Just 1543 and 1544 get here: InvokeMember admits 1500 to 1546, and the other numbers in that
    // range have a case above.
    default: return InvokeExchange(id, params, result);
    }
}

// The three calls begin with a text and a data source object. sqlupload has a number at position
// 2, which moves its field lists from positions 2 and 3 to 3 and 4.
HRESULT CoIDataCursor::InvokeSql(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CDataCursor& c = *m_cursor;
    VARIANT* args = params->rgvarg;
    CDataSource* source = DataSourceOfObject(args[1].pdispVal);
    if (!source)
        return SetError(E_INVALIDARG);
    const std::string sql = TextOfVariant(args[0]);
    bool done = false;
    if (id == 1520) {
        // Named strings keep the lists alive through the export, since ListOrNull returns pointers
        // into them.
        const std::string include = ListArgument(params, 3);
        const std::string exclude = ListArgument(params, 4);
        done = c.ExportToDatabase(sql.c_str(), source->GetDatabase(), IntArgument(params, 2, -1), ListOrNull(include),
                                  ListOrNull(exclude));
    } else {
        const std::string include = ListArgument(params, 2);
        const std::string exclude = ListArgument(params, 3);
        if (id == 1518)
            done = c.CreateFromQuery(sql.c_str(), source->GetDatabase(), ListOrNull(include), ListOrNull(exclude));
        else
            done = c.AppendFromQuery(sql.c_str(), source->GetDatabase(), ListOrNull(include), ListOrNull(exclude));
    }
    SetVariantBool(result, done);
    if (!done)
        SetErrorWithText(E_UNEXPECTED, c.GetErrorText());
    return S_OK;
}

// scatter and gather: scatter fills a struct object (a new one, or the
// one given after emptying it); gather reads any object of the model.
HRESULT CoIDataCursor::InvokeExchange(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CDataCursor& c = *m_cursor;
    if (id == 1543) {
        CoIStruct* target = nullptr;
        if (params->cArgs == 0) {
            void* made = nullptr;
            const HRESULT hr = ObjectFactory(IID_IStruct, &made);
            if (FAILED(hr))
                return SetError(hr);
            // StructOfObject returns the struct with a reference of its own, so the factory's can
            // be given back at once, also when the answer is null.
            target = StructOfObject(static_cast<IDispatch*>(made));
            static_cast<IDispatch*>(made)->Release();
            if (!target)
                return SetError(E_NOINTERFACE);
        } else {
            const VARIANT& given = params->rgvarg[0];
            // An object that is no struct is left untouched, and the call answers S_FALSE rather
            // than an error.
            target = given.vt == VT_DISPATCH ? StructOfObject(given.pdispVal) : nullptr;
            if (!target)
                return S_FALSE;
            target->Clear();
        }
        // With a closed cursor the struct stays empty, and a given one has still lost its old
        // contents.
        if (c.IsOpen()) {
            CEvalValue value;
            for (int i = 0; i < c.GetFieldCount(); ++i) {
                c.GetFieldValue(i, value);
                target->AddNamedValue(c.GetFieldName(i), value);
            }
        }
        VariantClear(result);
        // The reference from StructOfObject is used up exactly once: handed over in the result for
        // a new struct, released for one the caller already holds. In the second case the result
        // stays empty.
        if (params->cArgs == 0) {
            result->vt = VT_DISPATCH;
            result->pdispVal = target;  // the one reference goes to the caller
        } else {
            target->Release();
        }
        return S_OK;
    }
    // gather: the fields from the object's variables of the same names.
    void* answered = nullptr;
    IDispatch* source = params->rgvarg[0].pdispVal;
    // Leaves before there is a reference to give back; past this point the Release after the loop
    // must be reached.
    if (!source || FAILED(source->QueryInterface(IID_IObject, &answered)) || !answered)
        return S_FALSE;
    auto* object = static_cast<IObject*>(static_cast<IDispatch*>(answered));
    if (c.IsOpen()) {
        CEvalValue value;
        // Goes by the cursor's fields: a variable that matches no field is ignored, and a field
        // without a variable keeps its value.
        for (int i = 0; i < c.GetFieldCount(); ++i)
            if (object->GetVariable(c.GetFieldName(i), &value))
                c.SetValue(i, value);
    }
    object->Release();
    VariantClear(result);
    return S_OK;
}

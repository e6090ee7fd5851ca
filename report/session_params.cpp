/*
 * Copies settings rows from two database tables into variables of the expression language. Both
 * public loaders hand their query and key table to Load, which looks up each row's key, trims the
 * value, converts it to the kind listed for that key and adds it to the dictionary. Rows of table
 * param also pass through Shaped. Keys not listed are ignored.
 */
#include "report/session_params.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/odbc/paramtable.h"
#include "core/odbc/recordset.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"
#include "script/variables.h"

namespace {

using K = SessionValueKind;

// Every key fills its own variable: savedisbal, needinside and needgtd
// their _MSAVEDISBAL, _MNEEDINSIDE and _MNEEDGTD; _MNEEDTV is a user
// property only.
const SessionVariable kParams[] = {
    {"cur", "_MCUR", K::Text},
    {"seccur", "_MSECCUR", K::Text},
    {"branchcode", "_MBRANCHCODE", K::Text},
    {"incomepath", "_MINCOMEPATH", K::Text},
    {"outgonepath", "_MOUTGONEPATH", K::Text},
    {"mainoffice", "_MMAINOFFICE", K::Logical},
    {"branchpref", "_MBRANCHPREF", K::Text},
    {"branchmainsklad", "_MBRANCHMAINSKLAD", K::Text},
    {"branchfriends", "_MBRANCHFRIENDS", K::Text},
    {"initfreekolp", "_MINITFREEKOLP", K::Logical},
    {"needtransact", "_MNEEDTRANSACT", K::Logical},
    {"backupdevice", "_MBACKUPDEVICE", K::Text},
    {"backuppath", "_MBACKUPPATH", K::Text},
    {"backupname", "_MBACKUPNAME", K::Text},
    {"arcdbase", "_MARCDBASE", K::Text},
    {"autobackup", "_MAUTOBACKUP", K::Logical},
    {"lastbackupdate", "_MLASTBACKUPDATE", K::Date},
    {"_sysversion", "_MSYSTEMVERSION", K::Text},
    {"tarainsumma", "_MTARAINSUMMA", K::Logical},
    {"savedisbal", "_MSAVEDISBAL", K::Logical},
    {"needinside", "_MNEEDINSIDE", K::Logical},
    {"needgtd", "_MNEEDGTD", K::Logical},
};

// The variable name is written out for each key because it can't be derived: mneedtv fills
// _MNEEDTV, without a second M.
const SessionVariable kUserProperties[] = {
    {"mneedtv", "_MNEEDTV", K::Logical},
    {"msdview", "_MSDVIEW", K::Logical},
    {"notavail", "_MNOTAVAIL", K::Logical},
    {"initbslevel", "_MINITBSLEVEL", K::Text},
    {"initbzlevel", "_MINITBZLEVEL", K::Text},
    {"firmcode", "_MFIRMCODE", K::Text},
    {"sklcode", "_MSKLCODE", K::Text},
    {"sortorder", "_MSORTORDER", K::Integer},
    {"initopergroup", "_MINITOPRGROUP", K::Text},
    {"initbzgroup", "_MINITBZGROUP", K::Text},
    {"pdate1", "_MPDATE1", K::Date},
    {"pdate2", "_MPDATE2", K::Date},
    {"ptype", "_MPTYPE", K::Integer},
};

// A param name is found whatever its letter case, as every reader of table
// param finds it; a user property's name compares exactly.
const SessionVariable* Find(const SessionVariable* table, int count, const char* key, bool paramTable)
{
    // The first matching entry wins, so a key should stand only once in its table.
    for (int i = 0; i < count; ++i)
        if (paramTable ? IsParamName(key, table[i].key) : std::strcmp(table[i].key, key) == 0)
            return &table[i];
    return nullptr;
}

// The extra rules of two parameters: branchpref is three characters (cut,
// or blanks added on the right), branchmainsklad three digits ('0' added on
// the left, or cut to the first three).
std::string Shaped(const char* key, std::string text)
{
    // Plain strcmp is enough because Load passes the table's own spelling of the key. For
    // branchpref "AB" becomes "AB " and "ABCD" becomes "ABC"; for branchmainsklad "7" becomes
    // "007", "1234" becomes "123" and an empty text "000".
    if (std::strcmp(key, "branchpref") == 0)
        text.resize(3, ' ');
    else if (std::strcmp(key, "branchmainsklad") == 0)
        text = text.size() >= 3 ? text.substr(0, 3) : std::string(3 - text.size(), '0') + text;
    return text;
}

CEvalValue Converted(SessionValueKind kind, const std::string& text)
{
    CEvalValue value;
    switch (kind) {
    case K::Text: value.SetString(text.c_str()); break;
    case K::Double: value.SetDouble(StrToDouble(text.c_str())); break;
    case K::Integer: value.SetInt(TextToInt(text.c_str())); break;
    // Any non-zero number counts as true, so "1", "2" and "-1" all store 1, while "0" stores 0.
    case K::Logical: value.SetLogical(TextToInt(text.c_str()) != 0 ? 1 : 0); break;
    case K::Date: {
        CDateTime date;
        ParseDateTime(&date, text.c_str(), -1);
        value.SetDate(date);
        break;
    }
    }
    return value;
}

// Returns false only before the first row is read, so a failure leaves no partly loaded settings
// behind.
bool Load(CDatabase* database, CVariableDict* variables, const char* sql, const SessionVariable* table, int count,
          bool paramTable)
{
    if (!database || !variables)
        return false;
    CRecordset rows(database);
    if (!rows.Open(sql))
        return false;
    // The first Move brings in the first row. Advancing in the loop head means that the continue
    // statements below still go on to the next row.
    for (rows.Move(); !rows.IsEOF(); rows.Move()) {
        CString key, text;
        if (!rows.GetColumnText(0, key))
            continue;
        // An empty or NULL value converts like an empty text.
        if (!rows.GetColumnText(1, text))
            text.Empty();
        key.TrimLeft();
        key.TrimRight();
        const SessionVariable* entry = Find(table, count, key.GetText(), paramTable);
        if (!entry)
            continue;
        text.TrimLeft();
        text.TrimRight();
        std::string value = text.GetText();
        // Shaping must follow the trimming, or the blanks that pad branchpref to three characters
        // would be cut off again.
        if (paramTable)
            value = Shaped(entry->key, value);
        const CEvalValue converted = Converted(entry->kind, value);
        // A key found in two rows is added twice, in the order the query returns them. A listed
        // key without a row adds nothing.
        variables->Add(entry->variable, &converted);
    }
    // An empty result also counts as success.
    return true;
}

}  // namespace

// The count pointer must not be null. The table is static, so the caller never frees it.
const SessionVariable* ParamVariables(int* count)
{
    *count = static_cast<int>(std::size(kParams));
    return kParams;
}

const SessionVariable* UserPropertyVariables(int* count)
{
    *count = static_cast<int>(std::size(kUserProperties));
    return kUserProperties;
}

bool LoadParamTable(CDatabase* database, CVariableDict* variables)
{
    // The last argument turns on both the case-blind key match and the shaping.
    return Load(database, variables, "SELECT param, value FROM param", kParams, static_cast<int>(std::size(kParams)),
                true);
}

bool LoadUserProperties(CDatabase* database, CVariableDict* variables)
{
    // The server resolves SUSER_SNAME() to the login of this connection, so the connection decides
    // whose properties are loaded.
    return Load(database, variables, "SELECT prop_, value_ FROM userpropex WHERE user_=SUSER_SNAME()", kUserProperties,
                static_cast<int>(std::size(kUserProperties)), false);
}

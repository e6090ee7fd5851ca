/*
 * Reads and writes exchange settings over a borrowed connection and builds the names of outgoing
 * files. Single values are read through ReadText, and plain writes go through Execute; each uses
 * its own recordset and hands it to ReportFailure when a statement fails, ReadText only when asked
 * to. The constructor reads the user first, because GetUserProperty filters on m_user.
 * NextOutgoingFileName reads the branch row, expands its template and calls AdvanceCounter for
 * each N group, so asking for a name changes stored data. With a null connection ReadText and
 * Execute return false without running a statement.
 */
#include "exchange/dbhelpers.h"

#include <cstdlib>
#include <string>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/odbc/paramtable.h"
#include "core/odbc/recordset.h"
#include "core/text/charclass.h"
#include "core/text/datetime.h"
#include "core/value/fieldtype.h"
#include "platform/kernel/fileapi.h"

CG_IMPLEMENT_DYNAMIC(CDBHelpers, CObject)

namespace {

constexpr const char* kExchangeModule = "Обмен данными";

// The columns of sprbranch; a column name from a caller must be one of them.
constexpr const char* kBranchColumns[] = {
    "code",         "name",   "localserver", "dbase",   "remoteserver", "remotebase",         "f_online",
    "idletimeout",  "group_", "outpath",     "outfile", "filenum",      "exchangeservice_in", "exchangeservice_out",
    "lastsentfile",
};

CString Trimmed(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

// Holds the connection in one transaction (autocommit off) until Commit or
// the end of the scope, which rolls back; the connection is locked meanwhile.
class CounterTransaction {
public:
    // Started must be checked before any statement: when autocommit could not be switched off,
    // each statement would commit by itself and nothing could be rolled back.
    explicit CounterTransaction(CDatabase* db) : m_db(db)
    {
        m_db->Lock();
        m_started = SQL_SUCCEEDED(SQLSetConnectAttr(m_db->GetHandle(), SQL_ATTR_AUTOCOMMIT,
                                                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    }
    // A copy would roll back and unlock the same connection a second time.
    CounterTransaction(const CounterTransaction&) = delete;
    CounterTransaction& operator=(const CounterTransaction&) = delete;
    ~CounterTransaction()
    {
        if (m_started) {
            if (!m_done)
                SQLEndTran(SQL_HANDLE_DBC, m_db->GetHandle(), SQL_ROLLBACK);
            // ODBC commits an open transaction when autocommit is switched back on, so the
            // rollback above has to come first.
            SQLSetConnectAttr(m_db->GetHandle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                              0);
        }
        // Runs even when the transaction did not start, since the constructor takes the lock in
        // either case.
        m_db->Unlock();
    }
    bool Started() const { return m_started; }
    bool Commit()
    {
        // A failed commit leaves m_done false, so the destructor still rolls the work back.
        m_done = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_db->GetHandle(), SQL_COMMIT));
        return m_done;
    }

private:
    CDatabase* m_db;
    bool m_started = false;
    bool m_done = false;
};

// Appends one placeholder field: trimmed, padded on the left with '0' to
// the width or cut to its last width characters.
void AppendField(std::string& name, const CString& value, size_t width)
{
    // With width 3, "7" becomes "007" and "12345" becomes "345". An empty value gives only zeros,
    // so the field takes exactly width characters in the name.
    std::string text = Trimmed(value).GetText();
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    else if (text.size() > width)
        text.erase(0, text.size() - width);
    name += text;
}

}  // namespace

CDBHelpers::CDBHelpers(CDatabase* database) : m_database(database)
{
    if (!m_database)
        return;
    int notAvailable = 0;
    // Each query needs the value read before it, so the chain stops at the first failure. The
    // values after that point stay empty, ArePropertiesLoaded gives false and IsNotAvailable gives
    // false. The three direct reads pass false for report and fail silently; the property read
    // does log its failure.
    if (ReadText("SELECT SUSER_SNAME() AS name", "name", m_user, false) &&
        ReadText("SELECT group_ FROM username WHERE code = '" + SqlLiteralText(m_user) + "'", "group_", m_group,
                 false) &&
        ReadText("SELECT defaultvp FROM usergroups WHERE code = '" + SqlLiteralText(m_group) + "'", "defaultvp",
                 m_defaultViewpoint, false) &&
        GetUserPropertyInt("NOTAVAIL", notAvailable)) {
        m_propertiesLoaded = 1;
        m_notAvailable = notAvailable != 0 ? 1 : 0;
    }
}

void CDBHelpers::ReportSqlError(const char* errorText, const char* statement, const char* module)
{
    CDateTime now(false);
    CString message = DateTimeToString(now.date, now.time, 0, '.');
    message += " Ошибка: ";
    message += module;
    message += " ";
    message += errorText;
    message += " ";
    message += statement;
    WriteErrorLog(m_database, m_logFile.IsEmpty() ? nullptr : m_logFile.GetText(), errorText, module, message, "E204");
}

void CDBHelpers::ReportFailure(const CRecordset& rs)
{
    ReportSqlError(rs.GetErrorText(), rs.GetSQL(), kExchangeModule);
}

// The output is emptied before anything else, so a null connection also leaves it empty. The error
// text belongs to the local recordset, so the failure has to be reported before that goes out of
// scope.
bool CDBHelpers::ReadText(const CString& sql, const char* column, CString& out, bool report)
{
    out.Empty();
    if (!m_database)
        return false;
    CRecordset rs(m_database);
    if (rs.GetFieldValue(sql, &out, FIELD_TEXT, column))
        return true;
    if (report)
        ReportFailure(rs);
    return false;
}

bool CDBHelpers::Execute(const CString& sql)
{
    if (!m_database)
        return false;
    CRecordset rs(m_database);
    if (rs.ExecuteNoResult(sql, nullptr, false))
        return true;
    ReportFailure(rs);
    return false;
}

CString CDBHelpers::GetParam(const char* name)
{
    return GetParamWhere(name, "");
}

CString CDBHelpers::GetParamWhere(const char* name, const char* condition)
{
    // The condition is put in parentheses so that an OR inside it stays within the AND: "a = 1 OR
    // b = 2" becomes " AND (a = 1 OR b = 2)" and cannot widen the match to rows of other names.
    CString sql = ParamValueSql(name);
    if (!CString(condition).IsBlank())
        sql += CString(" AND (") + condition + ")";
    CString value;
    ReadText(sql, "value", value, true);
    return Trimmed(value);
}

bool CDBHelpers::SetParam(const char* name, const char* value)
{
    // Every spelling of the name goes, so that one row holds it.
    return Execute("DELETE FROM param\t\t\t\t\t\t\t\t\tWHERE " + ParamNameCondition(name)) &&
           Execute("INSERT INTO param (param, value)\t\t\t\t\t\tVALUES ('" + SqlEscapeText(name) + "', '" +
                   SqlEscapeText(value) + "')");
}

// GetBranchColumn and SetBranchColumn put the column name into the statement unquoted, where
// escaping as a literal does not apply, so both must pass this check first. Letter case is
// ignored; null is refused.
bool CDBHelpers::IsBranchColumn(const char* column)
{
    if (!column)
        return false;
    for (const char* known : kBranchColumns) {
        if (CString(column).CompareNoCase(known) == 0)
            return true;
    }
    return false;
}

CString CDBHelpers::GetBranchColumn(const char* branch, const char* column)
{
    CString value;
    if (!IsBranchColumn(column))
        return value;
    ReadText(CString("SELECT ") + column + " FROM sprbranch\t\tWHERE code = '" + SqlLiteralText(branch) + "'", column,
             value, true);
    return Trimmed(value);
}

bool CDBHelpers::SetBranchColumn(const char* branch, const char* column, const char* value)
{
    if (!IsBranchColumn(column))
        return false;
    return Execute(CString("UPDATE sprbranch\t\t\t\t\t\t\t\tSET ") + column + " = '" + SqlEscapeText(value) +
                   "'\tWHERE code = '" + SqlLiteralText(branch) + "'");
}

// Goes through two tables: the branch row gives group_, and the row of that group gives exchange.
// The value is returned as read; AppendField trims it when it goes into a file name.
CString CDBHelpers::GetBranchExchangeMode(const char* branch)
{
    CString value;
    ReadText("SELECT exchange FROM sprbranchgroups\t\t\tWHERE code = (SELECT group_ FROM sprbranch WHERE code='" +
                 SqlLiteralText(branch) + "')",
             "exchange", value, true);
    return value;
}

// The output is set even when the read fails, so the return value is what tells a failure from an
// empty property.
bool CDBHelpers::GetUserProperty(const char* property, CString& out)
{
    CString value;
    const bool ok = ReadText("SELECT value_ FROM userprop\t\t\t\t\t\t\tWHERE user_ = '" + SqlLiteralText(m_user) +
                                 "' AND prop_= '" + SqlLiteralText(property) + "'",
                             "value_", value, true);
    out = Trimmed(value);
    return ok;
}

bool CDBHelpers::GetUserPropertyInt(const char* property, int& out)
{
    CString text;
    if (!GetUserProperty(property, text))
        return false;
    // atoi stops at the first character that is not a digit, so "12x" gives 12, and text without a
    // leading number gives 0 with a true result. When the read fails, out keeps the caller's
    // value.
    out = std::atoi(text.GetText());
    return true;
}

// With filenum 41 stored, 42 is written, read back and returned. Needs a non-null m_database,
// which NextOutgoingFileName checks before calling.
int CDBHelpers::AdvanceCounter(const char* branch)
{
    const CString code = SqlLiteralText(branch);
    CRecordset rs(m_database);
    int32_t counter = 0;
    bool ok = false;
    {
        // The row stays locked from the UPDATE to the commit, so two runs
        // never read the same counter.
        CounterTransaction transaction(m_database);
        // Each step runs only if the one before succeeded; whichever fails leaves ok false, Commit
        // is skipped and the end of the scope rolls the increment back.
        ok = transaction.Started() &&
             rs.ExecuteNoResult("UPDATE sprbranch SET filenum = filenum + 1 WHERE code = '" + code + "'", nullptr) &&
             rs.GetFieldValue("SELECT filenum FROM sprbranch WHERE code = '" + code + "'", &counter, FIELD_INT,
                              "filenum");
        // Closes the result set before the transaction ends, so that no cursor of this recordset
        // is open during the commit or rollback.
        rs.Close();
        ok = ok && transaction.Commit();
    }
    // Reported after the rollback, so that the error record stays.
    if (!ok && !rs.GetErrorText().IsEmpty())
        ReportFailure(rs);
    return ok ? counter : -1;
}

CString CDBHelpers::NextOutgoingFileName(const char* branch, CString* error)
{
    const CString code = Trimmed(branch ? branch : "");
    // Gives every failure the same outcome: the reason goes to the caller if it asked for one, and
    // the returned name is empty.
    auto fail = [&](const CString& reason) {
        if (error)
            *error = reason;
        return CString();
    };
    if (error)
        error->Empty();
    const CString unknown = "Филиал '" + code + "' не найден в справочнике филиалов.";
    if (code.IsEmpty())
        return fail(unknown);
    if (!m_database)
        return fail("Нет соединения с базой данных.");
    CRecordset rs(m_database);
    CString path, pattern;
    int32_t counter = 0;
    // Runs the query without fetching a column, so that a failed statement, which is logged, can
    // be told from an unknown branch, which shows as IsEOF and is not logged. The calls below with
    // a null statement read the columns of this open row.
    if (!rs.GetFieldValue("SELECT outpath, outfile, filenum\t\t\tFROM sprbranch\t\t\t\t\t\t\t\tWHERE code = '" +
                              SqlLiteralText(branch) + "'",
                          nullptr, FIELD_TEXT)) {
        ReportFailure(rs);
        return fail(rs.GetErrorText());
    }
    if (rs.IsEOF())
        return fail(unknown);
    // The filenum read here only shows that the column is readable; the number put into the name
    // comes from AdvanceCounter.
    if (!rs.GetFieldValue(nullptr, &path, FIELD_TEXT, "outpath") ||
        !rs.GetFieldValue(nullptr, &pattern, FIELD_TEXT, "outfile") ||
        !rs.GetFieldValue(nullptr, &counter, FIELD_INT, "filenum")) {
        ReportFailure(rs);
        return fail(rs.GetErrorText());
    }
    rs.Close();

    // The folder in the form the file layer opens: '/' between its parts.
    std::string result = NameFromNative(PathToNative(Trimmed(path).GetText()));
    // Has to come before the separator is added: back() needs a non-empty string, and an empty
    // folder would turn into "/", the root.
    if (result.empty())
        return fail("Для филиала '" + code + "' не указан каталог исходящих файлов (outpath).");
    if (result.back() != '/')
        result += '/';

    const std::string tmpl = pattern.GetText();
    std::string name;
    bool hasExtension = false;
    bool inGroup = false;
    // Outside brackets, dots and the characters IsNameChar accepts are copied and others dropped.
    // Inside brackets, runs of D, S, T and N become fields. With branch "12" and stored counter
    // 56, "[DDD][NNNN]" gives "012" and "0057", then ".txt", so "0120057.txt".
    for (size_t i = 0; i < tmpl.size();) {
        const char c = tmpl[i];
        if (!inGroup) {
            if (c == '[')
                inGroup = true;
            else if (c == '.') {
                hasExtension = true;
                name += c;
            } else if (IsNameChar(static_cast<unsigned char>(c)))
                name += c;
            ++i;
            continue;
        }
        if (c == ']') {
            inGroup = false;
            ++i;
            continue;
        }
        const char letter = ToUpperChar(static_cast<unsigned char>(c));
        if (letter != 'D' && letter != 'S' && letter != 'T' && letter != 'N') {
            ++i;  // anything else inside a group is ignored
            continue;
        }
        size_t end = i + 1;
        // A run's length is the field's width, and dots count towards it: "[N..]" is three wide,
        // the same as "[NNN]". A different letter ends the run, so "[DDSS]" holds two fields of
        // two characters each.
        while (end < tmpl.size() && (tmpl[end] == '.' || ToUpperChar(static_cast<unsigned char>(tmpl[end])) == letter))
            ++end;
        const size_t width = end - i;
        CString field;
        switch (letter) {
        case 'D': field = branch; break;
        case 'S': field = GetBranchCode(); break;
        case 'T': field = GetBranchExchangeMode(branch); break;
        default: {
            // Every N run advances the counter again: with 5 stored, "[NN][NN]" gives "0607" and
            // leaves 7 behind. A failure later in the template does not take back increments
            // already committed.
            const int advanced = AdvanceCounter(branch);
            // Without the stored counter the name would repeat an earlier one.
            if (advanced < 0)
                return fail("Не удалось увеличить счетчик файлов филиала '" + code + "'.");
            field = IntToString(advanced);
            break;
        }
        }
        AppendField(name, field, width);
        i = end;
    }
    // Only a dot outside brackets counts as an extension; one inside a group is just width. An
    // empty template therefore gives the name ".txt".
    if (tmpl.empty() || !hasExtension)
        name += ".txt";
    return CString((result + name).c_str());
}

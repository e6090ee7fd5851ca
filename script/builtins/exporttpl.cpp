// The steps of an export by template: the template's rows, the file name
// with its running number, and per section the temporary table, the rows
// of every branch and their output.
#include "script/builtins/exporttpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/dbase/dbffile.h"
#include "core/dbase/dbfstructure.h"
#include "core/files/filepath.h"
#include "core/odbc/database.h"
#include "core/odbc/paramtable.h"
#include "core/odbc/recordset.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "core/text/isodate.h"
#include "core/text/textutil.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"
#include "script/builtins/upload_support.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/recordset_value.h"

namespace {

CString Trimmed(const char* text)
{
    // The trimmed part may end before the text does, so it is copied by its length. Null counts as
    // empty text.
    return CString(TrimBlanks(text ? text : "").data(), static_cast<int>(TrimBlanks(text ? text : "").size()));
}

CString ColumnText(CRecordset& recordset, int i)
{
    CString text;
    recordset.GetColumnText(i, text);
    return text;
}

int32_t ColumnInt(CRecordset& recordset, int i)
{
    int32_t n = 0;
    // A value that cannot be read gives 0 and cannot be told from a stored 0.
    return recordset.GetColumnLong(i, n) ? n : 0;
}

// The temporary table of a section: "#" and the name with '_' for blanks.
CString TempTableName(const CString& section)
{
    // The "#" makes it a temporary table of this connection, which stays reachable after USE
    // switches to a branch's database. "Day sales" becomes #Day_sales.
    CString name = "#" + section;
    name.ReplaceChar(' ', '_');
    return name;
}

// A name put into USE between brackets.
CString QuotedDatabase(const CString& name)
{
    CString quoted = "[";
    for (const char* p = name.GetText(); *p; ++p) {
        quoted += *p;
        // A closing bracket inside the name is doubled so that it does not end the quoting: a]b
        // becomes [a]]b].
        if (*p == ']')
            quoted += ']';
    }
    return quoted + "]";
}

// The text padded with blanks to width (never cut).
CString PadTo(const CString& text, int32_t width)
{
    CString out = text;
    while (out.GetLength() < width)
        out += ' ';
    return out;
}

}  // namespace

CTemplateExport::~CTemplateExport()
{
    // Covers the early returns of Run; after a complete run the handle is already closed and
    // reset.
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
}

void CTemplateExport::ReportSqlError(const CString& error, const CString& sql)
{
    m_ev.ReportError("E004", true, -1, error, sql, nullptr);
}

// Reports the failure itself, so callers only have to stop.
bool CTemplateExport::Execute(const CString& sql)
{
    if (m_db->ExecuteSQL(sql))
        return true;
    ReportSqlError(m_db->GetErrorText(), sql);
    return false;
}

namespace {

// Runs a query and calls row for each row; false (E004 reported by the
// caller's report) when the query fails.
bool ForEachRow(CDatabase* db, const CString& sql, const std::function<void(CRecordset&)>& row, CString& error)
{
    // The error text comes from the recordset, or from the connection if the recordset has none. A
    // statement without result columns counts as success and calls row not once.
    CRecordset recordset(db);
    if (!recordset.Open(sql)) {
        error = recordset.GetErrorText();
        if (error.IsEmpty())
            error = db->GetErrorText();
        return false;
    }
    if (recordset.GetColumnCount() == 0)
        return true;
    // The recordset starts before its first row, so a first Move is needed before the end can be
    // tested.
    for (recordset.Move(1, SQL_FETCH_NEXT); !recordset.IsEOF(); recordset.Move(1, SQL_FETCH_NEXT))
        row(recordset);
    return true;
}

}  // namespace

// Fills the template's settings, then its sections, fields, header lines and footer lines. The
// lists are appended to, not cleared, so one object should load one template. An unknown template
// gives false without a report.
bool CTemplateExport::LoadTemplate(const char* code)
{
    const CString argument = SqlLiteralText(code);
    CString sql = "SELECT code, e_template, CONVERT( int, e_ftype) AS e_ftype, e_delimiter, e_docdelimiter, "
                  "e_notneedfh, e_finline, name FROM sprimpex WHERE code= '" +
                  argument + "' OR name = '" + argument + "'";
    CString error;
    bool found = false;
    CString delimiter, documentDelimiter;
    if (!ForEachRow(
            m_db, sql,
            [&](CRecordset& r) {
                // The argument may match one template by code and another by name; the first row
                // returned wins and the rest are ignored.
                if (found)
                    return;
                found = true;
                m_code = Trimmed(ColumnText(r, 0));
                m_pattern = Trimmed(ColumnText(r, 1));
                m_type = ColumnInt(r, 2);
                delimiter = ColumnText(r, 3);
                documentDelimiter = ColumnText(r, 4);
                m_noHeader = ColumnInt(r, 5) != 0;
                m_namedValues = ColumnInt(r, 6) != 0;
                m_name = Trimmed(ColumnText(r, 7));
            },
            error)) {
        ReportSqlError(error, sql);
        return false;
    }
    if (!found)
        return false;
    // These two types do not go through WriteRows, the place where the row end is used, so their
    // delimiters need no evaluation.
    if (m_type != kExportDbase && m_type != kExportTextsOnly) {
        // Delimiters are expressions; a text that gives no string is taken
        // as it is.
        CEvalValue value;
        m_delimiter =
            m_ev.EvaluateQuietly(delimiter, &value) && value.IsString() ? CString(value.GetText()) : delimiter;
        const CString document = m_ev.EvaluateQuietly(documentDelimiter, &value) && value.IsString()
                                     ? CString(value.GetText())
                                     : documentDelimiter;
        // The document delimiter follows the line break of each row; when it is empty, rows simply
        // end in CR LF.
        m_rowEnd = "\r\n" + document;
    }
    const CString key = "' AND part_id = ";
    // Uses the code that was found, since the argument may have been a name. The text stops after
    // "part_id = " so that each query below can add its part: 8 for sections, 1 for fields, 2 for
    // header lines and 7 for footer lines.
    const CString where = " FROM specimpex WHERE code= '" + SqlLiteralText(m_code) + key;
    sql = "SELECT subpart_id, dest_name, sqltext, text_before, expr_" + where + "8 ORDER BY posorder";
    if (!ForEachRow(
            m_db, sql,
            [&](CRecordset& r) {
                CExportSection section;
                section.id = ColumnInt(r, 0);
                section.name = Trimmed(ColumnText(r, 1));
                section.query = ColumnText(r, 2);
                section.textBefore = ColumnText(r, 3);
                section.textAfter = ColumnText(r, 4);
                m_sections.push_back(section);
            },
            error)) {
        ReportSqlError(error, sql);
        return false;
    }
    sql = "SELECT dest_name, expr_, type_, width, prec_, parent" + where + "1 ORDER BY posorder";
    if (!ForEachRow(
            m_db, sql,
            [&](CRecordset& r) {
                CExportField field;
                // The untrimmed name is kept as well, because WriteRows puts it in front of the
                // value when values are named.
                field.rawName = ColumnText(r, 0);
                field.name = Trimmed(field.rawName);
                // Every field needs a column name in the temporary table. With two fields already
                // loaded, a nameless one becomes field_3.
                if (field.name.IsEmpty())
                    field.name = "field_" + IntToString(static_cast<int>(m_fields.size()) + 1);
                field.expression = ColumnText(r, 1);
                // Lower case matters: later steps compare the type with "char" and "bit" and look
                // at its first letter.
                field.type = Trimmed(ColumnText(r, 2)).Lower();
                field.width = ColumnInt(r, 3);
                field.precision = ColumnInt(r, 4);
                // Matches the id of the section the field belongs to; RunSection picks its fields
                // by it.
                field.section = ColumnInt(r, 5);
                m_fields.push_back(field);
            },
            error)) {
        ReportSqlError(error, sql);
        return false;
    }
    for (int part : {2, 7}) {
        sql = "SELECT expr_" + where + IntToString(part) + " ORDER BY posorder";
        auto& lines = part == 2 ? m_headers : m_footers;
        if (!ForEachRow(
                m_db, sql, [&](CRecordset& r) { lines.push_back(ColumnText(r, 0)); }, error)) {
            ReportSqlError(error, sql);
            return false;
        }
    }
    return true;
}

// The counter is kept per template in param, under "export" and the code. A number once taken is
// not given back here if the export fails later.
bool CTemplateExport::TakeRunningNumber(int64_t* number)
{
    // One statement takes the number and stores the next, so that two
    // exports at once never get the same one.
    const CString key = SqlLiteralText("export" + m_code);
    // An empty or NULL value counts as 0. With 7 stored, the row becomes 8, OUTPUT returns 8, and
    // the caller gets 7.
    const CString update = "UPDATE param SET value= CONVERT( int, ISNULL( NULLIF( value, '' ), '0' ) ) + 1 OUTPUT "
                           "INSERTED.value WHERE " +
                           ParamNameCondition("export" + m_code);
    for (int attempt = 0; attempt < 2; ++attempt) {
        CString error;
        bool updated = false;
        if (!ForEachRow(
                m_db, update,
                [&](CRecordset& r) {
                    updated = true;
                    *number = TextToInt(ColumnText(r, 0)) - 1;
                },
                error)) {
            ReportSqlError(error, update);
            return false;
        }
        if (updated)
            return true;
        // No counter yet: the first number is 0. A counter another export
        // made meanwhile makes the insert fail; the update is tried again.
        const CString insert = "INSERT INTO param (param, value) VALUES ( '" + key + "', '1')";
        // Stores 1 as the next number and hands out 0 itself.
        if (m_db->ExecuteSQL(insert)) {
            *number = 0;
            return true;
        }
        // The first failure stays silent because the retry may succeed; only the second one is
        // reported.
        if (attempt == 1)
            ReportSqlError(m_db->GetErrorText(), insert);
    }
    return false;
}

// Replaces the marks of the pattern from left to right and copies everything else. With the name
// Stock and the number 7, NAME_NNN.txt gives Stock_007.txt. Marks are upper case only. False means
// that no running number could be had.
bool CTemplateExport::BuildFileName(const CString& pattern, CString& name)
{
    name.Empty();
    const char* p = pattern.GetText();
    while (*p) {
        const CDateTime now(false);
        char digits[16];
        auto two = [&](int n) {
            // The remainder keeps two digits: 5 gives 05 and the year 2031 gives 31.
            std::snprintf(digits, sizeof digits, "%02d", n % 100);
            name += digits;
        };
        // Has to be tested before the single N, which would otherwise take the first letter of
        // NAME as a number mark.
        if (std::strncmp(p, "NAME", 4) == 0) {
            name += m_name;
            p += 4;
        } else if (*p == 'N') {
            int run = 0;
            // The length of the run is the least width of the number. Each separate run in a
            // pattern takes a number of its own.
            while (p[run] == 'N')
                ++run;
            int64_t number = 0;
            if (!TakeRunningNumber(&number))
                return false;
            std::string text = std::to_string(number);
            // Zeros are only added, 18 at most, and digits are not cut: NN with 123 gives 123.
            const int zeros = std::min(run - static_cast<int>(text.size()), 18);
            if (zeros > 0)
                text.insert(0, static_cast<size_t>(zeros), '0');
            name += text.c_str();
            p += run;
        } else if (std::strncmp(p, "DD", 2) == 0) {
            two(now.GetDay());
            p += 2;
        } else if (std::strncmp(p, "MM", 2) == 0) {
            two(now.GetMonth());
            p += 2;
        } else if (std::strncmp(p, "YYYY", 4) == 0) {
            // Tested before YY, or a four-letter year would come out as two short ones.
            name += IntToString(now.GetYear());
            p += 4;
        } else if (std::strncmp(p, "YY", 2) == 0) {
            two(now.GetYear());
            p += 2;
        } else if (std::strncmp(p, "HH", 2) == 0) {
            two(now.GetHour());
            p += 2;
        } else if (std::strncmp(p, "MI", 2) == 0) {
            two(now.GetMinute());
            p += 2;
        } else if (std::strncmp(p, "SS", 2) == 0) {
            two(now.GetSecond());
            p += 2;
        } else {
            name += *p++;
        }
    }
    return true;
}

bool CTemplateExport::WriteText(const CString& text, bool newLine)
{
    // Without an open file there is nothing to write, which counts as success.
    if (m_file == INVALID_HANDLE_VALUE)
        return true;
    CString out = text;
    if (newLine)
        out += "\r\n";
    DWORD written = 0;
    // A partial write, as on a full disk, is a failure too, so the length is compared.
    return WriteFile(m_file, out.GetText(), static_cast<DWORD>(out.GetLength()), &written, nullptr) &&
           written == static_cast<DWORD>(out.GetLength());
}

// Copies the rows of the section's context into its temporary table, with each field's expression
// evaluated on the current row. RunSection must have created both the context and the table.
bool CTemplateExport::CollectRows(const CExportSection& section, const std::vector<const CExportField*>& fields)
{
    int32_t cursor = -1;
    CEvalContext* context = m_ev.GetContext(section.name, &cursor);
    if (!context)
        return false;
    CString columns;
    for (const CExportField* field : fields) {
        if (!columns.IsEmpty())
            columns += ",";
        columns += field->name;
    }
    const CString table = TempTableName(section.name);
    for (context->GoTop(-1); !context->IsEof(-1); context->Skip(-1, 1)) {
        CString values;
        for (const CExportField* field : fields) {
            CEvalValue value;
            if (!m_ev.Evaluate(field->expression, &value))
                return false;
            CString text;
            // The first letter of the type decides how the value is written: c and d are quoted,
            // others go in bare.
            const char kind = field->type.IsEmpty() ? '\0' : field->type.GetText()[0];
            if (kind == 'd' && value.GetType() == kEvalDate) {
                // Four-digit years, read alike under any date format.
                const CDateTime date = value.GetDate();
                // An empty date has no literal and is stored as NULL.
                text = date.IsEmpty() ? CString("NULL") : SqlDateTimeLiteral(date);
            } else {
                value.Format(text, 8, 0, true);
                // Quotes inside the text are escaped. A bare value that is blank must become NULL,
                // since VALUES (1,,2) would not parse; a quoted one can stay blank.
                if (kind == 'c' || kind == 'd')
                    text = "'" + SqlEscapeText(text) + "'";
                else if (text.IsBlank())
                    text = "NULL";
            }
            if (!values.IsEmpty())
                values += ",";
            values += text;
        }
        if (!Execute("INSERT INTO " + table + "(" + columns + ") VALUES (" + values + ")"))
            return false;
    }
    return true;
}

// Writes what CollectRows has stored, then empties the table. It runs once per branch, so the
// header line is repeated for each branch.
bool CTemplateExport::WriteRows(const CExportSection& section, const std::vector<const CExportField*>& fields,
                                const CString& header)
{
    if (!m_noHeader && !m_namedValues && !header.IsEmpty() && !WriteText(header, true))
        return false;
    const CString table = TempTableName(section.name);
    // The identity column grows with each insert, so this gives the rows back in the order
    // CollectRows met them.
    const CString sql = "SELECT * FROM " + table + " ORDER BY local_identity_column";
    CString error;
    bool written = true;
    const bool ok = ForEachRow(
        m_db, sql,
        [&](CRecordset& r) {
            CString line;
            bool first = true;
            for (const CExportField* field : fields) {
                CEvalValue value;
                const int column = r.FindColumn(field->name);
                if (column >= 0)
                    RecordsetColumnToValue(r, column, &value, true);
                CString text;
                // Fractional numbers take the field's own precision; other types go through the
                // general format.
                if (value.GetType() == kEvalDouble || value.GetType() == kEvalFloat)
                    text = DoubleToString(value.GetDouble(), field->precision);
                else
                    value.Format(text, 16, 4, false);
                // The raw name is joined to the value with nothing between, so a separating blank
                // has to be part of the name: "Sum " and 5 give "Sum 5". Field delimiters still
                // apply.
                if (m_namedValues)
                    text = field->rawName + Trimmed(text);
                // A fixed-width field keeps its padding, so 12.5 in width 6 gets two blanks behind
                // it; a longer text is not cut. In delimited output, or with width 0, the blanks
                // are trimmed off again.
                text = PadTo(text, field->width > 0 ? field->width : 250);
                if (field->width == 0 || m_type != kExportFixedWidth)
                    text = Trimmed(text);
                // The delimiter goes between every two fields, so that an
                // empty first field keeps the columns in place.
                if (m_type != kExportFixedWidth && !first)
                    line += m_delimiter;
                line += text;
                first = false;
            }
            // After a failed write the remaining rows are still read but no longer written, and
            // the function returns false.
            written = written && WriteText(line + m_rowEnd, false);
        },
        error);
    if (!ok) {
        ReportSqlError(error, sql);
        return false;
    }
    // Emptied so that the next branch does not write these rows again.
    return written && Execute("DELETE FROM " + table);
}

// Runs once per section, after the last branch: for this type WriteRows is not called, so the
// table still holds the rows of all branches.
bool CTemplateExport::WriteDbase(const CExportSection& section, const CString& structure)
{
    const char* text = m_fileName.GetText();
    const char* slash = std::strrchr(text, '\\');
    const char* other = std::strrchr(text, '/');
    // Takes whichever separator comes last, as the path may use both kinds; without one the file
    // goes by its bare name.
    if (!slash || (other && other > slash))
        slash = other;
    // Only the folder of the export's file name is used. With C:\out\a.txt and the section goods,
    // the result is C:\out\goods.dbf; a section name that has a dot keeps its own extension.
    CString path = (slash ? CString(text).Left(static_cast<int>(slash - text) + 1) : CString()) + section.name;
    if (!std::strchr(section.name.GetText(), '.'))
        path += ".dbf";
    std::vector<CDbfFieldSpec> specs;
    // Both steps answer 0 for success, so one check below reports a bad structure and a file that
    // could not be created alike.
    int32_t code = ParseDbfStructure(structure, &specs);
    CDbfFile dbf;
    if (code == 0)
        code = dbf.Create(path, specs, 3, true);
    if (code != 0) {
        m_ev.ReportError("E018", false, -1, path, "Ошибка № " + IntToString(code), nullptr);
        return false;
    }
    CFieldConversion none(m_ev, CString());
    const bool loaded = UploadSqlToDbf(&dbf, "SELECT * FROM " + TempTableName(section.name), m_db, none);
    dbf.Close();
    if (!loaded)
        ReportSqlError(m_db->GetErrorText(), "SELECT * FROM " + TempTableName(section.name));
    return loaded;
}

// Creates the temporary table, then for each branch switches the database, opens the query as a
// context, collects and writes its rows, and closes the context. At the end it returns to the
// starting database and drops the table.
bool CTemplateExport::RunSection(const CExportSection& section, const CString& database)
{
    // Holds pointers into m_fields, which must not grow while a section runs.
    std::vector<const CExportField*> fields;
    for (const CExportField& field : m_fields)
        if (field.section == section.id)
            fields.push_back(&field);
    const CString table = TempTableName(section.name);
    // This column is not a template field; it only keeps the order of the rows.
    CString create = "CREATE TABLE " + table + "( local_identity_column int IDENTITY(1,1)";
    CString structure, header;
    for (const CExportField* field : fields) {
        // Only char gets its width added; other types go into the statement as the template gives
        // them.
        const CString type = field->type == "char" ? "char(" + IntToString(field->width) + ")" : field->type;
        create += "," + field->name + " " + type;
        const char kind = field->type.IsEmpty() ? 'c' : field->type.GetText()[0];
        if (!structure.IsEmpty())
            structure += ",";
        structure += field->name + " ";
        // The dBASE type is the first letter in upper case, except bit, which becomes L for
        // logical. A char field code of width 20 and a numeric field total of 10 and 2 give: code
        // C(20),total N(10,2).
        structure += field->type == "bit" ? 'L' : static_cast<char>(kind >= 'a' && kind <= 'z' ? kind - 32 : kind);
        if (kind == 'c')
            structure += "(" + IntToString(field->width) + ")";
        else if ((kind == 'n' || kind == 'f') && field->width > 0)
            structure += "(" + IntToString(field->width) + "," + IntToString(field->precision) + ")";
        // The heading follows the same padding and trimming as the values in WriteRows, so both
        // line up.
        CString name = PadTo(field->name, field->width > 0 ? field->width : 250);
        if (m_type != kExportFixedWidth) {
            name = Trimmed(name);
            if (!header.IsEmpty() || field != fields.front())
                header += m_delimiter;
        }
        header += name;
    }
    create += ")";
    if (m_type != kExportTextsOnly && !Execute(create))
        return false;
    // Ends a failed section and returns false, so callers can return its result directly. Pass
    // true only while the section's context exists. It calls ExecuteSQL itself, so problems during
    // the clean-up are not reported on top of the first error.
    auto cleanUp = [&](bool removeContext) {
        if (removeContext)
            m_ev.RemoveContext(section.name);
        m_db->ExecuteSQL("USE " + QuotedDatabase(database));
        if (m_type != kExportTextsOnly)
            m_db->ExecuteSQL("DROP TABLE " + table);
        return false;
    };

    // Evaluated once, before the loop; the same text then runs in each branch's database.
    const CString query = m_ev.EvaluateString(section.query);
    CEvalValue listValue;
    CString list;
    // The second name is tried only if the first variable does not exist; a value that is no
    // string counts as no list.
    if ((m_ev.GetVariable("_ФИЛИАЛЫ", &listValue) || m_ev.GetVariable("_BRANCHLIST", &listValue)) &&
        listValue.IsString())
        list = listValue.GetText();
    CString error;
    // Without a list the export covers the branch code stored in the parameters.
    if (IsBlankText(list)) {
        const CString sql = ParamValueSql("BRANCHCODE");
        if (!ForEachRow(
                m_db, sql, [&](CRecordset& r) { list = ColumnText(r, 0); }, error)) {
            ReportSqlError(error, sql);
            return cleanUp(false);
        }
    }
    std::vector<std::pair<CString, CString>> branches;
    // A branch is taken when its code occurs somewhere in the list, so any separator will do:
    // "01,02" selects 01 and 02. If none match, the section still succeeds, but without rows.
    const CString branchSql =
        "SELECT code, dbase FROM sprbranch WHERE CHARINDEX( code, '" + SqlEscapeText(list) + "') > 0";
    if (!ForEachRow(
            m_db, branchSql,
            [&](CRecordset& r) { branches.emplace_back(Trimmed(ColumnText(r, 0)), Trimmed(ColumnText(r, 1))); },
            error)) {
        ReportSqlError(error, branchSql);
        return cleanUp(false);
    }
    for (const auto& [code, dbase] : branches) {
        // Set under both names before the query and the texts are evaluated, so that they can
        // refer to the current branch.
        m_ev.SetVariableText("@BRANCH", code);
        m_ev.SetVariableText("@ФИЛИАЛ", code);
        // A branch without a database name is read from the starting database.
        if (!Execute("USE " + QuotedDatabase(dbase.IsEmpty() ? database : dbase)))
            return cleanUp(false);
        int32_t cursor = -1;
        if (m_ev.AddContext(section.name, query, m_db, &cursor) < 0)
            return cleanUp(false);
        // Made current so that the texts and field expressions below work on this branch's rows.
        m_ev.SelectContext(section.name);
        if (m_type != kExportDbase) {
            const CString before = m_ev.EvaluateString(section.textBefore);
            // An empty text writes no line at all, unlike the template's header and footer lines.
            if (!before.IsEmpty() && !WriteText(before, true))
                return cleanUp(true);
        }
        if (m_type != kExportTextsOnly && !CollectRows(section, fields))
            return cleanUp(true);
        if (m_type != kExportDbase && m_type != kExportTextsOnly && !WriteRows(section, fields, header))
            return cleanUp(true);
        if (m_type != kExportDbase) {
            const CString after = m_ev.EvaluateString(section.textAfter);
            if (!after.IsEmpty() && !WriteText(after, true))
                return cleanUp(true);
        }
        // The next branch adds a context of the same name, so this one has to go first.
        m_ev.RemoveContext(section.name);
    }
    if (!Execute("USE " + QuotedDatabase(database)))
        return cleanUp(false);
    if (m_type == kExportDbase && !WriteDbase(section, structure))
        return cleanUp(false);
    // The rows are already written, so a failed drop is reported but does not fail the section.
    if (m_type != kExportTextsOnly)
        Execute("DROP TABLE " + table);
    return true;
}

// The order is fixed: the file name needs the template's name and code, and the file must be open
// before the header lines. False may leave a file that is only partly written.
bool CTemplateExport::Run(const char* templateCode)
{
    if (!m_db || !LoadTemplate(templateCode))
        return false;
    if (!BuildFileName(m_pattern, m_fileName))
        return false;
    if (m_fileName.IsEmpty()) {
        m_fileName = MakeTempFileName();
    }
    // A dBASE export opens no common file; WriteDbase makes one per section and uses only the
    // folder of m_fileName.
    if (m_type != kExportDbase) {
        // An existing file is overwritten, and share mode 0 keeps others from opening it until it
        // is closed.
        m_file = CreateFileA(m_fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE) {
            m_ev.ReportError("E017", false, -1, m_fileName, "Ошибка № " + IntToString(static_cast<int>(GetLastError())),
                             nullptr);
            return false;
        }
        for (const CString& line : m_headers)
            if (!WriteText(m_ev.EvaluateString(line), true))
                return false;
    }
    CString database;
    // Remembered because the sections switch to branch databases and have to find their way back.
    const CString sql = "SELECT DB_NAME( )";
    CString error;
    if (!ForEachRow(
            m_db, sql, [&](CRecordset& r) { database = Trimmed(ColumnText(r, 0)); }, error)) {
        ReportSqlError(error, sql);
        return false;
    }
    // The first failing section ends the export, and the footer lines are then not written.
    for (const CExportSection& section : m_sections)
        if (!RunSection(section, database))
            return false;
    if (m_type != kExportDbase)
        for (const CString& line : m_footers)
            if (!WriteText(m_ev.EvaluateString(line), true))
                return false;
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        // Reset so that the destructor does not close the handle a second time.
        m_file = INVALID_HANDLE_VALUE;
    }
    return true;
}

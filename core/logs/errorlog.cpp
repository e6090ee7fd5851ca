/*
 * Keeps a bounded list of coded messages and writes each one out as it is filed. AddError and
 * AddMessage filter by the code, let Add fill m_template and append a heap copy of it, then add
 * the source to that copy and hand its index to WriteEntry. WriteEntry serves the outputs whose
 * bits SetLogFileName and SetDatabase have set in m_outputs. When the limit is passed, one S000
 * entry is stored and m_full makes Add refuse more until RemoveAll or a high enough limit clears
 * it. WriteErrorLog and ErrorLogInsertSql work without the list.
 */
#include "core/logs/errorlog.h"

#include <cstring>
#include <new>

#include "core/files/file.h"
#include "core/logs/logfile.h"
#include "core/odbc/database.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"

namespace {

constexpr int kModuleTail = 250;

// Makes a text fit for a quoted SQL literal: O'Neil becomes O''Neil, and null becomes empty.
CString Doubled(const char* text)
{
    CString s(text ? text : "");
    if (s.FindChar('\'') < 0)
        return s;
    return s.Replace("'", "''");
}

// The catalogue format with each "%s" replaced by the next argument (an
// empty text when missing) and "%%" by "%".
CString FillFormat(const char* format, const char* argument1, const char* argument2)
{
    const char* arguments[2] = {argument1 ? argument1 : "", argument2 ? argument2 : ""};
    int used = 0;
    CString out;
    // One pass over the format, so a "%s" inside an argument is not expanded. "%s: 5%%" with x
    // gives "x: 5%"; a single '%' before any other character is copied.
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += used < 2 ? arguments[used] : "";
            ++used;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool StartsWith(const char* code, char letter)
{
    return code && code[0] == letter;
}

}  // namespace

CString ErrorLogInsertSql(const char* code, const char* errorText, const char* errorModule, const char* message)
{
    const char* c = code ? code : "";
    CString sql("INSERT INTO errorlog");
    sql += ReplicateChar('\t', 20);
    sql += "(code, errorText, errorModule, errorMessage, errorLevel,";
    sql += ReplicateChar('\t', 8);
    sql += " errorPos, f_checked, f_sql)";
    sql += ReplicateChar('\t', 12);
    sql += "VALUES ('";
    sql += SqlEscapeText(c);
    sql += "', '";
    sql += SqlEscapeText(errorText);
    sql += "', '";
    sql += SqlEscapeText(errorModule);
    sql += "','";
    sql += SqlEscapeText(message);
    sql += "', ";
    // Only two levels here, unlike the 0 to 3 of the list's entries; an empty code also gives 3.
    sql += StartsWith(c, 'W') ? "0" : "3";
    sql += ",0, 0, 0)";
    return sql;
}

// The two targets are independent. WriteEntry passes a null database to use the file part alone,
// where only message is written.
void WriteErrorLog(CDatabase* database, const char* logFileName, const char* errorText, const char* errorModule,
                   const char* message, const char* code)
{
    if (database)
        database->ExecuteSQL(ErrorLogInsertSql(code, errorText, errorModule, message));
    if (logFileName && !IsBlankText(logFileName)) {
        // Rotation comes first, so that after a move this line opens the new file.
        RotateLogFile(logFileName);
        AppendLogLine(logFileName, message);
    }
}

CErrorLog::CErrorLog()
{
    m_entries.reserve(100);
}

CErrorLog::~CErrorLog()
{
    RemoveAll();
}

void CErrorLog::SetDatabase(CDatabase* database)
{
    m_database = database;
    if (database)
        m_outputs |= 2;
    else
        m_outputs &= ~2u;
}

// A blank name switches the output off but leaves the old name in m_logFileName.
void CErrorLog::SetLogFileName(const char* name)
{
    if (!name || IsBlankText(name)) {
        m_outputs &= ~1u;
        return;
    }
    m_logFileName = name;
    m_outputs |= 1;
}

void CErrorLog::SetText(int kind, const char* text)
{
    if (kind == 1)
        SetLogFileName(text);
    else if (kind == 2)
        m_lastSource = text;
}

// GetCount() includes the S000 entry. A list that filled up at 100 holds 101, so only a limit of
// 102 or more reopens it. Lowering the limit removes nothing.
void CErrorLog::SetMaxCount(int n)
{
    if (m_full && n > GetCount())
        m_full = false;
    m_maxCount = n;
}

bool CErrorLog::Filtered(const char* code) const
{
    const bool warning = StartsWith(code, 'W');
    if ((m_options & kLogSkipMinorWarnings) && warning && std::strcmp(code, "W000") != 0)
        return true;
    if ((m_options & kLogSkipWarnings) && warning)
        return true;
    if ((m_options & kLogSkipErrors) && (StartsWith(code, 'E') || StartsWith(code, 'F')))
        return true;
    return false;
}

// False also covers the call that stores S000, so a caller may treat m_entries.back() as its own
// entry only after true. m_template is filled even when the entry is refused.
bool CErrorLog::Add(const char* code, const char* module, int position, const char* argument1, const char* argument2,
                    int length)
{
    const EvalMessageEntry* row = FindMessage(code);
    if (row) {
        m_template.code = row->code;
        m_template.level = StartsWith(code, 'F') ? 3 : StartsWith(code, 'E') ? 2 : 1;
        m_template.text = FillFormat(row->format, argument1, argument2);
        // With the default length of -1 the marked part is as long as the first argument: "abc"
        // gives 3. Without an argument it stays -1.
        m_template.length = length == -1 && argument1 ? static_cast<int>(std::strlen(argument1)) : length;
    } else {
        // No catalogue row: the code itself is taken as the message text, at level 0.
        m_template.code.Empty();
        m_template.level = 0;
        m_template.text = code;
        m_template.length = length;
    }
    m_template.module = module;
    m_template.position = position;
    m_template.source.Empty();
    m_template.sqlText.Empty();

    const int count = GetCount();
    if (count >= m_maxCount && m_full)
        return false;
    CErrorLogEntry* entry = nullptr;
    try {
        // Room is made before the entry is allocated, so that the push_back below cannot fail and
        // lose it.
        m_entries.reserve(m_entries.size() + 1);
        entry = new CErrorLogEntry;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (count < m_maxCount) {
        entry->code = m_template.code;
        entry->level = m_template.level;
        entry->text = m_template.text;
        entry->length = m_template.length;
        entry->module = m_template.module;
        entry->position = m_template.position;
        m_entries.push_back(entry);
        return true;
    }
    // With a limit of 100, the 101st message arrives here and is replaced by S000; the 102nd is
    // refused above. The entry is written here because the caller, given false, will not do it.
    m_full = true;
    const EvalMessageEntry* overflow = FindMessage("S000");
    entry->code = overflow->code;
    entry->level = 0;
    entry->text = overflow->format;
    m_entries.push_back(entry);
    WriteEntry(GetCount() - 1);
    return false;
}

bool CErrorLog::AddError(const char* code, const char* module, int position, const char* source, const char* argument1,
                         const char* argument2, int length)
{
    if (Filtered(code ? code : ""))
        return false;
    // Set before Add, so the last source is current even when the list is full; a filtered call
    // leaves it alone.
    m_lastSource = source;
    if (!Add(code, module, position, argument1, argument2, length))
        return false;
    CErrorLogEntry* entry = m_entries.back();
    entry->source = source;
    m_template.source = source;
    WriteEntry(GetCount() - 1);
    return true;
}

bool CErrorLog::AddMessage(const char* code, const char* module, const char* sqlText, const char* source, int length)
{
    if ((m_options & kLogSkipMessages) || Filtered(code ? code : ""))
        return false;
    m_lastSource = source;
    // No arguments are passed, so any "%s" in the catalogue format becomes empty.
    if (!Add(code, module, 0, nullptr, nullptr, length))
        return false;
    CErrorLogEntry* entry = m_entries.back();
    entry->source = source;
    entry->sqlText = sqlText;
    m_template.source = source;
    m_template.sqlText = sqlText;
    WriteEntry(GetCount() - 1);
    return true;
}

// Module m, position 5 and code E004 at level 2 give "m(5) : Ошибка E004: " and the text. Levels 2
// and 3 share one word.
CString CErrorLog::FormatLine(const CErrorLogEntry& entry)
{
    const char* kind = entry.level == 0 ? "Сообщение" : entry.level == 1 ? " Предупреждение " : " Ошибка ";
    CString line = entry.module;
    line += "(";
    line += IntToString(entry.position);
    line += ") :";
    line += kind;
    line += entry.code;
    line += ": ";
    line += entry.text;
    return line;
}

bool CErrorLog::WriteEntry(int i)
{
    const CErrorLogEntry* entry = GetAt(i);
    if (!entry)
        return false;
    const CString line = FormatLine(*entry);
    // This bit governs the stream too: without a log file name set, an attached stream gets
    // nothing.
    if (m_outputs & 1) {
        if (m_stream && m_stream->IsOpen()) {
            m_stream->WriteLine(line);
        } else {
            // Unlike the stream, the file line also carries the time, the source and any SQL
            // statement.
            const CDateTime now(false);
            CString fileLine = DateTimeToString(now.date, now.time, 0, '.');
            fileLine += " ";
            fileLine += line;
            fileLine += " : ";
            fileLine += entry->source;
            if (!entry->sqlText.IsEmpty()) {
                fileLine += "\n SQL: ";
                fileLine += entry->sqlText;
            }
            WriteErrorLog(nullptr, m_logFileName, nullptr, nullptr, fileLine, nullptr);
        }
    }
    if ((m_outputs & 2) && m_database)
        WriteToTable(*entry);
    return true;
}

void CErrorLog::WriteToTable(const CErrorLogEntry& entry)
{
    const bool hasSql = !entry.sqlText.IsEmpty();
    const CString position = IntToString(entry.position);
    // Keeps the end of a long module name. The position is added after the cut, so it is never cut
    // off.
    CString module = entry.module.GetLength() > kModuleTail ? entry.module.Right(kModuleTail) : entry.module;
    if (entry.position != 0)
        module += "(" + position + ")";
    CString message = entry.text;
    message += " : ";
    if (hasSql)
        message += entry.source;

    CString sql("INSERT INTO errorlog (code, errorText, errorModule, errorMessage, errorLevel, errorPos, "
                "f_checked, f_sql) VALUES ('");
    sql += Doubled(entry.code);
    sql += "','";
    // The errorText column holds the statement when there is one, and the source then goes into
    // the message; otherwise it holds the source.
    sql += Doubled(hasSql ? entry.sqlText : entry.source);
    sql += "','";
    sql += Doubled(module);
    sql += "','";
    sql += Doubled(message);
    sql += "',";
    sql += IntToString(entry.level);
    sql += ",";
    sql += position;
    sql += ",0,";
    sql += entry.code == "E004" ? "1" : "0";
    sql += ")";
    m_database->ExecuteSQL(sql);
}

int CErrorLog::GetCount(int level) const
{
    if (level == -1)
        return static_cast<int>(m_entries.size());
    int n = 0;
    for (const CErrorLogEntry* e : m_entries)
        if (e->level >= level)
            ++n;
    return n;
}

// The log keeps ownership. The pointer stays valid while the list grows, until RemoveAll deletes
// the entry.
CErrorLogEntry* CErrorLog::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_entries[static_cast<size_t>(i)] : nullptr;
}

void CErrorLog::RemoveAll()
{
    for (CErrorLogEntry* e : m_entries)
        delete e;
    m_entries.clear();
    m_full = false;
}

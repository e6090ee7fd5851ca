// TABLEUPLOAD and UPLOAD: dBASE tables of scripts and the tables of data
// contexts filled from delimited text files, other dBASE files, query
// results, XML files and texts, and JSON texts. Every field value may pass through a conversion expression that
// sees the field's name, number and incoming value in variables. Records
// appended before a failure stay.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/dbase/dbfvalues.h"
#include "core/formats/json.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_dbf.h"
#include "script/builtins/context_args.h"
#include "script/builtins/upload_support.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/json_evaluator.h"

namespace {

// Lines of a text file read in large blocks; CR LF, CR and LF end a line.
class CLineReader {
public:
    explicit CLineReader(const char* fileName)
    {
        m_file = CreateFileA(fileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~CLineReader()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    CLineReader(const CLineReader&) = delete;
    CLineReader& operator=(const CLineReader&) = delete;

    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

    // The next line (without its end); false at the end of the file.
    bool Next(const char** line, size_t* length)
    {
        for (;;) {
            const size_t end = m_buffer.find_first_of("\r\n", m_start);
            if (end != std::string::npos && (m_buffer[end] == '\n' || end + 1 < m_buffer.size() || m_eof)) {
                *line = m_buffer.data() + m_start;
                *length = end - m_start;
                m_start = end + 1;
                if (m_buffer[end] == '\r' && m_start < m_buffer.size() && m_buffer[m_start] == '\n')
                    ++m_start;
                return true;
            }
            if (m_eof) {
                if (m_start >= m_buffer.size())
                    return false;
                *line = m_buffer.data() + m_start;
                *length = m_buffer.size() - m_start;
                m_start = m_buffer.size();
                return true;
            }
            m_buffer.erase(0, m_start);
            m_start = 0;
            const size_t have = m_buffer.size();
            m_buffer.resize(have + kBlock);
            DWORD got = 0;
            if (!ReadFile(m_file, m_buffer.data() + have, kBlock, &got, nullptr))
                got = 0;
            m_buffer.resize(have + got);
            m_eof = got == 0;
        }
    }

private:
    static constexpr DWORD kBlock = 1 << 20;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_buffer;
    size_t m_start = 0;
    bool m_eof = false;
};

bool IsBlankLine(const char* line, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (line[i] != ' ' && line[i] != '\t')
            return false;
    return true;
}

// Splits a line at the separator (0: one field). A field that begins with
// a double quote runs to the next quote that is not doubled; what follows
// it up to the separator is dropped, and doubled quotes become one.
void SplitCsvLine(const char* line, size_t length, char separator, std::vector<std::string>* fields)
{
    fields->clear();
    size_t i = 0;
    for (;;) {
        std::string field;
        if (i < length && line[i] == '"') {
            ++i;
            while (i < length) {
                if (line[i] == '"') {
                    if (i + 1 < length && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < length && (separator == 0 || line[i] != separator))
                ++i;
        } else {
            const size_t start = i;
            while (i < length && (separator == 0 || line[i] != separator))
                ++i;
            field.assign(line + start, i - start);
        }
        fields->push_back(std::move(field));
        if (i >= length)
            return;
        ++i;  // the separator
    }
}

// Calls onFields with the fields of every non-blank line of the file; false
// when the file does not open or onFields answers false.
template <class OnFields>
bool ForEachCsvLine(const char* fileName, char separator, OnFields onFields)
{
    CLineReader reader(fileName);
    if (!reader.IsOpen())
        return false;
    std::vector<std::string> fields;
    const char* line = nullptr;
    size_t length = 0;
    while (reader.Next(&line, &length)) {
        if (IsBlankLine(line, length))
            continue;
        SplitCsvLine(line, length, separator, &fields);
        if (!onFields(fields))
            return false;
    }
    return true;
}

// CSV file into a dBASE table: field j of a line into field j of the table.
bool UploadCsvToDbf(CDbfFile* table, const char* fileName, char separator, CFieldConversion& conversion)
{
    return ForEachCsvLine(fileName, separator, [&](std::vector<std::string>& fields) {
        table->BlankRecord();
        const int32_t count = std::min(static_cast<int32_t>(fields.size()), table->FieldCount());
        for (int32_t j = 0; j < count; ++j) {
            conversion.ConvertText(table->Field(j).name.c_str(), j + 1, &fields[static_cast<size_t>(j)]);
            PutDbfFieldText(table, j, fields[static_cast<size_t>(j)].c_str());
        }
        return table->AppendRecord() == kDbfOk;
    });
}

// Another dBASE file: fields matched by name.
bool UploadDbfToDbf(CDbfFile* table, const char* fileName, CFieldConversion& conversion)
{
    CDbfFile source;
    if (source.Open(fileName) != kDbfOk)
        return false;
    std::vector<int32_t> target(static_cast<size_t>(source.FieldCount()));
    for (int32_t i = 0; i < source.FieldCount(); ++i)
        target[static_cast<size_t>(i)] = table->FindField(source.Field(i).name.c_str());
    for (uint32_t record = 1; record <= source.RecordCount(); ++record) {
        if (source.GetRecord(record) != kDbfOk)
            continue;
        table->BlankRecord();
        for (int32_t i = 0; i < source.FieldCount(); ++i) {
            const int32_t j = target[static_cast<size_t>(i)];
            if (j < 0)
                continue;
            const CDbfField& from = source.Field(i);
            std::string text = from.type == 'M' ? source.GetMemo(i) : source.GetFieldText(i);
            conversion.ConvertText(from.name.c_str(), i + 1, &text);
            if (table->Field(j).type == 'D' && from.type == 'D')
                table->PutFieldText(j, text.c_str());
            else
                PutDbfFieldText(table, j, text.c_str());
        }
        if (table->AppendRecord() != kDbfOk)
            return false;
    }
    return true;
}

}  // namespace

// A query's rows: columns matched to fields by name.
bool UploadSqlToDbf(CDbfFile* table, const CString& sql, CDatabase* database, CFieldConversion& conversion)
{
    if (sql.IsBlank() || !database)
        return false;
    CTable result;
    if (!result.CreateFromQuery(sql, database, nullptr, true))
        return false;
    return UploadTableToDbf(table, result, nullptr, conversion);
}

bool UploadTableToDbf(CDbfFile* table, CTable& source, const std::vector<int32_t>* targets,
                      CFieldConversion& conversion)
{
    const int columns = source.GetFieldCount();
    std::vector<int32_t> target(static_cast<size_t>(columns));
    std::vector<CString> names(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        names[static_cast<size_t>(c)] = source.GetFieldName(c);
        target[static_cast<size_t>(c)] = targets ? (static_cast<size_t>(c) < targets->size() ? (*targets)[c] : -1)
                                                 : table->FindField(names[static_cast<size_t>(c)]);
    }
    for (source.BeginScan(); source.GetRecNo() < source.GetRecCount(); source.Skip(1)) {
        table->BlankRecord();
        for (int c = 0; c < columns; ++c) {
            const int32_t j = target[static_cast<size_t>(c)];
            if (j < 0)
                continue;
            CEvalValue value;
            source.GetFieldAsValue(c, &value);
            conversion.Convert(names[static_cast<size_t>(c)], c + 1, &value);
            CString text;
            value.Format(text, 8);
            const char type = table->Field(j).type;
            if (type == 'L')
                table->PutFieldText(j, std::strncmp(text.GetText(), "И", 1) == 0 ? "T" : "F");
            else
                PutDbfFieldText(table, j, text.GetText());
        }
        if (table->AppendRecord() != kDbfOk)
            return false;
    }
    return true;
}

namespace {

// Stores a text into a field of a context's table by the field's type.
void StoreContextField(CTable* table, int field, int type, const std::string& text)
{
    switch (type) {
    case 1:
    case 6: table->SetFieldString(field, CString(text.c_str())); break;
    case 2: table->SetFieldInt(field, TextToInt(text.c_str())); break;
    case 3:
    case 11: table->SetFieldDouble(field, StrToDouble(text.c_str())); break;
    case 4:
    case 10: {
        CDateTime date;
        ParseDateTime(&date, text.c_str(), -1);
        table->SetFieldDateTime(field, date);
        break;
    }
    case 5: {
        const unsigned char c = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
        CEvalValue flag;
        flag.SetLogical(c == '1' || (c && IsLogicalTrueChar(c)) ? 1 : 0);
        table->SetFieldValue(field, flag);
        break;
    }
    case 7: {
        CBinary bytes;
        bytes.SetHex(text.c_str());
        table->SetFieldBinary(field, bytes);
        break;
    }
    default: break;
    }
}

// CSV file into a context's table.
bool UploadCsvToContext(CTable* table, const char* fileName, char separator, CFieldConversion& conversion)
{
    const int count = table->GetFieldCount();
    std::vector<int> types(static_cast<size_t>(count));
    std::vector<CString> names(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        types[static_cast<size_t>(i)] = table->GetFieldType(i);
        names[static_cast<size_t>(i)] = table->GetFieldName(i);
    }
    return ForEachCsvLine(fileName, separator, [&](std::vector<std::string>& fields) {
        if (table->AppendBlank() < 0)
            return false;
        const int n = std::min(static_cast<int>(fields.size()), count);
        for (int j = 0; j < n; ++j) {
            conversion.ConvertText(names[static_cast<size_t>(j)], j + 1, &fields[static_cast<size_t>(j)]);
            StoreContextField(table, j, types[static_cast<size_t>(j)], fields[static_cast<size_t>(j)]);
        }
        return true;
    });
}

// A block list as the XML loader matches it: every name with a blank on
// each side (commas and tabs read as blanks).
CString WordList(const CString& list)
{
    std::string words = " ";
    for (const char* p = list.GetText(); *p; ++p)
        words += *p == ',' || *p == '\t' ? ' ' : *p;
    words += ' ';
    return CString(words.c_str());
}

// TABLEUPLOAD(table, type, source [, parameter 1 [, conversion]]): csv,
// dbf, sql and xml sources (the type by its first three letters).
bool funcTABLEUPLOAD(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 3, 5) || !args.Pop(ev, argCount))
        return false;
    const int32_t number = args[0]->GetInt();
    const CString type = ArgText(args[1]).Left(3).Lower();
    const CString source = ArgText(args[2]);
    CString parameter;
    int32_t connection = -1;
    if (argCount >= 4) {
        if (args[3]->IsNumeric())
            connection = args[3]->GetInt();
        else
            parameter = ArgText(args[3]);
    }
    const CString expression = argCount == 5 ? ArgText(args[4]) : CString();
    CDbfFile* table = DbfTablesOf(ev).GetTable(number);
    bool ok = false;
    if (table) {
        CFieldConversion conversion(ev, expression);
        if (type == "csv")
            ok = UploadCsvToDbf(table, source, parameter.IsEmpty() ? '\0' : parameter.GetText()[0], conversion);
        else if (type == "dbf")
            ok = UploadDbfToDbf(table, source, conversion);
        else if (type == "sql")
            ok = UploadSqlToDbf(table, source, ev.GetConnectionDatabase(connection), conversion);
        else if (type == "xml")
            ok = UploadXmlToDbf(table, source, parameter, conversion);
    }
    return ReturnLogical(ev, slot, ok);
}

// UPLOAD(context, type, source [, parameter 1 [, conversion [, blocks [,
// excluded blocks]]]]): csv, xml (a file), xmlstring (a text) and json
// (a text) into the context's table.
bool funcUPLOAD(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 3, 7) || !args.Pop(ev, argCount) || !args[0]->IsString())
        return false;
    const CString type = ArgText(args[1]).Lower();
    const CString source = ArgText(args[2]);
    const CString parameter = argCount >= 4 ? ArgText(args[3]) : CString();
    const CString expression = argCount >= 5 ? ArgText(args[4]) : CString();
    const CString blocks = argCount >= 6 ? WordList(ArgText(args[5])) : CString();
    const CString excluded = argCount >= 7 ? WordList(ArgText(args[6])) : CString();
    int32_t number = -1;
    CEvalContext* context = ev.GetContext(args[0]->GetText(), &number);
    CContextCursor* cursor = context ? context->GetCursor(number) : nullptr;
    bool ok = false;
    if (cursor && cursor->HasOpenTable()) {
        CFieldConversion conversion(ev, expression);
        if (type == "csv")
            ok = UploadCsvToContext(cursor->m_table, source, parameter.IsEmpty() ? '\0' : parameter.GetText()[0],
                                    conversion);
        else if (type == "xml" || type == "xmlstring")
            ok = UploadXmlToContext(cursor->m_table, source, type == "xmlstring", parameter, conversion, blocks,
                                    excluded);
        else if (type == "json") {
            // Parameter 1 names the keys whose objects are rows (the block
            // list when it is blank); the excluded blocks are left out.
            const CString rows = parameter.IsBlank() ? blocks : parameter;
            CJsonScriptEvaluator json(ev);
            ok = JsonImport(cursor->m_table, source, nullptr, expression.IsBlank() ? nullptr : expression.GetText(),
                            rows.IsBlank() ? nullptr : rows.GetText(),
                            excluded.IsBlank() ? nullptr : excluded.GetText(), &json);
        }
        ev.InvalidateCaches();
    }
    return ReturnLogical(ev, slot, ok);
}

constexpr BuiltinRow kUploadRows[] = {
    {213, funcTABLEUPLOAD},
    {224, funcUPLOAD},
};

}  // namespace

std::span<const BuiltinRow> UploadBuiltinRows()
{
    return kUploadRows;
}

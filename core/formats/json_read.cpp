// The JSON scanner, JsonParseObject and JsonToTable.
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/formats/json.h"
#include "core/formats/json_detail.h"
#include "core/tables/record.h"
#include "core/tables/table.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/hexdigit.h"

// Reads JSON straight from the characters through a pointer that the scanning functions move
// forward. The skipping functions pass over text, JsonReadString and ReadValue take one value out,
// and ReadMembers gathers the members of one object or array, which JsonParseObject puts into a
// dictionary and JsonToTable into a single record. An array bound for a table goes through
// ArrayToTable instead, which writes records while it reads. Failures leave their message through
// Fail, and JsonParseObject and JsonToTable begin with ClearError so that an old message does not
// survive a success.
const char* const kJsonDefaultField = "fld__object__";
const char* const kJsonRootName = "jsonroot";

namespace {
thread_local std::string t_lastError;
// A '}' closing an array or a ']' closing an object: nothing can be read on.
const char* const kWrongCloser = "Ошибка JSON: закрывающая скобка другого вида";
}  // namespace

const char* JsonLastError()
{
    // The pointer is into the thread's own string and holds only until the next Fail or ClearError
    // on that thread.
    return t_lastError.c_str();
}

namespace json_detail {

bool Fail(const char* message)
{
    t_lastError = message;
    return false;
}

void ClearError()
{
    t_lastError.clear();
}

}  // namespace json_detail

using namespace json_detail;

// ---- Scanner ----

namespace {

// Up to four hexadecimal digits after "\u".
unsigned ReadHex4(const char*& p)
{
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        int d = HexDigitValue(*p);
        if (d < 0)
            break;
        value = value * 16 + static_cast<unsigned>(d);
        ++p;
    }
    return value;
}

void SkipRtlSpace(const char*& p)
{
    // The cast is needed because isspace is undefined for negative values. Whether byte 160 counts
    // depends on the C locale, so ReadMembers and ArrayToTable call JsonSkipSpace again after a
    // string.
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
}

}  // namespace

bool JsonReadString(const char*& p, std::string& out)
{
    for (;;) {
        // Plain runs are copied at once.
        const char* run = p;
        while (*p && *p != '"' && *p != '\\')
            ++p;
        // Appends without clearing out first; Importer::Run relies on this, and ReadValue clears
        // its string beforehand.
        out.append(run, static_cast<size_t>(p - run));
        if (!*p)
            return Fail("Ошибка JSON: не закрыта строка");
        if (*p == '"') {
            ++p;
            SkipRtlSpace(p);
            return true;
        }
        ++p;  // the backslash
        char c = *p;
        // Tested before p moves on, so a text ending in a backslash leaves p on the NUL and not
        // behind it.
        if (!c)
            return Fail("Ошибка JSON: не закрыта строка");
        ++p;
        switch (c) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            unsigned u = ReadHex4(p);
            if (u >= 0xD800 && u <= 0xDBFF && p[0] == '\\' && p[1] == 'u') {
                // A surrogate pair stands for one character beyond code
                // page 1251.
                const char* q = p + 2;
                unsigned low = ReadHex4(q);
                if (low >= 0xDC00 && low <= 0xDFFF)
                    p = q;
                out += '?';
                break;
            }
            bool ok = false;
            char b = Cp1251FromUnicode(static_cast<char16_t>(u), &ok);
            out += ok ? b : '?';
            break;
        }
        default: out += c; break;  // \" \/ \\ and any other character
        }
    }
}

bool JsonReadString(const char*& p, CString& out)
{
    std::string s;
    bool ok = JsonReadString(p, s);
    // Unlike the std::string overload, this one replaces what out held, also on failure.
    out.AssignBytes(s.data(), static_cast<int>(s.size()));
    return ok;
}

bool JsonSkipString(const char*& p)
{
    while (*p && *p != '"') {
        // The character after a backslash is passed with it, so \" does not end the string. The
        // test of p[1] keeps a final backslash from carrying p past the NUL.
        if (*p == '\\' && p[1])
            ++p;
        ++p;
    }
    if (!*p)
        return Fail("Ошибка JSON: не закрыта строка");
    ++p;
    SkipRtlSpace(p);
    return true;
}

bool JsonSkipNested(const char*& p)
{
    char open = *p;
    char close = open == '{' ? '}' : open == '[' ? ']' : 0;
    if (!close)
        return false;
    int depth = 0;
    while (*p) {
        // The first round reads the opening bracket itself and brings depth to 1; {"a":{}} then
        // runs through 2, 1 and 0. Brackets of the other kind are not matched up.
        char c = *p++;
        if (c == '"') {
            if (!JsonSkipString(p))
                return false;
            continue;
        }
        if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            JsonSkipSpace(p);
            return true;
        }
    }
    return Fail(open == '{' ? "Ошибка JSON: не закрыт объект" : "Ошибка JSON: не закрыт массив");
}

bool JsonSkipValue(const char*& p)
{
    int depth = 0;
    while (*p) {
        char c = *p;
        if (c == '"') {
            ++p;
            if (!JsonSkipString(p))
                return false;
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            // The closer belongs to the enclosing value and is left for the caller to see.
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
        ++p;
    }
    if (depth > 0)
        return Fail("Ошибка JSON: неожиданный конец текста");
    JsonSkipSpace(p);
    if (*p == ',')
        ++p;
    return true;
}

// ---- Members ----

namespace json_detail {

bool IsBlankText(const char* text)
{
    if (!text)
        return true;
    while (IsJsonSpace(static_cast<unsigned char>(*text)))
        ++text;
    return *text == 0;
}

bool ReadValue(const char*& p, std::string& value)
{
    value.clear();
    JsonSkipSpace(p);
    char c = *p;
    if (c == '"') {
        ++p;
        return JsonReadString(p, value);
    }
    if (c == '{' || c == '[') {
        const char* start = p;
        if (!JsonSkipNested(p))
            return false;
        const char* end = p;
        // JsonSkipNested has also passed the whitespace after the closer, which is not part of the
        // value.
        while (end > start && IsJsonSpace(static_cast<unsigned char>(end[-1])))
            --end;
        value.assign(start, static_cast<size_t>(end - start));
        return true;
    }
    // Any other token: its characters up to the next separator.
    const char* start = p;
    // When p already stands on a separator the value is empty and p does not move; the callers'
    // loops have to allow for that. Quotes and colons do not end a token.
    while (*p && *p != ',' && *p != '}' && *p != ']')
        ++p;
    const char* end = p;
    while (end > start && IsJsonSpace(static_cast<unsigned char>(end[-1])))
        --end;
    value.assign(start, static_cast<size_t>(end - start));
    return true;
}

bool ReadMembers(const char* text, const char* baseName, std::vector<JsonMember>& members)
{
    members.clear();
    const char* p = text;
    while (*p && *p != '{' && *p != '[')
        ++p;
    if (!*p)
        return Fail("Ошибка JSON: нет объекта или массива");
    bool isArray = *p == '[';
    char close = isArray ? ']' : '}';
    ++p;
    int unnamed = 0;
    auto unnamedName = [&] {
        // The first unnamed value gets the bare name and later ones a number: base, base1, base2.
        // Keyed members do not use up numbers.
        std::string name = baseName;
        if (unnamed > 0)
            name += std::to_string(unnamed);
        ++unnamed;
        return name;
    };
    for (;;) {
        JsonSkipSpace(p);
        // Also reached after a trailing comma, so [1,] has one element, while [1,,2] has three
        // with an empty one in the middle. Text after the closer is not read.
        if (*p == close) {
            ++p;
            return true;
        }
        if (!*p)
            return Fail(isArray ? "Ошибка JSON: не закрыт массив" : "Ошибка JSON: не закрыт объект");
        if (*p == ']' || *p == '}')
            return Fail(kWrongCloser);
        const char* start = p;
        JsonMember m;
        bool keyed = false;
        // In an object a string is a key only if a colon follows; otherwise it becomes an unnamed
        // value. An unquoted key is not split off: {a:1} gives one unnamed value a:1.
        if (!isArray && *p == '"') {
            ++p;
            std::string first;
            if (!JsonReadString(p, first))
                return false;
            JsonSkipSpace(p);
            if (*p == ':') {
                ++p;
                m.name = std::move(first);
                keyed = true;
                if (!ReadValue(p, m.value))
                    return false;
            } else {
                m.value = std::move(first);
            }
        } else if (!ReadValue(p, m.value)) {
            return false;
        }
        if (!keyed)
            m.name = unnamedName();
        members.push_back(std::move(m));
        JsonSkipSpace(p);
        if (*p == ',') {
            ++p;
        } else if (*p != close) {
            // Anything else between members: pass it up to the next one.
            if (!JsonSkipValue(p))
                return false;
        }
        // Each round must move p, or the loop would not end.
        if (p == start)
            return Fail(kWrongCloser);
    }
}

}  // namespace json_detail

bool JsonParseObject(JsonDictionary* dictionary, const char* text, const char* baseName)
{
    ClearError();
    if (!dictionary)
        return Fail("Ошибка JSON: нет словаря");
    // Cleared before the text is checked, so a blank text leaves an empty dictionary.
    dictionary->Clear();
    if (IsBlankText(text))
        return Fail("Ошибка JSON: пустой текст");
    std::vector<JsonMember> members;
    bool ok = ReadMembers(text, baseName && *baseName ? baseName : kJsonDefaultField, members);
    // Members read before a failure are stored as well, so the dictionary may be partly filled
    // when the result is false.
    for (const JsonMember& m : members)
        dictionary->SetVariable(m.name.c_str(), MakeNamedText(m.name.c_str(), m.value.c_str()));
    return ok;
}

// ---- Tables ----

namespace json_detail {

bool CreateTextTable(CTable* table, const std::vector<std::string>& names)
{
    // The names go into the descriptors as they are (no field-list text),
    // through a table image of an empty table.
    std::vector<TableFieldDescriptor> fields;
    std::unordered_set<std::string> seen;
    for (const std::string& name : names) {
        TableFieldDescriptor d;
        d.Init();
        std::strncpy(d.name, name.c_str(), kFieldNameMax);
        // Compared after the cut and in upper case, so names that differ only in case or beyond
        // the cut are duplicates.
        if (!seen.insert(JsonUpperName(d.name)).second) {
            table->Close();
            table->SetError(kTableDuplicateField);
            return Fail(CTable::ErrorText(kTableDuplicateField));
        }
        d.type = FIELD_TEXT;
        fields.push_back(d);
    }
    int n = static_cast<int>(fields.size());
    // The header keeps the count in 16 signed bits, hence the upper limit. An object without
    // members, {}, ends here with an error.
    if (n < 1 || n > 32767) {
        table->Close();
        table->SetError(kTableSyntaxError);
        return Fail(CTable::ErrorText(kTableSyntaxError));
    }
    TableFileHeader header{};
    std::memcpy(header.signature, "STBV", 4);
    header.created = static_cast<int64_t>(std::time(nullptr));
    header.firstRecord = static_cast<int32_t>(sizeof(TableFileHeader) + kFieldDescriptorSize * fields.size());
    header.fieldCount = static_cast<int16_t>(n);
    header.modified = header.created;
    // With no records, the file ends where the first record would begin.
    int32_t fileLength = header.firstRecord;

    std::string image;
    auto put = [&image](const void* data, size_t size) { image.append(static_cast<const char*>(data), size); };
    int32_t zero = 0;
    put("CTBL", 4);
    put(&zero, 4);  // image length of the current record
    put(&zero, 4);  // records
    put(&zero, 4);  // bytes of record offsets
    // A variable of exactly two bytes, because put copies raw memory.
    int16_t headerLength = sizeof(TableFileHeader);
    put(&headerLength, 2);
    put(&header, sizeof header);
    for (const TableFieldDescriptor& d : fields)
        put(d.Bytes(), kFieldDescriptorSize);
    // The length is followed by just that many bytes: the header and one descriptor per field,
    // written a second time as the table file itself.
    put(&fileLength, 4);
    put(&header, sizeof header);
    for (const TableFieldDescriptor& d : fields)
        put(d.Bytes(), kFieldDescriptorSize);
    if (!table->LoadImage(image.data(), static_cast<int>(image.size()))) {
        table->SetError(kTableCreateError);
        return Fail(CTable::ErrorText(kTableCreateError));
    }
    return true;
}

bool AppendTextRecord(CTable* table, const std::vector<const std::string*>& values)
{
    // The values go into the record buffer first, so that the record is
    // written once.
    CRecord& record = table->GetRecord();
    // Values go by position, values[i] into field i, so their order must be that of the names
    // given to CreateTextTable. Clearing first keeps text of an earlier record out.
    record.ClearValues();
    for (size_t i = 0; i < values.size(); ++i)
        record.SetText(static_cast<int>(i), values[i]->c_str());
    if (table->Append(false) != 0)
        return Fail(table->GetErrorText());
    return true;
}

}  // namespace json_detail

namespace {

// The elements of an array, one record each.
bool ArrayToTable(const char*& p, CTable* table, const char* fieldName)
{
    // The table is created before any element is read, so [] gives a table with one field and no
    // records, and a later failure leaves the records added so far.
    if (!CreateTextTable(table, {fieldName}))
        return false;
    ++p;  // the '['
    std::string value;
    // Points at value for the whole loop, so each append takes whatever value holds at that
    // moment.
    std::vector<const std::string*> one = {&value};
    for (;;) {
        JsonSkipSpace(p);
        if (*p == ']')
            break;
        if (!*p)
            return Fail("Ошибка JSON: не закрыт массив");
        if (*p == '}')
            return Fail(kWrongCloser);
        const char* start = p;
        if (!ReadValue(p, value))
            return false;
        JsonSkipSpace(p);
        if (*p == ',') {
            ++p;
            if (!AppendTextRecord(table, one))
                return false;
            // Without this the check after the loop would store the same element again when a
            // comma stands before the ']'.
            value.clear();
        } else if (*p != ']') {
            // Passes anything between an element and the next comma, and the comma too: ["a" x,
            // "b"] gives the records a and b.
            if (!JsonSkipValue(p))
                return false;
            if (!AppendTextRecord(table, one))
                return false;
            value.clear();
        }
        if (p == start)
            return Fail(kWrongCloser);
    }
    // The element directly before the ']' is still waiting in value. For [] and ["a",] value is
    // empty here and no record is added.
    if (!IsBlankText(value.c_str()) && !AppendTextRecord(table, one))
        return false;
    return true;
}

}  // namespace

bool JsonToTable(const char* text, CTable* table, const char* fieldName)
{
    ClearError();
    if (!table)
        return Fail("Ошибка JSON: нет таблицы");
    if (IsBlankText(text))
        return Fail("Ошибка JSON: пустой текст");
    const char* name = fieldName && *fieldName ? fieldName : kJsonDefaultField;
    const char* p = text;
    while (*p && *p != '{' && *p != '[')
        ++p;
    if (!*p)
        return Fail("Ошибка JSON: нет объекта или массива");
    if (*p == '[') {
        bool ok = ArrayToTable(p, table, name);
        // Creating the table may have failed and closed it, hence the test; after a later failure
        // the table still goes to its first record.
        if (table->IsTableOpen())
            table->GoTop();
        return ok;
    }
    std::vector<JsonMember> members;
    // Unlike the array case, all members are read before the table is created, so a faulty object
    // leaves the table as it was.
    if (!ReadMembers(p, JsonUpperName(name).c_str(), members))
        return false;
    std::vector<std::string> names;
    std::vector<const std::string*> values;
    for (JsonMember& m : members) {
        names.push_back(JsonUpperName(m.name.c_str()));
        // The pointers lead into members, which must not grow or be destroyed until the record has
        // been appended.
        values.push_back(&m.value);
    }
    if (!CreateTextTable(table, names))
        return false;
    bool ok = AppendTextRecord(table, values);
    table->GoTop();
    return ok;
}

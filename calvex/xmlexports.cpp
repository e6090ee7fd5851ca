// XML into a temporary table: one row per start tag, end tag and attribute,
// each row pointing to its parent row. The scanner is a small one of its
// own over the code page 1251 text (UTF-8 is converted first); texts are
// stored as they stand (no entities, no CDATA).
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "calvex/exports.h"
#include "calvex/hostsql.h"
#include "calvex/state.h"
#include "core/odbc/recordset.h"
#include "core/text/charclass.h"
#include "core/value/fieldtype.h"
#include "platform/kernel/codepage.h"

namespace {

constexpr const char* kTagType = "ТЭГ";
constexpr const char* kAttributeType = "АТРИБУТ";

// The chain of open elements: row identities, index 0 holding 0 (the
// parent of the top level). It grows past 128 entries, so that deep
// documents keep their parents.
struct XmlParentStack {
    std::vector<int32_t> entries = std::vector<int32_t>(128, 0);
    size_t top = 0;

    void Reset()
    {
        entries.assign(128, 0);
        top = 0;
    }
};
XmlParentStack g_parents;
// Set when a statement of the running parse failed.
bool g_xmlStatementFailed = false;

bool IsTagNameChar(unsigned char c)
{
    return IsNameChar(c) || c == '?';
}

bool IsAttributeNameChar(unsigned char c)
{
    return IsNameChar(c);
}

bool At(std::string_view text, size_t p, std::string_view what)
{
    return text.substr(p, what.size()) == what;
}

bool IsTagEnd(std::string_view text, size_t p)
{
    return p < text.size() && (text[p] == '>' || At(text, p, "/>"));
}

bool XmlStatement(const CString& sql)
{
    const bool ok = CalvexRunStatement(sql, false);
    if (!ok)
        g_xmlStatementFailed = true;
    return ok;
}

// Reads one attribute from the start of text (see kz_xml_decodetagattr).
bool DecodeAttribute(std::string_view text, CString& name, CString& value, size_t& consumed)
{
    name.Empty();
    value.Empty();
    size_t p = 0;
    while (p < text.size() && !IsAttributeNameChar(static_cast<unsigned char>(text[p])) && !IsTagEnd(text, p))
        ++p;
    const size_t nameStart = p;
    while (p < text.size() && IsAttributeNameChar(static_cast<unsigned char>(text[p])))
        ++p;
    name.SetString(text.data() + nameStart, static_cast<int>(p - nameStart));
    while (p < text.size() && text[p] != '=' && !IsTagEnd(text, p))
        ++p;
    if (p < text.size() && text[p] == '=')
        ++p;
    while (p < text.size() && text[p] != '"' && !IsTagEnd(text, p))
        ++p;
    if (p < text.size() && text[p] == '"') {
        const size_t valueStart = ++p;
        while (p < text.size() && text[p] != '"')
            ++p;
        value.SetString(text.data() + valueStart, static_cast<int>(p - valueStart));
        if (p < text.size())
            ++p;
    }
    consumed = p;
    return !name.IsBlank();
}

int32_t WriteTag(const CString& table, int parent, const char* type, const CString& object, const CString& value,
                 bool close)
{
    CCalvexState& s = Calvex();
    if (!s.ready || !s.database || !IsHostTableName(table))
        return 0;
    const CString sql = "INSERT INTO #" + table + " (parent, type, object, value, fclose) VALUES ('" +
                        IntToString(parent) + "','" + SqlLiteralText(type) + "','" + SqlLiteralText(object) + "','" +
                        SqlLiteralText(value) + "'," + (close ? "1" : "0") + ")";
    if (!XmlStatement(sql))
        return 0;
    CRecordset rs(s.database);
    int32_t identity = 0;
    const bool ok = rs.GetFieldValue("SELECT @@IDENTITY AS ic", &identity, FIELD_INT, nullptr, 0);
    s.lastSqlError = rs.GetErrorText();
    if (!ok)
        g_xmlStatementFailed = true;
    return ok ? identity : 0;
}

CString RowValues(int parent, const char* type, const CString& object, const CString& value, bool close)
{
    return "('" + IntToString(parent) + "','" + SqlLiteralText(type) + "','" + SqlLiteralText(object) + "','" +
           SqlLiteralText(value) + "'," + (close ? "1" : "0") + ")";
}

// Where the scanner's rows go: each row gets an identity (0 when it could
// not be written), an element's text is set on its row.
class XmlRowSink {
public:
    virtual ~XmlRowSink() = default;
    virtual int32_t Row(int parent, const char* type, const CString& object, const CString& value, bool close) = 0;
    virtual void Text(int32_t identity, const CString& text) = 0;
};

// Each row at once: INSERT, then its identity with SELECT @@IDENTITY; an
// element's text by UPDATE.
class DirectRowSink : public XmlRowSink {
public:
    explicit DirectRowSink(const char* table) : m_table(table ? table : "") {}
    int32_t Row(int parent, const char* type, const CString& object, const CString& value, bool close) override
    {
        return WriteTag(m_table, parent, type, object, value, close);
    }
    void Text(int32_t identity, const CString& text) override
    {
        if (identity != 0 && IsHostTableName(m_table))
            XmlStatement("UPDATE #" + m_table + " SET value='" + SqlLiteralText(text) +
                         "' WHERE identity_column=" + IntToString(identity));
    }

private:
    CString m_table;
};

// The rows of a whole parse into the table it has just made, which numbers
// its rows 1, 2, 3 ...: rows are numbered here in the same order and sent
// in INSERT statements of many rows, the element's text in its row. After
// each statement the table's last identity is checked. When a statement
// fails or the numbers part, the rows from there on go one at a time as
// DirectRowSink sends them, their parents taken through the identities the
// table really gave (0 for a row that failed), so that the table holds the
// rows that row-by-row statements give.
class BatchRowSink : public XmlRowSink {
public:
    explicit BatchRowSink(const char* table) : m_table(table), m_actual(1, 0) {}
    int32_t Row(int parent, const char* type, const CString& object, const CString& value, bool close) override
    {
        m_bytes += static_cast<size_t>(object.GetLength() + value.GetLength());
        m_rows.push_back({parent, type, object, value, close});
        const int32_t number = static_cast<int32_t>(m_actual.size());
        m_actual.push_back(number);
        return number;
    }
    void Text(int32_t number, const CString& text) override
    {
        const size_t first = static_cast<size_t>(m_actual.size()) - m_rows.size();
        if (number > 0 && static_cast<size_t>(number) >= first) {
            m_bytes += static_cast<size_t>(text.GetLength());
            m_rows[static_cast<size_t>(number) - first].value = text;
        }
    }
    // Sends what is pending when enough has gathered (force: all of it).
    void Flush(bool force)
    {
        if (m_rows.empty() || (!force && m_rows.size() < kRows && m_bytes < kBytes))
            return;
        m_bytes = 0;
        const int32_t first = static_cast<int32_t>(m_actual.size() - m_rows.size());
        if (!m_oneByOne) {
            CString sql = "INSERT INTO #" + m_table + " (parent, type, object, value, fclose) VALUES ";
            for (size_t i = 0; i < m_rows.size(); ++i) {
                const PendingRow& r = m_rows[i];
                if (i)
                    sql += ", ";
                sql += RowValues(r.parent, r.type, r.object, r.value, r.close);
            }
            if (CalvexRunStatement(sql, false) && LastIdentity() == first + static_cast<int32_t>(m_rows.size()) - 1) {
                m_rows.clear();
                return;
            }
            // Rows of a statement whose numbers parted go again one by one.
            CalvexRunStatement("DELETE FROM #" + m_table + " WHERE identity_column >= " + IntToString(first), false);
            m_oneByOne = true;
        }
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const PendingRow& r = m_rows[i];
            const int32_t identity =
                WriteTag(m_table, m_actual[static_cast<size_t>(r.parent)], r.type, r.object, "", r.close);
            m_actual[static_cast<size_t>(first) + i] = identity;
            if (identity != 0 && !r.value.IsEmpty())
                XmlStatement("UPDATE #" + m_table + " SET value='" + SqlLiteralText(r.value) +
                             "' WHERE identity_column=" + IntToString(identity));
        }
        m_rows.clear();
    }

private:
    static constexpr size_t kRows = 1000;
    static constexpr size_t kBytes = 1 << 20;
    struct PendingRow {
        int parent;
        const char* type;
        CString object;
        CString value;
        bool close;
    };
    int32_t LastIdentity()
    {
        CCalvexState& s = Calvex();
        CRecordset rs(s.database);
        int32_t identity = 0;
        const bool ok = rs.GetFieldValue("SELECT @@IDENTITY AS ic", &identity, FIELD_INT, nullptr, 0);
        s.lastSqlError = rs.GetErrorText();
        return ok ? identity : -1;
    }

    CString m_table;
    std::vector<PendingRow> m_rows;
    // The table's identity of each row number (index 0: the top level).
    std::vector<int32_t> m_actual;
    size_t m_bytes = 0;
    bool m_oneByOne = false;
};

// Reads one tag with its attributes and its text (see kz_xml_decodetag).
bool DecodeTag(XmlRowSink& sink, std::string_view text, size_t& consumed)
{
    size_t p = 0;
    for (;;) {
        while (p < text.size() && text[p] != '<')
            ++p;
        if (p >= text.size()) {
            consumed = p;
            return false;
        }
        if (!At(text, p, "<!--"))
            break;
        const size_t end = text.find("-->", p + 4);
        p = end == std::string_view::npos ? text.size() : end + 3;
    }
    ++p;
    const bool endTag = p < text.size() && text[p] == '/';
    if (endTag) {
        ++p;
        kz_xml_pop();
    }
    const size_t nameStart = p;
    while (p < text.size() && IsTagNameChar(static_cast<unsigned char>(text[p])))
        ++p;
    const CString name(text.data() + nameStart, static_cast<int>(p - nameStart));
    const bool named = !name.IsBlank();
    int32_t identity = 0;
    if (named)
        identity = sink.Row(kz_xml_gettop(), kTagType, name, "", endTag);
    if (endTag) {
        consumed = p;
        return named;
    }
    kz_xml_push(identity);
    CString attribute, value;
    while (p < text.size() && !IsTagEnd(text, p)) {
        size_t used = 0;
        const bool read = DecodeAttribute(text.substr(p), attribute, value, used);
        p += used;
        if (!read)
            break;
        sink.Row(identity, kAttributeType, attribute, value, false);
    }
    if (At(text, p, "/>")) {
        p += 2;
        kz_xml_pop();
        if (named)
            sink.Row(kz_xml_gettop(), kTagType, name, "", true);
    } else if (p < text.size() && text[p] == '>') {
        const size_t start = ++p;
        while (p < text.size() && text[p] != '<')
            ++p;
        const CString elementText(text.data() + start, static_cast<int>(p - start));
        if (!elementText.IsBlank() && identity != 0)
            sink.Text(identity, elementText);
    }
    consumed = p;
    return named;
}

// The declaration "<?xml ...?>" from p = 5: true when it names UTF-8 and
// the text is not converted yet.
bool DeclarationAsksUtf8(std::string_view text, size_t& p, bool converted)
{
    CString name, value;
    while (p < text.size() && !At(text, p, "?>")) {
        size_t used = 0;
        const bool read = DecodeAttribute(text.substr(p), name, value, used);
        p += used;
        if (!read)
            break;
        if (!converted && name.Lower().CompareExact("encoding") == 0 && value.Lower().CompareExact("utf-8") == 0)
            return true;
    }
    const size_t end = text.find("?>", p);
    if (end != std::string_view::npos)
        p = end + 2;
    return false;
}

}  // namespace

char* kz_xml_translate_utf8(const char* text)
{
    if (!Calvex().ready || !text)
        return nullptr;
    const int wide = MultiByteToWideChar(65001, 0, text, -1, nullptr, 0);
    if (wide <= 0)
        return nullptr;
    std::vector<char16_t> units(static_cast<size_t>(wide));
    if (MultiByteToWideChar(65001, 0, text, -1, reinterpret_cast<LPWSTR>(units.data()), wide) <= 0)
        return nullptr;
    const int bytes =
        WideCharToMultiByte(0, 0, reinterpret_cast<LPCWSTR>(units.data()), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return nullptr;
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
    if (!out)
        return nullptr;
    if (WideCharToMultiByte(0, 0, reinterpret_cast<LPCWSTR>(units.data()), wide, out, bytes, nullptr, nullptr) <= 0) {
        std::free(out);
        return nullptr;
    }
    return out;
}

void kz_xml_push(int32_t identity)
{
    if (!Calvex().ready)
        return;
    XmlParentStack& s = g_parents;
    ++s.top;
    if (s.top >= s.entries.size())
        s.entries.resize(s.entries.size() * 2, 0);
    s.entries[s.top] = identity;
}

void kz_xml_pop()
{
    if (!Calvex().ready)
        return;
    XmlParentStack& s = g_parents;
    s.entries[s.top] = 0;
    if (s.top > 0)
        --s.top;
}

int32_t kz_xml_gettop()
{
    return Calvex().ready ? g_parents.entries[g_parents.top] : 0;
}

bool kz_xml_createtable(const char* table)
{
    if (!Calvex().ready || !IsHostTableName(table))
        return false;
    CalvexRunStatement("DROP TABLE #" + CString(table), false);
    return CalvexRunStatement("CREATE TABLE #" + CString(table) +
                                  " (parent int DEFAULT 0, type char(10), object varchar(128) DEFAULT '', value text "
                                  "DEFAULT '', fclose bit DEFAULT 0,identity_column int IDENTITY(1,1))",
                              false);
}

bool kz_xml_decodetag(const char* table, const char* text, int32_t* consumed)
{
    if (!Calvex().ready || !text)
        return false;
    size_t used = 0;
    DirectRowSink sink(table);
    const bool read = DecodeTag(sink, text, used);
    if (consumed)
        *consumed = static_cast<int32_t>(used);
    return read;
}

bool kz_xml_parse(const char* table, const char* xml)
{
    if (!Calvex().ready || !table || !xml || !kz_xml_createtable(table))
        return false;
    g_parents.Reset();
    g_xmlStatementFailed = false;
    char* converted = nullptr;
    const char* text = xml;
    if (std::strncmp(xml, "\xEF\xBB\xBF", 3) == 0) {
        converted = kz_xml_translate_utf8(xml + 3);
        if (!converted)
            return false;
        text = converted;
    }
    std::string_view view(text);
    size_t p = 0;
    if (At(view, 0, "<?xml")) {
        p = 5;
        if (DeclarationAsksUtf8(view, p, converted != nullptr)) {
            converted = kz_xml_translate_utf8(xml);
            if (!converted)
                return false;
            view = converted;
            p = 5;
            DeclarationAsksUtf8(view, p, true);
        }
    }
    BatchRowSink sink(table);
    for (;;) {
        size_t used = 0;
        const bool read = DecodeTag(sink, view.substr(p), used);
        sink.Flush(false);
        p += used;
        if (!read || p >= view.size())
            break;
    }
    sink.Flush(true);
    std::free(converted);
    // Every row was tried; a failed statement makes the answer false (its
    // error text is the last SQL error).
    return !g_xmlStatementFailed;
}

int32_t kz_xml_writetag(CString table, int parent, CString type, CString object, CString value, bool close)
{
    return WriteTag(table, parent, type, object, value, close);
}

bool kz_xml_decodetagattr(const char* text, CString& name, CString& value, int& consumed)
{
    if (!Calvex().ready || !text)
        return false;
    size_t used = 0;
    const bool read = DecodeAttribute(text, name, value, used);
    consumed = static_cast<int>(used);
    return read;
}

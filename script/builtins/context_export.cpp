// A whole data context written as an XML document (through the GETXML
// writer) or as a dBASE IV table (through the loader of TABLEUPLOAD).
#include "script/builtins/context_export.h"

#include <algorithm>
#include <vector>

#include "core/dbase/dbffile.h"
#include "core/dbase/dbfstructure.h"
#include "core/formats/xml_write.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/fieldtype.h"
#include "platform/kernel/fileapi.h"
#include "script/builtins/export_node.h"
#include "script/builtins/upload_support.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

// The context's table, or null (with the reason) when there is none.
CTable* ContextTable(CEvaluate& evaluator, const char* name, CEvalContext** context, CString* error)
{
    const int32_t index = IsBlankText(name) ? -1 : evaluator.FindContext(name);
    *context = index >= 0 ? evaluator.GetContextAt(index) : nullptr;
    CContextCursor* cursor = *context ? (*context)->GetCursor(-1) : nullptr;
    if (!cursor || !cursor->m_table || !cursor->m_table->IsTableOpen()) {
        *error = CString("Нет контекста данных \"") + (name ? name : "") + "\".";
        return nullptr;
    }
    return cursor->m_table;
}

// Brings a context's current record back when the export is over.
class KeptPosition {
public:
    explicit KeptPosition(CEvalContext* context) : m_context(context), m_record(context->GetRecNo(-1)) {}
    ~KeptPosition() { m_context->GoToRecord(-1, m_record); }
    KeptPosition(const KeptPosition&) = delete;
    KeptPosition& operator=(const KeptPosition&) = delete;

private:
    CEvalContext* m_context;
    int32_t m_record;
};

// The dBASE IV type of a context's field (texts by their longest value);
// empty for a field dBASE cannot hold (bytes).
CString DbfFieldType(int type, int32_t longest)
{
    switch (type) {
    case FIELD_CHAR:
    case FIELD_TEXT: return longest > kDbfMaxCharLength ? CString("M") : "C(" + IntToString(longest) + ")";
    case FIELD_INT: return "N(11,0)";
    case FIELD_FLOAT:
    case FIELD_DOUBLE: return "N(19,6)";
    case FIELD_DATETIME:
    case FIELD_DATETIME2: return "D";
    case FIELD_LOGICAL: return "L";
    default: return CString();
    }
}

// The tag text reader takes a description as a document.
constexpr const char* kDescriptionProlog = "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>";

}  // namespace

CString WholeContextDescription(const char* context)
{
    const CString name = XmlEscapeText(context ? context : "");
    return CString("<ИМЯКОНТЕКСТА>") + name + "</ИМЯКОНТЕКСТА><ТЭГЗАГОЛОВКА>" + name +
           "</ТЭГЗАГОЛОВКА><ТЭГСТРОКИ>ROW</ТЭГСТРОКИ>";
}

bool ContextToXml(CEvaluate& evaluator, const char* context, const char* description, std::string* out, CString* error)
{
    out->clear();
    CEvalContext* found = nullptr;
    if (!ContextTable(evaluator, context, &found, error))
        return false;
    CString text = CString(kDescriptionProlog) +
                   (IsBlankText(description) ? WholeContextDescription(context) : CString(description));
    // The template describes the tags; the rows are always the chosen
    // context's, never a query of the template's own.
    text += CString("<ИМЯКОНТЕКСТА>") + XmlEscapeText(context) + "</ИМЯКОНТЕКСТА>";
    CExportNode node;
    if (!node.Read(text)) {
        *error = "Описание шаблона экспорта не является правильным текстом тегов.";
        return false;
    }
    if (!node.m_query.IsBlank()) {
        *error = "Шаблон экспорта контекста не может содержать запрос.";
        return false;
    }
    KeptPosition kept(found);
    found->GoTop(-1);
    *out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";
    *out += ExportContextsAsXml(evaluator, {text});
    return true;
}

CString ContextDbfStructure(CEvaluate& evaluator, const char* context)
{
    CEvalContext* found = nullptr;
    CString error;
    CTable* table = ContextTable(evaluator, context, &found, &error);
    if (!table)
        return CString();
    const int columns = table->GetFieldCount();
    std::vector<int32_t> longest(static_cast<size_t>(columns), 1);
    bool anyText = false;
    for (int c = 0; c < columns; ++c) {
        const int type = table->GetFieldType(c);
        anyText = anyText || type == FIELD_CHAR || type == FIELD_TEXT;
    }
    if (anyText) {
        KeptPosition kept(found);
        for (table->BeginScan(); table->GetRecNo() < table->GetRecCount(); table->Skip(1))
            for (int c = 0; c < columns; ++c) {
                const int type = table->GetFieldType(c);
                if (type == FIELD_CHAR || type == FIELD_TEXT)
                    longest[static_cast<size_t>(c)] =
                        std::max<int32_t>(longest[static_cast<size_t>(c)], table->GetFieldText(c).GetLength());
            }
    }
    CString structure;
    for (int c = 0; c < columns; ++c) {
        const CString field = DbfFieldType(table->GetFieldType(c), longest[static_cast<size_t>(c)]);
        if (field.IsEmpty())
            continue;
        if (!structure.IsEmpty())
            structure += ", ";
        structure += table->GetFieldName(c).Upper() + " " + field;
    }
    return structure;
}

bool ContextToDbf(CEvaluate& evaluator, const char* context, const char* structure, const char* path, CString* error)
{
    CEvalContext* found = nullptr;
    CTable* table = ContextTable(evaluator, context, &found, error);
    if (!table)
        return false;
    const bool own = IsBlankText(structure);
    const CString text = own ? ContextDbfStructure(evaluator, context) : CString(structure);
    std::vector<CDbfFieldSpec> fields;
    int32_t code = ParseDbfStructure(text, &fields);
    if (code != 0) {
        *error = CString("Неверная структура таблицы dBASE: ") + text + ". Ошибка № " + IntToString(code);
        return false;
    }
    // A structure of the context's own names its fields in the order of
    // the columns it keeps; names cut to ten characters no longer match.
    std::vector<int32_t> targets;
    if (own) {
        int32_t next = 0;
        for (int c = 0; c < table->GetFieldCount(); ++c) {
            targets.push_back(DbfFieldType(table->GetFieldType(c), 1).IsEmpty() ? -1 : next++);
        }
    }
    CDbfFile dbf;
    code = dbf.Create(path, fields, 4, true);
    if (code != 0) {
        *error = CString("Не удалось создать файл ") + path + ". Ошибка № " + IntToString(code);
        return false;
    }
    bool written;
    {
        KeptPosition kept(found);
        CFieldConversion none(evaluator, CString());
        written = UploadTableToDbf(&dbf, *table, own ? &targets : nullptr, none);
    }
    dbf.Close();
    if (!written) {
        DeleteFileA(path);
        *error = CString("Не удалось записать файл ") + path + ".";
    }
    return written;
}

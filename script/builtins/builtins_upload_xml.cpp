// The XML loaders of TABLEUPLOAD and UPLOAD: the tag-text parser's events
// (element starts and ends, attributes) become records and field values.
#include <string>

#include "core/dbase/dbffile.h"
#include "core/dbase/dbfvalues.h"
#include "core/formats/tagparser.h"
#include "core/tables/table.h"
#include "core/text/charclass.h"
#include "script/builtins/upload_support.h"

namespace {

bool SameName(const char* a, const CString& b)
{
    return CString(a).CompareNoCase(b) == 0;
}

// The length plus one takes in the terminating zero, so a longer kind that only begins with the
// same text does not match.
bool IsTagKind(const char* kind)
{
    return std::char_traits<char>::compare(kind, kTagEventTag, std::char_traits<char>::length(kTagEventTag) + 1) == 0;
}

// The field name of an element or attribute: '-' (and for contexts ':')
// read as '_'.
std::string FieldNameOf(const char* name, bool colons)
{
    std::string field = name ? name : "";
    for (char& c : field)
        if (c == '-' || (colons && c == ':'))
            c = '_';
    return field;
}

struct DbfUpload {
    CDbfFile* table;
    CString rowTag;
    CFieldConversion* conversion;
    int64_t count = 0;
    bool failed = false;
};

// A row's start blanks the record, values met inside it fill the fields, and the row's end appends
// it. With row tag ROW and a field QTY, the end of QTY stores its text and the end of ROW writes
// the record.
void OnDbfEvent(void* user, const char*, const char* kind, const char* name, const char* text, int32_t end,
                CTagTextParser*)
{
    auto* u = static_cast<DbfUpload*>(user);
    const bool isTag = IsTagKind(kind);
    const bool row = SameName(name, u->rowTag);
    if (row && !end) {
        u->table->BlankRecord();
        ++u->count;
    }
    if (!(isTag && !end)) {
        const int32_t field = u->table->FindField(FieldNameOf(name, false).c_str());
        if (field >= 0) {
            std::string value = text ? text : "";
            // The conversion counts fields from one, FindField and PutDbfFieldText from zero. A
            // null text has become an empty one and is stored like any other.
            u->conversion->ConvertText(u->table->Field(field).name.c_str(), field + 1, &value);
            PutDbfFieldText(u->table, field, value.c_str());
        }
    }
    // This must follow the store above: a row element that is itself a field gets its own text
    // into the record first. A failed append is remembered while the parse goes on.
    if (row && isTag && end && u->table->AppendRecord() != kDbfOk)
        u->failed = true;
}

struct ContextUpload {
    CTable* table;
    CString rowTag;
    CFieldConversion* conversion;
    CString blocks;
    CString excluded;
    int64_t count = 0;
    bool inBlock = false;
    bool inExcluded = false;
    bool failed = false;

    void Append()
    {
        if (table->AppendBlank() < 0)
            failed = true;
        else
            ++count;
    }
};

// The spaces around the name allow whole words only, so the list needs a space before its first
// name and after its last: " ITEM ROW " holds row but not RO.
bool InList(const CString& list, const char* name)
{
    std::string word = " ";
    word += name ? name : "";
    word += ' ';
    return !list.IsBlank() && list.AtNoCase(word.c_str()) > 0;
}

void OnContextEvent(void* user, const char*, const char* kind, const char* name, const char* text, int32_t end,
                    CTagTextParser*)
{
    auto* u = static_cast<ContextUpload*>(user);
    const bool opening = !end;
    if (!u->blocks.IsBlank()) {
        if (InList(u->blocks, name)) {
            u->inBlock = opening;
            if (opening && u->rowTag.IsBlank())
                u->Append();
        }
        // The end of a block has already cleared the flag here, so the block element's own text is
        // not stored.
        if (!u->inBlock)
            return;
    }
    if (!u->excluded.IsBlank()) {
        if (InList(u->excluded, name))
            u->inExcluded = opening;
        if (u->inExcluded)
            return;
    }
    if (opening && SameName(name, u->rowTag))
        u->Append();
    if (IsTagKind(kind) && opening)
        return;
    // A name such as ns:unit-price becomes ns_unit_price and is looked up as NS_UNIT_PRICE.
    const std::string fieldName = FieldNameOf(name, true);
    const int field = u->table->GetFieldIndex(CString(fieldName.c_str()).Upper());
    if (field < 0)
        return;
    CEvalValue value(CString(text ? text : ""));
    u->conversion->Convert(fieldName.c_str(), field + 1, &value);
    // Without a current record, as in an empty table, a value met before any row start gets a
    // record to land in.
    if (u->table->GetRecNo() >= u->table->GetRecCount())
        u->Append();
    if (u->table->SetFieldValue(field, value) < 0)
        u->failed = true;
}

}  // namespace

bool UploadXmlToDbf(CDbfFile* table, const char* fileName, const CString& rowTag, CFieldConversion& conversion)
{
    if (!table || !fileName || !*fileName)
        return false;
    DbfUpload upload{table, CString(rowTag).Upper(), &conversion};
    CTagTextParser parser(OnDbfEvent, &upload, false);
    const bool parsed = parser.ParseFile(fileName);
    return parsed && !upload.failed;
}

bool UploadXmlToContext(CTable* table, const char* source, bool isText, const CString& rowTag,
                        CFieldConversion& conversion, const CString& blocks, const CString& excluded)
{
    if (!table || !source || CString(source).IsBlank())
        return false;
    // The values are bound by position, so the order of the first five members of ContextUpload
    // matters; the counter and the flags keep their defaults.
    ContextUpload upload{table, CString(rowTag).Upper(), &conversion, blocks, excluded};
    CTagTextParser parser(OnContextEvent, &upload, false);
    const bool parsed = isText ? parser.Parse(source) : parser.ParseFile(source);
    // Records appended before a failure stay in the table.
    return parsed && !upload.failed;
}

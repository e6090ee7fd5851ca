// Preparing one row of an exchange object or child table before it is
// written: missing fields, result fields, column types read from the
// table, defaults, expressions and value checks; the SQL literal and the
// script variable of a field.
#include <cstring>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "core/text/isodate.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "script/builtins/exchange_loader.h"
#include "script/evaluate.h"

namespace {

bool IsField(const CExchangeDataNode& node)
{
    return node.m_description && node.m_description->m_kind == kExchangeField;
}

// The value type and kept size of an ODBC column type; false for a type the
// loading does not map (the field keeps its declared type).
bool ColumnValueType(int16_t sqlType, int32_t* type, bool* keepSize)
{
    *keepSize = false;
    // The two outputs steer SqlValueText: the type picks the form of the literal, and a kept size
    // becomes the length passed on for texts. GUID columns count as text and so get quoted
    // literals.
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID:
        *keepSize = true;
        *type = kExchangeText;
        return true;
    case SQL_BIT: *type = kExchangeBool; return true;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT: *type = kExchangeInt; return true;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_BIGINT: *type = kExchangeNumber; return true;
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP: *type = kExchangeDate; return true;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        *keepSize = true;
        *type = kExchangeBinary;
        return true;
    // The type is left unwritten here, so a caller must test the result before using it.
    default: return false;
    }
}

bool IsTrueWord(const char* text)
{
    // Case and outer blanks do not matter: " да " is true. Anything outside the list, empty text
    // included, is false.
    CString word = CString(text).Upper();
    word.TrimLeft();
    word.TrimRight();
    return word == "1" || word == "ДА" || word == "YES" || word == "TRUE" || word == "ИСТИНА";
}

}  // namespace

CString CExchangeLoader::SqlValueText(const CExchangeDataNode& node)
{
    const CExchangeDescNode* field = node.m_description;
    if (!field)
        return "NULL";
    // A node without a value falls back to the description's default, so the literal is right for
    // defaults although they leave m_hasValue false.
    const char* source = node.m_hasValue ? node.m_value.GetText() : field->m_code.GetText();
    CString literal;
    switch (field->m_valueType) {
    case kExchangeInt: literal = IntToString(TextToInt(source)); break;
    // The decimal separator is fixed as a point because SQL reads a comma as the start of the next
    // value.
    case kExchangeNumber: literal = FixedToString(StrToDouble(source), 8, '.'); break;
    case kExchangeDate: {
        // Four-digit years in a form the server reads the same under any
        // date format; an unreadable or empty date is no date.
        CDateTime date;
        ParseDateTime(&date, source, -1);
        if (date.IsEmpty()) {
            literal = "NULL";
            break;
        }
        literal = SqlDateTimeLiteral(date);
        break;
    }
    case kExchangeBool: literal = IsTrueWord(source) ? "1" : "0"; break;
    case kExchangeBinary: {
        CBinary bytes;
        bytes.SetHex(source);
        // No bytes is no value: an empty literal would break the statement.
        literal = bytes.GetLength() > 0 ? BytesToHexString(bytes.GetData(), bytes.GetLength()) : CString("NULL");
        break;
    }
    default:
        literal = "'";
        // The size is the column's, once ResolveColumnTypes has stored it; it is 0 while no size
        // is known, and a negative one is passed as 0 too.
        literal += SqlEscapeText(source, field->m_size > 0 ? field->m_size : 0);
        literal += "'";
        break;
    }
    // Values may refer to the row or its parent by placeholder; these become the aliases
    // currentTable and parentTable, in whatever case they were written.
    if (std::strstr(literal.GetText(), "$$")) {
        literal.ReplaceNoCase("$$TABLEALIAS$$", "currentTable");
        literal.ReplaceNoCase("$$PARENTALIAS$$", "parentTable");
    }
    return literal;
}

void CExchangeLoader::SetFieldVariable(const CExchangeDataNode& node)
{
    // The description must not be null, and the text is read from m_value alone, so callers copy a
    // default there before the call. The variable bears the element's name, not the column's, and
    // that is the name expressions use.
    const CExchangeDescNode* field = node.m_description;
    const char* text = node.m_value.GetText();
    CEvalValue value;
    switch (field->m_valueType) {
    case kExchangeInt: value.SetInt(TextToInt(text)); break;
    case kExchangeNumber: value.SetDouble(StrToDouble(text)); break;
    case kExchangeDate: {
        CDateTime date;
        ParseDateTime(&date, text, -1);
        value.SetDate(date.date, date.time);
        break;
    }
    case kExchangeBool: {
        CString upper = CString(text).Upper();
        // Only the first character decides. The cast keeps a Cyrillic letter of a single-byte code
        // page from turning into a negative number.
        value.SetLogical(IsLogicalTrueChar(static_cast<unsigned char>(upper.GetText()[0])) ? 1 : 0);
        break;
    }
    case kExchangeBinary: value.SetBinaryFromHex(text); break;
    default: value.SetString(text); break;
    }
    m_evaluator.SetVariable(field->m_name, &value);
}

void CExchangeLoader::ApplyResultFields(CExchangeDataNode& node)
{
    // Fields are published as variables before any expression runs, so an expression can name a
    // field that comes later in the row, or one the data left out.
    for (const auto& child : node.m_children)
        if (IsField(*child))
            SetFieldVariable(*child);
    // AddChild appends to the list being walked, so the count is fixed beforehand and access goes
    // by index: an iterator could be invalidated, and added nodes would be visited as well.
    const size_t count = node.m_children.size();
    for (size_t i = 0; i < count; ++i) {
        CExchangeDataNode& child = *node.m_children[i];
        if (!IsField(child) || IsBlankText(child.m_description->m_result))
            continue;
        const CExchangeDescNode& field = *child.m_description;
        if (!child.m_hasValue) {
            if (field.m_code.IsEmpty() && field.m_expression.IsEmpty())
                continue;
            // A default takes precedence over an expression. It sets m_defaultUsed and leaves
            // m_hasValue false, whereas an evaluated expression counts as a real value; FillFields
            // relies on this difference.
            if (!field.m_code.IsEmpty()) {
                child.m_value = field.m_code;
                child.m_defaultUsed = true;
            } else {
                child.m_value = m_evaluator.EvaluateString(field.m_expression);
                child.m_hasValue = true;
            }
            SetFieldVariable(child);
        }
        bool waiting = false;
        for (const auto& other : node.m_children)
            if (!other->m_hasValue && IsField(*other) && other->m_description->m_name == field.m_result)
                waiting = true;
        if (waiting)
            continue;
        for (const auto& target : node.m_description->m_children) {
            if (target->m_kind != kExchangeField || target->m_name != field.m_result)
                continue;
            CExchangeDataNode* added = node.AddChild(target.get());
            added->m_hasValue = true;
            added->m_value = child.m_value;
            SetFieldVariable(*added);
            break;
        }
    }
}

bool CExchangeLoader::ResolveColumnTypes(CExchangeDataNode& node, CString& error)
{
    CExchangeDescNode& description = *node.m_description;
    // The mark is kept on the description, not the row, so the table is queried for its first row
    // and later rows return here. A failed query leaves the mark unset.
    if (description.m_valueType != kExchangeNoType)
        return true;
    // FMTONLY makes SQL Server return the column layout without rows. It is switched off in the
    // same batch because the setting would otherwise stay on for the connection.
    const CString sql = "SET FMTONLY ON SELECT * FROM " + description.m_tableName + " SET FMTONLY OFF ";
    CRecordset probe(m_database);
    if (!probe.Open(sql)) {
        error = probe.GetErrorText();
        if (error.IsEmpty() && m_database)
            error = m_database->GetErrorText();
        error += " ";
        error += sql;
        return false;
    }
    for (const auto& child : description.m_children) {
        // A field without a column name, or whose column is not found or not mapped, keeps the
        // type its description declared.
        if (child->m_kind != kExchangeField || child->m_tableName.IsEmpty())
            continue;
        const int column = probe.FindColumn(child->m_tableName);
        const CColumnInfo* info = column >= 0 ? probe.GetColumnInfo(column) : nullptr;
        int32_t type = 0;
        bool keepSize = false;
        if (!info || !ColumnValueType(info->sqlType, &type, &keepSize))
            continue;
        child->m_valueType = type;
        if (keepSize)
            child->m_size = info->columnSize;
    }
    description.m_valueType = kExchangeTypesRead;
    return true;
}

void CExchangeLoader::FillFields(CExchangeDataNode& node)
{
    for (const auto& child : node.m_children) {
        // Fields already filled by ApplyResultFields are passed over, so their expressions are not
        // evaluated a second time.
        if (!IsField(*child) || child->m_hasValue || child->m_defaultUsed)
            continue;
        const CExchangeDescNode& field = *child->m_description;
        if (!field.m_code.IsEmpty()) {
            child->m_value = field.m_code;
            child->m_defaultUsed = true;
        } else if (!field.m_expression.IsEmpty()) {
            child->m_value = m_evaluator.EvaluateString(field.m_expression);
            child->m_hasValue = true;
        } else {
            continue;
        }
        SetFieldVariable(*child);
    }
    // A second pass, so that a check can use the values filled in above. The check's result
    // replaces the value: one yielding "AB" for "ab" stores "AB". Defaults have m_hasValue false
    // and are not checked.
    for (const auto& child : node.m_children) {
        if (!IsField(*child) || !child->m_hasValue || child->m_description->m_valueCheck.IsEmpty())
            continue;
        child->m_value = m_evaluator.EvaluateString(child->m_description->m_valueCheck);
        SetFieldVariable(*child);
    }
}

bool CExchangeLoader::PrepareRow(CExchangeDataNode& node, CString& error)
{
    // The order matters: the missing nodes must exist before they can be filled, and the column
    // types must be known before FillFields turns values into typed variables.
    node.CompleteChildren();
    ApplyResultFields(node);
    if (!ResolveColumnTypes(node, error))
        return false;
    FillFields(node);
    const CString& check = node.m_description->m_valueCheck;
    // On a row the check is a condition, unlike on a field, where it yields a new value. A blank
    // one passes; a false one refuses the row with an empty error, meaning there is no message of
    // its own.
    if (!IsBlankText(check) && !m_evaluator.EvaluateBool(check)) {
        error.Empty();
        return false;
    }
    return true;
}

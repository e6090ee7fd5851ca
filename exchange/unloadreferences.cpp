// Reference fragments: a row's reference to another directory travels as
// that directory row's global identity and is turned into the branch's
// own key before the row is written.
#include <cstdlib>
#include <string>

#include "core/tables/table.h"
#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "exchange/exchangeout.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

const char kSearchContext[] = "internalExchange";

CString Column(CTable& table, const char* name)
{
    const int i = table.GetFieldIndex(name);
    return i >= 0 ? table.GetFieldText(i) : CString();
}

// The search key places the referenced row's texts inside T-SQL literals:
// their apostrophes are doubled in the context's copy of the row, so that
// a value such as O'Neil gives a valid condition and never SQL of its own.
void QuoteContextTexts(CEvaluate& evaluator)
{
    int32_t number = -1;
    CEvalContext* context = evaluator.GetContext(kSearchContext, &number);
    CContextCursor* cursor = context ? context->GetCurrentCursor() : nullptr;
    CTable* row = cursor ? cursor->m_table : nullptr;
    if (!row || row->IsEof())
        return;
    for (int i = 0; i < row->GetFieldCount(); ++i) {
        CEvalValue value;
        row->GetFieldAsValue(i, &value);
        if (!value.IsString())
            continue;
        const CString quoted = SqlLiteralText(value.GetText());
        if (quoted == CString(value.GetText()))
            continue;
        value.SetCString(quoted);
        context->PutFieldValue(-1, row->GetFieldName(i), &value);
    }
}

}  // namespace

CExchangeOUT::ReferenceColumn CExchangeOUT::ReadReferenceColumn(CTable& references)
{
    ReferenceColumn r;
    r.field = Column(references, "field");
    r.typeClass = std::atoi(Column(references, "fieldtypeid").GetData());
    r.scode = SqlLiteralText(Column(references, "scode"));
    r.table = Column(references, "sprtable");
    r.key = Column(references, "sprkey");
    r.variable = Column(references, "fieldcount");
    r.searchKey = Column(references, "s_fld");
    return r;
}

CString CExchangeOUT::BuildReferenceScript(CTable& references, CTable& rows, int level)
{
    const ReferenceColumn reference = ReadReferenceColumn(references);
    return BuildReferenceFragment(reference, FormatColumnValue(reference.field, reference.typeClass, rows, nullptr),
                                  level);
}

CString CExchangeOUT::BuildReferenceFragment(const ReferenceColumn& reference, const CString& value, int level)
{
    const CString& scode = reference.scode;
    const CString& table = reference.table;
    const CString& key = reference.key;
    const CString& variable = reference.variable;

    // The sender's identities do not change during a run: each referenced
    // row is looked up once.
    const std::string cacheKey =
        std::string(scode.GetText()) + '\x01' + table.GetText() + '\x01' + key.GetText() + '\x01' + value.GetText();
    // Without a search key the fragment depends on nothing but the
    // referenced row, the variable and the level: made once.
    const CString& searchKey = reference.searchKey;
    std::string fragmentKey;
    if (searchKey.IsBlank()) {
        fragmentKey = cacheKey + '\x01' + variable.GetText() + '\x01' + std::to_string(level);
        const auto made = m_referenceFragments.find(fragmentKey);
        if (made != m_referenceFragments.end())
            return made->second;
    }
    const CString variableText = SqlLiteralText(variable);
    const CString n = IntToString(level);
    auto cached = m_referenceIdentities.find(cacheKey);
    if (cached == m_referenceIdentities.end()) {
        const CString sql = "SELECT maindb, mainic\t\t\t\t\t\t\t\t\tFROM sprmain\t\t\t\t\t\t\t\t\t\t\tWHERE scode "
                            "= '" +
                            scode + "' AND ic = (\t\t\t\t\t\tSELECT identity_column FROM " + table + " WHERE " + key +
                            " = " + value + ") ";
        CTable found;
        if (!found.CreateFromQuery(sql, m_database, nullptr, true)) {
            LogError(-4, found.GetErrorText() + " " + sql);
            return CString();
        }
        ReferenceIdentity identity;
        if (found.GetRecCount() > 0) {
            found.GoTop();
            identity.found = true;
            identity.maindb = Column(found, "maindb");
            identity.mainic = std::atoi(Column(found, "mainic").GetData());
        }
        cached = m_referenceIdentities.emplace(cacheKey, identity).first;
    }
    if (!cached->second.found) {
        const CString fragment = "EXECUTE sp_addexchangevar '" + variableText + "', " + n + ", " + value + ", " +
                                 IntToString(std::atoi(value.GetData())) + " ";
        if (!fragmentKey.empty())
            m_referenceFragments.emplace(fragmentKey, fragment);
        return fragment;
    }
    CString maindb = cached->second.maindb;
    if (maindb.IsBlank())
        maindb = m_branchCode;
    const CString mainic = IntToString(cached->second.mainic);
    CString fragment = "DECLARE " + variable + " varchar(50)\t\t\t\t\t\t\t\tSELECT " + variable + " = " + key +
                       " FROM " + table +
                       " WHERE identity_column = (\t\t\t\t\t\t\t\tSELECT MAX(ic)\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tFROM "
                       "sprmain\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tWHERE scode = '" +
                       scode + "' AND maindb= '" + SqlLiteralText(maindb) + "' AND\t\t\t\t  mainic=  " + mainic +
                       " AND ic <> 0)\t\t\t\t\t";
    if (!searchKey.IsBlank()) {
        // Fallback by the search fields: the referenced row of the sender is
        // the data context "internalExchange" while the search key makes a
        // condition that finds the same row on the branch.
        if (!m_evaluator) {
            LogError(-7, "");
            return CString();
        }
        const CString sql = "SELECT * FROM " + table + " WHERE " + key + " = " + value;
        int32_t cursor = -1;
        if (m_evaluator->AddContext(kSearchContext, sql, m_database, &cursor) < 0) {
            m_evaluator->RemoveContext(kSearchContext);
            LogError(-4, "Ошибка выполнения SQL запроса. " + sql);
            return CString();
        }
        QuoteContextTexts(*m_evaluator);
        const CString condition = m_evaluator->EvaluateString("\"" + searchKey + "\"");
        m_evaluator->RemoveContext(kSearchContext);
        if (condition.IsBlank())
            LogError(-8, "Ошибка вычисления выражения. Таблица " + table + ": " + condition);
        else
            fragment += "IF " + variable + " IS NULL\t\t\t\t\t\t\t\t\t\tSET " + variable + " = ( SELECT " + key +
                        " FROM " + table + " WHERE " + condition + ") ";
    }
    fragment += "EXECUTE sp_addexchangevar '" + variableText + "', " + n + ", " + variable + ", 0 ";
    if (!fragmentKey.empty())
        m_referenceFragments.emplace(fragmentKey, fragment);
    return fragment;
}

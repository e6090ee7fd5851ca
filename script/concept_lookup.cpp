// Names read as concepts and constants: a name that is no field and no
// variable is looked up in the concept directory and computed by its kind.
#include <cstring>

#include "core/odbc/database.h"
#include "core/text/textutil.h"
#include "script/concepts.h"
#include "script/evaluate.h"

namespace {

// Field concepts that name other field concepts nest at most this deep.
constexpr int32_t kMaxConceptDepth = 16;

// Position of a type word in "char int float bit datetime", or -1.
int TypeWordIndex(const CString& type)
{
    static const char* const kWords[] = {"char", "int", "float", "bit", "datetime"};
    for (int i = 0; i < 5; ++i)
        if (type == kWords[i])
            return i;
    return -1;
}

}  // namespace

CConceptDirectory& CEvaluate::Concepts()
{
    if (!m_conceptDirectory)
        m_conceptDirectory = std::make_unique<CConceptDirectory>(m_database, "sprconcepts");
    // The owner may attach another database or change the date at any time.
    m_conceptDirectory->m_database = m_database;
    m_conceptDirectory->m_constantsDate = m_constantsDate;
    return *m_conceptDirectory;
}

void CEvaluate::MarkConstantsForReload()
{
    if (m_conceptDirectory) {
        m_conceptDirectory->m_constantsDate = m_constantsDate;
        m_conceptDirectory->MarkForReload();
    }
}

bool CEvaluate::ConceptDefaultValue(const CConcept& record, CEvalValue** slot)
{
    bool ok = true;
    if (IsBlankText(record.defaultText)) {
        CEvalValue* out = *slot;
        switch (TypeWordIndex(record.type)) {
        case 0: out->SetString(""); break;
        case 1: out->SetInt(0); break;
        case 2: out->SetDouble(0); break;
        case 3: out->SetLogical(0); break;
        case 4: out->SetDate(CDateTime()); break;
        default: break;
        }
    } else {
        ok = EvaluateTo(record.defaultText, slot);
    }
    ReportErrorAt("W002", false, record.name, nullptr);
    return ok;
}

int32_t CEvaluate::ResolveConcept(int32_t contextIndex, const char* name, CEvalValue** slot)
{
    if (!m_database || !name || (name[0] != '@' && name[0] != '_'))
        return -1;
    CConcept* found = Concepts().GetConcept(name);
    if (!found)
        return -1;
    // The record may be read again while it is used below: work on a copy.
    const CConcept record = *found;
    CEvalValue* out = *slot;
    switch (record.kind) {
    case kConceptField: {
        if (IsBlankText(record.fieldName))
            break;
        if (m_conceptDepth >= kMaxConceptDepth)
            break;
        ++m_conceptDepth;
        const CString field = record.fieldName.Upper();
        const bool read = ResolveName(contextIndex, field, slot, nullptr);
        --m_conceptDepth;
        if (read || LookupVariable(record.fieldName, out, nullptr))
            return 1;
        break;
    }
    case kConceptQuery: {
        CString sql;
        const char first = record.expression.GetText()[0];
        if (first == '"' || first == '\'') {
            sql = EvaluateString(record.expression);
        } else {
            sql = record.expression;
            if (!SubstituteQueryParameters(sql))
                return 0;
        }
        return QueryConceptValue(sql, record.resultField, slot, CurrentDatabase()) ? 1 : 0;
    }
    case kConceptExpression:
        // A failed or empty evaluation falls back to the default.
        if (EvaluateTo(record.expression, slot) && !out->IsEmpty())
            return 1;
        break;
    default: break;
    }
    return ConceptDefaultValue(record, slot) ? 1 : 0;
}

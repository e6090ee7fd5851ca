// The lookup lists the designer's dialogs offer, loaded once, and the code
// editor's completion lists.
#include "designer/app.h"

#include <new>

#include "core/tables/table.h"
#include "platform/kernel/trynew.h"
#include "ui/editor/editorsetup.h"

namespace {

// Both queries of a row name the same columns, so code that reads a list by column name works on
// the fallback's blank row too.
struct PickerQuery {
    PickerKind kind;
    const char* query;     // the concepts table follows its text
    const char* fallback;  // one blank row when the query fails
    const char* orderBy;
};

// In the order they are loaded.
const PickerQuery kPickerQueries[] = {
    {kPickerSheetTabs, "SELECT code, name FROM sprtabs ORDER BY name", "SELECT ' ' AS code, ' ' AS name", nullptr},
    {kPickerConcepts,
     "SELECT name, parent, identity_column as ic, folder, CONVERT(int, 0) as hitem, expr_, timestamp_column FROM ",
     "SELECT ' ' AS name, CONVERT(int, 0) AS parent, CONVERT(int, 0) AS ic, CONVERT(int, 0) AS folder, CONVERT(int, "
     "0) as hitem, ' ' AS expr_, CONVERT(binary(16), '') AS timestamp_column ",
     " ORDER BY name"},
    {kPickerViews, "SELECT name, identity_column as ic FROM spr_v000 ORDER BY name", "SELECT ' ' AS name, 0 AS ic",
     nullptr},
    {kPickerConnections,
     "SELECT name, connection_string, identity_column as ic FROM blankovar_connections ORDER BY name",
     "SELECT ' ' AS name, ' ' AS connection_string, CONVERT(int, 0) AS ic ", nullptr},
};

// The index found here is also the slot in m_pickerLists, since LoadPickerLists stores the list of
// row i at i. A kind without a row gives -1.
int SlotOf(int32_t kind)
{
    for (int i = 0; i < 4; ++i)
        if (kPickerQueries[i].kind == kind)
            return i;
    return -1;
}

}  // namespace

void CBlankovarApp::FreePickerLists()
{
    for (CTable*& list : m_pickerLists) {
        delete list;
        list = nullptr;
    }
    m_pickerListsLoaded = false;
}

bool CBlankovarApp::LoadPickerLists()
{
    // A load that stopped part way leaves its earlier lists in their slots with the flag down.
    // They are deleted here, before the slots are filled again.
    FreePickerLists();
    bool built = false;
    for (int i = 0; i < 4; ++i) {
        const PickerQuery& q = kPickerQueries[i];
        CString sql = q.query;
        // A non-null orderBy marks the query that stops at FROM: the table named in
        // m_conceptsTable goes between the two parts.
        if (q.orderBy)
            sql = sql + m_conceptsTable + q.orderBy;
        auto* list = TryNew<CTable>();
        if (!list)
            return false;
        // The fallback runs only when the first query fails. The table is in no slot yet, so if
        // both fail it must be deleted here.
        built = list->CreateFromQuery(sql, &m_database, nullptr, true) ||
                list->CreateFromQuery(q.fallback, &m_database, nullptr, true);
        if (!built) {
            delete list;
            // Without the connection list the others still serve.
            if (q.kind != kPickerConnections)
                return false;
            break;
        }
        m_pickerLists[i] = list;
    }
    m_pickerListsLoaded = true;
    return built;
}

// The table stays the application's: FreePickerLists deletes it, so a caller must neither delete
// it nor keep the pointer across a reload.
CTable* CBlankovarApp::GetPickerList(int32_t kind)
{
    const int slot = SlotOf(kind);
    if (slot < 0)
        return nullptr;
    if (!m_pickerListsLoaded && !LoadPickerLists())
        return nullptr;
    CTable* list = m_pickerLists[slot];
    // The connections slot can be null although the lists are marked loaded.
    if (list)
        list->GoTop();
    return list;
}

void CBlankovarApp::RebuildCompletionList()
{
    FreeEditorWordLists();
    LoadEditorWordLists(&m_database);
}

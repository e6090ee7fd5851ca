/*
 * Keeps the fixed list of exchanged tables and, beside it, two lazily filled caches built from the
 * database: column layouts for the whole list and child relations per table. The rmk_cln_
 * functions fill the caches and must run before the getters, which only look up and return null
 * for what is not cached. One non-recursive mutex guards both caches. The filling functions,
 * GetTableFields and the reset take it themselves, while GetTableLayout and GetTableRelations do
 * not, so their callers hold it through LockExchangeCatalogue.
 */
#include "service/nodes/catalogue.h"

#include <cstring>
#include <mutex>
#include <new>

#include "core/base/btree.h"
#include "core/tables/record.h"
#include "core/tables/table.h"

namespace {

constexpr uint8_t T = 1;

}  // namespace

// The row {"chequelist", 0, 0, T, ...} is a top-level table with dir1 = 0 and dir0 = 1, so it
// belongs to direction 0 only. The last row's empty name stops the loops over this array; new rows
// must go before it.
const CRMKCatalogueEntry kRMKCatalogue[] = {
    {"delspr", 0, T, 0, "rid<>'' AND @f_all=0", 0, 0},
    {"sprtree", 0, T, 0, "", 0, 0},
    {"spranalit_ex", 2, T, 0, "", 0, 0},
    {"spectree", 1, T, 0, "", 0, 0},
    {"sprnn_cc", 2, T, 0, "", 0, 0},
    {"sprnnbc", 2, T, 0, "", 0, 0},
    {"sprnnweights", 2, T, 0, "", 0, 0},
    {"sprres_ed", 2, T, 0, "", 0, 0},
    {"sprres_egais", 2, T, 0, "", 0, 0},
    {"sprres_image", 2, T, 0, "", 0, 0},
    {"sprres_images", 2, T, 0, "", 0, 0},
    {"sprres", 0, T, 0, "", 0, T},
    {"sprres_g", 0, T, 0, "", 0, T},
    {"sprclient", 0, T, 0, "", 0, 0},
    {"sprempl", 0, T, 0, "", 0, 0},
    {"sprmdiscount", 0, T, 0, "", 0, 0},
    {"sprmclient", 0, T, 0, "", 0, 0},
    {"sprmcard", 0, T, 0, "", 0, 0},
    {"sprmdiscount_schem", 0, T, 0, "", 0, 0},
    {"sprequipment", 0, T, 0, "", 0, 0},
    {"spreqprofiles", 0, T, 0, "", 0, 0},
    {"sprexchangeservice", 0, T, 0, "", 0, 0},
    {"sprexchangenodes", 0, T, 0, "", 0, 0},
    {"sprdimcomb", 0, T, 0, "", 0, 0},
    {"sprviewpoints", 0, T, 0, "", 0, 0},
    {"blankovar_functions", 0, T, 0, "", 0, 0},
    {"blankovar_templates", 0, T, 0, "", 0, 0},
    {"usergroups", 0, T, 0, "", 0, 0},
    {"username", 0, T, 0, "", 0, 0},
    {"reg_c001", 0, T, 0, "", 0, 0},
    {"current_sales", 0, T, 0, "", 0, 0},
    {"sprnncen", 0, T, 0, "", 0, T},
    {"reg008", 0, T, 0, "change_cena=1", 0, T},
    {"sprrmkschem", 0, T, 0, "", 0, 0},
    {"sprbonus", 0, T, 0, "", 0, 0},
    {"sprconcepts", 0, T, 0, "", 0, 0},
    {"specmcard_turnover", 1, T, 0, "", 0, 0},
    {"specmcard_counters", 1, T, 0, "", 0, 0},
    {"specmcard_bonus", 1, T, 0, "", 0, 0},
    {"specmdiscount", 1, T, 0, "", 0, 0},
    {"specmcard", 1, T, 0, "", 0, 0},
    {"specmdiscount_schem", 1, T, 0, "", 0, 0},
    {"spectree_acc", 2, T, 0, "", 0, 0},
    {"specdimcomb", 1, T, 0, "", 0, 0},
    {"specviewpoints_acn", 1, T, 0, "", 0, 0},
    {"specviewpoints_bfn", 1, T, 0, "", 0, 0},
    {"specviewpoints_cnt", 1, T, 0, "", 0, 0},
    {"specviewpoints_col", 1, T, 0, "", 0, 0},
    {"specviewpoints_com", 1, T, 0, "", 0, 0},
    {"specviewpoints_crf", 1, T, 0, "", 0, 0},
    {"specviewpoints_def", 1, T, 0, "", 0, 0},
    {"specviewpoints_dsc", 1, T, 0, "", 0, 0},
    {"specviewpoints_exp", 1, T, 0, "", 0, 0},
    {"specviewpoints_fld", 1, T, 0, "", 0, 0},
    {"specviewpoints_flt", 1, T, 0, "", 0, 0},
    {"specviewpoints_obj", 1, T, 0, "", 0, 0},
    {"specviewpoints_prn", 1, T, 0, "", 0, 0},
    {"specviewpoints_sts", 1, T, 0, "", 0, 0},
    {"blankovar_temp_inter", 1, T, 0, "", 0, 0},
    {"specrmkschem", 1, T, 0, "", 0, 0},
    {"sprres_g_edlist", 1, T, 0, "", 0, 0},
    {"sprres_g_mplist", 1, T, 0, "", 0, 0},
    {"sprres_g_prnlist", 1, T, 0, "", 0, 0},
    {"sprres_g_templatefld", 1, T, 0, "", 0, 0},
    {"sprres_gdlist", 1, T, 0, "", 0, 0},
    {"spredn", 0, T, 0, "", 0, 0},
    {"sprfirm", 0, T, 0, "", 0, 0},
    {"sprskl", 0, T, 0, "", 0, 0},
    {"spredn_f", 1, T, 0, "", 0, 0},
    {"sprfirm_licenses", 1, T, 0, "", 0, 0},
    {"sprfirm_titles", 1, T, 0, "", 0, 0},
    {"sprrsfirm", 1, T, 0, "", 0, 0},
    {"sprrs", 0, T, 0, "", 0, 0},
    {"speceqprofiles", 1, T, 0, "", 0, 0},
    {"sprbank", 0, T, 0, "", 0, 0},
    {"frontol__tranzt", 0, 0, T, "", 0, 0},
    {"chequelist", 0, 0, T, "", 0, 0},
    {"chequespec", 1, 0, T, "", 0, 0},
    {"chequebarcodes", 2, 0, T, "", 0, 0},
    {"", 0, 0, 0, "", 0, 0},
};

const CRMKCatalogueEntry* FindCatalogueEntry(const char* name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    for (const CRMKCatalogueEntry* e = kRMKCatalogue; *e->name; ++e)
        if (CString(e->name).CompareNoCase(name) == 0)
            return e;
    return nullptr;
}

namespace {

std::mutex g_catalogueLock;  // a recursive use never happens: callers take it once
// Null, or complete for the whole catalogue once the lock is released: a fill that fails part way
// drops the tree.
CBTree* g_layouts = nullptr;
// Grows by one table at a time, on the first request for that table's relations.
CBTree* g_relations = nullptr;

void DeleteTable(void* value, void*)
{
    delete static_cast<CTable*>(value);
}

// The free callback hands stored tables to DeleteTable, so a cache owns what is put into it. Gives
// null when memory runs out.
CBTree* NewCache()
{
    CBTree* tree = new (std::nothrow) CBTree();
    if (tree) {
        tree->SetCompareMode(2);
        tree->SetFreeCallback(DeleteTable, nullptr);
    }
    return tree;
}

// A tree that has not been created counts as a miss, so lookups made before the first fill return
// null. The name is only borrowed for the search; the cast is there because the key's data pointer
// is not const.
CTable* FindIn(CBTree* tree, const char* name)
{
    if (!tree || !name || !*name)
        return nullptr;
    CBTreeNode key{.type = CBTreeNode::kTextNoCase,
                   .data = const_cast<char*>(name),
                   .size = static_cast<int32_t>(std::strlen(name))};
    CBTreeNode* node = nullptr;
    if (!tree->Find(&key, nullptr, &node))
        return nullptr;
    return static_cast<CTable*>(node->value);
}

// Takes over the table whatever the outcome: a failed insert deletes it here, so the caller must
// neither use nor delete it after false.
bool Store(CBTree* tree, const char* name, CTable* table)
{
    CBTreeNode key{.type = CBTreeNode::kTextNoCase,
                   .data = const_cast<char*>(name),
                   .size = static_cast<int32_t>(std::strlen(name)),
                   .value = table};
    if (tree->Insert(&key))
        return true;
    delete table;
    return false;
}

CString QueryError(const CTable& table)
{
    return table.GetErrorText() + " " + table.GetSqlText();
}

// Must be called with the catalogue lock held, since it tests and assigns g_layouts without
// locking.
bool FillLayouts(CDatabase* database, CString& error)
{
    if (g_layouts)
        return true;
    g_layouts = NewCache();
    if (!g_layouts) {
        error = "<new CBTree( ) in rmk_cln_checkTables failed>";
        return false;
    }
    for (const CRMKCatalogueEntry* e = kRMKCatalogue; *e->name; ++e) {
        auto* table = new CTable();
        // With FMTONLY on, SQL Server returns the columns of the result but no rows, so even a
        // huge table is probed cheaply. It is switched off again so that later queries on the
        // connection return data.
        const CString sql = CString("SET FMTONLY ON; SELECT * FROM ") + e->name + "; SET FMTONLY OFF";
        if (!table->CreateFromQuery(sql, database, nullptr, true) || !table->IsTableOpen()) {
            error = QueryError(*table);
            if (error.IsBlank())
                error = CString("<no columns in ") + e->name + ">";
            // This table has not reached the tree yet and needs its own delete; the tables stored
            // earlier go with the tree.
            delete table;
            delete g_layouts;
            g_layouts = nullptr;
            return false;
        }
        table->GoTop();
        if (!Store(g_layouts, e->name, table)) {
            error = "<insufficient memory to complete operation>";
            delete g_layouts;
            g_layouts = nullptr;
            return false;
        }
    }
    return true;
}

}  // namespace

// Hold this from the lookup until the work with the returned table is finished, because its record
// position is shared by all users. Calling a function that locks by itself in between would
// deadlock.
void LockExchangeCatalogue()
{
    g_catalogueLock.lock();
}

void UnlockExchangeCatalogue()
{
    g_catalogueLock.unlock();
}

bool rmk_cln_checkTables(CDatabase* database, CString& error)
{
    std::lock_guard<std::mutex> hold(g_catalogueLock);
    return FillLayouts(database, error);
}

bool rmk_cln_checkRTLTables(CDatabase* database, const char* table, CString& error)
{
    std::lock_guard<std::mutex> hold(g_catalogueLock);
    // The layouts come first because the filter below looks children up in them. FillLayouts is
    // called directly, as rmk_cln_checkTables would take the held mutex a second time.
    if (!FillLayouts(database, error))
        return false;
    if (!g_relations && !(g_relations = NewCache())) {
        error = "<new CBTree( ) in rmk_cln_checkRTLTables failed>";
        return false;
    }
    if (FindIn(g_relations, table))
        return true;
    // The table name is a catalogue name here (callers pass nothing else).
    auto* relations = new CTable();
    // A table's relation to itself is left out, so a table is never listed as its own child.
    const CString sql = CString("SELECT rtname AS name, cond_ex FROM trelations WHERE tname= '") +
                        SqlEscapeText(table) + "' AND rtname <> '" + SqlEscapeText(table) + "'";
    if (!relations->CreateFromQuery(sql, database, nullptr, true)) {
        error = QueryError(*relations);
        delete relations;
        return false;
    }
    // Children that are not catalogue tables, or are top-level tables, are
    // never followed.
    const int count = relations->GetRecCount();
    for (int i = relations->GoTop(); i < count && !relations->IsEof(); i = relations->Skip(1)) {
        CString child = relations->GetFieldText(0);
        // Trailing blanks, as a fixed-width column pads them, would make the name miss its
        // catalogue entry.
        child.TrimRight();
        const CRMKCatalogueEntry* entry = FindCatalogueEntry(child);
        // For example, a child spectree (kind 1) stays in the list, while sprclient (kind 0) is
        // dropped even when trelations names it.
        if (!FindIn(g_layouts, child) || !entry || entry->kind == 0)
            relations->Delete();
    }
    relations->GoTop();
    // A table without children is stored too, as an empty list, so it is not queried again. On
    // failure Store has already deleted the list.
    if (!Store(g_relations, table, relations)) {
        error = "<insufficient memory to complete operation>";
        return false;
    }
    return true;
}

// The cache keeps ownership: the pointer must not be deleted and dies with ResetExchangeCatalogue.
// Rewinding moves the shared record position, which is why the caller needs the lock even for
// reading.
CTable* GetTableLayout(const char* table)
{
    CTable* found = FindIn(g_layouts, table);
    if (found)
        found->GoTop();
    return found;
}

CTable* GetTableRelations(const char* table)
{
    CTable* found = FindIn(g_relations, table);
    if (found)
        found->GoTop();
    return found;
}

// Locks by itself, so it must not be called between LockExchangeCatalogue and
// UnlockExchangeCatalogue. The array stays usable after the lock is released, and count is 0
// whenever null is returned.
TableFieldDescriptor* GetTableFields(const char* table, int& count)
{
    std::lock_guard<std::mutex> hold(g_catalogueLock);
    count = 0;
    CTable* layout = FindIn(g_layouts, table);
    if (!layout)
        return nullptr;
    const int n = layout->GetFieldCount();
    // A layout without fields still gets a one-element array, so null means not cached or out of
    // memory, and count alone tells how many elements are filled.
    auto* fields = new (std::nothrow) TableFieldDescriptor[n > 0 ? n : 1];
    if (!fields)
        return nullptr;
    for (int i = 0; i < n; ++i)
        fields[i] = *layout->GetFieldInfo(i);
    count = n;
    return fields;
}

// Pointers obtained earlier from the two getters dangle after this. Null caches are fine here, and
// the next rmk_cln_ call fills them anew.
void ResetExchangeCatalogue()
{
    std::lock_guard<std::mutex> hold(g_catalogueLock);
    delete g_layouts;
    g_layouts = nullptr;
    delete g_relations;
    g_relations = nullptr;
}

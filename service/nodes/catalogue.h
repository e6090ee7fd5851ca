// The exchanged-table catalogue: which tables travel between nodes, which
// only as children of another table's rows, in which direction, and the
// process-wide caches of their column layouts and child relations, shared
// by the unload and load workers under one lock.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

class CDatabase;
class CTable;
struct TableFieldDescriptor;

struct CRMKCatalogueEntry {
    const char* name;
    int32_t kind;  // 0 top-level; 1 or 2 reached only as a child
    uint8_t dir1;  // unloaded when the direction flag is 1
    uint8_t dir0;  // unloaded when the direction flag is 0
    const char* condition;
    uint8_t forceAll;
    uint8_t goodsData;
};

// The 79 entries in order, ended by an entry with an empty name.
extern const CRMKCatalogueEntry kRMKCatalogue[];
// The entry of that table (case-insensitive), or null: names from a
// received file are taken only when they are catalogue tables.
const CRMKCatalogueEntry* FindCatalogueEntry(const char* name);

// Fills the layout cache on first use; false with the error text when a
// table's column probe fails (the cache is then discarded, so the next call
// tries again).
bool rmk_cln_checkTables(CDatabase* database, CString& error);
// The layout cache and the table's relation list.
bool rmk_cln_checkRTLTables(CDatabase* database, const char* table, CString& error);
// Cached tables positioned on their first record, or null.
CTable* GetTableLayout(const char* table);
CTable* GetTableRelations(const char* table);
// Copies of the table's field descriptors (delete[] by the caller), or null.
TableFieldDescriptor* GetTableFields(const char* table, int& count);
void LockExchangeCatalogue();
void UnlockExchangeCatalogue();
// Drops both caches (tests: a schema changed under a running process).
void ResetExchangeCatalogue();

// Filling a list box from a data source: from a reference book, from a
// source list and from a query. The list box, the combo box (through its
// drop-down list) and their automation objects fill through these. Every
// fill appends: the rows already in the list stay.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

class CCListBox;
class CDataSource;
class CGWnd;
struct ListSourceRecord;

// Each fill: the given data source, else the list's own (none: false, the
// list unchanged); a blank branch is the data source's own branch; the
// column count becomes 2; each row appends an item with the name in column
// 0 and the code in column 1; then item 0 is selected without notice and
// the bound column becomes 1. False when the data source fails (the list
// keeps its rows, the column count stays 2).
//
// The reference book and the source list place their empty row themselves
// (the data source puts it first); the query fill appends it after the rows.
bool FillListFromSpr(CCListBox* list, const char* branch, const char* source, const char* context, int32_t contextType,
                     const char* emptyText, const char* emptyCode, const char* order, const char* condition,
                     const char* nameField, CDataSource* dataSource);
bool FillSourceList(CCListBox* list, const char* branch, uint32_t sourceType, const char* source,
                    const char* parameters, CDataSource* dataSource);
// The fields are the code and name fields ("code" and "name" when blank).
bool FillListFromQuery(CCListBox* list, const char* branch, const char* query, const char* codeField,
                       const char* nameField, const char* emptyText, const char* emptyCode, CDataSource* dataSource);

// The fills a pending description asks for, when its source type is not 0
// and its source not blank: with bit 128 the source and *branchList are
// evaluated as text expressions by the window's evaluator (and keep the
// results), then bit 4 (query), bit 1 (reference book) and bit 2 (source
// list), each appending, with the window's data source.
void FillFromListSource(CCListBox* list, CGWnd* window, ListSourceRecord* record, CString* branchList);

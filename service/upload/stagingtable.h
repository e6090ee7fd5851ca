// The staging table of an upload worker: one row per sold, returned or
// cancelled goods line of a cycle, written by the passes and read by the
// posting. Its name is the mode's "##" prefix and a unique name; on SQL
// Server it is a global temporary table, on PostgreSQL an ordinary table
// that its worker drops (and sweeps, when a crashed run left one behind).
#pragma once

#include "core/text/cstring.h"
#include "service/upload/uploadtypes.h"

class CDatabase;

const char* StagingPrefix(EQUploadMode mode);
// The prefix followed by a unique name.
CString MakeStagingTableName(EQUploadMode mode);
// "CREATE TABLE\t" + name + the column list.
CString StagingCreateSql(const char* name);
// An index of the table by the columns that find a document's lines and
// each line's barcode rows (the posting asks once per line).
CString StagingIndexSql(const char* name);
// An index of the table by register and cheque: the lines that payments,
// clients and cancellations of the passes change.
CString StagingChequeIndexSql(const char* name);
// An index of the table by shift and register: the lines that shift
// closes date.
CString StagingShiftIndexSql(const char* name);
// PostgreSQL only: leaves room on the table's pages for rows rewritten in
// place.
void TuneStagingTable(CDatabase* database, const char* name);
// Drops the tables of the mode's prefix that the server keeps (PostgreSQL
// only: SQL Server drops its global temporary tables itself).
void SweepStagingTables(CDatabase* database, EQUploadMode mode);

/*
 * Supplies the names and SQL text for an upload worker's staging table and runs two PostgreSQL
 * housekeeping steps. The mode picks a prefix, MakeStagingTableName adds a unique part, and that
 * name goes into the create, index and tuning functions. The SQL builders only return text, while
 * TuneStagingTable and SweepStagingTables execute theirs and do nothing for a null database or
 * another dialect. The sweep finds tables by the same prefix, so a table named another way is not
 * found.
 */
#include "service/upload/stagingtable.h"

#include <vector>

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"

namespace {

// The leading space separates the list from the table name. alcocode and identity_column have no
// default, so an insert that omits them leaves NULL; identity_column is a plain int that the
// server does not number.
const char* const kColumns =
    " (date datetime DEFAULT '', kkm int DEFAULT 0, doccode char(3) DEFAULT '', docid int DEFAULT 0, "
    "ndok char(20) DEFAULT '', nn char(10) DEFAULT '', s_code char(10) DEFAULT '', nnname varchar(250) DEFAULT '', "
    "inouttype varchar(15) DEFAULT '', kkmcode char(3) DEFAULT '', manager varchar(250) DEFAULT '', "
    "kkmlist char(3) DEFAULT '', ed char(15) DEFAULT '', kodn char(2) DEFAULT '', kolp float DEFAULT 0, "
    "type char(3) DEFAULT '', posnumber int DEFAULT 0, mol char(7) DEFAULT '', sklad char(3) DEFAULT '', "
    "mol_d char(7) DEFAULT '', ksnum int DEFAULT 0, sklad_d char(3) DEFAULT '', fr_code int DEFAULT 0, "
    "chnum int DEFAULT 0, barcode varchar(max) DEFAULT '', summa float DEFAULT 0, cena float DEFAULT 0, "
    "summasale float DEFAULT 0, summabn float DEFAULT 0, firm char(7) DEFAULT '', client char(7) DEFAULT '', "
    "contract char(10) DEFAULT '', gtd char(30) DEFAULT '', date_ex datetime DEFAULT '', kskod char(3) DEFAULT '', "
    "note varchar(250) DEFAULT '', z_date datetime DEFAULT '', ecrsession int DEFAULT 0, "
    "aspectValue1 int DEFAULT 0, aspectValue2 int DEFAULT 0, aspectValue3 int DEFAULT 0, "
    "aspectValue4 int DEFAULT 0, aspectValue5 int DEFAULT 0, alcocode varchar(250), identity_column int)";

}  // namespace

const char* StagingPrefix(EQUploadMode mode)
{
    switch (mode) {
    case EQUploadMode::Odbc: return "##t_uploadodbckkm";
    case EQUploadMode::Profiles: return "##t_uploadprofilekkm";
    case EQUploadMode::Files: break;
    }
    // Files leaves the switch by its break, so this return also serves a value outside the enum.
    return "##t_uploadfilekkm";
}

CString MakeStagingTableName(EQUploadMode mode)
{
    return CString(StagingPrefix(mode)) + MakeUniqueName(nullptr);
}

CString StagingCreateSql(const char* name)
{
    return CString("CREATE TABLE\t") + name + kColumns;
}

CString StagingIndexSql(const char* name)
{
    // Each call makes a fresh index name, so the indexes of one table, or of several workers'
    // tables, do not clash.
    return "CREATE INDEX ix" + MakeUniqueName(nullptr) + " ON " + name + " ( doccode, docid, nn )";
}

CString StagingChequeIndexSql(const char* name)
{
    return "CREATE INDEX ix" + MakeUniqueName(nullptr) + " ON " + name + " ( chnum, kkmcode )";
}

CString StagingShiftIndexSql(const char* name)
{
    return "CREATE INDEX ix" + MakeUniqueName(nullptr) + " ON " + name + " ( ecrsession, kkmcode )";
}

void TuneStagingTable(CDatabase* database, const char* name)
{
    if (!database || database->GetDialect() != tsql::Dialect::PostgreSQL)
        return;
    // Payments and shift closes rewrite staged rows in place; room on each
    // page lets PostgreSQL do that without new index entries.
    database->ExecuteSQL(CString("ALTER TABLE ") + name + " SET (fillfactor = 60)");
}

void SweepStagingTables(CDatabase* database, EQUploadMode mode)
{
    if (!database || database->GetDialect() != tsql::Dialect::PostgreSQL)
        return;
    // Names are kept in lower case; '_' and '#' are plain characters here.
    CString prefix(StagingPrefix(mode));
    prefix = prefix.Lower();
    CTable table;
    // For Files the condition is left(tablename, 17) = '##t_uploadfilekkm'. No mode's prefix
    // begins another's, so one mode's sweep leaves the other modes' tables alone. Within its mode
    // it takes every match, including a table in use.
    const CString sql = "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND left(tablename, " +
                        IntToString(prefix.GetLength()) + ") = '" + prefix + "'";
    if (!table.CreateFromQuery(sql, database, nullptr, true))
        return;
    // The names are copied out first, so the drops do not run in the middle of walking the query's
    // rows.
    std::vector<CString> names;
    const int count = table.GetRecCount();
    for (int i = table.GoTop(); i < count && i >= 0; i = table.Skip(1))
        names.push_back(table.GetFieldText(0));
    for (const CString& name : names)
        database->ExecuteSQL("DROP TABLE " + name);
}

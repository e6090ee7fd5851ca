// The T-SQL keyword lists and styles of the code editor: what the editor
// shows when a script asks for SQL colouring on top of the current lexer.
#include "ui/editor/editorsetup.h"
#include "ui/editor/lexer_mssql.h"
#include "ui/editor/scisend.h"

#include "platform/gdi/wingdi.h"

// Holds the T-SQL words and colours and sends them to an editor window. The position of a string
// in the array is the list number that WordStyle in lexer_mssql.cpp asks for, so reordering the
// strings would change the colours. SetupEditorSqlKeywords sends the lists first and then one
// style per row of kSqlStyles. Words must be in lower case, because the lexer lowers the
// document's word before it looks it up. Within a list, each source line but the last ends in a
// blank, since adjacent literals are joined and two words would otherwise merge.
const char* const kEditorSqlKeywords[7] = {
    // 0: statements and reserved words.
    "add all alter and any as asc authorization backup begin between break browse bulk by cascade case check "
    "checkpoint close clustered coalesce collate column commit compute constraint contains containstable continue "
    "convert create cross current current_date current_time current_timestamp current_user cursor database dbcc "
    "deallocate declare default delete deny desc disk distinct distributed double drop dump else end errlvl escape "
    "except exec execute exists exit external fetch file fillfactor for foreign freetext freetexttable from full "
    "function goto grant group having holdlock identity identity_insert identitycol if in index inner insert "
    "intersect into is join key kill left like lineno load merge national nocheck nonclustered not null nullif of "
    "off offsets on open opendatasource openquery openrowset openxml option or order outer over percent pivot plan "
    "precision primary print proc procedure public raiserror read readtext reconfigure references replication "
    "restore restrict return revert revoke right rollback rowcount rowguidcol rule save schema securityaudit select "
    "session_user set setuser shutdown some statistics system_user table tablesample textsize then to top tran "
    "transaction trigger truncate try_convert tsequal union unique unpivot update updatetext use user values "
    "varying view waitfor when where while with within writetext",
    // 1: data types.
    "bigint binary bit char cursor date datetime datetime2 datetimeoffset decimal float geography geometry "
    "hierarchyid image int money nchar ntext numeric nvarchar real smalldatetime smallint smallmoney sql_variant "
    "sysname table text time timestamp tinyint uniqueidentifier varbinary varchar xml",
    // 2: system tables and views.
    "sysobjects syscolumns sysindexes systypes sysusers sysdatabases syscomments sysconstraints sysreferences "
    "sysprocesses syslogins sysfiles sysforeignkeys sysdepends syspermissions sysprotects",
    // 3: global variables.
    "@@connections @@cpu_busy @@cursor_rows @@datefirst @@dbts @@error @@fetch_status @@identity @@idle "
    "@@io_busy @@langid @@language @@lock_timeout @@max_connections @@max_precision @@nestlevel @@options "
    "@@pack_received @@pack_sent @@packet_errors @@procid @@remserver @@rowcount @@servername @@servicename "
    "@@spid @@textsize @@timeticks @@total_errors @@total_read @@total_write @@trancount @@version",
    // 4: functions.
    "abs acos ascii asin atan atn2 avg cast ceiling char charindex choose concat cos cot count datalength dateadd "
    "datediff datefromparts datename datepart day degrees difference eomonth exp floor format getdate getutcdate "
    "ident_current ident_incr ident_seed iif isdate isnull isnumeric left len log log10 lower ltrim max min month "
    "nchar newid object_id object_name patindex pi power quotename radians rand replace replicate reverse right "
    "round rtrim sign sin soundex space sqrt square str stuff substring sum switchoffset sysdatetime "
    "sysdatetimeoffset sysutcdatetime tan todatetimeoffset unicode upper year",
    // 5: stored procedures.
    "sp_addlogin sp_adduser sp_columns sp_configure sp_depends sp_droplogin sp_dropuser sp_executesql sp_help "
    "sp_helpdb sp_helpindex sp_helptext sp_lock sp_password sp_rename sp_spaceused sp_tables sp_who xp_cmdshell",
    // 6: word operators.
    "all and any between exists in like not or some",
};

namespace {

// One row of kSqlStyles: the style number the lexer writes into the document, the text colour, and
// the weight, which goes out in a message of its own.
struct SqlStyle {
    int style;
    COLORREF fore;
    bool bold;
};

// The rows cover the styles ColouriseMsSql writes except kMsSqlDefault, so blanks and unmatched
// bytes keep the look that was set elsewhere. A style added to the lexer needs a row here to get
// its colour.
const SqlStyle kSqlStyles[] = {
    {kMsSqlComment, RGB(0, 128, 0), false},       {kMsSqlLineComment, RGB(0, 128, 0), false},
    {kMsSqlNumber, RGB(0, 0, 0), false},          {kMsSqlString, RGB(255, 0, 0), false},
    {kMsSqlOperator, RGB(128, 128, 128), false},  {kMsSqlIdentifier, RGB(0, 0, 0), false},
    {kMsSqlVariable, RGB(0, 90, 97), false},      {kMsSqlColumnName, RGB(128, 0, 128), false},
    {kMsSqlStatement, RGB(0, 0, 240), true},      {kMsSqlDataType, RGB(0, 0, 128), true},
    {kMsSqlSystemTable, RGB(0, 128, 128), false}, {kMsSqlGlobalVariable, RGB(236, 72, 236), false},
    {kMsSqlFunction, RGB(128, 0, 128), true},     {kMsSqlStoredProcedure, RGB(128, 0, 0), false},
};

}  // namespace

// Lists 0 to 6 are overwritten in the editor, among them 1 to 3, which otherwise carry the
// concepts, constants and functions from the database. Lists 7 to 10 are not touched, and the
// strings behind EditorWordList stay as they were.
void SetupEditorSqlKeywords(HWND editor)
{
    if (!editor)
        return;
    // The bound must match the size of kEditorSqlKeywords; the strings are static, so the pointers
    // stay valid.
    for (int list = 0; list < 7; ++list)
        Sci(editor, SCI_SETKEYWORDS, list, reinterpret_cast<LPARAM>(kEditorSqlKeywords[list]));
    for (const SqlStyle& row : kSqlStyles) {
        EditorSetStyle(editor, row.style, row.fore, RGB(255, 255, 255), 0, nullptr);
        // Sent for false as well, so a style that was bold under earlier settings becomes regular
        // again.
        Sci(editor, SCI_STYLESETBOLD, row.style, row.bold);
    }
}

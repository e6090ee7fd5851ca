// CDataSource::BuildFolderTree: the items of a dictionary the current user
// may see. The user's settings, group and viewpoint and the dictionary's
// table come from the own database; the suitable context and tree of the
// viewpoint, and the tree's rights, from the branch. Every code and text
// read goes into the query escaped. (The statement's pieces were stored
// apart, separated by white space: one blank stands between them here.)
#include "datasource/datasource.h"
#include "datasource/folderclause.h"

#include "core/cursor/datacursor.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/workers/branch.h"
#include "script/evaluate.h"

// Asks for the connection again to fetch its text, so the message reads as that text, a blank and
// the statement; without a usable connection a fixed text stands in its place.
bool CDataSource::QueryFailed(const char* branch, const char* sql)
{
    CBranchConnection* c = GetBranchConnection(branch);
    m_source.m_errorText = c ? c->m_errorText : CString("Нет соединения с филиалом");
    m_source.m_errorText += " ";
    m_source.m_errorText += sql;
    m_source.m_failed = true;
    return false;
}

bool CDataSource::BuildFolderTree(const char* branch, const char* dictionary, const char* callContext, bool contextType,
                                  const char* emptyText, const char* emptyCode, const char* orderBy,
                                  const char* condition, const char* nameField, void* evaluator, CTable* table,
                                  CDataCursor* cursor)
{
    // Emptied first, so that a failure before the statement is built does not leave the query of
    // an earlier call; a failure while running it leaves the new text in place.
    m_folderQuery.Empty();
    if (!callContext)
        return false;
    const CString own = m_branchCode;
    const CString name = IsBlankText(nameField) ? CString("name") : CString(nameField);
    const CString order = IsBlankText(orderBy) ? CString("name") : CString(orderBy);
    // With contextType set, "FORM" becomes "DFORM" and "SFORM" becomes "SSFORM"; without it the
    // prefix is "S" whatever the text.
    const CString kind = CString(contextType && callContext[0] != 'S' ? "D" : "S") + SqlEscapeText(callContext);
    const CString code = SqlEscapeText(dictionary ? dictionary : "");

    // The user's settings, group and viewpoint, and the dictionary's table.
    bool showUnavailable = false;
    const char* sql = "SELECT value_ FROM userprop WHERE user_= SUSER_SNAME( ) AND prop_= 'NOTAVAIL'";
    if (!QueryFlagOnBranch(own, sql, &showUnavailable, nullptr, 0, false))
        return QueryFailed(own, sql);
    CString group, viewpoint, header, key;
    sql = "SELECT group_ FROM username WHERE code = SUSER_SNAME( )";
    if (!QueryFieldOnBranch(own, sql, &group, nullptr, 0, false))
        return QueryFailed(own, sql);
    sql = "SELECT dbo.fn_getdefaultviewpoint( )";
    if (!QueryFieldOnBranch(own, sql, &viewpoint, nullptr, 0, false))
        return QueryFailed(own, sql);
    const CString tabs = "SELECT header, t_key FROM sprtabs WHERE code= '" + code + "'";
    if (!QueryFieldOnBranch(own, tabs, &header, "header", 0, false) ||
        !QueryFieldOnBranch(own, tabs, &key, "t_key", 0, false))
        return QueryFailed(own, tabs);
    group = SqlEscapeText(group);
    // BuildFolderConditions puts the viewpoint into a script variable, where escaped text would be
    // a different value, so the raw text is kept beside the escaped one.
    const CString rawViewpoint = viewpoint;
    viewpoint = SqlEscapeText(viewpoint);

    CString conditions = " folder = 0 ";
    if (!showUnavailable)
        conditions += " AND notavail= 0";

    // Without a viewpoint, or a suitable context for it, no tree is consulted and the items are
    // limited only by the folder and availability tests and the caller's condition.
    if (!viewpoint.IsBlank()) {
        const CString contextSql =
            "SELECT dbo.fn_getsuitablecontext ( '" + viewpoint + "', '" + kind + "', '" + code + "' )";
        CString context;
        if (!QueryFieldOnBranch(branch, contextSql, &context, nullptr, 0, false))
            return QueryFailed(branch, contextSql);
        if (!context.IsBlank()) {
            const CString treeSql =
                "SELECT dbo.fn_getsuitabletree( '" + viewpoint + "', '" + kind + "', 'SPR', '" + code + "' )";
            CString tree;
            if (!QueryFieldOnBranch(branch, treeSql, &tree, nullptr, 0, false))
                return QueryFailed(branch, treeSql);
            const CString rawTree = tree;
            tree = SqlEscapeText(tree);
            const CString permSql = "SELECT f_folderperm FROM sprtree WHERE code = '" + tree + "'";
            bool folderPermission = false;
            if (!QueryFlagOnBranch(branch, permSql, &folderPermission, nullptr, 0, false))
                return QueryFailed(branch, permSql);
            // First way in: the item stands in the tree and, when the tree uses folder rights, its
            // parent folder has a row for the user's group with viewitems = 1.
            conditions += " AND (identity_column IN (SELECT ic FROM spectree WHERE code= '" + tree + "'";
            if (folderPermission)
                conditions += " AND parent IN (SELECT ic FROM spectree_acc WHERE code= '" + tree + "' AND usergroup='" +
                              group + "' AND viewitems = 1)";
            // Second way in: the item is not placed in the tree, but the tree has an fother folder
            // the group may view. A rights row with ic 0 counts beside the folder's own, and the
            // highest wins: 0 and 1 give 1, while no row gives 0 and hides such items. The alias s
            // is the dictionary's table in the final statement.
            conditions += ") OR (EXISTS(SELECT * FROM spectree s2 WHERE code= '" + tree +
                          "' AND fother = 1 AND ISNULL((SELECT MAX(CONVERT(int, viewitems)) FROM spectree_acc "
                          "WHERE (ic = s2.identity_column OR ic = 0) AND usergroup='" +
                          group + "'), 0) = 1) AND NOT EXISTS(SELECT * FROM spectree WHERE code='" + tree +
                          "' AND ic= s.identity_column AND objtype= 'SPR' AND objcode= '" + code + "' AND folder= 0)))";
            if (evaluator) {
                // Folders with conditions keep only their items that meet them.
                CString folders;
                if (!BuildFolderConditions(this, branch, rawTree, rawViewpoint, static_cast<CEvaluate*>(evaluator),
                                           &folders))
                    return QueryFailed(branch, "SELECT cond_ex, read_txt, ic FROM spectree");
                // The clauses are joined with OR, which binds weaker than AND, so both sides need
                // their own parentheses.
                if (!folders.IsEmpty())
                    conditions = "(" + conditions + ") AND (" + folders + ")";
            }
        }
    }
    // Without the parentheses a caller's "a = 1 OR b = 2" would let rows past the tests above.
    if (!IsBlankText(condition))
        conditions = "( " + conditions + " ) AND ( " + CString(condition) + " )";
    // Column order matters: code and name must stay 0 and 1, since the extra row is written to the
    // cursor by position.
    m_folderQuery = "SELECT " + key + " AS code, " + name + " AS name, CONVERT(bit, 0) AS mark, identity_column FROM " +
                    header + " s WHERE " + conditions + " ORDER BY " + order;

    const bool extra = !IsBlankText(emptyText);
    // Table and cursor are filled by separate runs, so both may be given; with neither, the
    // statement is built but not run.
    if (table) {
        if (!ExecuteOnBranch(branch, m_folderQuery, table, false))
            return QueryFailed(branch, m_folderQuery);
        // Appended after the read, so ORDER BY does not move this row.
        if (extra) {
            table->AppendBlank();
            table->SetFieldTextByName("code", emptyCode ? emptyCode : "");
            table->SetFieldTextByName("name", emptyText);
        }
        table->GoTop();
    }
    if (cursor) {
        if (!QueryOnBranch(branch, m_folderQuery, cursor, false))
            return QueryFailed(branch, m_folderQuery);
        if (extra) {
            cursor->AppendBlank();
            cursor->SetText(0, emptyCode ? emptyCode : "");
            cursor->SetText(1, emptyText);
        }
        cursor->Go(0, true);
    }
    return true;
}

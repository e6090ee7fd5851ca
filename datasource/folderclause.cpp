/*
 * Reads the tree's conditional folder rows from the branch and turns each into an SQL text with
 * the evaluator, running the row's script first so that the condition can use what it set. The
 * tree and viewpoint must come unescaped: the tree is made literal here, and the viewpoint goes
 * into a variable, not into SQL.
 */
#include "datasource/folderclause.h"

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "datasource/datasource.h"
#include "script/evaluate.h"
#include "script/variables.h"

bool BuildFolderConditions(CDataSource* source, const char* branch, const char* tree, const char* viewpoint,
                           CEvaluate* evaluator, CString* clause)
{
    if (!source || !evaluator || !clause)
        return false;
    const CString code = SqlLiteralText(tree ? tree : "");
    const CString sql = "SELECT cond_ex, read_txt, ic\t\t\tFROM spectree \t\t\tWHERE code='" + code +
                        "' AND cond_ex <> '' AND folder= 1";
    CDataCursor rows;
    if (!source->QueryOnBranch(branch, sql.GetText(), &rows, false))
        return false;
    clause->Empty();
    if (!evaluator->PushState(true))
        return false;
    for (rows.Go(0); !rows.IsEof(); rows.Skip(1)) {
        // Each row starts with fresh variables, so the viewpoint has to be set again before its
        // script runs.
        evaluator->ResetVariables();
        CEvalValue point;
        point.SetString(viewpoint ? viewpoint : "");
        evaluator->GetLocals()->Set("_ТОЧКАЗРЕНИЯ", &point);
        const CString script = rows.GetText(1);
        if (!script.IsBlank())
            evaluator->Execute(script.GetText());
        CString condition;
        // A row that does not translate is passed over with continue, not return, so that PopState
        // still matches PushState.
        if (!evaluator->TranslateToSql(rows.GetText(0).GetText(), "s", condition) || condition.IsBlank())
            continue;
        if (!clause->IsEmpty())
            *clause += " OR ";
        *clause += "( ( SELECT parent FROM spectree WHERE code = '" + code +
                   "' AND \t\t\tic = s.identity_column AND "
                   "folder= 0 ) <> " +
                   IntToString(rows.GetInt(2)) + " OR " + condition + ")";
    }
    evaluator->PopState(true);
    return true;
}

/*
 * Appends rows from a data source to a list box, with each name in column 0 and its code in column
 * 1. FillFromListSource serves a finished description: it evaluates the source if asked and then
 * runs up to three fills. Each public fill gives the shared Fill template a loader that puts rows
 * into a cursor; Fill picks the data source and branch, appends the rows, selects the first one
 * and binds the code column. Selecting tells the form, whose script may destroy the list, so the
 * steps after it check that the list is still live.
 */
#include "forms/controls/listfill.h"

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/text/textutil.h"
#include "datasource/datasource.h"
#include "forms/controls/listsource.h"
#include "forms/events.h"
#include "script/evaluate.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/formslink.h"

namespace {

CDataSource* SourceFor(CCListBox* list, CDataSource* given)
{
    return given ? given : list->m_dataSource;
}

CString BranchFor(const char* branch, CDataSource* source)
{
    if (!IsBlankText(branch))
        return CString(branch);
    return source->GetBranchCode();
}

// Appends one item per row: the name in column 0, the code in column 1.
void AppendRows(CCListBox* list, CDataCursor* cursor, const char* codeField, const char* nameField)
{
    const int code = cursor->FindField(codeField);
    const int name = cursor->FindField(nameField);
    const int count = cursor->GetRecordCount();
    // BeginBulkAdd and EndBulkAdd must stay paired, so a full list skips rows with continue
    // instead of leaving the function. A field that the cursor lacks has a negative index and
    // gives an empty text.
    list->BeginBulkAdd();
    for (int row = 0; row < count; ++row) {
        cursor->Go(row, false);
        if (!list->AddItem(name >= 0 ? cursor->GetText(name).GetText() : "", 0))
            continue;  // the list is full: the row is dropped
        list->SetItemText(code >= 0 ? cursor->GetText(code).GetText() : "", list->GetCount() - 1, 1);
    }
    list->EndBulkAdd();
}

void AppendEmptyRow(CCListBox* list, const char* emptyText, const char* emptyCode)
{
    if (IsBlankText(emptyText) && IsBlankText(emptyCode))
        return;
    if (list->AddItem(emptyText ? emptyText : "", 0))
        list->SetItemText(emptyCode ? emptyCode : "", list->GetCount() - 1, 1);
}

// Item 0 selected without the user's notice; the form learns of it as a
// change made by the program.
void SelectFirst(CCListBox* list)
{
    list->SetCurSel(0, false);
    list->EnsureVisible();
    if (list->m_ownerForm)
        FireWindowEvent(list->m_ownerForm, kEventProgrammaticChange, list);
}

void BindCode(CCListBox* list)
{
    // After SelectFirst the form's script may have destroyed the list or cut its columns, hence
    // both tests.
    if (IsLiveObject(list) && list->GetColumnCount() > 1)
        list->m_searchColumn = 1;
}

// The frame every fill shares: the data source and branch, two columns,
// the rows the data source puts into a cursor appended, the first row
// selected and the code column bound (`selectFirst`: the query fill selects
// before it binds, the others bind first).
template <class Load>
bool Fill(CCListBox* list, CDataSource* dataSource, const char* branch, const char* codeField, const char* nameField,
          const char* emptyText, const char* emptyCode, bool selectFirst, Load load)
{
    if (!list)
        return false;
    CDataSource* ds = SourceFor(list, dataSource);
    if (!ds)
        return false;
    const CString onBranch = BranchFor(branch, ds);
    list->SetColumnCount(2);
    CDataCursor cursor;
    if (!load(ds, onBranch.GetText(), &cursor))
        return false;
    AppendRows(list, &cursor, codeField, nameField);
    // Two nulls mean that the data source has placed the empty row already. The query fill passes
    // empty strings instead of nulls, so AppendEmptyRow is called and adds a row only if the text
    // or the code is not blank.
    if (emptyText || emptyCode)
        AppendEmptyRow(list, emptyText, emptyCode);
    // A script that hears the event of a query fill still sees the old bound column; after the
    // other fills it sees column 1.
    if (selectFirst) {
        SelectFirst(list);
        BindCode(list);
    } else {
        BindCode(list);
        SelectFirst(list);
    }
    // True even if the event's script destroyed the list, so a caller must check IsLiveObject
    // before using it again.
    return true;
}

}  // namespace

bool FillListFromSpr(CCListBox* list, const char* branch, const char* source, const char* context, int32_t contextType,
                     const char* emptyText, const char* emptyCode, const char* order, const char* condition,
                     const char* nameField, CDataSource* dataSource)
{
    return Fill(list, dataSource, branch, "code", "name", nullptr, nullptr, false,
                [&](CDataSource* ds, const char* onBranch, CDataCursor* cursor) {
                    // Any context type other than 0 counts as true, including the record's default
                    // of -1. nameField goes to the data source, while the cursor is still read
                    // through "code" and "name".
                    return ds->BuildFolderTree(onBranch, source, context, contextType != 0, emptyText, emptyCode, order,
                                               condition, nameField, list->m_evaluator, nullptr, cursor);
                });
}

bool FillSourceList(CCListBox* list, const char* branch, uint32_t sourceType, const char* source,
                    const char* parameters, CDataSource* dataSource)
{
    return Fill(list, dataSource, branch, "code", "name", nullptr, nullptr, false,
                [&](CDataSource* ds, const char* onBranch, CDataCursor* cursor) {
                    return ds->FillCodeNameList(onBranch, static_cast<int32_t>(sourceType), source, parameters,
                                                list->m_evaluator, nullptr, cursor);
                });
}

bool FillListFromQuery(CCListBox* list, const char* branch, const char* query, const char* codeField,
                       const char* nameField, const char* emptyText, const char* emptyCode, CDataSource* dataSource)
{
    // The query fill appends the empty row after the rows itself.
    return Fill(list, dataSource, branch, IsBlankText(codeField) ? "code" : codeField,
                IsBlankText(nameField) ? "name" : nameField, emptyText ? emptyText : "", emptyCode ? emptyCode : "",
                true, [&](CDataSource* ds, const char* onBranch, CDataCursor* cursor) {
                    return ds->QueryOnBranch(onBranch, query, cursor, false);
                });
}

void FillFromListSource(CCListBox* list, CGWnd* window, ListSourceRecord* record, CString* branchList)
{
    if (!list || !record || record->sourceType == 0 || record->source.IsBlank())
        return;
    // The data source and the branches are held in locals because a fill's event can destroy the
    // window, and with it the string behind branchList, before the next fill runs.
    CEvaluate* evaluator = window ? window->m_evaluator : nullptr;
    CDataSource* dataSource = window ? window->m_dataSource : nullptr;
    CString branches = branchList ? *branchList : CString();
    // Evaluated once, before the fills, so that all of them use the results. A type of 133 (128 +
    // 4 + 1) evaluates, then runs the query fill and the reference book fill; 128 alone fills
    // nothing. Without an evaluator the texts are used as they stand.
    if ((record->sourceType & kListSourceEvaluate) && evaluator) {
        record->source = evaluator->EvaluateString(record->source.GetText());
        branches = evaluator->EvaluateString(branches.GetText());
        if (branchList)
            *branchList = branches;
    }
    if (record->sourceType & kListSourceQuery)
        FillListFromQuery(list, branches.GetText(), record->source.GetText(), record->codeField.GetText(),
                          record->nameField.GetText(), record->emptyText.GetText(), record->emptyCode.GetText(),
                          dataSource);
    if ((record->sourceType & kListSourceBook) && IsLiveObject(list))
        FillListFromSpr(list, branches.GetText(), record->source.GetText(), record->context.GetText(),
                        record->contextType, record->emptyText.GetText(), record->emptyCode.GetText(),
                        record->order.GetText(), record->condition.GetText(), record->nameField.GetText(), dataSource);
    if ((record->sourceType & kListSourceList) && IsLiveObject(list))
        FillSourceList(list, branches.GetText(), record->sourceType, record->source.GetText(),
                       record->parameters.GetText(), dataSource);
}

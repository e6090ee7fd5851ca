// The tree's events and its fills: from the data source (the refresh), from
// a cursor, a query, a reference book's folder tree and a code-and-name
// list, and the identity load that ends creation.
#include <cstring>
#include <memory>

#include "core/cursor/datacursor.h"
#include "core/logs/errorlog.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "datasource/datasource.h"
#include "forms/events.h"
#include "forms/tree/treectrl.h"
#include "script/evaluate.h"
#include "ui/framework/menuitems.h"

namespace {

// Source kinds the tree reads.
constexpr uint32_t kSourceKindQuery = 0x04;
// A bit tested with &, so it combines with the query bit: kind 0x84 means the source text is first
// evaluated to a string, and that string is then run as a query.
constexpr uint32_t kSourceKindEvaluate = 0x80;

// Whether an item of the list (separated by any of `separators`) equals
// the text, ignoring case.
bool ListHas(const char* list, const char* separators, const CString& text)
{
    if (!list || !*list)
        return false;
    const CString wanted = text.Upper();
    CString item;
    // The loop also visits the terminating zero, so the last item is compared without a separator
    // after it. With "12, 7" and the separators ", " the items are "12", an empty one between
    // comma and space, then "7".
    for (const char* p = list;; ++p) {
        if (!*p || strchr(separators, *p)) {
            // Empty items are skipped, so adjacent separators do no harm and an empty text matches
            // nothing.
            if (!item.IsEmpty() && item.Upper() == wanted)
                return true;
            item.Empty();
            if (!*p)
                break;
        } else {
            item += *p;
        }
    }
    return false;
}

// A null or empty name gives -1. Callers test the index with >= 0 and treat a negative one as a
// column that is absent, so an optional field needs no separate flag.
int FieldOf(CDataCursor* cursor, const char* name)
{
    return name && *name ? cursor->FindField(name) : -1;
}

// The evaluator's current table is the cursor for the life of the scope.
class CurrentTableScope {
public:
    // The exchange hands back the previous table and its alias, which the destructor puts back.
    // Declare the scope after the cursor it points to: locals are destroyed in reverse order, so
    // the evaluator lets go of the cursor before the cursor dies. A null evaluator turns the scope
    // into a no-op.
    CurrentTableScope(CEvaluate* evaluator, CDataCursor* cursor) : m_evaluator(evaluator)
    {
        if (m_evaluator)
            m_previous = m_evaluator->ExchangeCurrentTable(cursor, nullptr, &m_alias);
    }
    ~CurrentTableScope()
    {
        if (m_evaluator)
            m_evaluator->ExchangeCurrentTable(m_previous, m_alias.GetText());
    }
    // A copy would restore the previous table a second time, possibly after another scope had set
    // its own.
    CurrentTableScope(const CurrentTableScope&) = delete;
    CurrentTableScope& operator=(const CurrentTableScope&) = delete;

private:
    CEvaluate* m_evaluator;
    CDataCursor* m_previous = nullptr;
    CString m_alias;
};

// Whether a text can stand inside a quoted literal of the batch.
bool IsBatchLiteral(const char* text, size_t maxLength)
{
    // Null passes here; BuildDictionaryBatch tests the code for null itself before asking.
    if (!text)
        return true;
    const size_t n = strlen(text);
    if (n > maxLength)
        return false;
    // A quote would end the literal early, and control characters such as line breaks are refused
    // as well. The cast to unsigned char matters where char is signed: without it bytes from 0x80
    // up, such as Cyrillic letters in a single-byte code page, would be negative and be refused
    // too.
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\'' || static_cast<unsigned char>(text[i]) < 0x20)
            return false;
    return true;
}

// The branch a query runs on: the data source's own for a blank list.
CString BranchOf(CDataSource* source, const char* branchList)
{
    return IsBlankText(branchList) ? source->GetBranchCode() : CString(branchList);
}

// Reports the failure to the data source, then returns the first text that is not blank: the
// source's own error, the cursor's error, or a general message. The result is therefore never
// blank.
CString QueryError(CDataSource* source, const char* branch, const CDataCursor& cursor)
{
    source->NoteBranchFailure(branch);
    if (!source->GetErrorText().IsBlank())
        return source->GetErrorText();
    if (!cursor.GetErrorText().IsBlank())
        return cursor.GetErrorText();
    return "Запрос не выполнен.";
}

}  // namespace

// ---- events ---------------------------------------------------------------

bool CTreeCtrl::FireNodeEvent(int event, int code, CTreeNode* node, int argc, int32_t b, CEvalValue* result)
{
    // Stays true when there is no live owner form, so the owner is still notified and the action
    // counts as accepted.
    bool accepted = true;
    CGWnd* receiver = m_ownerForm;
    if (receiver && IsLiveObject(receiver)) {
        // Handlers get -1 as the id when the event concerns no node.
        const int32_t id = node ? node->GetId() : -1;
        IDispatch* sender = GetWindowObject();
        const char* name = m_objectName.GetText();
        // The argument count picks the event's signature: 0 sends no arguments, 1 the node id,
        // anything else the node id and b. In the first two cases b is ignored.
        switch (argc) {
        case 0: accepted = FireEvent(receiver, event, sender, name); break;
        case 1: accepted = FireEventArg1(receiver, event, sender, name, id); break;
        default: accepted = FireEventArgs2(receiver, event, sender, name, id, b); break;
        }
        // The handler may have closed the form or destroyed this tree. The form is checked again
        // before its result is read, and the tree before any of its members is used; with a dead
        // form the caller's result stays unchanged.
        if (result && IsLiveObject(receiver))
            *result = receiver->m_eventResult;
        if (!IsLiveObject(this))
            return false;
    }
    // A refusal also suppresses the owner's notification. False thus means either that the handler
    // refused or that the tree is gone, so a caller must not assume after false that the tree
    // still exists.
    if (!accepted)
        return false;
    NotifyOwner(code);
    return true;
}

bool CTreeCtrl::OnNodeClick(CTreeNode* node, bool byKeyboard, CEvalValue* result)
{
    // The handler's second argument tells the input device: 1 for the keyboard, 0 for the mouse.
    return FireNodeEvent(kEventNodeClick, kTreeNotifyNodeClick, node, 2, byKeyboard ? 1 : 0, result);
}

bool CTreeCtrl::OnNodeDblClick(CTreeNode* node, bool byKeyboard, CEvalValue* result)
{
    return FireNodeEvent(kEventNodeDblClick, kTreeNotifyNodeDblClick, node, 2, byKeyboard ? 1 : 0, result);
}

bool CTreeCtrl::OnInteractiveChange(CEvalValue* result)
{
    return FireNodeEvent(kEventInteractiveChange, kTreeNotifyInteractiveChange, nullptr, 0, 0, result);
}

bool CTreeCtrl::OnItemExpanding(CTreeNode* node, CEvalValue* result)
{
    return FireNodeEvent(kEventExpanding, kTreeNotifyExpanding, node, 1, 0, result);
}

bool CTreeCtrl::OnItemExpanded(CTreeNode* node, CEvalValue* result)
{
    return FireNodeEvent(kEventExpanded, kTreeNotifyExpanded, node, 1, 0, result);
}

bool CTreeCtrl::OnItemCollapsing(CTreeNode* node, CEvalValue* result)
{
    return FireNodeEvent(kEventCollapsing, kTreeNotifyCollapsing, node, 1, 0, result);
}

bool CTreeCtrl::OnItemCollapsed(CTreeNode* node, CEvalValue* result)
{
    return FireNodeEvent(kEventCollapsed, kTreeNotifyCollapsed, node, 1, 0, result);
}

bool CTreeCtrl::OnItemMark(CTreeNode* node, CEvalValue* result)
{
    return FireNodeEvent(kTreeEventMark, kTreeNotifyMark, node, 1, 0, result);
}

bool CTreeCtrl::OnItemWhen(CTreeNode* node, int32_t column, CEvalValue* result)
{
    return FireNodeEvent(kTreeEventWhen, kTreeNotifyWhen, node, 2, column, result);
}

bool CTreeCtrl::OnItemValid(CTreeNode* node, int32_t column, const char* text, CEvalValue* result)
{
    // Follows the same steps as FireNodeEvent, which cannot be used because this event carries the
    // edited text as a third argument. A change to the liveness checks in one belongs in the other
    // too.
    bool accepted = true;
    CGWnd* receiver = m_ownerForm;
    if (receiver && IsLiveObject(receiver)) {
        accepted = FireTreeValidEvent(receiver, kTreeEventValid, GetWindowObject(), m_objectName.GetText(),
                                      node ? node->GetId() : -1, column, text ? text : "");
        if (result && IsLiveObject(receiver))
            *result = receiver->m_eventResult;
        if (!IsLiveObject(this))
            return false;
    }
    if (!accepted)
        return false;
    NotifyOwner(kTreeNotifyValid);
    return true;
}

bool CTreeCtrl::FillPopup(CTreeNode* node)
{
    // Cleared before the event is fired, so that items added for the previous node do not show up
    // for this one.
    if (m_menuItems)
        m_menuItems->Clear();
    bool accepted = true;
    if (m_ownerForm && IsLiveObject(m_ownerForm))
        accepted = FireEventArg1(m_ownerForm, kTreeEventFillPopup, GetWindowObject(), m_objectName.GetText(),
                                 node ? node->GetId() : -1);
    if (!IsLiveObject(this))
        return false;
    // A refusing handler skips the owner's notification and the count of usable items, yet the
    // result is true, so ShowNodePopup goes on to track the menu.
    if (!accepted)
        return true;
    NotifyOwner(kTreeNotifyFillPopup);
    if (!m_menuItems)
        return false;
    // Free entries do not count: a menu made up of them alone is treated as empty and is not
    // shown.
    for (int i = 0; i < m_menuItems->GetCount(); ++i)
        if (const CGMenuItem* item = m_menuItems->GetItem(i); item && !item->IsFree())
            return true;
    return false;
}

bool CTreeCtrl::ShowNodePopup(CTreeNode* node, int x, int y)
{
    if (!FillPopup(node))
        return false;
    m_menuPos = {x, y};
    return TrackFormPopupMenu() != FALSE;
}

// ---- loading --------------------------------------------------------------

bool CTreeCtrl::LoadTreeFromCursor(CDataCursor* cursor, const char* idField, const char* parentField,
                                   const char* textField, const char* parameterField, const char* folderField,
                                   const char* markField, const char* markedFolders, const char* markedLeaves)
{
    // A null cursor is the one failure reported here; a cursor without rows still succeeds.
    // Nothing is cleared first, so the rows are added to what the tree already holds.
    if (!cursor)
        return false;
    const int fId = FieldOf(cursor, idField);
    const int fParent = FieldOf(cursor, parentField);
    const int fText = FieldOf(cursor, textField);
    const int fParameter = FieldOf(cursor, parameterField);
    const int fFolder = FieldOf(cursor, folderField);
    const int fMark = FieldOf(cursor, markField);
    // The earlier state of the lock is kept, not just reset to false, so a fill that runs inside a
    // wider locked operation does not unlock it too soon.
    const bool wasLocked = m_refreshLock;
    m_refreshLock = true;
    const int count = cursor->GetRecordCount();
    // The node of every row, for the second pass.
    std::vector<int32_t> rowNodes;
    const bool secondPass = parentField && *parentField;
    if (secondPass)
        rowNodes.reserve(static_cast<size_t>(count));
    CEvalValue value;
    for (int r = 0; r < count; ++r) {
        cursor->Go(r, false);
        CTreeNode* parent = nullptr;
        // Finds the parent only if its node exists already. A row that precedes its parent goes
        // under the root for now and is moved by the second pass.
        if (fParent >= 0)
            parent = FindNodeByKey(cursor->GetInt(fParent));
        if (!parent)
            parent = &m_root;
        const CString text = fText >= 0 ? cursor->GetText(fText) : CString();
        CString parameter;
        // Read as a value and formatted, so a column of another type also becomes text. Trailing
        // blanks, as in padded char columns, are cut; otherwise the parameter would not match its
        // item in the marked list.
        if (fParameter >= 0) {
            cursor->GetFieldValue(fParameter, value);
            value.Format(parameter);
            parameter.TrimRight();
        }
        const int32_t key = fId >= 0 ? cursor->GetInt(fId) : 0;
        const int32_t id = AddNode(parent->GetId(), text.GetText(), key, parameter.GetText(), -1, true, false);
        CTreeNode* node = FindNodeById(id);
        // Recorded before the check for a missing node, so that rowNodes[r] always belongs to row
        // r in the second pass.
        if (secondPass)
            rowNodes.push_back(id);
        if (!node)
            continue;
        const bool folder = fFolder >= 0 && cursor->GetLogical(fFolder);
        node->SetItemImages(0, folder ? m_folderImages : m_leafImages);
        // A mark column, if found, decides alone and both lists are ignored. Otherwise folders are
        // looked up by key and leaves by parameter. The quote among the leaf separators allows a
        // quoted list: 'A1','B2' yields the items A1 and B2.
        bool marked;
        if (fMark >= 0)
            marked = cursor->GetLogical(fMark);
        else if (folder)
            marked = ListHas(markedFolders, ", ", IntToString(key));
        else
            marked = ListHas(markedLeaves, ", '", parameter);
        if (marked)
            node->SetMarkedBit(true);
    }
    if (secondPass) {
        // Rows that came before their parents go under them now (appended).
        std::vector<CTreeNode*> touched;
        for (int r = 0; r < count; ++r) {
            cursor->Go(r, false);
            CTreeNode* node = FindNodeById(rowNodes[static_cast<size_t>(r)]);
            CTreeNode* parent = fParent >= 0 ? FindNodeByKey(cursor->GetInt(fParent)) : nullptr;
            // The last test prevents a cycle. If row 5 names parent 2 and row 2 names parent 5,
            // the first pass puts 5 under the root and 2 under 5; moving 5 below 2 would cut both
            // off from the root, so 5 stays where it is.
            if (node && parent && node->GetParent() != parent && !parent->HasAncestorOrSelf(node))
                ReparentForLoad(node, parent, &touched);
        }
        // Done once after all the moves, on the nodes they recorded, not after each single move.
        CloseHoles(&touched);
    }
    cursor->Go(0, false);
    // Restored before the rebuild. If the lock was already held on entry, the rows are not rebuilt
    // here and that is left to whoever holds it.
    m_refreshLock = wasLocked;
    if (!wasLocked)
        RebuildRows(false);
    RecalcLayout();
    return true;
}

bool CTreeCtrl::FillTreeFromQuery(const char* branchList, const char* sql, const char* idField, const char* parentField,
                                  const char* textField, const char* parameterField, const char* folderField,
                                  const char* markField, const char* markedFolders, const char* markedLeaves,
                                  CDataSource* source)
{
    // A source given by the caller takes precedence over the tree's own.
    CDataSource* ds = source ? source : m_dataSource;
    if (!ds) {
        m_errorText = "Нет источника данных.";
        return false;
    }
    CDataCursor cursor;
    const CString branch = BranchOf(ds, branchList);
    if (!ds->QueryOnBranch(branch.GetText(), sql ? sql : "", &cursor, false)) {
        m_errorText = QueryError(ds, branch.GetText(), cursor);
        return false;
    }
    // Null means the tree's own setting, while an empty string is kept and switches the column
    // off, since FieldOf turns it into -1. The expression settings serve as plain column names on
    // this path; nothing is evaluated.
    auto pick = [](const char* given, const CString& setting) { return given ? given : setting.GetText(); };
    return LoadTreeFromCursor(&cursor, pick(idField, m_identityField), pick(parentField, m_parentField),
                              pick(textField, m_textExpression), pick(parameterField, m_paramExpression),
                              pick(folderField, m_folderExpression), pick(markField, m_markExpression), markedFolders,
                              markedLeaves);
}

bool CTreeCtrl::BuildDictionaryBatch(const char* code, CString* batch) const
{
    // The code and the tree kind go into char( 3 ) and varchar( 10 )
    // literals: anything that cannot stand there is refused.
    if (!code || !IsBatchLiteral(code, 3) || !IsBatchLiteral(m_dictionaryTreeKind.GetText(), 10))
        return false;
    CString text;
    // The two texts placed in quotes have passed the check above; the rest are an integer and the
    // digits 1 or 0. The batch is handed to the caller only on success.
    text.Format("DECLARE @tree varchar( 10 ), @sprcode char( 3 );SELECT @sprcode= '%s';SELECT @tree= "
                "dbo.fn_getsuitabletree( '', '%s', 'SPR', @sprcode ); EXEC sp_gettree @sprcode, %d, @tree, 0, '', "
                "0, %s, %s",
                code, m_dictionaryTreeKind.GetText(), m_dictionaryLevel, m_dictionaryFlag1 ? "1" : "0",
                m_dictionaryFlag2 ? "1" : "0");
    *batch = text;
    return true;
}

bool CTreeCtrl::FillTreeFromDictionary(const char* branchList, const char* code, const char* markedFolders,
                                       const char* markedLeaves, CDataSource* source)
{
    CDataSource* ds = source ? source : m_dataSource;
    if (!ds) {
        m_errorText = "Нет источника данных.";
        return false;
    }
    CString batch;
    if (!BuildDictionaryBatch(code, &batch)) {
        m_errorText = "Недопустимый код справочника.";
        return false;
    }
    CDataCursor cursor;
    const CString branch = BranchOf(ds, branchList);
    if (!ds->QueryOnBranch(branch.GetText(), batch.GetText(), &cursor, false)) {
        m_errorText = QueryError(ds, branch.GetText(), cursor);
        return false;
    }
    // The column names are fixed by the batch's result, not by the tree's settings. No mark column
    // is named, so marks come from the lists: folders by "ic", leaves by "code".
    return LoadTreeFromCursor(&cursor, "ic", "parent", "name", "code", "folder", nullptr, markedFolders, markedLeaves);
}

bool CTreeCtrl::FillTreeFromList(const char* branchList, uint32_t sourceKind, const char* sourceText,
                                 const char* markedLeaves, CDataSource* source)
{
    CDataSource* ds = source ? source : m_dataSource;
    if (!ds) {
        m_errorText = "Нет источника данных.";
        return false;
    }
    CDataCursor cursor;
    // The list has no folder column either, so each row takes the leaf path of the load and
    // markedLeaves is compared with its "code".
    if (!ds->FillCodeNameList(branchList ? branchList : "", static_cast<int32_t>(sourceKind), sourceText, nullptr,
                              m_evaluator, nullptr, &cursor)) {
        m_errorText = "Список не получен.";
        return false;
    }
    // No id or parent field: every row is a top-level leaf.
    return LoadTreeFromCursor(&cursor, nullptr, nullptr, "name", "code", nullptr, nullptr, nullptr, markedLeaves);
}

bool CTreeCtrl::RefreshFromSource()
{
    ApplyWindowFormat();
    // Having no source is not an error: the format has been applied and there is nothing to load.
    if (m_sourceKind == 0 || IsBlankText(m_source.GetText()))
        return true;
    // Evaluation works on local copies, so the members keep their expressions and the next refresh
    // evaluates them afresh.
    CString source = m_source;
    CString branches = m_branchList;
    if ((m_sourceKind & kSourceKindEvaluate) && m_evaluator) {
        source = m_evaluator->EvaluateString(m_source.GetText());
        if (!m_branchList.IsBlank())
            branches = m_evaluator->EvaluateString(m_branchList.GetText());
    }
    // A failed query leaves the tree as it was, with the reason in the
    // error text; the description still counts as applied.
    if (m_sourceKind & kSourceKindQuery) {
        // The null field names make the fill use the tree's own settings, and the null lists leave
        // marking to the mark column, if there is one.
        FillTreeFromQuery(branches.GetText(), source.GetText(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
        return true;
    }
    if (!m_dataSource)
        return false;
    CDataCursor cursor;
    if (!m_dataSource->FillCodeNameList(branches.GetText(), static_cast<int32_t>(m_sourceKind), source.GetText(),
                                        nullptr, m_evaluator, nullptr, &cursor))
        return false;
    if (cursor.GetRecordCount() == 0)
        return true;
    CurrentTableScope scope(m_evaluator, &cursor);
    const bool wasLocked = m_refreshLock;
    m_refreshLock = true;
    const int fName = cursor.FindField("name");
    const int fCode = cursor.FindField("code");
    for (int r = 0; r < cursor.GetRecordCount(); ++r) {
        cursor.Go(r, false);
        CString code = cursor.GetText(fCode);
        code.TrimRight();
        // The list has no identity column, so the row number serves as the key: 0 for the first
        // row, 1 for the second.
        const int32_t id = AddNode(0, cursor.GetText(fName).GetText(), r, code.GetText(), -1, true, false);
        if (CTreeNode* node = FindNodeById(id))
            node->SetItemImages(0, m_leafImages);
    }
    m_refreshLock = wasLocked;
    if (!wasLocked)
        RebuildRows(false);
    RecalcLayout();
    return true;
}

void CTreeCtrl::RunIdentityLoad(bool branchListGiven)
{
    CString source = m_source;
    if (m_evaluator && (m_sourceKind & kSourceKindEvaluate)) {
        source = m_evaluator->EvaluateString(m_source.GetText());
        // A branch list given by the caller is taken literally; otherwise the member holds an
        // expression and is replaced by its value.
        if (!branchListGiven)
            m_branchList = m_evaluator->EvaluateString(m_branchList.GetText());
    }
    if (!m_dataSource || IsBlankText(source.GetText()))
        return;
    CDataCursor cursor;
    // For a query a blank branch list becomes the data source's own branch; the code-and-name list
    // receives the branch list as it stands.
    const bool read = (m_sourceKind & kSourceKindQuery)
                          ? m_dataSource->QueryOnBranch(BranchOf(m_dataSource, m_branchList.GetText()).GetText(),
                                                        source.GetText(), &cursor, false)
                          : m_dataSource->FillCodeNameList(m_branchList.GetText(), static_cast<int32_t>(m_sourceKind),
                                                           source.GetText(), nullptr, m_evaluator, nullptr, &cursor);
    if (!read)
        return;
    // Makes the cursor the evaluator's current table, so the text, folder and image expressions
    // below are worked out against the row the loop stands on.
    CurrentTableScope scope(m_evaluator, &cursor);
    const int fId = FieldOf(&cursor, m_identityField.GetText());
    const int fParent = FieldOf(&cursor, m_parentField.GetText());
    // With an evaluator the folder setting is an expression evaluated for each row; without one it
    // is taken as a column name.
    const int fFolder = m_evaluator ? -1 : FieldOf(&cursor, m_folderExpression.GetText());
    const bool wasLocked = m_refreshLock;
    m_refreshLock = true;
    // The fallback is used when the expression is blank or there is no evaluator to work it out.
    auto image = [this](const CString& expression, int32_t fallback) {
        return expression.IsBlank() || !m_evaluator ? fallback : m_evaluator->EvaluateInt(expression.GetText());
    };
    for (int r = 0; r < cursor.GetRecordCount(); ++r) {
        // The move must come before any evaluation in the body, since the expressions read the
        // current row.
        cursor.Go(r, true);
        const int32_t key = fId >= 0 ? cursor.GetInt(fId) : 0;
        // There is no second pass here, so the order of rows matters: a parent is found only if it
        // was loaded before its children, and otherwise the row is added at the top level.
        CTreeNode* parent = fParent >= 0 ? FindNodeByKey(cursor.GetInt(fParent)) : nullptr;
        CString text;
        CString parameter;
        if (m_evaluator) {
            text = m_evaluator->EvaluateString(m_textExpression.GetText());
            parameter = m_evaluator->EvaluateString(m_paramExpression.GetText());
        }
        const int32_t id =
            AddNode(parent ? parent->GetId() : 0, text.GetText(), key, parameter.GetText(), -1, true, false);
        CTreeNode* node = FindNodeById(id);
        if (!node)
            continue;
        bool folder = false;
        if (m_evaluator)
            folder = !m_folderExpression.IsBlank() && m_evaluator->EvaluateBool(m_folderExpression.GetText());
        else if (fFolder >= 0)
            folder = cursor.GetLogical(fFolder);
        // The folder flag chooses the set of defaults, and each of the first four images can be
        // overridden by its own expression. If only the collapsed expression is set and gives 7, a
        // folder gets 7 followed by folder images 1 to 4. The fifth image has no expression.
        const int32_t* defaults = folder ? m_folderImages : m_leafImages;
        const int32_t images[5] = {image(m_collapsedImageExpr, defaults[0]), image(m_expandedImageExpr, defaults[1]),
                                   image(m_collapsedDisabledImageExpr, defaults[2]),
                                   image(m_expandedDisabledImageExpr, defaults[3]), defaults[4]};
        node->SetItemImages(0, images);
    }
    m_refreshLock = wasLocked;
    if (!wasLocked)
        RebuildRows(false);
    RecalcLayout();
}

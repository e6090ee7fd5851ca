// The selection box over a source: opening the selection window for the
// select button (SOURCE and LOGICAL) and for typed text, the logical list,
// marking the codes chosen earlier and storing what the window accepted.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/text/cstring.h"
#include "forms/grid/gridctrl.h"
#include "forms/select/selectbox.h"
#include "forms/select/selectwindow.h"
#include "forms/tree/treectrl.h"
#include "platform/window/winmsg.h"
#include "platform/window/winuser.h"

namespace {

// The codes chosen earlier, looked up by a view of the text.
struct CodeHash {
    using is_transparent = void;
    // Together with is_transparent and std::equal_to<> this lets find() take a string_view without
    // building a std::string for each row. It works because the standard gives a string and a view
    // of the same characters equal hashes.
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using ChosenCodes = std::unordered_set<std::string, CodeHash, std::equal_to<>>;

// The context is the box that OpenSelection passed as callbackContext. It may be destroyed while
// the window runs, hence the live check; the view type is tested before the view is cast to a
// list.
void FillLogical(CGWnd* view, int32_t viewType, void* context)
{
    auto* box = static_cast<CSelectBox*>(context);
    if (viewType != kSelectViewList || !IsLiveObject(box))
        return;
    box->FillLogicalList(static_cast<CCListBox*>(view));
}

// A box that is gone answers false, the same as a failed marking, and so keeps the window hidden.
bool MarkChosen(CGWnd* view, int32_t viewType, void* context)
{
    auto* box = static_cast<CSelectBox*>(context);
    return IsLiveObject(box) && box->MarkChosenRows(view, viewType);
}

// The text argument is not used: the box reads the choice from the view itself.
void Accepted(CGWnd* view, int32_t viewType, void* context, CString*)
{
    auto* box = static_cast<CSelectBox*>(context);
    if (IsLiveObject(box))
        box->OnSelectionAccepted(view, viewType);
}

}  // namespace

void CSelectBox::FillLogicalList(CCListBox* list)
{
    if (!list || m_selectType != kSelectBoxLogical)
        return;
    // Label in column 0, code in column 1: the layout that MarkChosenRows and OnSelectionAccepted
    // rely on for lists.
    list->SetColumnCount(2);
    const std::pair<const char*, const char*> items[] = {{"@Sys_LogicalTrueLabel", "1"},
                                                         {"@Sys_LogicalFalseLabel", "0"}};
    for (const auto& [label, code] : items) {
        list->AddItem(Label(label).GetText(), 0);
        list->SetItemText(code, list->GetCount() - 1, 1);
    }
}

bool CSelectBox::MarkChosenRows(CGWnd* view, int32_t viewType)
{
    if (!view || !m_metadata)
        return false;
    // Other select types have nothing to mark, and true lets their window appear.
    if (m_selectType != kSelectBoxSource)
        return true;
    // Parsed items, not a substring search: a code that holds "','" marks
    // only itself.
    ChosenCodes chosen;
    // The list 'A','B''C' gives the two codes A and B'C, so each is compared in the form the rows
    // hold.
    for (const CString& code : ParseCodesList(m_codesList.GetText()))
        chosen.emplace(code.GetText(), static_cast<size_t>(code.GetLength()));
    if (viewType == kSelectViewList) {
        auto* list = static_cast<CCListBox*>(view);
        for (int i = 0; i < list->GetCount(); ++i)
            if (chosen.count(list->GetItemText(i, 1).GetText()))
                list->SetCheck(i, true);
    } else if (viewType == kSelectViewGrid) {
        auto* grid = static_cast<CGridCtrl*>(view);
        CDataCursor* cursor = grid->GetDataCursor();
        const int field = cursor ? cursor->FindField(m_sourceCodeField.GetText()) : -1;
        // Without a cursor or a code column no row can be matched; the window is still shown, just
        // without marks.
        if (field < 0)
            return true;
        // The loop moves the cursor through all records, so the current row is remembered here and
        // restored by GoToRow at the end.
        const int kept = cursor->GetPosition();
        // The code column bound to one text variable: each row's code is
        // copied into the same buffer and looked up without a copy of its
        // own.
        CString code;
        // The call hands back the earlier binding. It must be put back before returning, because
        // code is a local variable and the cursor would otherwise keep pointing at it.
        void* previous = cursor->SetFieldVariable(field, &code, false);
        bool alive = true;
        for (int i = 0; i < cursor->GetRecordCount(); ++i) {
            cursor->Go(i, false);
            cursor->CopyFieldToVariable(field);
            if (chosen.find(std::string_view(code.GetText(), static_cast<size_t>(code.GetLength()))) == chosen.end())
                continue;
            grid->SetRowMark(false, i, 1);
            // Marking a row may end in the grid's destruction. The loop then stops and neither
            // grid nor cursor is touched again, not even to restore the binding.
            if (!IsLiveObject(grid)) {
                alive = false;
                break;
            }
        }
        if (!alive)
            return false;
        cursor->SetFieldVariable(field, previous, false);
        grid->GoToRow(kept, true);
    }
    return true;
}

// Clears the old choice once, then stores what the view holds, so the values added below make up
// the whole new choice. The view type selects the cast, and the final InvalidateRect repaints the
// box.
void CSelectBox::OnSelectionAccepted(CGWnd* view, int32_t viewType)
{
    ::SendMessageA(m_hWnd, WM_COMMAND, kSelectBoxClear, 0);
    // Clearing goes through a window message, whose handling may destroy the box.
    if (!IsLiveObject(this))
        return;
    if (viewType == kSelectViewList && view) {
        auto* list = static_cast<CCListBox*>(view);
        // m_markSelection is true only when the window was opened with marks. A typed search in a
        // multi-select box therefore takes the current row instead of looking for checks.
        if (m_multiSelect && m_markSelection) {
            for (int i = 0; i < list->GetCount(); ++i)
                if (list->GetCheck(i))
                    SetSelectedValue(list->GetItemText(i, 1).GetText(), list->GetItemText(i, 0).GetText());
        } else if (list->GetCurSel() >= 0) {
            SetSelectedValue(list->GetItemText(list->GetCurSel(), 1).GetText(),
                             list->GetItemText(list->GetCurSel(), 0).GetText());
        }
    }
    if (viewType == kSelectViewEdit && view) {
        CString text;
        static_cast<CEdit*>(view)->ReadText(&text);
        // Free text has no separate code, so it serves as both code and name.
        SetSelectedValue(text.GetText(), text.GetText());
    }
    if (viewType == kSelectViewTree && view)
        ReadTreeChoice(static_cast<CSFQTreeCtrl*>(view));
    if (viewType == kSelectViewGrid && view) {
        auto* grid = static_cast<CGridCtrl*>(view);
        CDataCursor* cursor = grid->GetDataCursor();
        if (cursor && m_multiSelect && m_markSelection) {
            for (int i = 0; i < cursor->GetRecordCount(); ++i)
                if (grid->IsPositionMarked(i)) {
                    // ReadGridChoice reads the cursor's current record, so each marked row has to
                    // be made current first.
                    cursor->Go(i, false);
                    ReadGridChoice(cursor);
                }
        } else if (cursor) {
            ReadGridChoice(cursor);
        }
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CSelectBox::ReadTreeChoice(CTreeCtrl* tree)
{
    // A node without a parameter is a folder: its key is the number.
    auto take = [this](const char* parameter, int32_t key, const char* text) {
        if (*parameter)
            SetSelectedValue(parameter, text);
        else
            AddSelectedFolder(key, text);
    };
    if (m_multiSelect && m_markSelection) {
        CDataCursor marked;
        if (!tree->FillNodeCursor(true, 0, &marked, 10, 250))
            return;
        const int parameter = marked.FindField("param"), key = marked.FindField("key"), text = marked.FindField("text");
        for (int i = 0; i < marked.GetRecordCount(); ++i) {
            marked.Go(i, false);
            CString code = marked.GetText(parameter), name = marked.GetText(text);
            // The emptiness of the parameter tells folders from values. A parameter of blanks
            // alone has to be trimmed to nothing, or take would store it as a code.
            code.TrimRight();
            name.TrimRight();
            take(code.GetText(), marked.GetInt(key), name.GetText());
        }
        return;
    }
    CTreeNode* node = tree->GetCurrentNode();
    // With no current node the choice is recorded as folder -1 with an empty name.
    if (!node) {
        AddSelectedFolder(-1, "");
        return;
    }
    const CString parameter = node->GetParameter();
    const CString text = node->GetColumnText(0);
    take(parameter.GetText(), node->GetKey(), text.GetText());
}

// Needs both field names set, both fields present in the cursor and a true folder flag. A row
// flagged true with number 12 gives 12; the same row flagged false gives -1.
int32_t CSelectBox::GetRowFolderNumber(CDataCursor* cursor)
{
    if (!cursor || m_folderField.IsEmpty() || m_foldericField.IsEmpty())
        return -1;
    const int folder = cursor->FindField(m_folderField.GetText());
    const int number = cursor->FindField(m_foldericField.GetText());
    if (folder < 0 || number < 0 || !cursor->GetLogical(folder))
        return -1;
    return cursor->GetInt(number);
}

void CSelectBox::ReadGridChoice(CDataCursor* cursor)
{
    const int code = cursor->FindField(m_sourceCodeField.GetText());
    const int name = cursor->FindField(m_sourceNameField.GetText());
    const CString nameText = name >= 0 ? cursor->GetText(name) : CString();
    const int32_t folder = GetRowFolderNumber(cursor);
    // Folder numbers start at 1 here: a row flagged as a folder but numbered 0 is stored by code
    // and name. A missing code or name column gives an empty text.
    if (folder < 1)
        SetSelectedValue(code >= 0 ? cursor->GetText(code).GetText() : "", nameText.GetText());
    else
        AddSelectedFolder(folder, nameText.GetText());
}

// Fills the window's parameters, runs it modally and reports the outcome. The choice itself is not
// returned: it arrives during the modal run through Accepted, which calls OnSelectionAccepted.
bool CSelectBox::OpenSelection(bool typed)
{
    // A LOGICAL box uses kind 2 whatever its source keys say. Otherwise the typed path and the
    // button each have their own kind, and kind 0 means there is no source to ask, which counts as
    // success without a window.
    const uint32_t kind = m_selectType == kSelectBoxLogical ? 2u : typed ? m_acSourceType : m_sourceType;
    if (kind == 0)
        return true;
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    POINT corner{0, 0};
    ::ClientToScreen(m_hWnd, &corner);
    const int height = r.bottom - r.top;
    SelectFromQueryParams p;
    p.owner = this;
    p.dataSource = m_dataSource;
    p.formMetadata = m_metadata;
    p.evaluator = m_evaluator;
    // A strip as large as the box, directly below it: a 150 x 20 client area at screen point (100,
    // 200) gives (100, 220) to (250, 240).
    p.screenRect = {corner.x, corner.y + height, corner.x + r.right - r.left, corner.y + 2 * height};
    p.font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    p.sourceKind = kind;
    const std::string text = Text();
    // The stored code is offered only while it still belongs to the text: after an edit, or when
    // several may be chosen, the window starts without one.
    const CString initialCode = (m_multiSelect || IsModified()) ? CString() : m_codeText;
    // When several values are chosen and the text is untouched, it does not stand for a single
    // value, so no initial text is passed.
    const std::string initialText = (m_chosenCount > 1 && !IsModified()) ? std::string() : text;
    p.initialCode = typed ? "" : initialCode.GetText();
    p.initialText = initialText.c_str();
    p.sourceText = (typed ? m_acSource : m_source).GetText();
    p.viewDescription = (typed ? m_acSourceXml : m_sourceXml).GetText();
    p.resultExpression = (typed ? m_acSourceResult : m_sourceResult).GetText();
    if (typed) {
        // Only the typed-text path hands the window the other source keys.
        p.codeField = m_sourceCodeField.GetText();
        p.nameField = m_sourceNameField.GetText();
        p.emptyText = m_sourceEmptyText.GetText();
        p.emptyCode = m_sourceEmptyCode.GetText();
        p.context = m_sourceContext.GetText();
        p.contextType = m_sourceContextType;
        p.order = m_sourceOrder.GetText();
        p.addCondition = m_sourceAddCondition.GetText();
        p.parameters = m_sourceParameters.GetText();
    }
    p.branchList = m_branchList.GetText();
    p.chosenCodes = m_codesList.GetText();
    p.chosenFolders = m_foldersList.GetText();
    p.resultMessage = m_setValueMessage;
    p.backColor = m_colors.GetColor(1);
    p.ownerKeys = 1;
    p.mode = typed ? 1 : 2;
    // Marks belong to the button's selection in a multi-select box; typed text looks for a single
    // choice.
    p.showButtons = !typed && m_multiSelect;
    p.showMarks = p.showButtons;
    if (m_selectType == kSelectBoxLogical && !typed) {
        p.fillCallback = FillLogical;
        p.callbackContext = this;
    }
    // Marking is requested only if there are earlier codes. It shares callbackContext with the
    // logical fill, and in both cases that is this box.
    if (!typed && m_multiSelect && !m_codesList.IsEmpty()) {
        p.afterLoadCallback = MarkChosen;
        p.callbackContext = this;
    }
    p.acceptCallback = Accepted;
    p.acceptContext = this;
    // Has to be set before the window runs, since OnSelectionAccepted and ReadTreeChoice consult
    // it during the modal loop.
    m_markSelection = p.showButtons;

    m_selectionOpen = true;
    auto* window = new CSelectFromQuery(p);
    // Keeps the window object alive after its loop ends, so its result can still be read below; it
    // is deleted here instead.
    window->m_selfDelete = false;
    CGWnd* self = this;
    if (window->Open())
        window->RunModalLoop(0);
    const bool accepted = window->IsAccepted();
    // A window that was never shown but is closing is not a failure; only one that neither
    // appeared nor began to close counts as not opened.
    const bool nothing = !window->IsShown() && !window->IsClosing();
    if (nothing)
        m_failure = window->LastFailure();
    delete window;
    // The box may not outlive the modal loop; its open and mark flags are reset only if it did.
    if (!IsLiveObject(self))
        return false;
    m_selectionOpen = false;
    m_markSelection = false;
    if (nothing)
        return false;
    // For the button, cancelling is still success. For typed text only an accepted choice is,
    // since otherwise the text remains unresolved.
    return typed ? accepted : true;
}

/*
 * Shows a tree of concepts, functions or objects read from a database table and returns the text
 * of the entry the user picks. The kind selects the table, the root caption and the editor, and it
 * equals the row number in the kind box. BuildTree clears the tree and has InsertLevel query and
 * draw it folder by folder; changing the kind or the filter builds it again. Each item carries its
 * row's identity as its value, and the commands use that value and the item's picture to tell
 * table rows, folders and entries apart. Edits go to the database first and reach the tree only
 * once they have succeeded.
 */
#include "report/select_object.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"
#include "platform/window/winstate.h"
#include "report/class_editor.h"
#include "report/dialog_frame.h"
#include "report/dictionary_cards.h"
#include "report/find_replace.h"
#include "report/tree_items.h"
#include "script/helptexts.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/imagelist.h"

namespace {

constexpr int kPickerImageStrip = 149;
constexpr int kPictureNoFilter = 210;
constexpr int kPictureFilter = 211;
constexpr const char* kPickerTitle = "Выбор понятия/функции";

std::string Decimal(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// Uses the same numbering as PickerTable; a kind other than 1 or 2 counts as concepts in both.
const char* RootText(int kind)
{
    switch (kind) {
    case 1: return "Функции";
    case 2: return "Объекты";
    default: return "Понятия";
    }
}

}  // namespace

// The caller's table name matters only for concepts, and a null or empty one falls back to the
// default table.
CString PickerTable(int kind, const char* conceptsTable)
{
    switch (kind) {
    case 1: return "blankovar_functions";
    case 2: return "blankovar_classes";
    default: return conceptsTable && *conceptsTable ? conceptsTable : "blankovar_concepts";
    }
}

// Prepares filter text for a quoted LIKE pattern: quotes are doubled and wildcards get a leading
// exclamation mark, as does that mark itself. For example 5%_a'b becomes 5!%!_a''b. The result is
// correct only together with the ESCAPE '!' clause that PickerLevelSql adds.
std::string PickerLikeText(const char* filter)
{
    std::string out;
    for (const char* p = filter ? filter : ""; *p; ++p) {
        if (*p == '\'')
            out += "''";
        else if (*p == '!' || *p == '%' || *p == '_' || *p == '[')
            out += std::string("!") + *p;
        else
            out += *p;
    }
    return out;
}

// Builds the query for one level of the tree. InsertLevel reads the columns by position: 0
// identity, 1 text to show, 2 folder flag, so their order must not change.
std::string PickerLevelSql(const char* table, bool functions, int32_t parent, const char* filter)
{
    const std::string p = Decimal(parent);
    // A function shows its declaration; a folder of functions has none and
    // shows its name.
    std::string sql =
        std::string("SELECT identity_column AS ic, ") +
        (functions ? "CASE WHEN folder = 1 OR description_ = '' THEN name ELSE description_ END AS " : "") +
        " name, folder FROM " + table + " WHERE ";
    // A filter ignores the hierarchy and finds matching entries of the whole table, never folders.
    // For functions it tests the stored name even though the declaration is displayed, because
    // WHERE does not see the column alias.
    if (filter && *filter)
        sql += "folder = 0 AND UPPER(name) LIKE UPPER('%" + PickerLikeText(filter) + "%') ESCAPE '!'";
    else
        sql += "parent=" + p + " OR identity_column=" + p;
    // The parent's own row sorts first (-1), then folders (0), then entries (1). For parent 7, row
    // 7 comes before its content, which InsertLevel needs in order to have an item to hang the
    // content under.
    sql += " ORDER BY CASE WHEN identity_column = " + p +
           " THEN -1 ELSE CASE WHEN folder = 1 THEN 0 ELSE 1 END END, identity_column";
    return sql;
}

// Trims spaces and tabs at both ends, then doubles quotes for use inside an SQL literal: " a'b "
// becomes "a''b". Null or blank text gives an empty string.
std::string PickerStoredName(const char* text)
{
    std::string name = text ? text : "";
    const size_t first = name.find_first_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(" \t") - first + 1);
    std::string out;
    for (char c : name)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
}

// Takes the connection and the concepts table from the host; the other constructor lets a caller
// supply its own.
CR_SelectObject::CR_SelectObject(CGWnd* parent, int kind)
    : CR_SelectObject(parent, kind, DialogHost().Connection(), DialogHost().ConceptsTable())
{}

// The comma expression registers the template before the base class receives its id. The kind is
// clamped to 0..2, so a value out of range still picks a valid row in the kind box.
CR_SelectObject::CR_SelectObject(CGWnd* parent, int kind, CDatabase* database, const char* conceptsTable)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, kPickerTitle, true), kTemplateId), parent),
      m_kind(std::clamp(kind, 0, 2)),
      m_database(database),
      m_conceptsTable(conceptsTable ? conceptsTable : "")
{}

// The window goes first because the tree inside it still uses the image list. A tree view does not
// free an image list assigned to it, so it is destroyed here.
CR_SelectObject::~CR_SelectObject()
{
    DestroyWindow();
    if (m_treeImages)
        ImageList_Destroy(m_treeImages);
}

BOOL CR_SelectObject::OnInitDialog()
{
    SetWindowTextA(m_hWnd, kPickerTitle);
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // PlaceDialog gets the outer size: the difference between window and client is the frame,
    // added to the wanted client area. A window 416 wide with a client of 400 adds 16.
    PlaceDialog(m_hWnd, window.right - window.left - client.right + kClientWidth,
                window.bottom - window.top - client.bottom + kClientHeight);

    m_tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                 TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS,
                             10, 36, kClientWidth - 20, kClientHeight - 80, m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kTreeId)), nullptr, nullptr);
    if (m_tree)
        SendMessageA(m_tree, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(8)), FALSE);
    m_images = std::make_unique<CGImageList>();
    // The tree control needs a native image list, so one is made from the loaded strip, with
    // magenta as the transparent colour. If loading fails, the tree works without pictures.
    if (m_images->LoadBitmapStrip(nullptr, kPickerImageStrip, 17, 17, RGB(255, 0, 255), 0))
        if (HBITMAP strip = m_images->GetStripBitmap(kPickerImageStrip))
            m_treeImages = ImageList_CreateFromBitmap(strip, 17, 17, RGB(255, 0, 255));
    if (m_tree && m_treeImages)
        SendMessageA(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_treeImages));

    m_addFolder = MakeDialogButton(this, kAddFolderId, nullptr, "Добавить папку", 29, 10, 10, 23, 23);
    m_add = MakeDialogButton(this, kAddId, nullptr, "Добавить объект", 29, 35, 10, 23, 23);
    m_change = MakeDialogButton(this, kChangeId, nullptr, "Изменить объект", 3, 60, 10, 23, 23);
    m_copy = MakeDialogButton(this, kCopyId, nullptr, "Копировать объект", 96, 85, 10, 23, 23);
    m_delete = MakeDialogButton(this, kDeleteId, nullptr, "Удалить объект", 30, 110, 10, 23, 23);
    m_filterBox = MakeDialogTextBox(this, kFilterBoxId, 0, 10, 100);
    m_filterButton =
        MakeDialogButton(this, kFilterButtonId, nullptr, "Установить фильтр", kPictureNoFilter, 0, 10, 23, 23);
    m_kindBox = MakeDialogCombo(this, kKindId, 10, kClientHeight - 36, 200, 120);
    for (const char* text : {"Выбор понятия", "Выбор функции", "Выбор объекта"})
        AddComboRow(*m_kindBox, text);
    m_kindBox->SetCurSel(m_kind);
    m_ok = MakeDialogButton(this, IDOK, "Ввести", "Ввести выражение", kPictureOk, 0, 0, 90, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, 0, 0, 90, 27);
    ::GetClientRect(m_hWnd, &client);
    // Several controls were created at provisional positions, and this call gives them their real
    // places. It comes before BuildTree, which ends by setting the state of the buttons created
    // above.
    LayOut(client.right, client.bottom);
    BuildTree();
    CGDialog::OnInitDialog();
    if (m_tree)
        ::SetFocus(m_tree);
    // FALSE tells the dialog manager that the focus has been set already; TRUE would let it move
    // the focus away from the tree.
    return FALSE;
}

// Splits the width at two fifths, the kind box on the left and the filter on the right. For a
// width of 500 the split is 200, the filter box runs from 265 to 465 and the filter button starts
// at 465. The lower bounds keep sizes from turning negative in a very small window.
void CR_SelectObject::LayOut(int w, int h)
{
    const int c = 2 * w / 5;
    int i = 0;
    for (CCButton* b : {m_addFolder.get(), m_add.get(), m_change.get(), m_copy.get(), m_delete.get()})
        if (b && b->m_hWnd)
            ::MoveWindow(b->m_hWnd, 10 + 25 * i++, 10, 23, 23, TRUE);
    if (m_tree)
        ::MoveWindow(m_tree, 10, 36, std::max(0, w - 20), std::max(0, h - 80), TRUE);
    if (m_filterBox && m_filterBox->m_hWnd)
        ::MoveWindow(m_filterBox->m_hWnd, c + 65, 10, std::max(10, 3 * w / 5 - 100), 23, TRUE);
    if (m_filterButton && m_filterButton->m_hWnd)
        ::MoveWindow(m_filterButton->m_hWnd, w - 35, 10, 23, 23, TRUE);
    if (m_kindBox && m_kindBox->m_hWnd)
        ::MoveWindow(m_kindBox->m_hWnd, 10, h - 36, std::max(20, c), 23, TRUE);
    // The buttons keep their current size and are placed from the right edge: with both 90 wide
    // and a client width of 500, Cancel starts at 400 and OK at 305.
    if (m_cancel && m_cancel->m_hWnd && m_ok && m_ok->m_hWnd) {
        RECT r{};
        ::GetWindowRect(m_cancel->m_hWnd, &r);
        const int cw = r.right - r.left, ch = r.bottom - r.top;
        ::MoveWindow(m_cancel->m_hWnd, w - 10 - cw, h - 10 - ch, cw, ch, TRUE);
        ::GetWindowRect(m_ok->m_hWnd, &r);
        const int ow = r.right - r.left;
        ::MoveWindow(m_ok->m_hWnd, w - 10 - cw - 5 - ow, h - 10 - ch, ow, ch, TRUE);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CR_SelectObject::OnSize(UINT type, int cx, int cy)
{
    CGDialog::OnSize(type, cx, cy);
    // Size messages can arrive before OnInitDialog has created the tree, and then there is nothing
    // to lay out.
    if (m_tree)
        LayOut(cx, cy);
}

LRESULT CR_SelectObject::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETMINMAXINFO && lParam) {
        // The base class fills in its limits first and the lines below only raise them. The values
        // apply to the whole window, frame included.
        const LRESULT r = CGDialog::WindowProc(message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, 200);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, 350);
        return r;
    }
    return CGDialog::WindowProc(message, wParam, lParam);
}

void CR_SelectObject::OnDraw(CGDC* dc, const RECT& client, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    // Has to be the same split as in LayOut, so that the label ends just left of the filter box:
    // 263 against 265 at a width of 500.
    const int c = 2 * client.right / 5;
    DrawDialogLabels(this, h, {{"Поиск", RECT{c + 15, 12, c + 63, 32}}}, true);
}

// ---- the tree ----

HTREEITEM CR_SelectObject::InsertItem(HTREEITEM parent, HTREEITEM after, const char* text, int picture, LPARAM value)
{
    TVINSERTSTRUCTA in{};
    in.hParent = parent;
    in.hInsertAfter = after;
    // The same picture is set for the normal and the selected state, so an item's icon does not
    // change on selection and ItemPicture can serve to tell entries from folders.
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    in.item.pszText = const_cast<char*>(text);
    in.item.iImage = picture;
    in.item.iSelectedImage = picture;
    // Rows from the table carry their identity here, while the root and the folder of built-in
    // functions carry 0, which keeps them out of the change and delete commands.
    in.item.lParam = value;
    return reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

// Starts from an empty tree, so the selection and any expanded folders are lost. The root is
// expanded last because an item without children cannot be expanded.
void CR_SelectObject::BuildTree()
{
    if (!m_tree)
        return;
    SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    HTREEITEM root = InsertItem(TVI_ROOT, TVI_FIRST, RootText(m_kind), kFolderPicture, 0);
    if (m_kind == 1)
        InsertBuiltIns(root);
    std::set<int32_t> seen;
    InsertLevel(0, root, seen);
    SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    UpdateButtons();
}

// Adds the built-in functions, which come from the help table instead of the database. The scan
// stops at the first row with a null or empty signature. The filter is compared with the
// function's name, while the full signature is what gets displayed.
void CR_SelectObject::InsertBuiltIns(HTREEITEM root)
{
    HTREEITEM node = InsertItem(root, TVI_FIRST, "Предопределенные функции", kFolderPicture, 0);
    const std::string pattern = "%" + std::string(m_filter.GetText()) + "%";
    std::vector<const char*> names;
    for (const HelpRow* row = HelpRows(); row->signature && *row->signature; ++row) {
        if (m_filterSet && !CString(HelpRowName(*row).c_str()).Like(pattern.c_str()))
            continue;
        names.push_back(row->signature);
    }
    for (const char* signature : names)
        InsertItem(node, TVI_SORT, signature, kEntryPicture, kBuiltInValue);
    // With a filter the matches are shown at once.
    if (m_filterSet)
        SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
}

// Draws one folder and, by recursion, everything below it. The query returns the folder's own row
// first; that row becomes the item its content hangs under. With entry 9 in folder 7, level 0
// meets folder 7 and calls itself, and that call inserts 7 under the root and then 9 under 7. A
// failed query adds nothing.
void CR_SelectObject::InsertLevel(int32_t parent, HTREEITEM under, std::set<int32_t>& seen)
{
    // Folders whose parents form a cycle in the data are drawn once.
    if (parent != 0 && !seen.insert(parent).second)
        return;
    if (!m_database)
        return;
    CTable rows;
    const CString table = Table();
    const std::string sql = PickerLevelSql(table, m_kind == 1, parent, m_filterSet ? m_filter.GetText() : "");
    if (!rows.CreateFromQuery(sql.c_str(), m_database, nullptr, true))
        return;
    struct Row {
        int32_t id;
        CString name;
        bool folder;
    };
    // The whole level is copied out before drawing, so the recursion below runs from this list and
    // not in the middle of a table scan.
    std::vector<Row> read;
    for (rows.BeginScan(); rows.GetRecNo() < rows.GetRecCount(); rows.Skip(1)) {
        CEvalValue id, folder;
        rows.GetFieldAsValue(0, &id);
        rows.GetFieldAsValue(2, &folder);
        CString name = rows.GetFieldText(1);
        name.TrimRight();
        read.push_back({id.GetInt(), name, folder.GetInt() == 1});
    }
    HTREEITEM current = under;
    for (const Row& row : read) {
        // A subfolder is not inserted here: its own call does that when it meets the folder's own
        // row. Inserting it here as well would show it twice.
        if (row.folder && row.id != parent && !m_filterSet) {
            if (!seen.count(row.id))
                InsertLevel(row.id, current, seen);
            continue;
        }
        // A row with identity 0 stands for the root, which BuildTree has already drawn.
        if (row.id == parent && parent == 0)
            continue;
        HTREEITEM item = InsertItem(current, TVI_SORT, row.name.Left(kResultLimit),
                                    row.folder ? kFolderPicture : kEntryPicture, row.id);
        // From here on, items go under the folder just inserted; this works because the query
        // sorts that row first.
        if (row.id == parent)
            current = item;
    }
}

HTREEITEM CR_SelectObject::Selected() const
{
    return m_tree ? reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) : nullptr;
}

CString CR_SelectObject::ItemText(HTREEITEM item) const
{
    return TreeItemText(m_tree, item);
}

LPARAM CR_SelectObject::ItemValue(HTREEITEM item) const
{
    return TreeItemValue(m_tree, item);
}

int CR_SelectObject::ItemPicture(HTREEITEM item) const
{
    return TreeItemPicture(m_tree, item);
}

// Cuts the text to the same limit as newly inserted items, so a renamed item looks as it would
// after a rebuild.
void CR_SelectObject::SetItemText(HTREEITEM item, const char* text)
{
    SetTreeItemText(m_tree, item, CString(text).Left(kResultLimit).GetText());
}

// Walks the tree depth first from top to bottom and selects the first item whose text matches, so
// among duplicates the topmost wins. If nothing matches, the selection stays as it was.
bool CR_SelectObject::SelectText(const char* text)
{
    std::vector<HTREEITEM> stack;
    for (auto* item = reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(
             SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
        stack.insert(stack.begin(), item);
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        if (ItemText(item) == CString(text)) {
            SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            SendMessageA(m_tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
            UpdateButtons();
            return true;
        }
        std::vector<HTREEITEM> children;
        for (auto* child = reinterpret_cast<HTREEITEM>(
                 SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
             child; child = reinterpret_cast<HTREEITEM>(
                        SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
            children.push_back(child);
        // Pushed in reverse, so the first child is on top of the stack and is visited next:
        // children a, b are stored as b, a.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return false;
}

// OK depends on the picture alone, so built-in functions can be chosen too. Change and delete need
// a positive value, meaning a table row, and copying needs such a row to be an entry as well.
void CR_SelectObject::UpdateButtons()
{
    HTREEITEM item = Selected();
    const bool entry = item && ItemPicture(item) == kEntryPicture;
    const LPARAM value = ItemValue(item);
    if (m_ok)
        m_ok->SetEnabledState(entry);
    if (m_change)
        m_change->SetEnabledState(value > 0);
    if (m_delete)
        m_delete->SetEnabledState(value > 0);
    if (m_copy)
        m_copy->SetEnabledState(value > 0 && entry);
}

// Gives the folder that new items go into: the selected folder itself, or the parent of a selected
// entry. The result is null when nothing is selected.
HTREEITEM CR_SelectObject::TargetFolder() const
{
    HTREEITEM item = Selected();
    if (item && ItemPicture(item) == kEntryPicture)
        return reinterpret_cast<HTREEITEM>(
            SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
    return item;
}

// ---- commands ----

void CR_SelectObject::OnOK()
{
    HTREEITEM item = Selected();
    m_result = ItemText(item).Left(kResultLimit);
    // Checked again here because a double click in the tree also leads to this method. The result
    // is assigned before the check, so it counts only when the dialog ends with IDOK.
    if (!item || ItemPicture(item) != kEntryPicture) {
        MessageBoxA(m_hWnd, "Нелья выбрать папку целиком", "Выбор...", MB_OK | MB_ICONINFORMATION);
        return;
    }
    EndDialog(IDOK);
}

// Switches an active filter off, or takes the text from the box as the new one. Pressing the
// button with an empty box and no filter changes nothing, so the tree is not rebuilt.
void CR_SelectObject::ToggleFilter()
{
    const bool was = m_filterSet;
    if (m_filterSet)
        m_filter.Empty();
    else if (m_filterBox)
        m_filter = m_filterBox->GetText();
    m_filterSet = !m_filter.IsEmpty();
    if (m_filterButton)
        m_filterButton->SetPictureIndex(m_filterSet ? kPictureFilter : kPictureNoFilter);
    if (was != m_filterSet)
        BuildTree();
}

void CR_SelectObject::FilterByBox()
{
    const bool was = m_filterSet;
    const CString before = m_filter;
    m_filter = m_filterBox ? m_filterBox->GetText() : CString();
    m_filterSet = !m_filter.IsEmpty();
    if (m_filterButton)
        m_filterButton->SetPictureIndex(m_filterSet ? kPictureFilter : kPictureNoFilter);
    // Unlike ToggleFilter, this can replace one filter with another. Going from "ab" to "abc"
    // leaves the flag set, so the texts are compared as well.
    if (was != m_filterSet || before != m_filter)
        BuildTree();
}

BOOL CR_SelectObject::PreTranslateMessage(MSG* msg)
{
    // Enter in the filter box applies the filter and is consumed here; passed on, it would reach
    // the dialog's default handling of that key. The focus may be in a child window of the box,
    // hence the second test.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_filterBox && m_filterBox->m_hWnd &&
        (msg->hwnd == m_filterBox->m_hWnd || IsChild(m_filterBox->m_hWnd, msg->hwnd))) {
        FilterByBox();
        return TRUE;
    }
    return CGDialog::PreTranslateMessage(msg);
}

// Also brings the kind box into line when the change did not come from it. The filter stays in
// force for the new kind.
void CR_SelectObject::ChooseKind(int kind)
{
    m_kind = std::clamp(kind, 0, 2);
    if (m_kindBox && m_kindBox->GetCurSel() != m_kind)
        m_kindBox->SetCurSel(m_kind);
    BuildTree();
}

// The value is both the initial text and the answer; on cancel it is left unchanged.
bool CR_SelectObject::AskText(const char* title, const char* prompt, CString& value)
{
    CR_GetString ask(this, title, prompt);
    ask.m_value = value;
    ask.m_maxLength = kFolderNameLimit;
    if (ask.DoModal() != IDOK)
        return false;
    value = ask.m_value;
    return true;
}

// Opens the editor that belongs to the current kind. Identity 0 asks for a new record, and a
// copyFrom of 0 means there is no source to copy. Identity and name are overwritten only after
// IDOK, so a cancelled editor leaves the caller's values alone.
bool CR_SelectObject::RunEditor(int32_t& identity, int32_t folder, int32_t copyFrom, CString& name)
{
    switch (m_kind) {
    case 0: {
        CR_EditConcept card(this, m_database, identity, folder, copyFrom);
        // Only the concepts table can have a different name, so only this card has to be told
        // which one to use.
        card.m_table = Table();
        if (card.DoModal() != IDOK)
            return false;
        identity = card.Identity();
        name = card.GetConceptName();
        return true;
    }
    case 1: {
        CR_EditFunction card(this, m_database, identity, folder, copyFrom);
        if (card.DoModal() != IDOK)
            return false;
        identity = card.Identity();
        name = card.GetFunctionName();
        return true;
    }
    default: {
        CR_EditClass editor(this, m_database, identity, folder);
        if (editor.DoModal() != IDOK)
            return false;
        identity = editor.Identity();
        name = editor.GetClassName();
        return true;
    }
    }
}

// Runs a statement and reports a failure to the user itself, so callers only need to stop or roll
// back.
bool CR_SelectObject::RunChange(const std::string& sql, const char* title)
{
    if (m_database && m_database->ExecuteSQL(sql.c_str()))
        return true;
    const CString error = m_database ? m_database->GetErrorText() : CString("Нет соединения с базой данных.");
    MessageBoxA(m_hWnd, error, title, MB_OK | MB_ICONERROR);
    return false;
}

void CR_SelectObject::AddFolder()
{
    HTREEITEM target = TargetFolder();
    if (!target || !m_database)
        return;
    CString text;
    if (!AskText("Название папки", "Введите название новой папки", text))
        return;
    // The name is shortened before quotes are doubled. The other way round, the cut could split a
    // doubled quote and break the statement.
    const std::string name = PickerStoredName(CString(text).Left(kFolderNameLimit));
    const std::string sql = "INSERT INTO " + std::string(Table().GetText()) + " (name, parent, folder) VALUES ('" +
                            name + "'," + Decimal(static_cast<int32_t>(ItemValue(target))) + ",1)";
    CTable inserted;
    // The first field of the returned row is taken as the new folder's identity, so a statement
    // that yields no row counts as a failure.
    if (!inserted.CreateFromQuery(sql.c_str(), m_database, nullptr, true) || inserted.GetRecCount() < 1) {
        MessageBoxA(m_hWnd, m_database->GetErrorText(), "Название папки", MB_OK | MB_ICONERROR);
        return;
    }
    inserted.BeginScan();
    CEvalValue id;
    inserted.GetFieldAsValue(0, &id);
    std::set<int32_t> seen;
    InsertLevel(id.GetInt(), target, seen);
    SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(target));
}

void CR_SelectObject::AddEntry()
{
    HTREEITEM target = TargetFolder();
    if (!target)
        return;
    int32_t identity = 0;
    CString name;
    const auto folder = static_cast<int32_t>(ItemValue(target));
    // Objects are always created with folder 0, the other kinds in the target folder. An empty
    // name adds no item, even when the editor was confirmed.
    if (!RunEditor(identity, m_kind == 2 ? 0 : std::max(folder, 0), 0, name) || name.IsEmpty())
        return;
    // The item is built from what the editor returned, without another query, so the rest of the
    // tree stays expanded as it was.
    HTREEITEM item = InsertItem(target, TVI_SORT, name.Left(kResultLimit), kEntryPicture, identity);
    SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    UpdateButtons();
}

void CR_SelectObject::CopyEntry()
{
    HTREEITEM item = Selected();
    if (!item || ItemPicture(item) != kEntryPicture || ItemValue(item) <= 0)
        return;
    HTREEITEM target = TargetFolder();
    int32_t identity = 0;
    CString name;
    const auto folder = static_cast<int32_t>(ItemValue(target));
    // Identity 0 requests a new record while the selected row is passed separately as the source,
    // so the original is not the record being edited.
    if (!RunEditor(identity, std::max(folder, 0), m_kind == 2 ? 0 : static_cast<int32_t>(ItemValue(item)), name) ||
        name.IsEmpty())
        return;
    HTREEITEM made = InsertItem(target, TVI_SORT, name.Left(kResultLimit), kEntryPicture, identity);
    SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(made));
    UpdateButtons();
}

// An entry opens in its editor, while a folder only gets a new name. Items without a positive
// value, such as the root, are left alone.
void CR_SelectObject::ChangeItem()
{
    HTREEITEM item = Selected();
    const LPARAM value = ItemValue(item);
    if (value <= 0)
        return;
    if (ItemPicture(item) == kEntryPicture) {
        auto identity = static_cast<int32_t>(value);
        CString name;
        if (RunEditor(identity, 0, 0, name) && !name.IsEmpty())
            SetItemText(item, name);
        return;
    }
    CString text = ItemText(item);
    if (!AskText("Новое название папки", "Введите новое название папки", text))
        return;
    const std::string sql = "UPDATE " + std::string(Table().GetText()) + " SET name='" +
                            PickerStoredName(CString(text).Left(kFolderNameLimit)) +
                            "' WHERE identity_column=" + Decimal(static_cast<int32_t>(value));
    // The tree follows only after the update has succeeded; otherwise it would show a name the
    // table does not hold.
    if (RunChange(sql, "Новое название папки"))
        SetItemText(item, text);
}

void CR_SelectObject::DeleteItem()
{
    HTREEITEM item = Selected();
    const LPARAM value = ItemValue(item);
    if (value <= 0)
        return;
    const bool folder = ItemPicture(item) != kEntryPicture;
    const CString question =
        folder ? CString("При удалении папки, все содержимое перейдет в родительскую папку\nПродолжить?")
               : CString("Удалить '") + ItemText(item) + "' ?";
    if (MessageBoxA(m_hWnd, question, folder ? "Удаление папки" : "Удаление элемента", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    const std::string table = Table().GetText();
    const std::string id = Decimal(static_cast<int32_t>(value));
    // The move and the delete succeed or fail together: a failure shows the
    // server's text and leaves the rows and the tree as they were.
    if (!RunChange("BEGIN TRANSACTION", "Ошибка удаления элемента"))
        return;
    // With folder 7 inside folder 3, rows with parent 7 get parent 3. This has to precede the
    // delete, since the subquery reads the parent from the row about to be removed. Entries have
    // no content to move and skip this step.
    const bool moved = !folder || RunChange("UPDATE " + table + " SET parent= (SELECT parent FROM " + table +
                                                " WHERE identity_column=" + id + ") WHERE parent=" + id,
                                            "Ошибка передачи содержимого в родительскую папку");
    // A failed move skips the delete through the short circuit, and either failure undoes the
    // whole transaction.
    if (!moved || !RunChange("DELETE FROM " + table + " WHERE identity_column=" + id, "Ошибка удаления элемента")) {
        m_database->ExecuteSQL("ROLLBACK TRANSACTION");
        return;
    }
    if (!RunChange("COMMIT TRANSACTION", "Ошибка удаления элемента")) {
        m_database->ExecuteSQL("ROLLBACK TRANSACTION");
        return;
    }
    // The parent is looked up before the item is deleted, because the item's handle is invalid
    // afterwards.
    auto* parent =
        reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
    SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    if (!folder) {
        UpdateButtons();
        return;
    }
    const LPARAM parentValue = ItemValue(parent);
    // A folder directly under the root has no parent row to draw again, so the whole tree is
    // rebuilt.
    if (parentValue <= 0) {
        BuildTree();
        return;
    }
    // The parent folder's level again, with the moved content.
    auto* grand = reinterpret_cast<HTREEITEM>(
        SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(parent)));
    SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(parent));
    std::set<int32_t> seen;
    // The parent's old item was just removed, and this call inserts it anew under the grandparent
    // together with the content it took over.
    InsertLevel(static_cast<int32_t>(parentValue), grand, seen);
    for (auto* child = reinterpret_cast<HTREEITEM>(
             SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(grand)));
         child; child = reinterpret_cast<HTREEITEM>(
                    SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
        // The new item has a new handle, so it is found again by its identity among the
        // grandparent's children, then selected and opened.
        if (ItemValue(child) == parentValue) {
            SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
            SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(child));
            break;
        }
    }
    UpdateButtons();
}

BOOL CR_SelectObject::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kKindId) {
        // Reacts only to a finished choice of a different row, so picking the current kind again
        // does not rebuild the tree.
        if (code == CBN_SELENDOK && m_kindBox && m_kindBox->GetCurSel() >= 0 && m_kindBox->GetCurSel() != m_kind)
            ChooseKind(m_kindBox->GetCurSel());
        return TRUE;
    }
    // Code 0 is a button click. Other identifiers, including OK and Cancel, go on to the base
    // class.
    if (code == 0) {
        switch (id) {
        case kFilterButtonId: ToggleFilter(); return TRUE;
        case kAddFolderId: AddFolder(); return TRUE;
        case kAddId: AddEntry(); return TRUE;
        case kChangeId: ChangeItem(); return TRUE;
        case kCopyId: CopyEntry(); return TRUE;
        case kDeleteId: DeleteItem(); return TRUE;
        default: break;
        }
    }
    return CGDialog::OnCommand(wParam, lParam);
}

BOOL CR_SelectObject::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && static_cast<int>(wParam) == kTreeId) {
        if (header->code == static_cast<UINT>(TVN_SELCHANGEDA)) {
            UpdateButtons();
            return TRUE;
        }
        if (header->code == static_cast<UINT>(NM_DBLCLK)) {
            UpdateButtons();
            HTREEITEM item = Selected();
            if (item && ItemPicture(item) == kEntryPicture) {
                OnOK();
                // A non-zero result stops the tree's own handling of the double click. For a
                // folder it is not set here, which leaves the usual expanding and collapsing to
                // the control.
                if (result)
                    *result = 1;
            }
            return TRUE;
        }
    }
    return CGDialog::OnNotify(wParam, lParam, result);
}

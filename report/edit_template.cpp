/*
 * Lets the user edit the texts of a report template in one window, with a tree of items on the
 * left and a text editor on the right. The dialog works on its own copy of the items, taken in by
 * SetItems and handed back by SetItemsFrom. The current item index ties the parts together:
 * SelectItem stores the edited text into the old item before it loads the new one, and search,
 * filter, adding and the properties command store pending edits too. Tree nodes carry item
 * indexes, and a filling flag keeps selections made by the code from coming back as user
 * selections.
 */
#include "report/edit_template.h"

#include <algorithm>
#include <string>

#include "core/text/textutil.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/commctrl.h"
#include "report/dialog_frame.h"
#include "report/enter_text.h"
#include "report/find_replace.h"
#include "report/select_object.h"
#include "report/templateview.h"
#include "ui/controls/button/button.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/editor/editorsetup.h"
#include "ui/framework/dc.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/menuitems.h"

namespace {

constexpr int kPictureStrip = 149;
constexpr int kRootPicture = 10;
constexpr int kTreeMaxWidth = 330;
constexpr int kHiddenTreeWidth = 11;
constexpr int kFilterOffPicture = 210, kFilterOnPicture = 211;
constexpr int kTreeShownPicture = 141, kTreeHiddenPicture = 142;
constexpr const char* kTitle = "Редактирование шаблона отчета";

// A text with something other than blanks (tab to CR, space, 0xA0).
bool HasVisibleCharacter(const CString* text)
{
    // A null text is read as an empty one, so it has no visible character.
    for (const char* p = text ? text->GetText() : ""; *p; ++p) {
        // The cast matters for 0xA0: as a signed char it would be negative and never equal 0xA0.
        const auto c = static_cast<unsigned char>(*p);
        if (!(c == ' ' || c == 0xA0 || (c >= 9 && c <= 13)))
            return true;
    }
    return false;
}

// Copies field by field, giving each copy its own caption and text through the setters; a null
// caption or text is passed on as null. Returns false when memory runs out.
bool CopyItems(const std::vector<SearchItem>& from, std::vector<SearchItem>& to)
{
    try {
        // The copies are built aside and moved over at the end, so a failed allocation leaves the
        // target list as it was.
        std::vector<SearchItem> copies(from.size());
        for (size_t i = 0; i < from.size(); ++i) {
            const SearchItem& a = from[i];
            SearchItem& b = copies[i];
            b.kind = a.kind;
            b.SetCaption(a.caption ? a.caption->GetText() : nullptr);
            b.SetText(a.text ? a.text->GetText() : nullptr);
            b.target = a.target;
            b.objectNumber = a.objectNumber;
            b.parent = a.parent;
            b.treeItem = a.treeItem;
            b.picture = a.picture;
            b.visible = a.visible;
            b.modified = a.modified;
            b.deleted = a.deleted;
        }
        to = std::move(copies);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

// The map is empty because the dialog takes its messages through the overrides of WindowProc,
// OnCommand, OnNotify and PreTranslateMessage.
CG_BEGIN_MESSAGE_MAP(CR_EditTemplate, CGDialog)
CG_END_MESSAGE_MAP()

bool& CR_EditTemplate::LastAllTexts()
{
    // One value for the whole process, returned by reference: OnFind assigns through it, and the
    // next dialog's constructor starts from what was left there.
    static bool all = false;
    return all;
}

// The view serves both as the parent window and as the target of the properties commands.
CR_EditTemplate::CR_EditTemplate(CBlankovarTemplateView* view) : CR_EditTemplate(view, view) {}

// The comma expression registers the template before the base class receives its id, so the
// template is known by the time the dialog is opened. The view may be null; OnObjectProperties
// checks for that.
CR_EditTemplate::CR_EditTemplate(CGWnd* parent, CBlankovarTemplateView* view)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Шаблон отчета", true), kTemplateId), parent),
      m_findText(CR_EnterText::LastFindText()),
      m_replaceText(CR_EnterText::LastReplaceText()),
      m_allTexts(LastAllTexts()),
      m_view(view)
{}

CR_EditTemplate::~CR_EditTemplate()
{
    // A tree control does not destroy the normal image list it was given, so the dialog that made
    // the list frees it.
    if (m_treeImages)
        ImageList_Destroy(static_cast<HIMAGELIST>(m_treeImages));
}

bool CR_EditTemplate::SetItems(const std::vector<SearchItem>& items)
{
    return CopyItems(items, m_items);
}

bool CR_EditTemplate::SetItemsFrom(std::vector<SearchItem>& out) const
{
    return CopyItems(m_items, out);
}

// ---- the item rules ----

int CR_EditTemplate::PictureOf(const SearchItem& item)
{
    // The kinds in the first group show whether they hold anything: picture 13 with a visible
    // character in the text, 3 when it is null or blank. The other listed kinds have a fixed
    // picture, and unlisted ones keep the picture stored in the item.
    switch (item.kind) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 22:
    case 23:
    case kGroupingTextKind: return HasVisibleCharacter(item.text.get()) ? 13 : 3;
    case 5: return 5;
    case 14: return 6;
    case 18: return 11;
    case 19: return 12;
    case 15: return 8;
    case 16: return 9;
    case 17: return 7;
    case 20: return 14;
    default: return item.picture;
    }
}

CString CR_EditTemplate::CellCaption(const CString& text)
{
    // Up to 25 characters stay whole; a longer text is cut to 20 plus three dots. So 25 characters
    // are shown in full, while 26 become 23.
    const CString shown = text.GetLength() > 25 ? text.Left(20) + "..." : text;
    return CString("Ячейка (") + shown + ")";
}

// Tells whether search and replace may visit the item. An empty text still counts; a null text, an
// item hidden by the filter, a deleted item and an index out of range do not.
bool CR_EditTemplate::HasText(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_items.size()) && m_items[size_t(index)].text &&
           m_items[size_t(index)].visible && !m_items[size_t(index)].deleted;
}

// Tells whether the editor may show and store the item's text. Callers rely on it returning false
// for -1, which stands for no current item.
bool CR_EditTemplate::Editable(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_items.size()))
        return false;
    const SearchItem& item = m_items[size_t(index)];
    // A parameter added here has no target yet: its text is its values'
    // query.
    return item.target != nullptr || item.kind == 20 || item.kind == 16;
}

// Walks forward from start, wrapping at the end, to the next item that HasText accepts. A negative
// start means the current item, and with no current item the walk begins at item 0. When nothing
// else is found it returns start unchanged, which may be negative.
int32_t CR_EditTemplate::NextTextItem(int32_t start, int32_t stop) const
{
    const auto count = static_cast<int32_t>(m_items.size());
    if (count == 0)
        return start;
    const int32_t from = start < 0 ? m_current : start;
    for (int32_t step = 1; step <= count; ++step) {
        // With 5 items and start 3 the walk visits 4, 0, 1, 2 and 3. With no start it visits 0 to
        // 4, since -1 + 1 is 0.
        const int32_t i = ((from < 0 ? -1 : from) + step) % count;
        // The stop item is returned before its text is checked, so a caller can recognise a full
        // circle. A stop of -2 matches no index and leaves the circle unbroken.
        if (i == stop)
            return stop;
        if (HasText(i))
            return i;
    }
    return start;
}

bool CR_EditTemplate::HasModifiedItems() const
{
    // Edits still in the editor have not reached the item's modified flag yet, so the editor is
    // asked first.
    if (m_editor && Editable(m_current) && Sci(m_editor, SCI_GETMODIFY))
        return true;
    // A deletion is a change too, even when the text was never edited.
    return std::any_of(m_items.begin(), m_items.end(), [](const SearchItem& i) { return i.modified || i.deleted; });
}

// Replaces in the stored texts without opening them in the editor. The result is the number of
// items changed, not of occurrences: an item with three matches adds 1.
int32_t CR_EditTemplate::ReplaceInOtherItems(const CString& find, const CString& replacement)
{
    if (find.IsEmpty())
        return 0;
    int32_t changed = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(m_items.size()); ++i) {
        // The current item is left out because its live text is in the editor, where Replace
        // handles it. Items hidden by the filter are left out through HasText.
        if (i == m_current || !HasText(i))
            continue;
        SearchItem& item = m_items[size_t(i)];
        if (StrAtNoCase(find, *item.text) <= 0)
            continue;
        item.text->ReplaceNoCase(find, replacement);
        item.modified = true;
        ++changed;
    }
    return changed;
}

// Sets each item's visibility from the filter text; a blank text turns the filter off and shows
// everything. Returns true when the filter went from off to on or back, which is when
// OnToggleFilter rebuilds the tree.
bool CR_EditTemplate::ApplyFilter(const CString& text)
{
    const bool wasOn = m_filterOn;
    m_filterText = text;
    m_filterOn = !text.IsBlank();
    for (SearchItem& item : m_items) {
        // While the filter is on, an item without a text keeps the visibility it had, so the
        // folders above matching items are not hidden by it.
        if (!m_filterOn)
            item.visible = true;
        else if (item.text)
            item.visible = StrAtNoCase(m_filterText, *item.text) > 0;
    }
    return wasOn != m_filterOn;
}

// ---- the window ----

HTREEITEM CR_EditTemplate::InsertTreeItem(HTREEITEM parent, const char* text, int picture, LPARAM value)
{
    // Without a tree the result is null, which the callers store as the item's handle and later
    // read as having no node.
    if (!m_tree)
        return nullptr;
    TVINSERTSTRUCTA in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    in.item.pszText = const_cast<char*>(text);
    in.item.iImage = picture;
    // Picture 0 is paired with picture 1 for the selected state; any other picture looks the same
    // selected or not.
    in.item.iSelectedImage = picture == 0 ? 1 : picture;
    // The value is the item's index in m_items, or -1 for the root. OnNotify passes it straight to
    // SelectItem, so an index must not shift while the node exists.
    in.item.lParam = value;
    return reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

// Rebuilds the whole tree from the items that are visible and not deleted, then leaves the root
// selected and no item current.
void CR_EditTemplate::FillTree()
{
    // The old handles die with the old nodes. Clearing them first also lets the loop below tell
    // which parents already have a node in the new tree.
    for (SearchItem& item : m_items)
        item.treeItem = nullptr;
    if (!m_tree)
        return;
    // Deleting nodes and moving the selection make the tree send selection messages; the flag
    // makes OnNotify ignore them while the tree is half built.
    m_filling = true;
    SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    m_root =
        InsertTreeItem(TVI_ROOT, m_rootCaption.IsBlank() ? CString("Шаблон отчета") : m_rootCaption, kRootPicture, -1);
    for (int32_t i = 0; i < static_cast<int32_t>(m_items.size()); ++i) {
        SearchItem& item = m_items[size_t(i)];
        if (!item.visible || item.deleted)
            continue;
        HTREEITEM parent = m_root;
        // A parent is used only when its node has already been made, so parents must come before
        // their children in m_items. A child whose parent is hidden or comes later goes under the
        // root, as does one with a parent index of 0 or less.
        if (item.parent > 0 && item.parent < static_cast<int32_t>(m_items.size()) &&
            m_items[size_t(item.parent)].treeItem)
            parent = static_cast<HTREEITEM>(m_items[size_t(item.parent)].treeItem);
        item.treeItem = InsertTreeItem(parent, item.caption ? item.caption->GetText() : "", PictureOf(item), i);
    }
    SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(m_root));
    SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(m_root));
    m_filling = false;
    // Called after the flag is cleared, so the last item's pending text is stored and the editor,
    // buttons and title follow the empty selection.
    SelectItem(-1);
}

BOOL CR_EditTemplate::OnInitDialog()
{
    // The controls are made once; when the tree exists, only the base class runs.
    if (m_tree)
        return CGDialog::OnInitDialog();
    PlaceDialog(m_hWnd, 800, 600);
    m_editor = CreateEditorWindow(m_hWnd, kEditorId, true);
    m_properties = MakeDialogButton(this, kPropertiesId, nullptr, "Свойства объекта", 25, 4, 4, 23, 23);
    m_addFunction = MakeDialogButton(this, kAddFunctionId, nullptr, "Добавить функцию пользователя", 29, 29, 4, 23, 23);
    m_changeFunction =
        MakeDialogButton(this, kChangeFunctionId, nullptr, "Изменить описание функции пользователя", 3, 54, 4, 23, 23);
    m_deleteFunction =
        MakeDialogButton(this, kDeleteFunctionId, nullptr, "Удалить функцию пользователя", 30, 79, 4, 23, 23);
    m_toggleTree =
        MakeDialogButton(this, kToggleTreeId, nullptr, "Показать / скрыть дерево", kTreeShownPicture, 0, 30, 14, 23);
    m_filterBox = MakeDialogTextBox(this, kFilterBoxId, 0, 4, 220);
    m_filterButton =
        MakeDialogButton(this, kFilterButtonId, nullptr, "Установить фильтр", kFilterOffPicture, 0, 4, 23, 23);
    // The place and size given here are temporary; Relayout sets the real ones below.
    m_tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                 TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS,
                             4, 30, 100, 100, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kTreeId)), nullptr,
                             nullptr);
    if (m_tree)
        SendMessageA(m_tree, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(8)), FALSE);
    CGImageList strip;
    // The strip is cut into 17 by 17 pictures with magenta as the key colour. If it cannot be
    // loaded, the tree works without pictures.
    if (strip.LoadBitmapStrip(nullptr, kPictureStrip, 17, 17, RGB(255, 0, 255), 0))
        if (HBITMAP bitmap = strip.GetStripBitmap(kPictureStrip))
            m_treeImages = ImageList_CreateFromBitmap(bitmap, 17, 17, RGB(255, 0, 255));
    if (m_tree && m_treeImages)
        SendMessageA(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_treeImages));
    m_choose = MakeChooseButton(this, kChooseId);
    m_cancel = std::make_unique<CCButton>(this, IDCANCEL);
    m_cancel->InitPushButton("Отмена", "Выйти без сохранения", kPictureCancel);
    m_ok = std::make_unique<CCButton>(this, IDOK);
    m_ok->InitPushButton("Ввести", "Ввести выражение", kPictureOk);
    // These two buttons size themselves, so Relayout measures their windows instead of assuming a
    // width.
    for (CCButton* b : {m_cancel.get(), m_ok.get()}) {
        b->SetAlignFlag(1);
        b->SetAutoSize(true);
    }
    // Filling comes after all controls are made, because it ends in SelectItem, which updates the
    // editor and the buttons.
    FillTree();
    Relayout();
    CGDialog::OnInitDialog();
    if (m_tree)
        ::SetFocus(m_tree);
    // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move the
    // focus to its own first control.
    return FALSE;
}

void CR_EditTemplate::Relayout()
{
    // Size messages can arrive before OnInitDialog has made the buttons, and without their sizes
    // nothing can be placed.
    if (!m_hWnd || !m_ok || !m_cancel || !m_ok->m_hWnd || !m_cancel->m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right, h = client.bottom;
    RECT okRect{}, cancelRect{}, chooseRect{};
    ::GetWindowRect(m_ok->m_hWnd, &okRect);
    ::GetWindowRect(m_cancel->m_hWnd, &cancelRect);
    if (m_choose && m_choose->m_hWnd)
        ::GetWindowRect(m_choose->m_hWnd, &chooseRect);
    const int okW = okRect.right - okRect.left, okH = okRect.bottom - okRect.top;
    const int cancelW = cancelRect.right - cancelRect.left, cancelH = cancelRect.bottom - cancelRect.top;
    // The tree's column takes a third of the width, at most 330: 300 for a client width of 900,
    // 330 for 1200. Hidden, it is 11, which puts the toggle button at x = 0.
    const int tree = m_treeShown ? std::min(w / 3, kTreeMaxWidth) : kHiddenTreeWidth;
    // The body starts at y = 30 and ends 10 above the bottom buttons. A very low window gives 0
    // instead of a negative height.
    const int bodyH = std::max(0, h - cancelH - 45);
    if (m_tree) {
        ::ShowWindow(m_tree, m_treeShown ? SW_SHOW : SW_HIDE);
        ::MoveWindow(m_tree, 4, 30, std::max(0, tree - 15), bodyH, TRUE);
    }
    // With a column of 300 the tree spans 4 to 289, this button 289 to 303, and the editor starts
    // at 304, so the three touch without overlapping.
    if (m_toggleTree && m_toggleTree->m_hWnd)
        ::MoveWindow(m_toggleTree->m_hWnd, tree - 11, 30, 14, 23, TRUE);
    if (m_editor)
        ::MoveWindow(m_editor, tree + 4, 30, std::max(0, w - tree - 8), bodyH, TRUE);
    if (m_filterBox && m_filterBox->m_hWnd)
        ::MoveWindow(m_filterBox->m_hWnd, w - 260, 4, 220, 23, TRUE);
    if (m_filterButton && m_filterButton->m_hWnd)
        ::MoveWindow(m_filterButton->m_hWnd, w - 30, 4, 23, 23, TRUE);
    SetWindowPos(m_cancel->m_hWnd, nullptr, w - cancelW - 10, h - cancelH - 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // OK stands 5 to the left of Cancel, so its place depends on both widths.
    SetWindowPos(m_ok->m_hWnd, nullptr, w - okW - cancelW - 15, h - okH - 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (m_choose && m_choose->m_hWnd)
        SetWindowPos(m_choose->m_hWnd, nullptr, 10, h - (chooseRect.bottom - chooseRect.top) - 5, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    // The filter label is painted by OnDraw relative to the right edge, so the whole client area
    // must be redrawn after a move.
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CR_EditTemplate::OnSize(UINT type, int cx, int cy)
{
    CGDialog::OnSize(type, cx, cy);
    Relayout();
}

LRESULT CR_EditTemplate::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETMINMAXINFO) {
        // The base class fills the limits first; taking the larger value afterwards keeps a
        // stricter minimum that it may have set.
        const LRESULT r = CGDialog::WindowProc(message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, kMinWidth);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, kMinHeight);
        return r;
    }
    return CGDialog::WindowProc(message, wParam, lParam);
}

void CR_EditTemplate::OnDraw(CGDC* dc, const RECT& client, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    DrawDialogLabels(this, h, {{"Фильтр", RECT{client.right - 320, 5, client.right - 210, 25}}}, false);
}

// Brings the buttons, the tip of the add button and the window title in line with the current item
// and the tree's state. It has to run after a change to any of these, as SelectItem, OnToggleTree
// and OnChangeFunction do.
void CR_EditTemplate::UpdateControls()
{
    const bool item = m_current >= 0;
    const bool function = item && m_items[size_t(m_current)].kind == 20;
    auto enable = [](const std::unique_ptr<CCButton>& b, bool on) {
        if (b && b->m_hWnd)
            ::EnableWindow(b->m_hWnd, on ? TRUE : FALSE);
    };
    // With no item selected the button stays enabled, since it then opens the settings of the
    // report; an item with object number -1 has no properties to open.
    enable(m_properties, !item || m_items[size_t(m_current)].objectNumber != -1);
    // Changing and deleting a function also need the tree to be shown, so OnToggleTree calls this
    // method as well.
    enable(m_changeFunction, function && m_treeShown);
    enable(m_deleteFunction, function && m_treeShown);
    enable(m_choose, item && Editable(m_current));
    if (m_addFunction)
        m_addFunction->SetTipText(ParametersCurrent() ? "Добавить параметр отчета" : "Добавить функцию пользователя");
    if (m_hWnd) {
        const CString title =
            item ? CString(kTitle) + " (" +
                       (m_items[size_t(m_current)].caption ? *m_items[size_t(m_current)].caption : CString()) + ")"
                 : CString(kTitle);
        ::SetWindowTextA(m_hWnd, title);
    }
}

// Puts the item's text into the editor, or empties and hides the editor when the item cannot be
// edited. The index must be valid or negative; SelectItem sees to that.
void CR_EditTemplate::LoadEditor(int32_t index)
{
    if (!m_editor)
        return;
    const bool editable = Editable(index);
    const SearchItem* item = index >= 0 ? &m_items[size_t(index)] : nullptr;
    const char* text = editable && item->text ? item->text->GetText() : "";
    Sci(m_editor, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    // Only the user's edits count as changes.
    Sci(m_editor, SCI_SETSAVEPOINT);
    // Without this, undo could bring the previous item's text back into the new one.
    Sci(m_editor, SCI_EMPTYUNDOBUFFER);
    ::ShowWindow(m_editor, editable ? SW_SHOW : SW_HIDE);
    // An editable item takes the focus to the editor, even when it was chosen in the tree.
    if (editable)
        ::SetFocus(m_editor);
}

// The single way to change the current item. Any index out of range means no item, shown as the
// root.
void CR_EditTemplate::SelectItem(int32_t index)
{
    // Must come before m_current changes: the editor still holds the old item's text, and it is
    // stored into whatever item is current.
    StoreEditorText();
    m_current = index >= 0 && index < static_cast<int32_t>(m_items.size()) ? index : -1;
    LoadEditor(m_current);
    UpdateControls();
    // When the call comes from OnNotify the flag is already set and the tree already has the right
    // selection. Otherwise the flag stops the tree's own message from calling SelectItem again.
    if (m_tree && !m_filling) {
        // An item hidden by the filter has no node; it still becomes current, and the tree's
        // selection stays where it was.
        HTREEITEM tree = m_current >= 0 ? static_cast<HTREEITEM>(m_items[size_t(m_current)].treeItem) : m_root;
        if (tree) {
            m_filling = true;
            SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(tree));
            m_filling = false;
        }
    }
}

// Changes the caption in the item and in its node, if it has one. The index is not checked, so the
// caller must pass a valid one.
void CR_EditTemplate::SetItemCaption(int32_t index, const CString& caption)
{
    SearchItem& item = m_items[size_t(index)];
    item.SetCaption(caption);
    if (m_tree && item.treeItem) {
        TVITEMA tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = static_cast<HTREEITEM>(item.treeItem);
        tv.pszText = const_cast<char*>(caption.GetText());
        SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    }
}

// Moves the editor's text into the current item. It does nothing when the text was not edited, so
// it can be called freely before any step that reads the items, and merely visiting an item never
// marks it modified.
void CR_EditTemplate::StoreEditorText()
{
    if (!m_editor || !Editable(m_current) || !Sci(m_editor, SCI_GETMODIFY))
        return;
    SearchItem& item = m_items[size_t(m_current)];
    item.SetText(EditorWholeText(m_editor).c_str());
    item.modified = true;
    // The text now matches the item; a second call, or HasModifiedItems, no longer sees it as a
    // pending edit.
    Sci(m_editor, SCI_SETSAVEPOINT);
    // The captions of these kinds are made from the text itself, so they are rebuilt after an
    // edit.
    if (item.kind == 14 || item.kind == 18 || item.kind == 19) {
        SetItemCaption(m_current, CellCaption(*item.text));
    } else if (m_tree && item.treeItem && item.kind != 20 && item.kind != 15 && item.kind != 16) {
        TVITEMA tv{};
        tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.hItem = static_cast<HTREEITEM>(item.treeItem);
        tv.iImage = tv.iSelectedImage = PictureOf(item);
        SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    }
}

// ---- find and replace ----

bool CR_EditTemplate::SearchEditor(bool wrap)
{
    // False also when there is no editor or the current item cannot be edited, which lets FindNext
    // simply go on to the next item.
    return m_editor && Editable(m_current) && EditorFindNext(m_editor, m_findText, wrap, false, 0) >= 0;
}

void CR_EditTemplate::ShowNotFound()
{
    Ask(NotFoundText(m_findText), "Поиск", MB_OK | MB_ICONINFORMATION);
}

// Searches from the caret in the current text and, when all texts are searched, goes on through
// the other items. With no search text it opens the find dialog, which calls back here once a text
// is entered.
void CR_EditTemplate::FindNext()
{
    if (m_findText.IsEmpty()) {
        OnFind();
        return;
    }
    if (m_allTexts && !HasText(m_current)) {
        // The search starts from the current item, or from the first when there is none; -2
        // matches no index, so the circle is complete.
        const int32_t next = NextTextItem(-1, -2);
        if (HasText(next))
            SelectItem(next);
    }
    const int32_t began = m_current;
    // A search in a single text wraps round at its end. In all texts it must not, or the other
    // items would never be reached.
    if (SearchEditor(!m_allTexts))
        return;
    if (m_allTexts) {
        // Item by item to the one the search began in, then once more there.
        for (int32_t guard = 0; guard <= static_cast<int32_t>(m_items.size()); ++guard) {
            // With texts in items 2, 5 and 7 and a start in 5, the order is 5 from the caret, 7,
            // 2, then 5 again from the top, which covers the part before the caret. If 5 holds the
            // only text, it is returned at once and searched from the top.
            const int32_t next = NextTextItem(m_current, began);
            if (next == m_current && next != began)
                break;
            SelectItem(next);
            Sci(m_editor, SCI_GOTOPOS, 0);
            if (SearchEditor(false))
                return;
            if (next == began)
                break;
        }
    }
    ShowNotFound();
}

// Replaces one occurrence or all of them, in the current text or in all texts. The result is 0
// when nothing was replaced; a single replacement gives 1.
int32_t CR_EditTemplate::Replace(bool all)
{
    if (m_findText.IsEmpty())
        return 0;
    if (!all) {
        const int32_t began = m_current;
        for (int32_t guard = 0; guard <= static_cast<int32_t>(m_items.size()); ++guard) {
            if (Editable(m_current) && EditorReplace(m_editor, m_findText, m_replaceText, false) > 0) {
                // Stored at once, so the item's modified flag and its caption or picture follow
                // the replacement.
                StoreEditorText();
                return 1;
            }
            if (!m_allTexts)
                break;
            const int32_t next = NextTextItem(m_current, began);
            // Ends the walk when no other text is left or the circle is back at the item it began
            // in.
            if (next == m_current || next == began)
                break;
            SelectItem(next);
            Sci(m_editor, SCI_GOTOPOS, 0);
        }
        ShowNotFound();
        return 0;
    }
    // The current text is replaced inside the editor and then stored; the remaining items are
    // changed directly in the list.
    int32_t count = Editable(m_current) ? EditorReplace(m_editor, m_findText, m_replaceText, true) : 0;
    StoreEditorText();
    if (m_allTexts)
        count += ReplaceInOtherItems(m_findText, m_replaceText);
    Ask((CString("Выполнено ") + IntToString(count) + " замен.").GetText(), "Поиск и замена.",
        MB_OK | MB_ICONINFORMATION);
    return count;
}

void CR_EditTemplate::OnFind()
{
    CR_FindReplace dialog(this);
    dialog.m_showOption = 1;
    dialog.m_optionText = "Во всех процедурах (текстах)";
    dialog.m_option = 1;
    dialog.m_findText = m_findText;
    if (RunFindDialog(dialog) != IDOK)
        return;
    // The search text and the choice of all texts are also written to the shared values, so the
    // next dialog starts with them. OnFindReplace changes only this dialog's own.
    m_findText = CR_EnterText::LastFindText() = dialog.m_findText;
    m_allTexts = LastAllTexts() = dialog.m_option != 0;
    FindNext();
}

void CR_EditTemplate::OnFindReplace()
{
    CR_FindReplace dialog(this);
    dialog.m_replaceMode = 1;
    dialog.m_showOption = 1;
    dialog.m_optionText = "Найти / заменить во всех процедурах (текстах)";
    dialog.m_option = 0;
    dialog.m_findText = m_findText;
    dialog.m_replaceText = m_replaceText;
    if (RunFindDialog(dialog) != IDOK)
        return;
    m_findText = dialog.m_findText;
    m_allTexts = dialog.m_option != 0;
    // When the user only searched, the replacement text typed in the dialog is not taken over.
    if (dialog.m_replace) {
        m_replaceText = dialog.m_replaceText;
        Replace(dialog.m_replaceAll != 0);
    } else {
        FindNext();
    }
}

// ---- local functions, filter, tree ----

bool CR_EditTemplate::ParametersCurrent() const
{
    if (m_current < 0 || m_current >= static_cast<int32_t>(m_items.size()))
        return false;
    const SearchItem& item = m_items[size_t(m_current)];
    return item.kind == 16 || (item.kind == 4 && item.caption && *item.caption == kParametersFolder);
}

void CR_EditTemplate::OnAddParameter()
{
    int32_t folder = -1;
    // The loop ends at the first matching folder. Without one the index stays -1 and the new
    // parameter goes under the root.
    for (int32_t i = 0; i < static_cast<int32_t>(m_items.size()) && folder < 0; ++i)
        if (m_items[size_t(i)].kind == 4 && m_items[size_t(i)].caption &&
            *m_items[size_t(i)].caption == kParametersFolder)
            folder = i;
    CR_GetString input(this, "Параметр отчета", "Введите имя нового параметра отчета", 400);
    if (RunInput(input) != IDOK)
        return;
    CString name = input.m_value;
    name.TrimLeft();
    name.TrimRight();
    if (name.IsBlank()) {
        Ask("Имя параметра не введено: параметр не добавлен.", "Параметр отчета", MB_OK | MB_ICONWARNING);
        return;
    }
    bool taken = false;
    // Names are compared without case against both lists, because a parameter added in this dialog
    // is entered only in m_items, not in m_parameterNames.
    for (const CString& known : m_parameterNames)
        taken = taken || known.CompareNoCase(name) == 0;
    for (const SearchItem& item : m_items)
        taken = taken || (item.kind == 16 && !item.deleted && item.caption && item.caption->CompareNoCase(name) == 0);
    if (taken) {
        Ask(CString("Параметр ") + name + " уже есть: параметр не добавлен.", "Параметр отчета",
            MB_OK | MB_ICONWARNING);
        return;
    }
    AddNewItem(16, name, "", 9, folder);
}

// Appends an item with its node and makes it current. The parent is an index into m_items, or
// negative for the root.
void CR_EditTemplate::AddNewItem(int32_t kind, const CString& caption, const char* text, int picture, int32_t parent)
{
    // Stores the text being edited before the current item changes.
    StoreEditorText();
    SearchItem item;
    item.kind = kind;
    item.SetCaption(caption);
    item.SetText(text);
    item.picture = picture;
    item.parent = parent;
    // A new item counts as a change from the start, so cancelling asks about it even when its text
    // was never touched.
    item.modified = true;
    // Appending keeps the existing indexes, and with them the tree's values and the parent fields,
    // but it may move the items in memory, so no reference to one may be kept across it.
    m_items.push_back(std::move(item));
    const auto index = static_cast<int32_t>(m_items.size()) - 1;
    if (m_tree) {
        HTREEITEM under = parent >= 0 && m_items[size_t(parent)].treeItem
                              ? static_cast<HTREEITEM>(m_items[size_t(parent)].treeItem)
                              : m_root;
        m_items.back().treeItem = InsertTreeItem(under, caption, picture, index);
        SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(under));
    }
    // The old text was stored above; with no current item, the store inside SelectItem has nothing
    // to do.
    m_current = -1;
    SelectItem(index);
}

void CR_EditTemplate::OnAddFunction()
{
    if (ParametersCurrent()) {
        OnAddParameter();
        return;
    }
    RECT r{};
    if (m_hWnd)
        ::GetWindowRect(m_hWnd, &r);
    CR_GetString input(this, "Описание функции", "Введите описание функции", r.right - r.left - 50);
    if (RunInput(input) != IDOK)
        return;
    int32_t parent = -1;
    // Runs from the end, so the function goes under the last item of kind 21, or under the root
    // when there is none.
    for (int32_t i = static_cast<int32_t>(m_items.size()) - 1; i >= 0 && parent < 0; --i)
        if (m_items[size_t(i)].kind == 21)
            parent = i;
    AddNewItem(20, input.m_value, nullptr, 14, parent);
}

void CR_EditTemplate::OnChangeFunction()
{
    if (m_current < 0 || m_items[size_t(m_current)].kind != 20)
        return;
    CR_GetString input(this, "Описание функции", "Введите новое описание функции", 400);
    const CString* caption = m_items[size_t(m_current)].caption.get();
    input.m_value = caption ? *caption : CString();
    if (RunInput(input) != IDOK)
        return;
    // Only the caption changes; the text in the editor is untouched, and the window title is
    // renewed by UpdateControls below.
    SetItemCaption(m_current, input.m_value);
    m_items[size_t(m_current)].modified = true;
    UpdateControls();
}

void CR_EditTemplate::OnDeleteFunction()
{
    if (m_current < 0 || m_items[size_t(m_current)].kind != 20)
        return;
    SearchItem& item = m_items[size_t(m_current)];
    const CString question =
        CString("Вы уверены, что хотите удалить функцию '") + (item.caption ? *item.caption : CString()) + "'?";
    if (Ask(question, "Удаление", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The item stays in the list with a mark instead of being erased: erasing would shift the
    // indexes kept in the tree nodes and in the parent fields.
    item.deleted = true;
    const auto tree = static_cast<HTREEITEM>(item.treeItem);
    item.treeItem = nullptr;
    // The editor's text goes with the function.
    Sci(m_editor, SCI_SETSAVEPOINT);
    const int32_t deleted = m_current;
    // Cleared before the node goes, because deleting the selected node makes the tree select
    // another one and send a message that reaches SelectItem while this method is still running.
    m_current = -1;
    if (m_tree && tree) {
        SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(tree));
        // The tree has moved its selection to a remaining node by itself; that node's value
        // becomes the current item, and the root's -1 means none.
        const auto now = reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        TVITEMA tv{};
        tv.mask = TVIF_PARAM;
        tv.hItem = now;
        if (now && SendMessageA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
            SelectItem(static_cast<int32_t>(tv.lParam) == deleted ? -1 : static_cast<int32_t>(tv.lParam));
        else
            SelectItem(-1);
    } else {
        SelectItem(-1);
    }
}

void CR_EditTemplate::OnToggleFilter()
{
    // Stored first, so the filter also looks at the text just typed.
    StoreEditorText();
    // The button works as a switch: when the filter is on, the empty text turns it off whatever
    // the box holds. A blank box with the filter off changes nothing.
    const CString text = m_filterOn || !m_filterBox ? CString() : m_filterBox->GetText();
    const bool changed = ApplyFilter(text);
    if (m_filterButton && m_filterButton->m_hWnd)
        m_filterButton->SetPictureIndex(m_filterOn ? kFilterOnPicture : kFilterOffPicture);
    if (changed)
        FillTree();
}

void CR_EditTemplate::OnToggleTree()
{
    m_treeShown = !m_treeShown;
    if (m_toggleTree && m_toggleTree->m_hWnd)
        m_toggleTree->SetPictureIndex(m_treeShown ? kTreeShownPicture : kTreeHiddenPicture);
    UpdateControls();
    Relayout();
}

void CR_EditTemplate::OnObjectProperties()
{
    StoreEditorText();
    if (!m_view)
        return;
    // The view's flag is set while its property dialogs run and then put back to its earlier
    // value, not simply cleared.
    const bool wasOpen = m_view->m_textsEditorOpen;
    m_view->m_textsEditorOpen = true;
    if (m_current < 0) {
        m_view->EditReportSettings();
    } else {
        const SearchItem& item = m_items[size_t(m_current)];
        // For sections and cells the number packs two values of 16 bits. For kind 5, 65541 means
        // section 5 with the vertical flag set; for a cell, 196610 gives MakeCellId(3, 2). For
        // kind 17 the number is used whole.
        const int32_t number = item.objectNumber;
        if (number != -1) {
            if (item.kind == 5) {
                m_view->m_menuSection = number & 0xFFFF;
                m_view->m_menuSectionVertical = (number >> 16) != 0;
                m_view->EditSectionProperties();
            } else if (item.kind == 14 || item.kind == 18 || item.kind == 19) {
                m_view->ClearSelection();
                m_view->SelectCell(MakeCellId(number >> 16, number & 0xFFFF), false, true);
                m_view->EditCellProperties();
            } else if (item.kind == 17) {
                m_view->UnmarkPageBreaksExcept(-1);
                m_view->SetPageBreakMarked(number, true);
                m_view->EditPageBreak();
            }
        }
    }
    m_view->m_textsEditorOpen = wasOpen;
}

// ---- messages ----

BOOL CR_EditTemplate::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return CGDialog::PreTranslateMessage(msg);
    // The high bit of GetKeyState tells that the key is held down. The combination is taken here,
    // before the focused control can act on it.
    if (msg->wParam == 'T' && (GetKeyState(VK_CONTROL) & 0x8000)) {
        OnToggleTree();
        return TRUE;
    }
    EditorKeyActions actions;
    actions.cancel = [this] { OnCancel(); };
    actions.ok = [this] { OnOK(); };
    actions.find = [this] { OnFind(); };
    actions.findNext = [this] { FindNext(); };
    actions.findReplace = [this] { OnFindReplace(); };
    actions.replaceNext = [this] {
        // Replacing at once needs both texts; when either is empty, the dialog asks for them.
        if (!m_findText.IsEmpty() && !m_replaceText.IsEmpty())
            Replace(false);
        else
            OnFindReplace();
    };
    if (HandleEditorKey(m_editor, msg->wParam, actions))
        return TRUE;
    return CGDialog::PreTranslateMessage(msg);
}

BOOL CR_EditTemplate::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kPropertiesId: OnObjectProperties(); return TRUE;
    case kAddFunctionId: OnAddFunction(); return TRUE;
    case kChangeFunctionId: OnChangeFunction(); return TRUE;
    case kDeleteFunctionId: OnDeleteFunction(); return TRUE;
    case kToggleTreeId: OnToggleTree(); return TRUE;
    case kFilterButtonId: OnToggleFilter(); return TRUE;
    case kChooseId: {
        // An empty result means nothing was chosen, and the editor is left alone. Otherwise the
        // text replaces the selection, or goes in at the caret when nothing is selected.
        const CString text = ChooseObject(0);
        if (!text.IsEmpty() && m_editor) {
            Sci(m_editor, SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.GetText()));
            ::SetFocus(m_editor);
        }
        return TRUE;
    }
    default: break;
    }
    return CGDialog::OnCommand(wParam, lParam);
}

BOOL CR_EditTemplate::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && static_cast<int>(wParam) == kTreeId && header->code == static_cast<UINT>(TVN_SELCHANGEDA)) {
        if (!m_filling) {
            const auto* change = reinterpret_cast<const NMTREEVIEWA*>(lParam);
            // The tree has already moved its selection, so the flag keeps SelectItem from setting
            // it again.
            m_filling = true;
            SelectItem(static_cast<int32_t>(change->itemNew.lParam));
            m_filling = false;
        }
        return TRUE;
    }
    // Codes 1 to 3 from the choose button become the picker's modes 0 to 2; a plain click arrives
    // in OnCommand and uses mode 0.
    if (header && static_cast<int>(wParam) == kChooseId && header->code >= 1 && header->code <= 3) {
        const CString text = ChooseObject(static_cast<int>(header->code) - 1);
        if (!text.IsEmpty() && m_editor) {
            Sci(m_editor, SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.GetText()));
            ::SetFocus(m_editor);
        }
        return TRUE;
    }
    if (header && static_cast<int>(wParam) == kEditorId && m_editor) {
        EditorOnNotify(m_editor, reinterpret_cast<const SCNotification*>(lParam));
        return TRUE;
    }
    return CGDialog::OnNotify(wParam, lParam, result);
}

void CR_EditTemplate::OnOK()
{
    // Without this the last edits would stay in the editor and be missing from what SetItemsFrom
    // hands back.
    StoreEditorText();
    CGDialog::OnOK();
}

void CR_EditTemplate::OnCancel()
{
    // Closes at once when nothing changed. Otherwise Yes goes through OnOK and so stores the
    // pending text, No drops the changes, and Cancel leaves the dialog open.
    if (HasModifiedItems()) {
        const int answer = Ask("Сохранить внесенные изменения?", "Ввод текста", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES)
            OnOK();
        else if (answer == IDNO)
            CGDialog::OnCancel();
        return;
    }
    CGDialog::OnCancel();
}

INT_PTR CR_EditTemplate::RunFindDialog(CR_FindReplace& dialog)
{
    return dialog.DoModal();
}

INT_PTR CR_EditTemplate::RunInput(CR_GetString& dialog)
{
    return dialog.DoModal();
}

int CR_EditTemplate::Ask(const char* text, const char* caption, UINT type)
{
    // Questions are owned by the dialog, plain messages by no window. MB_YESNO is 4 and
    // MB_YESNOCANCEL is 3, so either test finds a question, while MB_OK with an icon, such as
    // 0x40, matches neither.
    return MessageBoxA((type & MB_YESNO) || (type & MB_YESNOCANCEL) ? m_hWnd : nullptr, text, caption, type);
}

CString CR_EditTemplate::ChooseObject(int mode)
{
    CR_SelectObject picker(this, mode);
    // Cancelling and a blank choice both give an empty text, so callers need only one check.
    if (picker.DoModal() != IDOK || picker.m_result.IsBlank())
        return CString();
    return picker.m_result;
}

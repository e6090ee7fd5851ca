/*
 * Lets the user pick a template by folder or by typed name, to open it or to save under it.
 * FillTree reads the table into m_rows, and the tree, the list and the name lookup work from that
 * copy. Tree items carry their folder's ic, which a change of selection hands to ShowFolder; a row
 * selected in the list puts its name into the name box. OnOK turns that name into m_name and
 * m_code, the dialog's result. LayoutControls does nothing until OnInitDialog has made the
 * controls and set m_ready, and WM_DESTROY releases the pictures.
 */
#include "designer/saveopen.h"

#include <algorithm>
#include <cstdlib>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "designer/app.h"
#include "designer/mainframe.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/commctrl.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/imagelist.h"

namespace {

// LoadRows reads these columns by number, 0 to 4, so a change of their order must be made there
// too.
constexpr const char* kQuery = "SELECT name, folder, parent, identity_column AS ic, code FROM blankovar_templates";
constexpr const char* kRootName = "Отчетные формы";
constexpr int kImageStrip = 149;
constexpr int kFolderPicture = 0;
// An index into the strip of 17 pixel wide pictures: number 3 starts at pixel 51.
constexpr int kTemplatePicture = 3;
constexpr int kMinWidth = 200;
constexpr int kMinHeight = 350;

// The static makes the registration run once, however many dialogs are constructed. The sizes are
// dialog units; OnInitDialog later sets the real size in pixels.
void RegisterTemplate()
{
    static const bool done = [] {
        // The tree and the list; the label, the name box and the buttons are
        // made at start.
        DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_CENTER, 0, 0, 0,
                                400, 250, "Открытие/Сохранение отчета", "MS Sans Serif", 8);
        t.AddItem(WS_BORDER | WS_TABSTOP, 3, 3, 130, 220, CR_SaveOpenReport::kTreeId, WC_TREEVIEWA, "");
        t.AddItem(WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 136, 3, 260, 220,
                  CR_SaveOpenReport::kListId, WC_LISTVIEWA, "");
        return RegisterDialogResource(MAKEINTRESOURCEA(CR_SaveOpenReport::kTemplateId), t.Bytes().data(),
                                      t.Bytes().size());
    }();
    (void)done;
}

// Accepts the different ways a flag can arrive as text: empty, 0, f and false in either case mean
// no, and anything else, such as 1, t or -1, means yes.
bool IsTrue(const CString& text)
{
    CString t = text;
    t.TrimLeft();
    t.TrimRight();
    return !t.IsEmpty() && t.CompareNoCase("0") != 0 && t.CompareNoCase("f") != 0 && t.CompareNoCase("false") != 0;
}

CString Cut(const char* text, int limit)
{
    std::string s = text ? text : "";
    if (static_cast<int>(s.size()) > limit)
        s.resize(static_cast<size_t>(limit));
    return CString(s.c_str());
}

}  // namespace

// The comma expression registers the dialog template before the base class is given its id.
CR_SaveOpenReport::CR_SaveOpenReport(CGWnd* parent, CDatabase* database)
    : CGDialog((RegisterTemplate(), kTemplateId), parent),
      m_database(database)
{
    if (!m_database)
        if (CBlankovarApp* app = GetBlankovarApp())
            m_database = &app->Database();
    m_enterAccepts = 1;
}

CR_SaveOpenReport::~CR_SaveOpenReport()
{
    // Done here and not left to the base class: while this destructor runs, WindowProc is still
    // this class's own, so WM_DESTROY can release the picture lists.
    DestroyWindow();
}

// On failure m_rows is left empty. A table without rows is no failure and gives true.
bool CR_SaveOpenReport::LoadRows()
{
    m_rows.clear();
    if (!m_database)
        return false;
    CRecordset rows(m_database);
    if (!rows.Open(kQuery))
        return false;
    for (rows.Move(); !rows.IsEOF(); rows.Move()) {
        Row row;
        CString folder, parent, ic;
        rows.GetColumnText(0, row.name);
        rows.GetColumnText(1, folder);
        rows.GetColumnText(2, parent);
        rows.GetColumnText(3, ic);
        rows.GetColumnText(4, row.code);
        // The name keeps its leading spaces, while the code loses the spaces at both ends.
        row.name.TrimRight();
        row.code.TrimLeft();
        row.code.TrimRight();
        row.folder = IsTrue(folder);
        // Text that is no number gives 0, so a row with an empty parent lands in the top folder.
        row.parent = std::atoi(parent.GetText());
        row.ic = std::atoi(ic.GetText());
        m_rows.push_back(row);
    }
    return true;
}

// Searches every folder, not just the one shown, and ignores case; the first match in query order
// wins. Folders are passed over, so a folder may bear the same name as a template.
int CR_SaveOpenReport::FindTemplate(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].folder && m_rows[i].name.CompareNoCase(name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Returns indexes into m_rows, good until the next LoadRows. A folder that names itself as parent,
// say ic 7 with parent 7, is left out, as it would be its own child.
std::vector<int> CR_SaveOpenReport::SubFolders(int32_t parent) const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].folder && m_rows[i].parent == parent && m_rows[i].ic != parent)
            out.push_back(static_cast<int>(i));
    return out;
}

std::vector<int> CR_SaveOpenReport::TemplatesIn(int32_t folder) const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].folder && m_rows[i].parent == folder)
            out.push_back(static_cast<int>(i));
    return out;
}

HWND CR_SaveOpenReport::Item(int id) const
{
    return m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr;
}

// Goes down depth first. path holds the ics from the top to parentItem, and each is taken out
// again once its branch is done, so it describes the current branch and not all folders drawn.
void CR_SaveOpenReport::AddFolders(void* parentItem, int32_t parentIc, std::set<int32_t>& path)
{
    HWND tree = Item(kTreeId);
    for (const int i : SubFolders(parentIc)) {
        const Row& row = m_rows[static_cast<size_t>(i)];
        // A folder already on the path (a cycle of parents) is drawn once.
        if (path.count(row.ic))
            continue;
        TVINSERTSTRUCTA in;
        in.hParent = static_cast<HTREEITEM>(parentItem);
        in.hInsertAfter = TVI_SORT;
        in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        in.item.pszText = const_cast<char*>(row.name.GetText());
        in.item.iImage = in.item.iSelectedImage = kFolderPicture;
        in.item.lParam = row.ic;
        auto* item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
        // Without an item there is nothing to hang the subfolders on, so the whole branch is
        // skipped.
        if (!item)
            continue;
        path.insert(row.ic);
        AddFolders(item, row.ic, path);
        path.erase(row.ic);
    }
}

void CR_SaveOpenReport::FillTree()
{
    HWND tree = Item(kTreeId);
    HWND list = Item(kListId);
    // Both controls are emptied before LoadRows replaces m_rows, since the list's items hold
    // indexes into the old rows. If the load fails they stay empty, without even the top folder.
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    if (!LoadRows())
        return;
    TVINSERTSTRUCTA in;
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_FIRST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    in.item.pszText = const_cast<char*>(kRootName);
    in.item.iImage = in.item.iSelectedImage = kFolderPicture;
    in.item.lParam = 0;
    auto* root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
    // The top folder counts as 0 and is on the path from the start, so a folder row with ic 0
    // further down cannot begin the tree anew.
    std::set<int32_t> path{0};
    AddFolders(root, 0, path);
    // Expanded after the folders are in, because an item without children does not expand.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    // The top folder is the current one: its templates are listed at once.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    // Does not rely on the selection's notification having come; if it has, the list is just
    // filled again, as ShowFolder empties it first.
    ShowFolder(0);
}

void CR_SaveOpenReport::ShowFolder(int32_t folder)
{
    HWND list = Item(kListId);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int n = 0;
    for (const int i : TemplatesIn(folder)) {
        LVITEMA item;
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = n++;
        item.pszText = const_cast<char*>(m_rows[static_cast<size_t>(i)].name.GetText());
        item.iImage = kTemplatePicture;
        item.lParam = i;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// Runs for a newly selected row. The text passes through the name box, which OnOK reads again, so
// the user can still edit it before accepting.
void CR_SaveOpenReport::OnListChanged(int index)
{
    if (index < 0)
        return;
    char text[kItemTextLimit + 1] = {};
    LVITEMA item;
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(Item(kListId), LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    m_name = text;
    SetWindowTextA(Item(kNameId), text);
}

BOOL CR_SaveOpenReport::OnInitDialog()
{
    SetWindowTextA(m_hWnd, m_mode == kSave ? "Сохранение отчетной формы" : "Открытие отчетной формы");
    HWND tree = Item(kTreeId);
    HWND list = Item(kListId);
    if (!tree || !list)
        return FALSE;
    SetWindowLongA(tree, GWL_STYLE,
                   GetWindowLongA(tree, GWL_STYLE) | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                       TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS);
    // The guard keeps one strip per window; WM_DESTROY deletes it and sets the pointer to null, so
    // that a reopened dialog loads it anew.
    if (!m_images) {
        m_images = new CGImageList;
        m_images->LoadBitmapStrip(nullptr, kImageStrip, 17, 17, RGB(255, 0, 255), 0);
    }
    // The tree and the list share this one image list, in which magenta is the transparent colour.
    // Without the strip it stays null and the items show no pictures.
    HIMAGELIST images = nullptr;
    if (HBITMAP strip = m_images->GetStripBitmap(kImageStrip))
        images = ImageList_CreateFromBitmap(strip, 17, 17, RGB(255, 0, 255));
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    LVCOLUMNA column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>("Наименование");
    column.cx = 325;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    // Controls made by hand do not get the dialog's font by themselves, so the label and the box
    // are given it below. Their positions here are provisional until LayoutControls.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    HWND label = CreateWindowExA(0, "STATIC", "Имя шаблона:", WS_CHILD | WS_VISIBLE, 5, 0, 100, 20, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(kLabelId)), nullptr, nullptr);
    HWND name =
        CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 112, 0, 100,
                        22, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kNameId)), nullptr, nullptr);
    // Limits typing, but not text set by the program; OnOK cuts the name again for that reason.
    SendMessageA(name, EM_LIMITTEXT, kNameLimit, 0);
    const bool save = m_mode == kSave;
    m_okButton.CreateButton(this, IDOK);
    m_okButton.InitPushButton(save ? "Сохранить" : "Открыть", save ? "Сохранить шаблон" : "Открыть шаблон", -1);
    m_cancelButton.CreateButton(this, IDCANCEL);
    m_cancelButton.InitPushButton("Отмена", "Выйти", -1);
    for (CCButton* button : {&m_okButton, &m_cancelButton})
        button->SetAlignFlag(0);
    for (HWND control : {label, name})
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The client area 800 x 500, centred over the main window.
    RECT outer{0, 0, 800, 500};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    const int w = outer.right - outer.left, h = outer.bottom - outer.top;
    // The screen serves when there is no owner. For a window 816 wide over an owner from 100 to
    // 1300, the left edge is 100 + (1200 - 816) / 2 = 292.
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND owner = GetParent(m_hWnd))
        GetWindowRect(owner, &over);
    ::MoveWindow(m_hWnd, over.left + (over.right - over.left - w) / 2, over.top + (over.bottom - over.top - h) / 2, w,
                 h, FALSE);
    FillTree();
    // Size messages sent up to here, such as the one from MoveWindow above, did no layout, so it
    // is done explicitly below.
    m_ready = true;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    LayoutControls(client.right, client.bottom);
    CGDialog::OnInitDialog();
    ::SetFocus(name);
    // FALSE keeps the focus on the name box; TRUE would let the dialog manager choose a control.
    return FALSE;
}

// For 800 x 500 the buttons stand at y 471, Cancel at x 705 and OK at 610; the name box runs from
// 112 to 605. The tree covers 5 to 266 and the list 271 to 795, both down to 455. The lower bounds
// of 0 keep widths from going negative in a narrow window.
void CR_SaveOpenReport::LayoutControls(int cx, int cy)
{
    if (!m_ready)
        return;
    const int buttonW = 90, buttonH = 24;
    const int bottom = cy - 5 - buttonH;
    ::MoveWindow(Item(IDCANCEL), cx - 5 - buttonW, bottom, buttonW, buttonH, TRUE);
    ::MoveWindow(Item(IDOK), cx - 10 - 2 * buttonW, bottom, buttonW, buttonH, TRUE);
    ::MoveWindow(Item(kLabelId), 5, bottom + 4, 105, 18, TRUE);
    ::MoveWindow(Item(kNameId), 112, bottom + 1, std::max(0, cx - 15 - 2 * buttonW - 112), 22, TRUE);
    const int third = cx / 3;
    const int listBottom = std::max(5, cy - 45);
    ::MoveWindow(Item(kTreeId), 5, 5, std::max(0, third - 5), listBottom - 5, TRUE);
    ::MoveWindow(Item(kListId), third + 5, 5, std::max(0, cx - third - 10), listBottom - 5, TRUE);
    RECT list{};
    ::GetClientRect(Item(kListId), &list);
    // Keeps the single column narrower than the list, so it does not call for a horizontal scroll
    // bar.
    SendMessageA(Item(kListId), LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(std::max(0, static_cast<int>(list.right) - 35), 0));
}

int CR_SaveOpenReport::AskOverwrite()
{
    return MessageBoxA(m_hWnd, "Шаблон с указанным именем ужу существует.\nПерезаписать?", "Сохранение",
                       MB_YESNO | MB_ICONQUESTION);
}

// A name in the box goes before the selected row, which is used when the box is empty.
void CR_SaveOpenReport::OnOK()
{
    char typed[kNameLimit + 1] = {};
    if (HWND box = Item(kNameId))
        GetWindowTextA(box, typed, sizeof typed);
    m_name = Cut(typed, kNameLimit);
    if (m_name.IsEmpty()) {
        HWND list = Item(kListId);
        const int selected =
            list ? static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) : -1;
        if (selected >= 0) {
            char text[kNameLimit + 1] = {};
            LVITEMA item;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&item));
            m_name = text;
        }
    }
    // An unknown name is accepted in both modes and leaves m_code empty, which also clears the
    // code of an earlier run.
    const int found = FindTemplate(m_name);
    if (found < 0) {
        m_code.Empty();
    } else {
        // Any answer but Yes leaves the dialog open for another name. As the search covers all
        // folders, the question also comes for a template outside the folder shown.
        if (m_mode == kSave && AskOverwrite() != IDYES)
            return;
        m_code = m_rows[static_cast<size_t>(found)].code;
    }
    CGDialog::OnOK();
}

BOOL CR_SaveOpenReport::PreTranslateMessage(MSG* msg)
{
    // The test of the button's handle matters: before the button exists it is null, and GetFocus
    // may return null too, which would match.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_cancelButton.m_hWnd &&
        GetFocus() == m_cancelButton.m_hWnd) {
        OnCancel();
        return TRUE;
    }
    return CGDialog::PreTranslateMessage(msg);
}

LRESULT CR_SaveOpenReport::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header)
            break;
        if (header->idFrom == static_cast<UINT_PTR>(kTreeId) && header->code == static_cast<UINT>(TVN_SELCHANGEDA)) {
            const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(lParam);
            // The new item can be null, for instance when the tree is emptied; the list is then
            // left alone.
            if (nm->itemNew.hItem)
                ShowFolder(static_cast<int32_t>(nm->itemNew.lParam));
            return 0;
        }
        if (header->idFrom == static_cast<UINT_PTR>(kListId)) {
            if (header->code == static_cast<UINT>(LVN_ITEMCHANGED)) {
                const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
                // Moving from row 2 to row 5 reports the loss of selection as well as the gain;
                // the gain alone changes the name.
                if (nm->iItem >= 0 && (nm->uNewState & LVIS_SELECTED))
                    OnListChanged(nm->iItem);
                return 0;
            }
            // The first click has already selected the row and filled the name box, so accepting
            // is enough.
            if (header->code == static_cast<UINT>(NM_DBLCLK)) {
                OnOK();
                return 0;
            }
        }
        break;
    }
    case WM_SIZE: {
        const LRESULT result = CGDialog::WindowProc(message, wParam, lParam);
        LayoutControls(LOWORD(lParam), HIWORD(lParam));
        return result;
    }
    case WM_GETMINMAXINFO: {
        // The base class goes first so that it cannot overwrite the minimum size set after it.
        const LRESULT result = CGDialog::WindowProc(message, wParam, lParam);
        if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
            info->ptMinTrackSize.x = kMinWidth;
            info->ptMinTrackSize.y = kMinHeight;
        }
        return result;
    }
    case WM_DESTROY: {
        // Setting a null list returns the old one. Both controls must let go of it before it is
        // destroyed, since a list view would otherwise free the shared list a second time with its
        // own window.
        HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(Item(kTreeId), TVM_SETIMAGELIST, 0, 0));
        SendMessageA(Item(kListId), LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        ImageList_Destroy(images);
        delete m_images;
        m_images = nullptr;
        m_ready = false;
        break;
    }
    default: break;
    }
    return CGDialog::WindowProc(message, wParam, lParam);
}

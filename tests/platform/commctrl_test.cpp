// The tree view and the list view by their messages and by input: items
// inserted first, last, sorted and after a sibling, walked, read, renamed
// and deleted; selection, expansion and double clicks with the parent's
// notifications; the list view's columns, items and selection.
#include "window_test_support.h"

#include "platform/window/commctrl.h"
#include "platform/window/display.h"
#include "platform/window/stdctrls.h"

#include <string>
#include <vector>

namespace {

// One WM_NOTIFY the parent heard: its code, the new item's value (tree) or
// the item and its new state (list).
struct Heard {
    // The fields change meaning with the code: for tree notifications value is the item's lParam
    // and state the action, for LVN_ITEMCHANGED they are the item index and its new state, and for
    // clicks both are 0.
    int code;
    LPARAM value;
    UINT state;
    bool operator==(const Heard& o) const { return code == o.code && value == o.value && state == o.state; }
};

// GoogleTest finds this operator by argument-dependent lookup and prints readable entries when a
// comparison fails. It must stay in the namespace of Heard for that.
std::ostream& operator<<(std::ostream& out, const Heard& h)
{
    return out << "{" << h.code << ", " << h.value << ", " << h.state << "}";
}

// Creates a parent window whose WM_NOTIFY traffic is written to heard, and wraps the control
// messages in small helpers. A test makes a control, drives it by message or injected input, and
// then compares both the control's state and the recorded notifications, clearing heard before the
// step it wants to judge.
class CommCtrlTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The control classes must be registered before Make can create a window of them.
        RegisterStandardControls();
        heard.clear();
        // The hook answers only WM_NOTIFY and returns nullopt for other messages. It is set before
        // the parent is created, so notifications are recorded from the start.
        answer = [this](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_NOTIFY)
                return std::nullopt;
            const auto* header = reinterpret_cast<const NMHDR*>(l);
            const int code = static_cast<int>(header->code);
            if (code == TVN_SELCHANGEDA || code == TVN_SELCHANGINGA || code == TVN_ITEMEXPANDEDA ||
                code == TVN_ITEMEXPANDINGA) {
                // For these four codes the header is the first part of a larger NMTREEVIEWA, so
                // the cast is valid only after the code has been checked. The same holds for
                // NMLISTVIEW below.
                const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(l);
                heard.push_back({code, nm->itemNew.lParam, nm->action});
            } else if (code == LVN_ITEMCHANGED) {
                const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
                heard.push_back({code, nm->iItem, nm->uNewState});
            } else if (code == NM_CLICK || code == NM_DBLCLK) {
                heard.push_back({code, 0, 0});
            }
            // Zero lets the change go ahead: a nonzero answer to TVN_SELCHANGING or
            // TVN_ITEMEXPANDING would forbid it.
            return 0;
        };
        parent = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    }
    void TearDown() override
    {
        // The lambda holds this fixture's pointer, so it is dropped before the base class takes
        // its part down.
        answer = nullptr;
        WindowTest::TearDown();
    }
    // Pumping right after creation handles the messages already waiting, so they do not mix with
    // those a test causes later.
    HWND Make(const char* cls, DWORD style)
    {
        HWND h = Child(parent, 7, RECT{10, 10, 260, 210}, WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, cls);
        Pump();
        return h;
    }
    // The value is stored both as lParam and as the image index, so one number lets a test
    // recognise the item in notifications and check both fields when reading it back. A refused
    // insertion returns null.
    HTREEITEM Insert(HWND tree, HTREEITEM under, HTREEITEM after, const char* text, LPARAM value)
    {
        TVINSERTSTRUCTA in;
        in.hParent = under;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE;
        in.item.pszText = const_cast<char*>(text);
        in.item.lParam = value;
        in.item.iImage = static_cast<int>(value);
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // Code is one of the TVGN_ relations. TVGN_ROOT and TVGN_CARET do not start from an item, so
    // callers pass null with them.
    static HTREEITEM Next(HWND tree, UINT code, HTREEITEM item)
    {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    static std::string Text(HWND tree, HTREEITEM item)
    {
        char buf[64] = {};
        TVITEMA it;
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        return SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)) ? buf : "<none>";
    }
    // The texts of the children of an item (null: the top), in order.
    static std::vector<std::string> Children(HWND tree, HTREEITEM under)
    {
        std::vector<std::string> out;
        // The top level has no parent handle to ask for a child, so the walk starts from TVGN_ROOT
        // there. After that TVGN_NEXT follows the siblings on either level until it returns null.
        for (HTREEITEM i = under ? Next(tree, TVGN_CHILD, under) : Next(tree, TVGN_ROOT, nullptr); i;
             i = Next(tree, TVGN_NEXT, i))
            out.push_back(Text(tree, i));
        return out;
    }
    // The screen point in the middle of an item's label.
    static POINT ItemPoint(HWND tree, HTREEITEM item, int dx = 10)
    {
        RECT r{};
        // TVM_GETITEMRECT expects the item handle in the first bytes of the very RECT it fills, so
        // the handle is copied in before the call and overwritten by the answer. Copying bytes
        // avoids writing a pointer through a LONG field.
        std::memcpy(&r, &item, sizeof item);
        // TRUE asks for the rectangle of the label alone; FALSE would give the whole row, and dx
        // would then count from the row's left edge.
        SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        POINT p{r.left + dx, (r.top + r.bottom) / 2};
        // The rectangle is in client coordinates, while the injected mouse takes a screen point.
        ClientToScreen(tree, &p);
        return p;
    }
    // A double click is two complete press and release pairs at the same point. The virtual clock
    // is not advanced between them, so the second press still counts as part of the first.
    void Click(POINT p, bool twice = false)
    {
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            InjectMouse(WM_LBUTTONDOWN, p);
            InjectMouse(WM_LBUTTONUP, p);
            Pump();
        }
    }
    void Key(UINT vk)
    {
        InjectKeyPress(vk);
        Pump();
    }

    HWND parent = nullptr;
    // Filled by the hook in SetUp in the order of arrival, so comparing the whole vector also
    // checks the order and that nothing else of the recorded kinds was sent.
    std::vector<Heard> heard;
};

}  // namespace

TEST_F(CommCtrlTest, TreeItemsGoFirstLastSortedOrAfterASiblingAndAreWalked)
{
    HWND tree = Make(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    ASSERT_NE(tree, nullptr);
    HTREEITEM root = Insert(tree, TVI_ROOT, TVI_FIRST, "Отчетные формы", 0);
    ASSERT_NE(root, nullptr);
    // The rows build on each other: every row adds one item to the same tree and lists all
    // children afterwards. Sorting must ignore case, since by plain byte values the lower-case
    // "банк" would follow "Склад" instead of preceding it. TVI_LAST and TVI_FIRST ignore the
    // alphabet, as "Архив" at the end and "Яблоко" at the front show.
    const struct {
        HTREEITEM after;
        const char* text;
        std::vector<std::string> order;
    } steps[] = {
        {TVI_SORT, "Склад", {"Склад"}},
        {TVI_SORT, "банк", {"банк", "Склад"}},
        {TVI_SORT, "Касса", {"банк", "Касса", "Склад"}},
        {TVI_LAST, "Архив", {"банк", "Касса", "Склад", "Архив"}},
        {TVI_FIRST, "Яблоко", {"Яблоко", "банк", "Касса", "Склад", "Архив"}},
    };
    // Values follow the insertion order, not the place in the tree: "Склад" gets 1, "банк" 2,
    // "Касса" 3.
    LPARAM value = 1;
    for (const auto& step : steps) {
        ASSERT_NE(Insert(tree, root, step.after, step.text, value++), nullptr) << step.text;
        EXPECT_EQ(Children(tree, root), step.order) << step.text;
    }
    // After a named sibling.
    HTREEITEM bank = Next(tree, TVGN_NEXT, Next(tree, TVGN_CHILD, root));
    Insert(tree, root, bank, "Бухгалтерия", 10);
    EXPECT_EQ(Children(tree, root),
              (std::vector<std::string>{"Яблоко", "банк", "Бухгалтерия", "Касса", "Склад", "Архив"}));
    // Walking back and up; the top item has no parent.
    EXPECT_EQ(Next(tree, TVGN_PARENT, bank), root);
    EXPECT_EQ(Next(tree, TVGN_PARENT, root), nullptr);
    EXPECT_EQ(Text(tree, Next(tree, TVGN_PREVIOUS, bank)), "Яблоко");
    EXPECT_EQ(Next(tree, TVGN_PREVIOUS, Next(tree, TVGN_CHILD, root)), nullptr);
    // Read and renamed.
    TVITEMA it;
    it.mask = TVIF_PARAM | TVIF_IMAGE | TVIF_CHILDREN;
    it.hItem = bank;
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
    // "банк" was the second row inserted, and Insert stored its value as the image index as well.
    EXPECT_EQ(it.lParam, 2);
    EXPECT_EQ(it.iImage, 2);
    EXPECT_EQ(it.cChildren, 0);
    // The structure is reused with hItem still naming the item. The mask is cut to the text, so
    // the renaming leaves the value and the image alone.
    it.mask = TVIF_TEXT;
    it.pszText = const_cast<char*>("Банк");
    ASSERT_TRUE(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_EQ(Text(tree, bank), "Банк");
    // A short buffer gets what fits.
    char small[4] = {};
    // Each letter takes one byte in code page 1251, so four bytes hold three letters and the
    // terminator.
    TVITEMA cut;
    cut.mask = TVIF_TEXT;
    cut.hItem = bank;
    cut.pszText = small;
    cut.cchTextMax = sizeof small;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&cut));
    EXPECT_STREQ(small, "Бан");
    // Deleted singly (with its children), then all; a stale handle is refused.
    Insert(tree, bank, TVI_LAST, "Счета", 20);
    // The root, its six children and the new grandchild make 8. Deleting "банк" takes "Счета" with
    // it and leaves 6.
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 8);
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(bank)));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 6);
    // The handle now names a deleted item, and the control must recognise that for reading and for
    // a second deletion alike.
    EXPECT_EQ(Text(tree, bank), "<none>");
    EXPECT_FALSE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(bank)));
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Next(tree, TVGN_ROOT, nullptr), nullptr);
    // The old root went with the rest, so it is refused as a parent and the insertion returns
    // null.
    EXPECT_EQ(Insert(tree, root, TVI_LAST, "nowhere", 0), nullptr);
}

TEST_F(CommCtrlTest, TreeSelectionAndExpansionNotifyTheParent)
{
    // The lParam values identify the items in the notifications below: 100 is the root, 1 is "А",
    // 2 is "Б" and 21 is "Б1".
    HWND tree = Make(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    HTREEITEM root = Insert(tree, TVI_ROOT, TVI_FIRST, "Корень", 100);
    HTREEITEM a = Insert(tree, root, TVI_LAST, "А", 1);
    HTREEITEM b = Insert(tree, root, TVI_LAST, "Б", 2);
    HTREEITEM b1 = Insert(tree, b, TVI_LAST, "Б1", 21);
    (void)a;
    EXPECT_EQ(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)), TRUE);
    // Expanding by message tells nobody; a leaf cannot expand.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b1)), FALSE);
    // Selecting by message: changing, then changed.
    ASSERT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root)));
    // The action is TVC_UNKNOWN because neither a key nor the mouse made the change.
    EXPECT_EQ(heard, (std::vector<Heard>{{TVN_SELCHANGINGA, 100, TVC_UNKNOWN}, {TVN_SELCHANGEDA, 100, TVC_UNKNOWN}}));
    EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), root);

    // Keys: down, down, right (expands Б), right (to Б1), left (to Б), left
    // (collapses), minus, plus, home, end.
    SetFocus(tree);
    // The rows form one walk, each starting from the state the previous one left, so they cannot
    // be reordered. Right on the closed "Б" opens it without moving, and right on the open item
    // moves to its child. End reaches "Б1" (21) only because VK_ADD has opened "Б" again; with it
    // closed, "Б" would be the last visible item.
    const struct {
        UINT key;
        std::vector<Heard> expected;
    } keys[] = {
        {VK_DOWN, {{TVN_SELCHANGINGA, 1, TVC_BYKEYBOARD}, {TVN_SELCHANGEDA, 1, TVC_BYKEYBOARD}}},
        {VK_DOWN, {{TVN_SELCHANGINGA, 2, TVC_BYKEYBOARD}, {TVN_SELCHANGEDA, 2, TVC_BYKEYBOARD}}},
        {VK_RIGHT, {{TVN_ITEMEXPANDINGA, 2, TVE_EXPAND}, {TVN_ITEMEXPANDEDA, 2, TVE_EXPAND}}},
        {VK_RIGHT, {{TVN_SELCHANGINGA, 21, TVC_BYKEYBOARD}, {TVN_SELCHANGEDA, 21, TVC_BYKEYBOARD}}},
        {VK_LEFT, {{TVN_SELCHANGINGA, 2, TVC_BYKEYBOARD}, {TVN_SELCHANGEDA, 2, TVC_BYKEYBOARD}}},
        {VK_SUBTRACT, {{TVN_ITEMEXPANDINGA, 2, TVE_COLLAPSE}, {TVN_ITEMEXPANDEDA, 2, TVE_COLLAPSE}}},
        {VK_ADD, {{TVN_ITEMEXPANDINGA, 2, TVE_EXPAND}, {TVN_ITEMEXPANDEDA, 2, TVE_EXPAND}}},
        {VK_HOME, {{TVN_SELCHANGINGA, 100, TVC_BYKEYBOARD}, {TVN_SELCHANGEDA, 100, TVC_BYKEYBOARD}}},
        {VK_END, {{TVN_SELCHANGINGA, 21, TVC_BYKEYBOARD}, {TVN_SELCHANGEDA, 21, TVC_BYKEYBOARD}}},
    };
    for (const auto& k : keys) {
        // Cleared for each key, so the comparison is exact and an extra notification fails the
        // row.
        heard.clear();
        Key(k.key);
        EXPECT_EQ(heard, k.expected) << k.key;
    }
    // Collapsing the parent of the selection moves the selection to it.
    heard.clear();
    // End left the selection on "Б1", which this collapse hides, so the caret has to move up to
    // "Б".
    SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), b);

    // The mouse: a click on a label selects it, on the button it toggles,
    // a double click on the label toggles too.
    heard.clear();
    Click(ItemPoint(tree, a));
    EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), a);
    // The click is reported after the selection changes it causes, hence the check of the last
    // entry.
    EXPECT_EQ(heard.back(), (Heard{NM_CLICK, 0, 0}));
    heard.clear();
    RECT r{};
    std::memcpy(&r, &b, sizeof b);
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    // The button lies left of the label. 19 / 2 is integer division and gives 9, so the point is
    // 11 pixels left of the label's edge.
    POINT button{r.left - 19 / 2 - 2, (r.top + r.bottom) / 2};
    ClientToScreen(tree, &button);
    Click(button);
    // The exact list shows that pressing the button changes no selection and sends no NM_CLICK;
    // the caret stays on "А".
    EXPECT_EQ(heard, (std::vector<Heard>{{TVN_ITEMEXPANDINGA, 2, TVE_EXPAND}, {TVN_ITEMEXPANDEDA, 2, TVE_EXPAND}}));
    EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), a);
    heard.clear();
    // Time passes so that the press on the button is not taken as the first half of the double
    // click that follows.
    AdvanceVirtualClock(1000);
    Click(ItemPoint(tree, b), true);
    EXPECT_NE(std::find(heard.begin(), heard.end(), Heard{NM_DBLCLK, 0, 0}), heard.end());
    // The button click left "Б" open, so the double click closes it. The list is searched rather
    // than compared whole, because the same clicks also select the item.
    EXPECT_NE(std::find(heard.begin(), heard.end(), Heard{TVN_ITEMEXPANDEDA, 2, TVE_COLLAPSE}), heard.end());
}

TEST_F(CommCtrlTest, ListViewColumnsItemsAndSelection)
{
    HWND list = Make(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    ASSERT_NE(list, nullptr);
    LVCOLUMNA column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>("Наименование");
    column.cx = 325;
    // The message returns the index of the new column.
    EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 325);
    // The new width travels in the low word of lParam. Setting it for column 3 is refused below,
    // as only column 0 exists.
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(200, 0)));
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 200);
    EXPECT_FALSE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 3, MAKELPARAM(200, 0)));
    for (const char* text : {"Первый", "Второй", "Третий"}) {
        LVITEMA item;
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        // Using the current count as the index appends the item, and the insertion must return
        // that same index.
        item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = const_cast<char*>(text);
        item.lParam = 40 + item.iItem;
        item.iImage = 3;
        EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), item.iItem);
    }
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
    char text[32] = {};
    LVITEMA read;
    read.pszText = text;
    read.cchTextMax = sizeof text;
    // The item index goes in wParam, and the result is the number of characters copied without the
    // terminator: 6 for "Второй".
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&read)), 6);
    EXPECT_STREQ(text, "Второй");
    read.mask = LVIF_PARAM | LVIF_IMAGE;
    read.iItem = 2;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read)));
    // The third item has index 2, so its value is 40 + 2.
    EXPECT_EQ(read.lParam, 42);
    EXPECT_EQ(read.iImage, 3);
    // Selecting one item takes the selection from another: both changes heard.
    LVITEMA state;
    // stateMask names the bits the message may change and state gives their new values, so one
    // value in both sets the two bits. The structure is used again for item 2.
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    heard.clear();
    SendMessageA(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    // Under LVS_SINGLESEL item 0 is cleared first, with a new state of 0, and then item 2 gains
    // both bits.
    EXPECT_EQ(heard, (std::vector<Heard>{{LVN_ITEMCHANGED, 0, 0}, {LVN_ITEMCHANGED, 2, LVIS_SELECTED | LVIS_FOCUSED}}));
    // Starting from -1 searches from the first item. The same query returns -1 when nothing is
    // selected, as the end of this test checks.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    // Keys and the mouse.
    SetFocus(list);
    heard.clear();
    Key(VK_HOME);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    RECT r{};
    // The message reads from r.left which part is wanted; the zero set above is LVIR_BOUNDS, the
    // whole row.
    SendMessageA(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    POINT p{r.left + 20, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    heard.clear();
    AdvanceVirtualClock(1000);
    Click(p, true);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_NE(std::find(heard.begin(), heard.end(), Heard{NM_DBLCLK, 0, 0}), heard.end());
    // The double click must also select: item 1 held the selection after the keys, so the press on
    // item 2 changes its state.
    EXPECT_NE(std::find(heard.begin(), heard.end(), Heard{LVN_ITEMCHANGED, 2, LVIS_SELECTED | LVIS_FOCUSED}),
              heard.end());
    // Deleted one, then all; out of range is refused.
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 5, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
}

TEST_F(CommCtrlTest, ImageListsDrawTheirCellsLeavingTheMaskColour)
{
    HDC screen = CreateCompatibleDC(nullptr);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    // Two cells of 17 by 17 side by side make 34 by 17. The negative height gives a bitmap stored
    // from the top row down.
    format.bmiHeader.biWidth = 34;
    format.bmiHeader.biHeight = -17;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP strip = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(screen, strip);
    RECT all{0, 0, 34, 17};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(screen, &all, magenta);
    // The only pixel that is not magenta lies at x = 22, which is column 5 of the second cell.
    SetPixel(screen, 17 + 5, 6, RGB(0, 0, 200));
    // The strip leaves the DC before the image list is made from it, because GDI lets a bitmap be
    // selected into one DC at a time.
    SelectObject(screen, old);
    // Magenta is given as the mask colour, and the width of 34 divided by 17 gives the two images
    // counted below.
    HIMAGELIST images = ImageList_CreateFromBitmap(strip, 17, 17, RGB(255, 0, 255));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 2);
    HBITMAP target = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(screen, target);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(screen, &all, white);
    // Index 1 is the second cell. Drawn at 0, 0, its pixel from x = 22 lands at x = 5. Index 2 is
    // past the end and is refused.
    EXPECT_TRUE(ImageList_Draw(images, 1, screen, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(images, 2, screen, 0, 0, ILD_NORMAL));
    EXPECT_EQ(GetPixel(screen, 5, 6), RGB(0, 0, 200));
    // The neighbouring pixel is magenta in the strip, so the white of the target must show
    // through.
    EXPECT_EQ(GetPixel(screen, 4, 6), RGB(255, 255, 255));
    // The target has to leave the DC before DeleteObject, which does not delete a bitmap that is
    // still selected.
    SelectObject(screen, old);
    ImageList_Destroy(images);
    DeleteObject(target);
    DeleteObject(strip);
    DeleteObject(magenta);
    DeleteObject(white);
    DeleteDC(screen);
}

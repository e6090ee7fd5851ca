// The selection window on the headless display: the list view's height by
// item count and the sizes kept in the registry store, one item accepted
// and none cancelled without a window, kinds without a view showing and
// sending nothing, Enter and Esc, the frame zones, and the selection box
// resolving typed text over a query on SQLite through ODBC, with codes
// chosen earlier marked by parsed items.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "datasource/datasource.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/inplaceedit.h"
#include "forms/metadata.h"
#include "forms/select/gridselection.h"
#include "forms/select/selectbox.h"
#include "forms/select/selectwindow.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/display.h"
#include "platform/window/winmsg.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"
#include "support/private_home.h"
#include "ui/framework/app.h"
#include "ui/framework/wndclass.h"

namespace {

// The number is handed to the window in Params and recognised again in ResultOwner, so both sides
// have to use this constant.
constexpr UINT kResult = WM_APP + 77;

// Records the selection window's result messages.
class ResultOwner : public CGWnd {
public:
    // Results pile up in the order they arrive until a test clears them, so the length also shows
    // that no second message was sent.
    std::vector<std::string> results;  // "<null>" for null

protected:
    // Copies the text while the message is being handled, so nothing here depends on how long the
    // sender keeps its buffer. A null pointer is stored as a word of its own because a cancel must
    // not look like an empty code.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kResult) {
            const char* text = reinterpret_cast<const char*>(lParam);
            results.push_back(text ? text : "<null>");
            return 0;
        }
        return CGWnd::WindowProc(message, wParam, lParam);
    }
};

// Handles what is queued, and what gets posted meanwhile, then returns; unlike a GetMessage loop
// it does not wait when the queue is empty.
void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The fill callback has no other source for its item count. Params sets it, so a later call of
// Params also changes what a window not yet filled would get.
int g_items = 0;
// Column 0 gets the name and column 1 the code, which is 100 plus the index: item 3 is "Item 3"
// with code "103". The cast to a list holds only for the list view, so tests with other views
// clear this callback.
void FillNumbered(CGWnd* view, int32_t, void*)
{
    auto* list = static_cast<CCListBox*>(view);
    list->SetColumnCount(2);
    for (int i = 0; i < g_items; ++i) {
        list->AddItem(("Item " + std::to_string(i)).c_str(), 0);
        // The row just added is the last one, hence the count less one.
        list->SetItemText(std::to_string(100 + i).c_str(), list->GetCount() - 1, 1);
    }
}

class SelectWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UsePrivateHome();
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        app.m_strRegistryKey = "TavroTests";
        // The running number gives each test its own profile name, so a window size kept by one
        // test does not decide how the window opens in another.
        app.m_strProfileName = ("SelectWindow" + std::to_string(++s_run)).c_str();
        // The owner has to be a real window before any selection opens, because the results are
        // sent to it as messages.
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    }
    void TearDown() override { owner.DestroyWindow(); }

    // The common starting point: a list filled by the callback that reports to the owner. Tests
    // for other views change the kind and take the callback out.
    SelectFromQueryParams Params(int items)
    {
        g_items = items;
        SelectFromQueryParams p;
        p.owner = &owner;
        // Left, top, right, bottom: the box is 220 - 20 = 200 wide, and the tests below expect
        // this width as the window's first and smallest one.
        p.screenRect = {20, 40, 220, 50};
        p.sourceKind = 2;
        p.resultMessage = kResult;
        p.fillCallback = FillNumbered;
        return p;
    }
    static int Height(const CSelectFromQuery& w)
    {
        RECT r{};
        GetWindowRect(w.GetSafeHwnd(), &r);
        return r.bottom - r.top;
    }
    static int Width(const CSelectFromQuery& w)
    {
        RECT r{};
        GetWindowRect(w.GetSafeHwnd(), &r);
        return r.right - r.left;
    }
    // Offers the key to the window first, as a message loop does, and passes it to the view only
    // when the window did not take it. No WM_CHAR follows, since nothing translates the message,
    // and the message says nothing about Ctrl or Shift.
    void Key(CSelectFromQuery& w, UINT key)
    {
        MSG msg{w.GetView()->GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {}};
        if (!w.PreTranslateMessage(&msg))
            SendMessageA(msg.hwnd, WM_KEYDOWN, key, 0);
    }

    // Shared by all fixture objects, because the framework builds a new one for each test and a
    // plain member would start again at zero.
    static inline int s_run = 0;
    CGWinApp app;
    ResultOwner owner;
};

TEST_F(SelectWindow, ListHeightFollowsTheItemCountAndTheSizeIsKept)
{
    // A list of 25 items opens 7 rows high, while 9 items are shown in full.
    struct Case {
        int items;
        int rows;
    } cases[] = {{25, 7}, {9, 9}};
    for (const Case& c : cases) {
        // A profile name not used before has no kept size, so the height comes from the item count
        // alone.
        app.m_strProfileName = ("Fresh" + std::to_string(c.items)).c_str();
        CSelectFromQuery w(Params(c.items));
        // The object stands on the stack, so it must not delete itself when it closes. It also has
        // to outlive the closing, because the tests go on asking it for its state.
        w.m_selfDelete = false;
        ASSERT_TRUE(w.Open()) << w.LastFailure().GetText();
        // The row height is asked from the list and not written as a number; only the 17 pixels
        // besides the rows are fixed.
        const int row = w.GetListView()->GetRowHeight();
        EXPECT_EQ(Height(w), c.rows * row + 17) << c.items;
        EXPECT_EQ(Width(w), 200);
        EXPECT_EQ(w.GetListView()->GetCurSel(), 0);
    }
    // The list resized to 300 x 200: the next list opens 305 wide and
    // 211 high (no title).
    app.m_strProfileName = "Kept";
    {
        CSelectFromQuery w(Params(25));
        w.m_selfDelete = false;
        ASSERT_TRUE(w.Open());
        // The window takes 5 pixels across and 11 down beyond its view, so 305 by 211 leaves a
        // view of 300 by 200. The enclosing block ends before the next window is made, and that
        // one has to open at the size left here.
        MoveWindow(w.GetSafeHwnd(), 20, 40, 305, 211, TRUE);
        RECT view{};
        GetWindowRect(w.GetView()->GetSafeHwnd(), &view);
        EXPECT_EQ(view.right - view.left, 300);
        EXPECT_EQ(view.bottom - view.top, 200);
    }
    CSelectFromQuery next(Params(25));
    next.m_selfDelete = false;
    ASSERT_TRUE(next.Open());
    EXPECT_EQ(Width(next), 305);
    EXPECT_EQ(Height(next), 211);
    // Ctrl+Shift+arrows resize by 2 pixels; never below the minimum.
    ResetInputState();
    // The resize step is called directly, without keys: 211 + 2 = 213 high, then 305 - 2 = 303
    // wide.
    next.ResizeBy(0, 2);
    EXPECT_EQ(Height(next), 213);
    next.ResizeBy(-2, 0);
    EXPECT_EQ(Width(next), 303);
    // Unlimited, 100 steps would take 303 down to 103. The width is odd, so the steps pass 201 and
    // the next would give 199: the window has to stop at exactly 200 and not at the last size
    // above it.
    for (int i = 0; i < 100; ++i)
        next.ResizeBy(-2, 0);
    EXPECT_EQ(Width(next), 200);  // the box's width is the minimum
    // 400 pixels is more than the whole height of 213, so the lower limit is reached whatever the
    // row height is.
    for (int i = 0; i < 200; ++i)
        next.ResizeBy(0, -2);
    EXPECT_EQ(Height(next), next.GetMinSize().cy);
}

TEST_F(SelectWindow, OneItemAcceptsAndNoneCancelsWithoutAWindow)
{
    // Both ends of the short path: a single item is taken at once and an empty list is cancelled
    // at once.
    for (int items : {1, 0}) {
        owner.results.clear();
        SelectFromQueryParams p = Params(items);
        if (items == 0) {
            // A query over no source at all fills nothing.
            p.fillCallback = nullptr;
            p.sourceKind = 4;
            p.sourceText = "SELECT code, name FROM goods";
        }
        CSelectFromQuery w(p);
        w.m_selfDelete = false;
        // False here means only that no window was shown, for the accepted item too. The outcome
        // has to be read from IsAccepted and from the message sent to the owner.
        EXPECT_FALSE(w.Open());
        EXPECT_FALSE(w.IsShown());
        EXPECT_EQ(w.IsAccepted(), items == 1);
        // Exactly one message either way: the code of item 0, which is 100, or null for the
        // cancel.
        ASSERT_EQ(owner.results.size(), 1u) << items;
        EXPECT_EQ(owner.results[0], items == 1 ? "100" : "<null>");
    }
}

// Unlike an empty list, which cancels with a null result, these kinds send nothing at all, and the
// reason is left in LastFailure. The last one, 0x90, is the tree bit and the expression bit with
// no query under them.
TEST_F(SelectWindow, KindsWithoutAViewShowAndSendNothing)
{
    for (uint32_t kind : {0u, 3u, 5u, 6u, 7u, 0x80u, 0x10u | 0x80u}) {
        owner.results.clear();
        SelectFromQueryParams p = Params(3);
        p.fillCallback = nullptr;
        p.sourceKind = kind;
        CSelectFromQuery w(p);
        w.m_selfDelete = false;
        EXPECT_FALSE(w.Open()) << kind;
        // A caller can tell this refusal from the one-item and no-item cases, since Open returns
        // false in all of them.
        EXPECT_FALSE(w.LastFailure().IsEmpty()) << kind;
        EXPECT_TRUE(owner.results.empty()) << kind;
    }
}

TEST_F(SelectWindow, EnterTakesTheCurrentCodeAndEscSendsNull)
{
    {
        // The window opens on row 0, so two Down keys lead to row 2, whose code is 102.
        CSelectFromQuery w(Params(5));
        w.m_selfDelete = false;
        ASSERT_TRUE(w.Open());
        Key(w, VK_DOWN);
        Key(w, VK_DOWN);
        Key(w, VK_RETURN);
        EXPECT_TRUE(w.IsAccepted());
        // A later focus loss or key does nothing more.
        Key(w, VK_ESCAPE);
    }
    {
        SelectFromQueryParams p = Params(5);
        p.initialCode = "103";  // a fill callback positions by the code
        CSelectFromQuery w(p);
        w.m_selfDelete = false;
        ASSERT_TRUE(w.Open());
        // Codes start at 100, so 103 is row 3.
        EXPECT_EQ(w.GetListView()->GetCurSel(), 3);
        Key(w, VK_ESCAPE);
        EXPECT_FALSE(w.IsAccepted());
    }
    // Two entries for two windows: the Esc pressed after the first one was accepted added no null
    // between them.
    EXPECT_EQ(owner.results, (std::vector<std::string>{"102", "<null>"}));
}

TEST_F(SelectWindow, TheTextViewTakesCtrlEnterAndKeepsEnterAsANewLine)
{
    SelectFromQueryParams p = Params(0);
    p.fillCallback = nullptr;
    // Kind 8 opens the text view, which starts with the initial text and not with a list of items.
    p.sourceKind = 8;
    p.initialText = "first";
    CSelectFromQuery w(p);
    w.m_selfDelete = false;
    ASSERT_TRUE(w.Open()) << w.LastFailure().GetText();
    ASSERT_NE(w.GetEditView(), nullptr);
    EXPECT_EQ(w.GetViewType(), kSelectViewEdit);
    // The caret stands after the text: typing goes on from there.
    SendMessageA(w.GetView()->GetSafeHwnd(), WM_CHAR, 'x', 0);
    Key(w, VK_RETURN);
    EXPECT_FALSE(w.IsClosing());
    // The key message carries no modifiers, so Ctrl has to be down in the input state itself, and
    // the queue is emptied before Enter is pressed. Ctrl is released again right after, or later
    // keys would count as Ctrl combinations.
    InjectKey(VK_CONTROL, true);
    Drain();
    Key(w, VK_RETURN);
    InjectKey(VK_CONTROL, false);
    Drain();
    EXPECT_TRUE(w.IsAccepted());
    ASSERT_EQ(owner.results.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    // Whatever the plain Enter put after the typed text is left open.
    EXPECT_EQ(owner.results[0].rfind("firstx", 0), 0u) << owner.results[0];
}

// With the buttons shown Enter no longer closes the window, so accepting needs a click. The clicks
// are sent as the WM_COMMAND a button would send to its parent.
TEST_F(SelectWindow, ButtonsMarkWithEnterAndAcceptWithTheAcceptButton)
{
    SelectFromQueryParams p = Params(5);
    p.showButtons = true;
    p.showMarks = true;
    CSelectFromQuery w(p);
    w.m_selfDelete = false;
    ASSERT_TRUE(w.Open()) << w.LastFailure().GetText();
    ASSERT_NE(w.GetAcceptButton(), nullptr);
    ASSERT_NE(w.GetCancelButton(), nullptr);
    // Without a title the buttons stand one under the other at the right,
    // and the view gives way to them.
    const SIZE client = w.GetClientSize();
    RECT accept{}, cancel{}, view{};
    GetWindowRect(w.GetAcceptButton()->GetSafeHwnd(), &accept);
    GetWindowRect(w.GetCancelButton()->GetSafeHwnd(), &cancel);
    GetWindowRect(w.GetView()->GetSafeHwnd(), &view);
    POINT origin{0, 0};
    // Window rectangles are in screen coordinates. The client area's corner, turned into the same
    // system, lets the positions be checked relative to the client area.
    ClientToScreen(w.GetSafeHwnd(), &origin);
    // The buttons are 18 pixels square with gaps of 2: the left side is the client width less 18
    // and 2, and the second button starts at 2 + 18 + 2 = 22, written as 18 + 4. The view gives up
    // the 18 pixels of the button column and 5 more.
    EXPECT_EQ(accept.left - origin.x, client.cx - 18 - 2);
    EXPECT_EQ(accept.top - origin.y, 2);
    EXPECT_EQ(cancel.top - origin.y, 18 + 4);
    EXPECT_EQ(accept.right - accept.left, 18);
    EXPECT_EQ(view.right - view.left, client.cx - 5 - 18);
    EXPECT_EQ(view.bottom - view.top, client.cy - 6);
    // Enter marks instead of accepting.
    Key(w, VK_RETURN);
    EXPECT_FALSE(w.IsClosing());
    // The first Enter has marked row 0, which is also the current row, so the accepted result is
    // its code, 100.
    EXPECT_TRUE(w.GetListView()->GetCheck(0));
    SendMessageA(w.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(w.GetAcceptButton()->GetSafeHwnd()));
    EXPECT_TRUE(w.IsAccepted());
    EXPECT_EQ(owner.results, (std::vector<std::string>{"100"}));

    // The Cancel button sends null.
    owner.results.clear();
    SelectFromQueryParams q = Params(5);
    q.showButtons = true;
    CSelectFromQuery other(q);
    other.m_selfDelete = false;
    ASSERT_TRUE(other.Open());
    // No button handle is passed: the command number alone is enough for the cancel.
    SendMessageA(other.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(other.IsAccepted());
    EXPECT_EQ(owner.results, (std::vector<std::string>{"<null>"}));
}

TEST_F(SelectWindow, AFillCallbackOpensOnTheInitialCode)
{
    SelectFromQueryParams p = Params(30);
    p.initialCode = "125";
    CSelectFromQuery w(p);
    w.m_selfDelete = false;
    ASSERT_TRUE(w.Open());
    // Code 125 is row 25. A list this long opens only part of its rows, so the current row lies
    // beyond the first ones.
    EXPECT_EQ(w.GetListView()->GetCurSel(), 25);
}

TEST_F(SelectWindow, FrameZones)
{
    CSelectFromQuery w(Params(9));
    w.m_selfDelete = false;
    ASSERT_TRUE(w.Open());
    const SIZE s = w.GetClientSize();
    // The points are in client coordinates. The zones are plain numbers and not bits to combine:
    // right is 2, bottom is 4 and the corner is 5. The grip reaches further in than the edges, so
    // 8 pixels from both sides is still the corner, while 8 from the right side alone is inside.
    struct Case {
        int x, y, zone;
    } cases[] = {
        {10, 10, 0},               // inside
        {s.cx - 3, 10, 2},         // right edge
        {10, s.cy - 3, 4},         // bottom edge
        {s.cx - 3, s.cy - 3, 5},   // corner
        {s.cx - 8, s.cy - 8, 5},   // the grip
        {s.cx - 8, 10, 0},         // left of the right edge
        {s.cx - 3, s.cy - 11, 5},  // the right edge ends above the grip
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.ZoneAt(c.x, c.y), c.zone) << c.x << "," << c.y;
}

// The box's typed text against a query on SQLite: a single prefix match
// is taken without a window; no match keeps the focus in the box.
class SelectBoxSource : public SelectWindow {
protected:
    // Builds the database file first, then names it in the ODBC settings, then opens the data
    // source by that name and gives it to the box. Each step needs the one before.
    void SetUp() override
    {
        SelectWindow::SetUp();
        testsupport::UseTestOdbcIni();
        const std::string file = testsupport::TempDir() + "/select.sqlite";
        {
            // The block closes this connection before the data source opens the same file.
            CDatabase db;
            ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(file).c_str(), kOpenNoOdbcDialog));
            ASSERT_TRUE(db.ExecuteSQL("CREATE TABLE param (param varchar(64), value varchar(255))"));
            ASSERT_TRUE(db.ExecuteSQL("INSERT INTO param VALUES ('branchcode', 'L01')"));
            ASSERT_TRUE(db.ExecuteSQL("CREATE TABLE supplier (code varchar(10), name varchar(40))"));
            // Quotes are doubled for SQL, so the fourth code is A','B. It looks like the end of
            // one list item and the start of the next, and A and B also exist as codes, so a list
            // of codes cut apart carelessly would hit the wrong rows.
            ASSERT_TRUE(db.ExecuteSQL("INSERT INTO supplier VALUES ('S1', 'Green Farm'), ('S2', 'Grey Mill'), "
                                      "('O''Neil', 'O''Neil and Sons'), ('A'',''B', 'Comma Trade'), "
                                      "('A', 'Alpha'), ('B', 'Beta')"));
            // Goods groups for the tree view: folders without a code.
            ASSERT_TRUE(
                db.ExecuteSQL("CREATE TABLE grp (ic integer, parent integer, name varchar(40), code varchar(10))"));
            // Columns are own number, parent, name, code. Parent 0 is the top level, so Drinks
            // holds Tea and Coffee, and Food holds Bread.
            ASSERT_TRUE(db.ExecuteSQL("INSERT INTO grp VALUES (1, 0, 'Drinks', ''), (2, 1, 'Tea', 'G-TEA'), "
                                      "(3, 1, 'Coffee', 'G-COF'), (4, 0, 'Food', ''), (5, 4, 'Bread', 'G-BRD')"));
        }
        const char* ini = std::getenv("ODBCINI");
        ASSERT_NE(ini, nullptr);
        // Appends, so the entries already in the file stay. The stream is a temporary that closes
        // at the end of the statement, so the entry is on disk before the data source looks it up.
        std::ofstream(ini, std::ios::app)
            << "[SelectLite]\nDriver=" << testsupport::kSqliteDriverAlias << "\nDatabase=" << file << "\n\n";
        source = std::make_unique<CDataSource>("SelectLite", "", "", "", 3, "");
        ASSERT_TRUE(source->IsBound()) << source->GetErrorText().GetText();
        box = new CSelectBox;
        ASSERT_TRUE(box->CreateBox(&owner, 0, 5));
        ::MoveWindow(box->GetSafeHwnd(), 10, 10, 200, 24, TRUE);
        box->m_dataSource = source.get();
        box->m_selectType = kSelectBoxSource;
        box->m_acSourceType = 4;
        box->m_acSource = "SELECT code, name FROM supplier ORDER BY name";
    }
    // Runs even when SetUp stopped half way, so the box may still be null. The box goes before its
    // parent window, and before the data source it points to, which is a member and is destroyed
    // later.
    void TearDown() override
    {
        if (box)
            box->DestroyWindow();
        delete box;
        SelectWindow::TearDown();
    }
    // Sends the characters one at a time as keyboard input would. The cast keeps bytes above 127
    // from turning into negative values.
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            SendMessageA(box->GetSafeHwnd(), WM_CHAR, static_cast<unsigned char>(*p), 0);
    }

    std::unique_ptr<CDataSource> source;
    CSelectBox* box = nullptr;
};

// Presses a key in the open selection window from the modal loop, as the
// user would: the window's own key handling sees it first.
UINT g_pressKey = 0;
// Runs as a timer on the owner, because the test itself is blocked inside the call that opened the
// window. The timer is stopped first, so it fires once. The focused window is expected to be the
// view and its parent the selection window; with the focus elsewhere no key is pressed.
void CALLBACK PressInSelection(HWND wnd, UINT, UINT_PTR id, DWORD)
{
    KillTimer(wnd, id);
    HWND focus = GetFocus();
    auto* window = focus ? dynamic_cast<CSelectFromQuery*>(CGWnd::FromHandle(GetParent(focus))) : nullptr;
    if (!window)
        return;
    MSG msg{focus, WM_KEYDOWN, g_pressKey, 0, 0, {}};
    if (!window->PreTranslateMessage(&msg))
        SendMessageA(focus, WM_KEYDOWN, g_pressKey, 0);
}

TEST_F(SelectBoxSource, TypedTextOpensTheGridOnTheRowContainingItAndEnterTakesIt)
{
    Type("gree");
    g_pressKey = VK_RETURN;
    // The timer has to be set before the call, since ValidateTypedText returns only after the
    // choice is made and nothing else would press the key.
    SetTimer(owner.GetSafeHwnd(), 1, 10, PressInSelection);
    ASSERT_TRUE(box->ValidateTypedText()) << box->LastFailure().GetText();
    EXPECT_STREQ(box->m_codeText.GetText(), "S1");
    // The typed "gree" is replaced by the full name of the chosen row.
    EXPECT_EQ(box->Text(), "Green Farm");
    EXPECT_FALSE(box->m_selectionOpen);

    box->ClearText(true);
    Type("o'n");
    SetTimer(owner.GetSafeHwnd(), 1, 10, PressInSelection);
    EXPECT_TRUE(box->ValidateTypedText());
    // The list of codes holds quoted items, so the apostrophe inside O'Neil is doubled between the
    // outer quotes.
    EXPECT_STREQ(box->m_codesList.GetText(), "'O''Neil'");

    // Esc: no choice, the focus stays in the box.
    box->ClearText(true);
    Type("zzz");
    g_pressKey = VK_ESCAPE;
    SetTimer(owner.GetSafeHwnd(), 1, 10, PressInSelection);
    EXPECT_FALSE(box->ValidateTypedText());
    EXPECT_STREQ(box->m_codeText.GetText(), "");

    // Autocomplete off: the text stays as typed.
    box->m_acSourceType = 0;
    box->ClearText(true);
    Type("anything");
    // Without a source there is nothing to match, so the text is accepted and no window is needed.
    EXPECT_TRUE(box->ValidateTypedText());
    EXPECT_EQ(box->Text(), "anything");
}

TEST_F(SelectBoxSource, ChosenCodesMarkOnlyTheirOwnRows)
{
    CMetaData metadata(source.get(), "", 0, 0);
    box->m_metadata = &metadata;
    box->m_multiSelect = true;
    // With multiple selection on, the second call adds to the first choice, so both codes are in
    // the list when the rows are marked.
    box->SetSelectedValue("A','B", "Comma Trade");
    box->SetSelectedValue("O'Neil", "O'Neil and Sons");
    CCListBox list;
    ASSERT_TRUE(list.CreateList(&owner, 0, 1));
    list.SetColumnCount(2);
    // The code goes into column 1 as in the other lists, since that is the column compared with
    // the chosen codes.
    for (const char* code : {"A", "B", "A','B", "O'Neil", "S1"}) {
        list.AddItem(code, 0);
        list.SetItemText(code, list.GetCount() - 1, 1);
    }
    EXPECT_TRUE(box->MarkChosenRows(&list, kSelectViewList));
    std::vector<bool> marked;
    for (int i = 0; i < list.GetCount(); ++i)
        marked.push_back(list.GetCheck(i));
    // Only rows 2 and 3 are marked. Splitting the list at every quote and comma would have marked
    // A and B, the first two rows, in place of A','B.
    EXPECT_EQ(marked, (std::vector<bool>{false, false, true, true, false}));
    list.DestroyWindow();
    // Without form metadata the window stays hidden.
    box->m_metadata = nullptr;
    EXPECT_FALSE(box->MarkChosenRows(&list, kSelectViewList));
}

TEST_F(SelectBoxSource, GridViewLocatesFiltersAndAcceptsItsResultExpression)
{
    CEvaluate evaluator;
    SelectFromQueryParams p = Params(0);
    p.fillCallback = nullptr;
    p.dataSource = source.get();
    p.evaluator = &evaluator;
    p.sourceKind = 4;
    p.sourceText = "SELECT code, name FROM supplier ORDER BY code";
    // Evaluated over the current row when the window accepts, so the result is the code field of
    // that row.
    p.resultExpression = "code";
    p.initialText = "mill";
    CSelectFromQuery w(p);
    w.m_selfDelete = false;
    ASSERT_TRUE(w.Open()) << w.LastFailure().GetText() << " " << source->GetErrorText().GetText();
    CDataCursor* cursor = w.GetGridView()->GetDataCursor();
    ASSERT_NE(cursor, nullptr);
    // The initial text only moves to a row: all 6 suppliers are still in the grid, and "mill" is
    // found inside the name and without regard to case.
    EXPECT_EQ(cursor->GetRecordCount(), 6);
    EXPECT_STREQ(cursor->GetText(1).GetText(), "Grey Mill");  // located by the name it contains

    // Null means no condition on that column. "GR" leaves Green Farm and Grey Mill, with S1 first
    // in the order by code. The lone apostrophe has to reach the filter as text and not end a
    // string in it. Two nulls bring back all 6 rows, so each filter replaces the one before.
    struct Case {
        const char* code;
        const char* name;
        int rows;
        const char* first;
    } cases[] = {
        {nullptr, "GR", 2, "Green Farm"}, {nullptr, "'", 1, "O'Neil and Sons"}, {"S2", nullptr, 1, "Grey Mill"},
        {nullptr, "nothing", 0, ""},      {nullptr, nullptr, 6, "Alpha"},
    };
    for (const Case& c : cases) {
        w.FilterGrid(c.code, c.name, true);
        EXPECT_EQ(cursor->GetRecordCount(), c.rows) << (c.name ? c.name : c.code ? c.code : "-");
        // An empty result has no current row to read a name from.
        if (c.rows) {
            EXPECT_STREQ(cursor->GetText(1).GetText(), c.first);
        }
    }
    // The last case removed the filter, so the row can be found among all of them, again without
    // regard to case.
    w.LocateInGrid("s2", nullptr);
    EXPECT_STREQ(cursor->GetText(0).GetText(), "S2");
    owner.results.clear();
    w.Accept();
    EXPECT_EQ(owner.results, (std::vector<std::string>{"S2"}));
}

TEST_F(SelectBoxSource, AFailingResultExpressionAcceptsWithoutAMessage)
{
    CEvaluate evaluator;
    SelectFromQueryParams p = Params(0);
    p.fillCallback = nullptr;
    p.dataSource = source.get();
    p.evaluator = &evaluator;
    p.sourceKind = 4;
    p.sourceText = "SELECT code, name FROM supplier";
    p.resultExpression = "no_such_field +";
    CSelectFromQuery w(p);
    w.m_selfDelete = false;
    ASSERT_TRUE(w.Open());
    owner.results.clear();
    // The window counts as accepted although the expression could not be evaluated. The owner gets
    // no message, not even the null of a cancel.
    w.Accept();
    EXPECT_TRUE(w.IsAccepted());
    EXPECT_TRUE(owner.results.empty());
}

// Texts that start with "=" (or every text with bit 0x80 in the kind) are
// expressions, evaluated with the box's text and code as _FIELDVALUE and
// _FIELDVALUE_CODE (and their Russian names); a failing one is empty.
TEST_F(SelectBoxSource, EqualsTextsAreEvaluatedWithTheFieldValue)
{
    CEvaluate evaluator;
    // The code is S2 and the text is Alpha, which belong to different suppliers, so the first two
    // queries give 2 rows only when both variables were filled in. The third leaves out S2 alone,
    // 6 - 1 = 5, and the fourth leaves out two written codes, 6 - 2 = 4.
    struct Case {
        uint32_t kind;
        const char* source;
        int rows;  // -1: nothing opens
    } cases[] = {
        {4,
         "=\"SELECT code, name FROM supplier WHERE code = '\" + _FIELDVALUE_CODE + \"' OR name = '\" + "
         "_FIELDVALUE + \"'\"",
         2},
        {4,
         "=\"SELECT code, name FROM supplier WHERE code = '\" + _ЗНАЧЕНИЕПОЛЯ_КОД + \"' OR name = '\" + "
         "_ЗНАЧЕНИЕПОЛЯ + \"'\"",
         2},
        {4 | 0x80, "\"SELECT code, name FROM supplier WHERE code <> '\" + _FIELDVALUE_CODE + \"'\"", 5},
        // Without the bit a text that does not start with "=" stays as it is.
        {4, "SELECT code, name FROM supplier WHERE code <> 'S1' AND code <> 'S2'", 4},
        {4, "=no_such_variable +", -1},
    };
    for (const Case& c : cases) {
        SelectFromQueryParams p = Params(0);
        p.fillCallback = nullptr;
        p.dataSource = source.get();
        p.evaluator = &evaluator;
        p.sourceKind = c.kind;
        p.sourceText = c.source;
        p.initialCode = "S2";
        p.initialText = "Alpha";
        CSelectFromQuery w(p);
        w.m_selfDelete = false;
        const bool opened = w.Open();
        EXPECT_EQ(opened, c.rows >= 0) << c.source;
        if (c.rows < 0) {
            // The failed expression leaves an empty text and not the text with its "=", so it is
            // never run as a query.
            EXPECT_TRUE(w.GetSourceText().IsEmpty()) << c.source;
            continue;
        }
        ASSERT_TRUE(opened) << w.LastFailure().GetText();
        EXPECT_EQ(w.GetGridView()->GetDataCursor()->GetRecordCount(), c.rows) << c.source;
    }
}

// The tree view over a query of goods groups on SQLite: the node with the
// initial code is current, Enter sends its parameter; through the box a
// group without a code is a folder.
class SelectTree : public SelectBoxSource {
protected:
    // The order by number puts each parent before its children. The description below tells the
    // tree which column is which.
    static constexpr const char* kSql = "SELECT ic, parent, name, code FROM grp ORDER BY ic";
    static constexpr const char* kXml =
        "<TreeDescription><IdentityField>ic</IdentityField><ParentField>parent</ParentField>"
        "<TextExpression>name</TextExpression><ParamExpression>code</ParamExpression></TreeDescription>";
};

TEST_F(SelectTree, TheTreeOpensOnTheInitialCodeAndSendsTheParameter)
{
    SelectFromQueryParams p = Params(0);
    p.fillCallback = nullptr;
    p.dataSource = source.get();
    // The tree bit 0x10 together with the query bit 4, so the rows of the query become nodes.
    p.sourceKind = 0x14;
    p.sourceText = kSql;
    p.viewDescription = kXml;
    p.initialCode = "g-cof";
    CSelectFromQuery w(p);
    w.m_selfDelete = false;
    ASSERT_TRUE(w.Open()) << w.LastFailure().GetText();
    CSFQTreeCtrl* tree = w.GetTreeView();
    ASSERT_NE(tree, nullptr);
    // One node for each row of the table; the root that holds the top level is not counted.
    EXPECT_EQ(tree->GetNodeCount(), 5) << tree->GetErrorText().GetText();
    ASSERT_NE(tree->GetCurrentNode(), nullptr);
    // Key 3 is the number of Coffee, found by its code although the code was given in small
    // letters.
    EXPECT_EQ(tree->GetCurrentNode()->GetKey(), 3);
    EXPECT_GE(Height(w), 5 * w.GetMinSize().cy + 11);
    Key(w, VK_RETURN);
    EXPECT_EQ(owner.results, (std::vector<std::string>{"G-COF"}));

    // Esc sends null; the tree's size is kept under its own names.
    owner.results.clear();
    p.initialCode = nullptr;
    CSelectFromQuery again(p);
    again.m_selfDelete = false;
    ASSERT_TRUE(again.Open());
    // With no initial code the first top node, Drinks, is still opened.
    EXPECT_TRUE(again.GetTreeView()->GetRoot()->GetChild(0)->IsExpanded());
    Key(again, VK_ESCAPE);
    EXPECT_EQ(owner.results, (std::vector<std::string>{"<null>"}));
    // The size goes in as the length of the buffer and comes back as the length read, so it has to
    // be set before the call.
    DWORD width = 0, type = 0, size = sizeof width;
    HKEY key = app.GetAppRegistryKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(RegQueryValueExA(key, "ISFQTree.Width", nullptr, &type, reinterpret_cast<BYTE*>(&width), &size), 0);
    RegCloseKey(key);
    // The width kept is the view's and not the window's: 200 less the 5 pixels around the view.
    EXPECT_EQ(width, 195u);
}

TEST_F(SelectTree, TheBoxTakesALeafAsAValueAndAGroupAsAFolder)
{
    CMetaData metadata(source.get(), "", 0, 0);
    box->m_metadata = &metadata;
    box->m_sourceType = 0x14;
    box->m_source = kSql;
    box->m_sourceXml = kXml;
    // Bread is a leaf, so its code becomes the value. Folder 1 is Drinks, which has no code: its
    // number goes to the folder list and the code shows a label in place of a value from the
    // table.
    struct Case {
        const char* code;    // the node to stand on by its parameter
        const char* folder;  // or by a folder chosen earlier
        const char* codeText;
        const char* folders;
        const char* shown;
    } cases[] = {
        {"G-BRD", "", "G-BRD", "", "Bread"},
        {"", "1", "@Sys_CodeFolderLabel", "1", "Drinks"},
    };
    for (const Case& c : cases) {
        box->ClearText(true);
        // Set only after ClearText, which would otherwise wipe the node to stand on.
        box->m_codeText = c.code;
        box->m_foldersList = c.folder;
        g_pressKey = VK_RETURN;
        SetTimer(owner.GetSafeHwnd(), 1, 10, PressInSelection);
        ASSERT_TRUE(box->DoSelect()) << box->LastFailure().GetText();
        EXPECT_STREQ(box->m_codeText.GetText(), c.codeText);
        EXPECT_STREQ(box->m_foldersList.GetText(), c.folders);
        EXPECT_EQ(box->Text(), c.shown);
    }
}

// Presses the queued keys in the open selection window, one per tick.
std::vector<UINT> g_keyQueue;
// Sends one key per tick. PressInSelection stops the timer, so it is set again while keys are
// left: with Down and Enter queued the first tick sends Down and restarts it, and the second sends
// Enter and leaves it off. A key whose tick finds no window in focus is used up all the same.
void CALLBACK PressQueuedInSelection(HWND wnd, UINT, UINT_PTR id, DWORD)
{
    if (g_keyQueue.empty()) {
        KillTimer(wnd, id);
        return;
    }
    g_pressKey = g_keyQueue.front();
    g_keyQueue.erase(g_keyQueue.begin());
    PressInSelection(wnd, 0, id, 0);
    if (!g_keyQueue.empty())
        SetTimer(wnd, id, 10, PressQueuedInSelection);
}

// A grid whose code column is a reference cell choosing from the supplier
// query on SQLite; the name goes to the label field.
class GridSelection : public SelectBoxSource {
protected:
    // The selection window is installed before the grid is used, because activating a reference
    // cell fails without it.
    void SetUp() override
    {
        SelectBoxSource::SetUp();
        InstallGridSelectionWindow();
        grid = new CGridCtrl;
        grid->m_evaluator = &evaluator;
        grid->m_dataSource = source.get();
        const std::string columns =
            "<ColumnDescription><Id>1</Id><Width>80</Width><Header><Caption>Code</Caption></Header><Cell>"
            "<FieldName>code</FieldName><Class><CellType>SELECTBOX</CellType><SelectType>CHAR</SelectType>"
            "<SelectSource><SourceType>4</SourceType><Source>SELECT code, name FROM supplier ORDER BY code</Source>"
            "<SourceResult>code</SourceResult><TextFieldName>label</TextFieldName></SelectSource></Class></Cell>"
            "</ColumnDescription>"
            "<ColumnDescription><Id>2</Id><Width>80</Width><Header><Caption>Label</Caption></Header><Cell>"
            "<FieldName>label</FieldName></Cell></ColumnDescription>";
        ASSERT_TRUE(grid->ApplyDescription(
            ("<G><RowHeight>20</RowHeight><HeaderHeight>20</HeaderHeight>" + columns + "</G>").c_str(), 0));
        grid->m_createLeft = 0;
        grid->m_createTop = 0;
        grid->m_createWidth = 280;
        grid->m_createHeight = 150;
        ASSERT_TRUE(grid->CreateInForm(&owner, &owner, TRUE));
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("lines(code char(10), label char(20))"), 0);
        // Each record is added empty, made current by its position, which counts from 0, and then
        // given its code. Row 0 ends with S1 and row 1 with B.
        for (const char* code : {"S1", "B"}) {
            ASSERT_TRUE(cursor->AppendBlank());
            cursor->Go(cursor->GetRecordCount() - 1);
            cursor->SetText(0, code);
        }
        cursor->Go(0);
        grid->SetDataCursor(cursor, true);
        grid->RecalcColumnLayout(false, false);
        grid->UpdateScrollBars();
        grid->FillDisplayedRows(nullptr, -1);
    }
    // Queued messages are handled while the grid still exists, and the grid is checked to be alive
    // before it is destroyed and deleted.
    void TearDown() override
    {
        Drain();
        if (grid && IsLiveObject(grid)) {
            grid->DestroyWindow();
            delete grid;
        }
        SelectBoxSource::TearDown();
    }
    // Leaves the cursor on the row it read. The column has a fixed width of 10, so trailing blanks
    // are cut before comparing.
    std::string Code(int position)
    {
        CDataCursor* cursor = grid->GetDataCursor();
        cursor->Go(position);
        CString text = cursor->GetText(0);
        text.TrimRight();
        return text.GetText();
    }
    // The selection windows still on screen.
    static int OpenSelectionWindows()
    {
        int open = 0;
        for (HWND wnd = GetTopWindow(nullptr); wnd; wnd = GetWindow(wnd, GW_HWNDNEXT))
            if (IsWindowVisible(wnd) && dynamic_cast<CSelectFromQuery*>(CGWnd::FromHandle(wnd)))
                ++open;
        return open;
    }

    CEvaluate evaluator;
    CGridCtrl* grid = nullptr;
};

TEST_F(GridSelection, ReferenceCellStoresTheChosenCodeAndEscKeepsIt)
{
    // Row 1 holds "B": the window stands on it, Down moves to "O'Neil".
    const GridCellAddress cell{1, 0, 1, false, false};
    // The timer is set before ActivateCell because the call returns only when the selection is
    // over, so its result can be checked at once.
    grid->SetCurrentCell(cell);
    g_keyQueue = {VK_DOWN, VK_RETURN};
    SetTimer(owner.GetSafeHwnd(), 1, 10, PressQueuedInSelection);
    ASSERT_TRUE(grid->ActivateCell(cell)) << grid->GetErrorText().GetText();
    EXPECT_FALSE(grid->IsSelectionOpen());
    EXPECT_EQ(Code(1), "O'Neil");
    EXPECT_EQ(Code(0), "S1") << "the other row is untouched";
    EXPECT_EQ(OpenSelectionWindows(), 0);

    // Up moves back to "B", so the row in the window differs from the stored one when Esc comes,
    // and an accepted choice would show.
    g_keyQueue = {VK_UP, VK_ESCAPE};
    SetTimer(owner.GetSafeHwnd(), 1, 10, PressQueuedInSelection);
    // Leaving with Esc is not an error: the call still succeeds and only the cell stays as it was.
    ASSERT_TRUE(grid->ActivateCell(cell));
    EXPECT_EQ(Code(1), "O'Neil");
    EXPECT_EQ(OpenSelectionWindows(), 0);
}

TEST_F(GridSelection, EditorTextTakesASingleMatchOrOpensTheWindowBesideIt)
{
    // Types into the cell's editor and presses Enter: the typed text is
    // resolved through the selection window in its typed-text mode.
    const auto typeAndEnter = [this](int row, const std::string& text) -> CInPlaceEdit* {
        const GridCellAddress cell{row, 0, 1, false, false};
        grid->SetCurrentCell(cell);
        if (!grid->BeginEdit(cell, 1))
            return nullptr;
        CGridCell* gridCell = grid->GetCell(cell);
        if (!gridCell || !gridCell->m_editor || !IsLiveObject(gridCell->m_editor))
            return nullptr;
        auto* editor = static_cast<CInPlaceEdit*>(gridCell->m_editor);
        // Empties the editor, so the typed text replaces the code in it and is not added to it.
        editor->SetText("", true);
        for (char c : text)
            SendMessageA(editor->GetSafeHwnd(), WM_CHAR, static_cast<unsigned char>(c), 0);
        SendMessageA(editor->GetSafeHwnd(), WM_CHAR, '\r', 0);
        // Enter may finish the edit and remove the editor, so the pointer is returned only while
        // the object lives. Null means that editing did not start or is already over.
        return IsLiveObject(editor) ? editor : nullptr;
    };
    // One name contains "mill": taken at once, no window shown.
    typeAndEnter(0, "mill");
    EXPECT_EQ(OpenSelectionWindows(), 0);
    EXPECT_EQ(Code(0), "S2");
    EXPECT_FALSE(grid->IsEditing());
    // Handles what the first edit left in the queue before the next one begins.
    Drain();

    // Two names begin with "gr": the window opens on the first.
    CInPlaceEdit* editor = typeAndEnter(1, "gr");
    ASSERT_NE(editor, nullptr);
    // Here the window does not block: Enter has returned while it is still open, and the editor
    // hands it out, so the test can look into it and accept directly without a timer.
    CGWnd* window = editor->SelectionWindow();
    ASSERT_NE(window, nullptr);
    auto* selection = dynamic_cast<CSelectFromQuery*>(window);
    ASSERT_NE(selection, nullptr);
    ASSERT_NE(selection->GetGridView(), nullptr);
    CDataCursor* rows = selection->GetGridView()->GetDataCursor();
    ASSERT_NE(rows, nullptr);
    EXPECT_STREQ(rows->GetText(1).GetText(), "Green Farm");
    EXPECT_EQ(OpenSelectionWindows(), 1);
    selection->Accept();
    // The queue has to be run before the check, which compares only whether the object is still
    // alive and does not touch it.
    Drain();
    EXPECT_FALSE(IsLiveObject(window)) << "the window deletes itself when it closes";
    EXPECT_EQ(Code(1), "S1");
    EXPECT_FALSE(grid->IsEditing());
}

TEST_F(GridSelection, WithoutTheWindowInstalledTheCellSaysSo)
{
    // Empty hooks take the window away again after SetUp installed it.
    SetGridSelectionWindowHooks(GridSelectionWindowHooks{});
    const GridCellAddress cell{0, 0, 1, false, false};
    grid->SetCurrentCell(cell);
    EXPECT_FALSE(grid->ActivateCell(cell));
    // The refusal comes with a text for the user, and the check after it shows the cell unchanged.
    EXPECT_FALSE(grid->GetErrorText().IsEmpty());
    EXPECT_EQ(Code(0), "S1");
    // The hooks are not part of the grid and outlast it, so they are put back for whatever runs
    // next.
    InstallGridSelectionWindow();
}

}  // namespace

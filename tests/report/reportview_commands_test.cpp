// The computed report view's commands, context menu, insertion tools and
// painting, on a view without a window (and, for the tool bar's buttons,
// a frame of the headless display): which commands are enabled, what runs
// before the report is ready, cut with its undo snapshot, the palette and
// the tool buttons, the menu's items, the progress screen's geometry and
// the report's cells, selection and related-cell displays on an
// off-screen bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "fake_dialogs.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/muldiv.h"
#include "platform/window/dialog.h"
#include "platform/window/scrollinfo.h"
#include "report/cell_flags.h"
#include "report/reportview.h"
#include "report/view_commands.h"
#include "support/cups_server.h"
#include "support/folder_files.h"
#include "support/pdf_tools.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/frame.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/printers.h"
#include "ui/framework/printinfo.h"

namespace {

// A view that never gets a window. The calls that would need one (client size, scroll bar, ruler,
// caption) are replaced, so a test can call handlers and painting directly and then read the
// view's fields. Prompts are switched off in the document for the same reason.
struct CommandView : CBlankovarView {
    CommandView() : CBlankovarView("") { Doc().m_noPrompts = 1; }
    // Read again at each ViewClientSize call, so a test may assign another size at any moment
    // before drawing. Most geometry checks below depend on it.
    SIZE client{400, 300};
    SIZE ViewClientSize() const override { return client; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
    // Sets the flag directly instead of running a report. Tests about the state before readiness
    // simply leave this call out.
    void MakeReady() { Report().m_ready = true; }
    // Hands back the id rather than a cell pointer. Tests look the cell up again with GetCell,
    // which matters after a cut, when the cell may no longer exist.
    CellId Text(const RECT& r, const char* text)
    {
        const CellId id = AddCell(r);
        SetCellText(id, text, false);
        return id;
    }
    using CCListView::m_cellFormat;
    CString lastMessage;  // the last message a command showed
    // Keeps the text instead of showing it. An empty lastMessage therefore means that no command
    // complained.
    void ShowEditMessage(const char* text, const char*) override { lastMessage = text; }
};

class ReportCommands : public FrameworkWindowTest {};

TEST_F(ReportCommands, EnablingFollowsTheSelectionAndTheReadOnlyState)
{
    CommandView view;
    view.MakeReady();
    const CellId a = view.Text(RECT{0, 0, 2000, 600}, "1");
    const CellId b = view.Text(RECT{0, 600, 2000, 1200}, "2");
    struct Case {
        UINT id;
        // The first three answers are taken in a read-only report with zero, one and two selected
        // cells, the last with two cells after read-only is lifted. A command that needs an
        // editable report and a selection, such as 57635, reads false, false, false, true.
        bool none, one, two, twoEditable;
    };
    const Case cases[] = {
        {40023, false, false, true, true},  // align: more than one
        {40031, false, false, true, true},
        {40042, false, false, false, true},  // equal sizes: more than one and editable
        {40044, false, false, false, true},
        {40045, false, true, true, true},    // palette: at least one
        {57634, false, true, true, true},    // copy
        {40063, false, false, false, true},  // delete: editable only
        {57635, false, false, false, true},  // cut
        {57647, false, true, false, false},  // copy style: exactly one
        {40066, true, true, true, true},     // tools: always
        {40092, true, true, true, true},
        {57609, true, true, true, true},      // preview
        {40207, false, false, false, false},  // no related-cell display is on
        {40205, false, false, false, false},  // no interactive cell selected
        {12345, false, false, false, false},  // anything else
    };
    for (const Case& c : cases) {
        // The previous round ends editable with two cells selected, so both states are reset
        // before the next id is asked. The cells are then added one by one: selecting b keeps a
        // selected, which is why 57647 turns off again at the second step.
        view.SetReadOnly(true);
        view.ClearSelection();
        EXPECT_EQ(view.IsCommandEnabledNow(c.id), c.none) << c.id;
        view.SelectCell(a, false, true);
        EXPECT_EQ(view.IsCommandEnabledNow(c.id), c.one) << c.id;
        view.SelectCell(b, false, true);
        EXPECT_EQ(view.IsCommandEnabledNow(c.id), c.two) << c.id;
        view.SetReadOnly(false);
        EXPECT_EQ(view.IsCommandEnabledNow(c.id), c.twoEditable) << c.id;
        // The second entry point answers with 1 or 0 instead of a bool and has to agree with the
        // first for the same state.
        EXPECT_EQ(view.IsCommandEnabled(c.id, 0), c.twoEditable ? 1 : 0) << c.id;
    }
    // 40207 was off in all four states of the table. This flag alone turns it on, whatever is
    // selected.
    view.m_showInfluencing = true;
    EXPECT_TRUE(view.IsCommandEnabledNow(40207));

    // An input cell offers its dependents, a computed one what it depends on.
    view.ClearSelection();
    view.GetCell(a)->m_flags |= CellFlag::kInteractive;
    view.SelectCell(a, false, true);
    EXPECT_TRUE(view.IsCommandEnabledNow(40205));
    EXPECT_FALSE(view.IsCommandEnabledNow(40206));
    // The flag is added while the cell stays selected, and the two answers swap at once. They are
    // worked out from the cell's present flags, not remembered from the moment of selection. The
    // interactive flag stays set, so the dependent flag takes precedence over it.
    view.GetCell(a)->m_flags |= CellFlag::kDependent;
    EXPECT_FALSE(view.IsCommandEnabledNow(40205));
    EXPECT_TRUE(view.IsCommandEnabledNow(40206));
}

TEST_F(ReportCommands, UpdateProbesAnswerThroughTheMessageMap)
{
    struct FindView : CommandView {
        int asked = 0;
        // Counts the requests and returns false, so the command gets its answer without a dialog
        // on the screen.
        bool AskFindText(CString*, bool*) override
        {
            ++asked;
            return false;
        }
    } view;
    view.MakeReady();
    const CellId a = view.Text(RECT{0, 0, 2000, 600}, "1");
    view.SelectCell(a, false, true);
    struct Probe {
        UINT id;
        BOOL enabled;
    };
    // One selected cell of a read-only report.
    for (const Probe& p : {Probe{40200, FALSE}, Probe{57647, TRUE}, Probe{40023, FALSE}, Probe{57634, TRUE},
                           Probe{40063, FALSE}, Probe{40061, FALSE}, Probe{40062, TRUE}}) {
        // A new probe object for each id keeps the enabled state of one answer from leaking into
        // the next.
        CTestCmdUI state;
        state.m_id = p.id;
        state.DoUpdate(&view, FALSE);
        EXPECT_EQ(state.m_enabled, p.enabled) << p.id;
    }
    // The find-and-replace id opens the plain find when sent directly.
    EXPECT_TRUE(view.OnCmdMsg(40200, 0, nullptr, nullptr));
    EXPECT_EQ(view.asked, 1);
}

TEST_F(ReportCommands, NothingButSettingsFormatsAndDirectPrintingBeforeTheReportIsReady)
{
    CommandView view;
    const CellId a = view.Text(RECT{0, 0, 2000, 600}, "1");
    view.SelectCell(a, false, true);
    // The cell is selected and the report editable, so the missing ready flag is the one thing
    // left that can stop the three commands below. They must do nothing, and do it without a
    // message.
    view.SetReadOnly(false);
    view.OnDelete();
    view.OnCut();
    view.OnEnterValue();
    EXPECT_NE(view.GetCell(a), nullptr);
    EXPECT_FALSE(view.GetCell(a)->IsEmpty());
    EXPECT_TRUE(view.lastMessage.IsEmpty());
    EXPECT_FALSE(view.ShowCellMenu(a));
    // Declared after the view and therefore destroyed before it. The view's pointer is set back to
    // null below so that it does not outlive the object it refers to.
    ScriptedDialogs dialogs;
    view.m_dialogs = &dialogs;
    view.OnReportSettings();
    view.m_dialogs = nullptr;
    EXPECT_EQ(dialogs.asked, 1) << "the settings open before the report is ready";
}

TEST_F(ReportCommands, CutCopiesThenDeletesAfterAnUndoSnapshot)
{
    CommandView view;
    view.MakeReady();
    view.SetReadOnly(false);
    const CellId a = view.Text(RECT{0, 0, 2000, 600}, "Сумма");
    view.SelectCell(a, false, true);
    // Only the growth of the stack is compared, so snapshots left by the earlier set-up calls do
    // not matter. The cut must add exactly one.
    const int32_t snapshots = view.UndoStack().GetCount();
    view.OnCut();
    // A cut may remove the cell or leave it empty, and both count as deleted. The undo below is
    // stricter: the same id must find a cell with content again.
    EXPECT_TRUE(view.GetCell(a) == nullptr || view.GetCell(a)->IsEmpty());
    EXPECT_EQ(view.UndoStack().GetCount(), snapshots + 1);
    // The next line searches the clipboard by m_cellFormat, so the registration has to have
    // succeeded first.
    ASSERT_TRUE(view.RegisterCellClipboardFormat());
    EXPECT_TRUE(IsClipboardFormatAvailable(view.m_cellFormat));
    // 57643 becomes available through the snapshot the cut left behind, and 57644 once
    // OnUndoCommand has run.
    EXPECT_TRUE(view.IsCommandEnabledNow(57643));
    view.OnUndoCommand();
    ASSERT_NE(view.GetCell(a), nullptr);
    EXPECT_FALSE(view.GetCell(a)->IsEmpty());
    EXPECT_TRUE(view.IsCommandEnabledNow(57644));
}

TEST_F(ReportCommands, PaletteColours)
{
    struct Case {
        UINT id;
        COLORREF colour;
    };
    // The last two rows hold ids without a colour: 40077, and 40061, which directly follows 40060,
    // the highest coloured id in this list. Callers have to compare with kNoPaletteColor before
    // they use the result as a colour.
    for (const Case& c : {Case{40045, RGB(255, 255, 255)}, Case{40046, RGB(0, 0, 0)}, Case{40047, RGB(192, 192, 192)},
                          Case{40050, RGB(128, 0, 0)}, Case{40052, RGB(128, 128, 0)}, Case{40056, RGB(0, 128, 128)},
                          Case{40058, RGB(0, 0, 128)}, Case{40060, RGB(128, 0, 128)}, Case{40077, kNoPaletteColor},
                          Case{40061, kNoPaletteColor}})
        EXPECT_EQ(PaletteColor(c.id), c.colour) << c.id;
    // The types do not follow the order of the ids: 40027 gives 6 while the higher 40031 gives 5.
    // A type can therefore not be had by subtracting a base id.
    EXPECT_EQ(LayoutCommandType(40031), 5);
    EXPECT_EQ(LayoutCommandType(40027), 6);
    EXPECT_EQ(LayoutCommandType(40044), 9);
    EXPECT_EQ(LayoutCommandType(40035), 0);
}

// A main frame with the palette bar (3) and the object bar's tool buttons.
class ReportToolBars : public FrameworkWindowTest {
protected:
    // The frame comes first because both bars are created as its children. It is also made the
    // application's main window, since FindToolButton gets an id and no frame and needs some way
    // to reach the bars.
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateEx(0, "main", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, 0));
        app.m_pMainWnd = frame;
        palette = new CToolBar;
        palette->Create("Цветовая палитра", frame, kColorPaletteBar);
        for (UINT id : {kTextColorButton, kBackColorButton})
            palette->InsertControl(CToolBar::kButton, static_cast<int>(id), 24, 24, 0, 1);
        objects = new CToolBar;
        objects->Create("Объекты", frame, 2);
        for (UINT id : {40066u, 40092u, 40067u, 40068u, 40069u, 40070u, 40071u, 40073u})
            objects->InsertControl(CToolBar::kButton, static_cast<int>(id), 24, 24, 0, 1);
    }
    void TearDown() override
    {
        app.m_pMainWnd = nullptr;
        // The frame may already be gone, and a raw pointer cannot tell. IsLiveObject has to be
        // asked before m_hWnd is read, because the second test would touch freed memory if the
        // object were deleted.
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    CGWinApp app;
    // Plain pointers that TearDown does not delete; it only destroys the frame's window. A test
    // that destroys a bar on its own has to take it off the frame and delete it itself.
    CGFrame* frame = nullptr;
    CToolBar* palette = nullptr;
    CToolBar* objects = nullptr;
};

TEST_F(ReportToolBars, PaletteColoursGoWhereThePressedButtonsSay)
{
    CommandView view;
    view.MakeReady();
    const CellId a = view.Text(RECT{0, 0, 2000, 600}, "1");
    view.SelectCell(a, false, true);
    // A cell stores an index into the document's colour table, not a colour. The kNoColor index
    // has to be caught before the lookup, as it is no position in the table. Slot 5 is the text
    // and slot 4 the background.
    auto colour = [&view, a](int slot) {
        const int32_t index = view.GetCell(a)->GetColorIndex(slot);
        return index == CCListView::kNoColor ? kNoPaletteColor : view.Doc().m_colors[index].color;
    };
    // The pressed buttons choose the target of a palette colour. With only the text button down,
    // slot 5 turns red and slot 4 stays without a colour. Further down the two buttons change
    // roles, so that the next colour goes to the background alone.
    SetToolButtonPressed(FindToolButton(kTextColorButton), true);
    EXPECT_TRUE(view.OnCmdMsg(40049, 0, nullptr, nullptr));  // red text
    EXPECT_EQ(colour(5), RGB(255, 0, 0));
    EXPECT_EQ(colour(4), kNoPaletteColor);
    EXPECT_TRUE(view.OnColorCommand(40077));  // no colour leaves the text colour
    EXPECT_EQ(colour(5), RGB(255, 0, 0));
    SetToolButtonPressed(FindToolButton(kTextColorButton), false);
    SetToolButtonPressed(FindToolButton(kBackColorButton), true);
    EXPECT_TRUE(view.OnColorCommand(40057));  // blue background
    EXPECT_EQ(colour(4), RGB(0, 0, 255));
    EXPECT_TRUE(view.OnColorCommand(40077));  // transparent background
    EXPECT_EQ(colour(4), kNoPaletteColor);

    // The bar leaves in three steps: its window is destroyed, the frame forgets it, and only then
    // is it deleted. Without the second step the frame would still list a deleted bar when
    // TearDown destroys it. With no palette buttons left to consult, the colour command answers
    // false.
    palette->DestroyWindow();
    frame->RemoveControlBar(palette);
    EXPECT_FALSE(view.OnColorCommand(40049));
    delete palette;  // a bar destroyed alone is its maker's to delete
    palette = nullptr;
}

TEST_F(ReportToolBars, ChoosingAToolReleasesTheOthers)
{
    CommandView view;
    view.MakeReady();
    view.SetReadOnly(false);
    // The selection tool never turns tool mode on.
    SetToolButtonPressed(FindToolButton(40066), true);
    view.OnToolCommand(40066);
    EXPECT_FALSE(view.m_toolActive);
    EXPECT_EQ(view.m_tool, 0);

    // The button is pressed by hand, as a click would leave it, before the command runs.
    // OnToolCommand then stores the id as the current tool and releases the button that was down,
    // here 40066.
    SetToolButtonPressed(FindToolButton(40067), true);
    view.OnToolCommand(40067);
    EXPECT_TRUE(view.m_toolActive);
    EXPECT_EQ(view.m_tool, 40067);
    EXPECT_FALSE(IsToolButtonPressed(FindToolButton(40066)));

    // A drawn rectangle makes a cell; the tool goes back to selection.
    view.OnLButtonDown(0, 10, 10);
    EXPECT_TRUE(view.m_toolRectDrawn);
    view.OnMouseMove(0, 60, 40);
    view.OnLButtonUp(0, 60, 40);
    EXPECT_FALSE(view.m_toolRectDrawn);
    EXPECT_EQ(view.GetSelectionCount(), 1);
    EXPECT_FALSE(view.m_toolActive);
    EXPECT_TRUE(IsToolButtonPressed(FindToolButton(40066)));
    EXPECT_FALSE(IsToolButtonPressed(FindToolButton(40067)));

    // With the keep button pressed the tool stays.
    SetToolButtonPressed(FindToolButton(40073), true);
    SetToolButtonPressed(FindToolButton(40068), true);
    view.OnToolCommand(40068);
    // A drag of the same 50 by 30 pixels, placed clear of the first cell so that it starts on
    // empty paper.
    view.OnLButtonDown(0, 100, 100);
    view.OnMouseMove(0, 150, 130);
    view.OnLButtonUp(0, 150, 130);
    EXPECT_TRUE(view.m_toolActive);
    EXPECT_EQ(view.m_tool, 40068);
}

TEST_F(ReportCommands, TheCellMenu)
{
    CommandView view;
    view.MakeReady();
    const CellId a = view.Text(RECT{0, 0, 2000, 600}, "1");
    CCell* cell = view.GetCell(a);
    // The items are added with the types 2, 0 and 1, and only the last two reach the menu.
    // Positions in the menu and in the cell's list therefore differ by one here.
    cell->AddExtItem(2, "Ввод", "X", "", "");
    cell->AddExtItem(0, "Остатки", "17", "", "");
    cell->AddExtItem(1, "Продажи", "SELECT 1", "", "");
    cell->m_flags |= CellFlag::kInteractive;
    view.SelectCell(a, false, true);
    ASSERT_TRUE(view.ShowCellMenu(a));
    CGMenuItems& items = view.MenuItems();
    // The menu is flattened to its texts: free slots are skipped and separators become a dash. One
    // comparison then covers both the order and the grouping.
    std::vector<std::string> texts;
    for (int i = 0; i < items.GetCount(); ++i)
        if (const CGMenuItem* item = items.GetItem(i); item && !item->IsFree())
            texts.push_back(item->m_separator ? "-" : item->m_text.GetText());
    const std::vector<std::string> expected = {"Остатки",
                                               "Продажи",
                                               "-",
                                               "Зависимые ячейки",
                                               "-",
                                               "Копировать",
                                               "Копировать стили",
                                               "Вырезать",
                                               "Вставить",
                                               "Удалить",
                                               "-",
                                               "Выделить все",
                                               "-",
                                               "Найти...",
                                               "-",
                                               "Формат ячеек",
                                               "Ввести значение",
                                               "Параметры отчета"};
    EXPECT_EQ(texts, expected);
    const CGMenuItem* first = items.GetItem(0);
    EXPECT_EQ(first->m_id, 40100);  // item 1 of the cell
    EXPECT_TRUE(first->m_default);
    // The hint text carries the item's index in the cell's own list and the cell id. It starts
    // with 1 although the entry is the first in the menu, because item 0 was left out.
    EXPECT_EQ(first->m_hintText, CString(("1:" + std::to_string(a)).c_str()));
    EXPECT_EQ(first->m_image, 139);
    EXPECT_FALSE(items.GetItem(1)->m_default);
    EXPECT_EQ(items.m_cellWidth, 17);
    for (int i = 0; i < items.GetCount(); ++i) {
        const CGMenuItem* item = items.GetItem(i);
        if (!item || item->m_separator)
            continue;
        const std::string text = item->m_text.GetText();
        // This view was never made editable, so the commands that change the report must be greyed
        // while the rest stay available, copying and the cell's own items among them.
        const bool disabledInReadOnly =
            text == "Вырезать" || text == "Удалить" || text == "Ввести значение" || text == "Вставить";
        EXPECT_EQ(item->m_disabled, disabledInReadOnly) << text;
    }
    // The background menu has the common commands only.
    items.Clear();
    ASSERT_TRUE(view.ShowBackgroundMenu());
    EXPECT_EQ(items.GetItem(0)->m_text, CString("Копировать"));
}

TEST_F(ReportCommands, TheCellMenuHasThePicturesOfStrip135)
{
    // The program's strip 135: 174 cells of 17 x 17, 24 bits a pixel.
    const int width = 174 * 17, height = 17, row = (width * 3 + 3) / 4 * 4;
    // The 54 bytes in front are the 14-byte file header and the 40-byte info header. The fill
    // value stays in the pixel part and makes it a uniform dark grey.
    std::string strip(54 + static_cast<size_t>(row) * height, '\x40');
    // Writes a number with its lowest byte first, as the bitmap format wants it, whatever the byte
    // order of the machine. For example, put(10, 54, 4) stores 54 followed by three zero bytes.
    auto put = [&strip](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            strip[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    strip[0] = 'B';
    strip[1] = 'M';
    put(2, static_cast<uint32_t>(strip.size()), 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // These header fields still hold the fill byte. The first of them is the compression, where
    // zero means plain uncompressed pixels, so leaving it out would make the header invalid.
    for (size_t at = 30; at < 54; ++at)
        strip[at] = 0;
    // Has to happen before the menu is shown, because the strip is looked for in the shared image
    // list right afterwards.
    ASSERT_TRUE(RegisterResource(MAKEINTRESOURCEA(135), RT_BITMAP, strip.data(), strip.size()));

    CommandView view;
    view.MakeReady();
    const CellId a = view.Text(RECT{0, 0, 2000, 600}, "1");
    view.SelectCell(a, false, true);
    ASSERT_TRUE(view.ShowCellMenu(a));
    CGImageList* images = GetSharedImageList();
    ASSERT_NE(images, nullptr);
    EXPECT_GE(images->FindStrip(135), 0) << "the strip is where the menu draws from";
    EXPECT_EQ(images->GetCellWidth(135), 17);
    // The pairs of pictures: normal, and highlighted for an item that is off.
    const struct {
        const char* text;
        int image, off;
    } pairs[] = {{"Копировать", 60, 71}, {"Вырезать", 59, 70},       {"Вставить", 61, 72},
                 {"Удалить", 62, 73},    {"Выделить все", 117, 118}, {"Параметры отчета", 111, 112}};
    CGMenuItems& items = view.MenuItems();
    for (const auto& p : pairs) {
        const CGMenuItem* found = nullptr;
        // Looked up by text rather than by position, so this test does not depend on the order
        // that the menu test above already pins down.
        for (int i = 0; i < items.GetCount() && !found; ++i)
            if (const CGMenuItem* item = items.GetItem(i); item && item->m_text == CString(p.text))
                found = item;
        ASSERT_NE(found, nullptr) << p.text;
        EXPECT_EQ(found->m_bitmapId, 135) << p.text;
        EXPECT_EQ(found->m_image, p.image) << p.text;
        EXPECT_EQ(found->m_disabledImage, p.off) << p.text;
    }
}

TEST_F(ReportCommands, KeysScrollAViewWithoutAWindowAtOnce)
{
    CommandView view;
    view.MakeReady();
    view.Text(RECT{0, 0, 2000, 600}, "1");
    view.Text(RECT{0, 90000, 2000, 90600}, "2");
    // The second cell lies far below the 300 pixels of the client area. The extents are computed
    // before the scroll bars are updated, because the scrolling range follows from them.
    view.RecalcExtents();
    view.UpdateScrollBars();
    // Here the new position can be read as soon as the call returns. A view with a window posts
    // the scrolling instead, as the window test below shows with its drained queue.
    view.OnKeyDown(VK_NEXT, 0);
    EXPECT_GT(view.m_scrollY, 0);
    view.OnKeyDown(VK_HOME, 0);
    EXPECT_EQ(view.m_scrollY, 0);
    EXPECT_EQ(view.SetZoomAndNotify(150, 0), 1);
    EXPECT_EQ(view.GetZoom(), 150);
}

// ---- painting on an off-screen bitmap ----

struct Canvas {
    // The bitmap is one pixel larger than the view in both directions, so a test can look just
    // past the edge. It starts out red, and a pixel that is still red may be one that nobody
    // painted.
    explicit Canvas(SIZE size)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, size.cx + 1, size.cy + 1);
        old = SelectObject(dc, bitmap);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all{0, 0, size.cx + 1, size.cy + 1};
        FillRect(dc, &all, red);
        DeleteObject(red);
    }
    ~Canvas()
    {
        // The bitmap must be out of the device context before it can be deleted, so the old one is
        // selected back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST(ReportProgressScreen, GeometryOfTheAnimationAndTheTexts)
{
    struct Case {
        int32_t m, half, font;
    };
    // m is the smaller side of the client area. Up to 400 the half sizes fit 8 + m / 25, so 200
    // gives 16, and the heights fit -(5 + m / 40), so 200 gives -10. Above 400 both stay at 24 and
    // -15. A height of 0 below 80 means that no text is drawn.
    for (const Case& c : {Case{60, 10, 0}, Case{79, 11, 0}, Case{80, 11, -7}, Case{200, 16, -10}, Case{400, 24, -15},
                          Case{401, 24, -15}, Case{1000, 24, -15}}) {
        EXPECT_EQ(CBlankovarView::GetAnimationHalfSize(c.m), c.half) << c.m;
        EXPECT_EQ(CBlankovarView::GetProgressFontHeight(c.m), c.font) << c.m;
    }
}

TEST(ReportProgressScreen, BarBlocks)
{
    CommandView view;
    view.client = SIZE{300, 200};
    view.m_progressOn = true;
    const COLORREF green = RGB(64, 192, 64);
    struct Case {
        int32_t percent;
        int32_t filled;
    };
    // n = (300 - 12) / 8 = 36 blocks; h = 10 at y 185.
    for (const Case& c : {Case{50, 18}, Case{0, 0}, Case{100, 36}, Case{150, 36}, Case{-20, 0}}) {
        view.m_progressPercent = c.percent;
        // A new bitmap for each percentage, so that green blocks from a fuller bar cannot be
        // mistaken for this one's.
        Canvas canvas(view.client);
        view.DrawProgressScreen(canvas.dc, view.client);
        for (int32_t i = 0; i < 36; ++i) {
            // Block i starts at 12 + 8 * i. Three pixels further is inside the block and six
            // further is in the gap, so block 0 is read at 15 and 18. The last block is read at
            // 295 and 298, still within the 300 pixels.
            const int x = 12 + i * 8;
            EXPECT_EQ(canvas.At(x + 3, 190) == green, i < c.filled) << c.percent << " block " << i;
            EXPECT_NE(canvas.At(x + 6, 190), green) << "the gap after block " << i;
        }
        // Four rows at block 0 fix the height of the bar: 184 and 195 lie just outside, 185 and
        // 194 are its first and last rows.
        EXPECT_NE(canvas.At(15, 184), green);
        EXPECT_EQ(canvas.At(15, 185) == green, c.filled > 0);
        EXPECT_EQ(canvas.At(15, 194) == green, c.filled > 0);
        EXPECT_NE(canvas.At(15, 195), green);
    }
    // A bar total of 0 keeps the bar empty.
    view.OnProgressBegin(0, 0);
    view.OnProgressStep(10, 0);
    EXPECT_EQ(view.m_progressPercent, 0);
}

TEST(ReportProgressScreen, NoTextsBelowEightyPixels)
{
    CommandView view;
    view.m_waitText = "Пожалуйста, подождите.";
    // The smaller side decides: 79 by 300 is too small for texts in spite of its height, while 300
    // by 300 has them.
    for (const SIZE size : {SIZE{79, 300}, SIZE{300, 300}}) {
        view.client = size;
        Canvas canvas(size);
        view.DrawProgressScreen(canvas.dc, size);
        const int32_t a = CBlankovarView::GetAnimationHalfSize(std::min(size.cx, size.cy));
        int dark = 0;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                // The animation may have dark pixels of its own, so its square around the centre
                // is left out of the count. For the 79-pixel width the half size is 11, which
                // excludes the columns 28 to 49.
                const bool animation =
                    x >= size.cx / 2 - a && x < size.cx / 2 + a && y >= size.cy / 2 - a && y < size.cy / 2 + a;
                const COLORREF c = canvas.At(x, y);
                if (!animation && GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100)
                    ++dark;
            }
        if (size.cx < 80)
            EXPECT_EQ(dark, 0);
        else
            EXPECT_GT(dark, 20);  // the text below the animation and the title
    }
}

TEST(ReportPainting, ARerunPaintsNothingUntilReady)
{
    CommandView view;
    view.Report().m_rerun = true;
    Canvas canvas(view.client);
    CGDC dc(canvas.dc);
    const RECT all{0, 0, 400, 300};
    view.OnDraw(&dc, all, all);
    // Takes the handle back out of the wrapper, because the canvas owns it and still reads pixels
    // from it and deletes it later.
    dc.Detach();
    // The red of the fresh canvas is still there. During a rerun even the progress screen is held
    // back, although the report is not ready.
    EXPECT_EQ(canvas.At(200, 150), RGB(255, 0, 0));
    view.Report().m_rerun = false;
    CGDC dc2(canvas.dc);
    view.OnDraw(&dc2, all, all);
    dc2.Detach();
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 255, 255));  // the progress screen's background
}

TEST(ReportPainting, SelectionFillOnlyInAReadOnlyReport)
{
    CommandView view;
    view.MakeReady();
    // The text is empty so that no letter can cover the centre of the cell, where the colour is
    // read.
    const CellId a = view.Text(RECT{1000, 1000, 5000, 2000}, "");
    view.SelectCell(a, false, true);
    RECT r;
    ASSERT_TRUE(view.GetCellViewRect(a, &r));
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const RECT all{0, 0, 400, 300};
    for (bool readOnly : {true, false}) {
        view.SetReadOnly(readOnly);
        Canvas canvas(view.client);
        CGDC dc(canvas.dc);
        view.OnDraw(&dc, all, all);
        dc.Detach();
        EXPECT_EQ(canvas.At(x, y) == CCell::kSelectionColor, readOnly) << readOnly;
        // This point lies outside the cell and must stay white in both modes, so the fill is
        // limited to the cell.
        EXPECT_EQ(canvas.At(2, 2), RGB(255, 255, 255));
    }
}

TEST(ReportPainting, ACellsOwnBackgroundWhetherSelectedOrNot)
{
    CommandView view;
    view.MakeReady();
    const CellId a = view.Text(RECT{1000, 1000, 5000, 2000}, "");
    view.SetCellColor(a, 4, RGB(255, 0, 0));
    RECT r;
    ASSERT_TRUE(view.GetCellViewRect(a, &r));
    const RECT all{0, 0, 400, 300};
    Canvas canvas(view.client);
    CGDC dc(canvas.dc);
    view.OnDraw(&dc, all, all);
    dc.Detach();
    EXPECT_EQ(canvas.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), RGB(255, 0, 0));
}

TEST(ReportPainting, FrozenColumnsShowTheRememberedPositionOnADarkerPaper)
{
    CommandView view;
    view.MakeReady();
    const CellId left = view.Text(RECT{0, 1000, 1500, 2000}, "");
    view.SetCellColor(left, 4, RGB(255, 0, 0));
    // A cell this wide gives the report enough width for a horizontal scroll position of 20000.
    view.Text(RECT{0, 0, 60000, 500}, "");
    view.RecalcExtents();
    // Must come before the scrolling, since the position remembered here is the one the frozen
    // pane draws from. In the other order the pane would show columns far to the right.
    view.FreezeColumns(0, 0);  // remembered at the left edge
    view.m_scrollX = 20000;    // the report scrolled far to the right
    RECT r;
    view.GetCellViewRect(left, &r);
    EXPECT_LT(r.right, 0);  // out of the main pane
    Canvas canvas(SIZE{100, 200});
    // The arguments arrive as they would in a window message: the device context in the first, the
    // width and height of the pane packed into the second.
    view.DrawFrozenColumns(reinterpret_cast<WPARAM>(canvas.dc), MAKELPARAM(100, 200));
    // The pane is painted from the remembered position, but the report's own position has to be
    // the same afterwards, or the main pane would jump.
    EXPECT_EQ(view.m_scrollX, 20000);
    EXPECT_EQ(canvas.At(30, 60), RGB(255, 0, 0));       // the frozen cell
    EXPECT_EQ(canvas.At(90, 150), RGB(245, 245, 245));  // darker paper
    EXPECT_EQ(canvas.At(100, 150), RGB(255, 0, 0));     // nothing beyond the pane
}

TEST(ReportPainting, TheToolRectangleIsTranslucentByTheBackground)
{
    struct Tinted : CommandView {
        COLORREF paper = RGB(255, 255, 255);
        COLORREF WindowBackground() const override { return paper; }
        using CCListView::m_drag;
    };
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Mixes one colour channel, with alpha from 0 to 255. With 0 over 255 at alpha 100 the result
    // is 255 - 100 = 155.
    auto blend = [](COLORREF over, COLORREF under, int alpha, int shift) {
        const int a = (over >> shift) & 0xFF, b = (under >> shift) & 0xFF;
        return b + (a - b) * alpha / 255;
    };
    struct Case {
        COLORREF paper;
        int borderAlpha;
    };
    // Red + green + blue above 750: 50; at most 720: 10; between: 30.
    for (const Case& c : {Case{RGB(255, 255, 255), 50}, Case{RGB(240, 240, 240), 10}, Case{RGB(250, 245, 240), 30}}) {
        Tinted view;
        view.paper = c.paper;
        view.MakeReady();
        view.m_toolRectDrawn = true;
        view.m_drag.frame = RECT{100, 100, 200, 160};
        Canvas canvas(view.client);
        CGDC dc(canvas.dc);
        const RECT all{0, 0, 400, 300};
        view.OnDraw(&dc, all, all);
        dc.Detach();
        // The rectangle spans y from 100 to 160, so y 130 is its filling, 100 its top border and
        // 90 the bare paper above it.
        const COLORREF inside = canvas.At(150, 130), edge = canvas.At(150, 100), outside = canvas.At(150, 90);
        EXPECT_EQ(outside, c.paper);
        // Red, green and blue are compared separately, with a tolerance of 2 for rounding. The
        // border is expected as the highlight over the paper itself, not over the filling.
        for (int shift : {0, 8, 16}) {
            EXPECT_NEAR((inside >> shift) & 0xFF, blend(highlight, c.paper, 100, shift), 2) << shift;
            EXPECT_NEAR((edge >> shift) & 0xFF, blend(highlight, c.paper, c.borderAlpha, shift), 2)
                << c.borderAlpha << " " << shift;
        }
    }
}

TEST(ReportProgressScreen, RepaintBands)
{
    struct Recording : CommandView {
        std::vector<RECT> invalid;
        void InvalidateClientRect(const RECT* rect, bool) override
        {
            // A null rectangle is noted as four times -1, which no expected band contains, so it
            // cannot pass for one of them.
            invalid.push_back(rect ? *rect : RECT{-1, -1, -1, -1});
        }
    } view;
    view.client = SIZE{300, 200};  // h = 10, bar top 185, n = 36 blocks
    view.m_progressPercent = 50;
    view.InvalidateProgressBar(false, false);
    view.InvalidateProgressBar(false, true);
    view.InvalidateProgressBar(true, false);
    view.InvalidateProgressTitle();
    ASSERT_EQ(view.invalid.size(), 4u);
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    EXPECT_TRUE(same(view.invalid[0], RECT{0, 185, 300, 200}));
    // The second flag limits the repaint to the moving end of the bar. The left edge works out as
    // 50 * 8 * 36 / 100 = 144, less one block of 8, so 136. The blocks further left stay
    // untouched.
    EXPECT_TRUE(same(view.invalid[1], RECT{50 * 8 * 36 / 100 - 8, 185, 300, 200}));
    EXPECT_TRUE(same(view.invalid[2], RECT{0, 160, 300, 185}));
    EXPECT_TRUE(same(view.invalid[3], RECT{0, 10, 300, 30}));
    // A step that keeps the percentage and the caption repaints nothing.
    view.OnProgressBegin(10, reinterpret_cast<LPARAM>("Обработка"));
    view.OnProgressStep(5, 0);
    const size_t count = view.invalid.size();
    view.OnProgressStep(5, reinterpret_cast<LPARAM>("Обработка"));
    EXPECT_EQ(view.invalid.size(), count);
}

TEST(ReportPainting, RelatedCellGroups)
{
    CommandView view;
    view.MakeReady();
    const CellId head = view.Text(RECT{1000, 1000, 5000, 2000}, "");
    const CellId member = view.Text(RECT{1000, 4000, 5000, 5000}, "");
    const CellId plain = view.Text(RECT{6000, 4000, 9000, 5000}, "");
    for (CellId id : {head, member, plain})
        view.GetCell(id)->m_flags |= CellFlag::kInteractive;
    // The head cell takes part in both displays: it heads a group in the influencing one and is
    // member 0 of the plain cell's group in the dependent one. That makes the choice between two
    // colours visible.
    const int32_t g = view.m_influencingGroups.AddGroup(head);
    view.m_influencingGroups.AddMember(g, member);
    view.m_dependentGroups.AddMember(view.m_dependentGroups.AddGroup(plain), head);
    view.m_showInfluencing = view.m_showDependent = true;
    const RECT all{0, 0, 400, 300};
    Canvas canvas(view.client);
    CGDC dc(canvas.dc);
    view.OnDraw(&dc, all, all);
    dc.Detach();
    RECT h, m, p;
    view.GetCellViewRect(head, &h);
    view.GetCellViewRect(member, &m);
    view.GetCellViewRect(plain, &p);
    // A head in both displays takes the influencing display's colour; member
    // 0 takes entry 1; the dependent display's head its head colour.
    EXPECT_EQ(canvas.At(h.right - 5, h.top + 3), RGB(220, 220, 220));
    EXPECT_EQ(canvas.At(m.right - 5, m.top + 3), RGB(255, 220, 255));
    EXPECT_EQ(canvas.At(p.right - 5, p.top + 3), RGB(220, 220, 220));
    // Blue markers and the line between head and member.
    const int hx = h.left + (h.right - h.left) / 4 - 1, hy = h.top + (h.bottom - h.top) / 2 - 2;
    EXPECT_EQ(canvas.At(hx + 1, hy), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(hx - 1, hy + 2), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(hx + 1, (h.bottom + m.top) / 2), RGB(0, 0, 255));
    // Hiding them clears both displays.
    view.OnHideRelatedCells();
    EXPECT_FALSE(view.m_showInfluencing || view.m_showDependent);
    EXPECT_EQ(view.m_influencingGroups.GetCount(), 0);
}

TEST_F(ReportCommands, MessagesOfTheWindow)
{
    // Derived from the report view directly and not from CommandView, so that the scroll bar,
    // ruler and caption calls run against a real window.
    struct WindowedView : CBlankovarView {
        WindowedView() : CBlankovarView("") { Doc().m_noPrompts = 1; }
    } view;
    ASSERT_TRUE(CreateTop(view, WS_POPUP | WS_VISIBLE));
    HWND hwnd = view.GetSafeHwnd();
    EXPECT_EQ(SendMessageA(hwnd, 1148, 0, 0), 1);
    // The message carries a command id and is answered with its enabled state: 40066 is always
    // available, while 57647 needs exactly one selected cell and there is none yet.
    EXPECT_EQ(SendMessageA(hwnd, 1137, 40066, 0), 1);
    EXPECT_EQ(SendMessageA(hwnd, 1137, 57647, 0), 0);
    const CellId a = view.AddCell(RECT{0, 0, 2000, 600});
    view.AddCell(RECT{0, 90000, 2000, 90600});
    view.RecalcExtents();
    view.UpdateScrollBars();
    // Scrolling and commands wait for the report.
    SendMessageA(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(view.m_scrollY, 0);
    view.SelectCell(a, false, true);
    // Sent before the report is ready, so the one selected cell must remain the only one. The same
    // message further down, once the flag is set, selects both.
    SendMessageA(hwnd, WM_COMMAND, 57642, 0);  // select all
    EXPECT_EQ(view.GetSelectionCount(), 1);
    view.Report().m_ready = true;
    SendMessageA(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_GT(view.m_scrollY, 0);
    SendMessageA(hwnd, WM_COMMAND, 57642, 0);
    EXPECT_EQ(view.GetSelectionCount(), 2);
    // Keys post their scrolling: Home comes back to the top.
    SendMessageA(hwnd, WM_KEYDOWN, VK_HOME, 0);
    // The key handler only posts its scrolling. Without working off the queue the position would
    // still be the old one.
    DrainQueue();
    EXPECT_EQ(view.m_scrollY, 0);
    EXPECT_EQ(SendMessageA(hwnd, 1147, 200, 0), 1);
    EXPECT_EQ(view.GetZoom(), 200);
    // The view is a local object, so its window is destroyed while the object behind it still
    // exists.
    view.DestroyWindow();
}

// A preview draws on the screen in the printer's units: the page is laid
// out at the printer's resolution (the attribute context), not the
// screen's, and the margin guides run across the printer's whole page.
TEST_F(ReportCommands, APreviewPageIsLaidOutAtThePrintersResolution)
{
    CommandView view;
    view.Text(RECT{5000, 5000, 15000, 6000}, "WWWWWWWWWW");
    view.RecalcExtents();
    ASSERT_TRUE(view.PreparePrintPages(false));
    constexpr int kPrinterDpi = 300;
    // Lengths are in hundredths of a millimetre, 2540 to the inch. A page of 21000 by 29700 comes
    // to 2480 by 3508 pixels at 300 dots an inch.
    const int width = MulDiv(21000, kPrinterDpi, 2540), height = MulDiv(29700, kPrinterDpi, 2540);
    HDC screen = GetDC(nullptr);
    HDC printer = CreateCompatibleDC(screen);
    HDC shown = CreateCompatibleDC(screen);
    HBITMAP printerPage = CreateCompatibleBitmap(screen, width, height);
    HBITMAP shownPage = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    SelectObject(printer, printerPage);
    SelectObject(shown, shownPage);
    SetDCResolution(printer, kPrinterDpi, kPrinterDpi);
    SetDCPrinterGeometry(printer, width, height, 0, 0);
    const RECT all{0, 0, width, height};
    FillRect(shown, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // If the two resolutions were equal, a layout at the wrong one would look the same and the
    // test would prove nothing.
    ASSERT_NE(GetDeviceCaps(shown, LOGPIXELSX), kPrinterDpi);
    {
        CGDC dc(shown);
        // Output goes to the shown bitmap while measurements are asked of the printer context.
        // This is the split the test is about.
        dc.SetAttributeDC(printer);
        CGPrintInfo info;
        info.m_preview = true;
        info.m_currentPage = 1;
        view.OnPrint(&dc, &info);
        dc.Detach();
    }
    // The dark pixels: the text (a run of them, unlike a guide's single
    // column), the guides and the frame.
    int textLeft = width, lowestGuide = 0;
    // Every second pixel in each direction is enough to find the guides and the text, and it keeps
    // the scan of a large page short.
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x + 1 < width; x += 2) {
            if (GetPixel(shown, x, y) != RGB(0, 0, 0))
                continue;
            // In the right quarter of the page the lowest black pixel shows how far down the
            // guides and the frame reach.
            if (x > width * 3 / 4)
                lowestGuide = std::max(lowestGuide, y);
            // Only rows between 40 and 80 millimetres are searched for text, which is 472 to 945
            // in pixels. The cell starts at 50 millimetres, about pixel 591.
            if (y < MulDiv(4000, kPrinterDpi, 2540) || y > MulDiv(8000, kPrinterDpi, 2540))
                continue;
            int run = 0;
            while (x + run < width && GetPixel(shown, x + run, y) == RGB(0, 0, 0))
                ++run;
            // Picks the edge of a slanted letter stroke. A horizontal line fails because its run
            // is too long, a vertical guide because the pixel above it is black as well. The row
            // above exists, since the rows searched start well below the top.
            if (run < 3 && GetPixel(shown, x, y - 1) != RGB(0, 0, 0))
                textLeft = std::min(textLeft, x);
        }
    // The two limits are pixels 591 and 1063. A layout at a lower resolution would move the text
    // towards the left edge and miss the first limit.
    EXPECT_GT(textLeft, MulDiv(5000, kPrinterDpi, 2540)) << "at 300 dpi, not at the screen's";
    EXPECT_LT(textLeft, MulDiv(9000, kPrinterDpi, 2540));
    EXPECT_GT(lowestGuide, height * 3 / 4) << "the guides cross the whole page";
    // The bitmaps are still selected into the contexts, so the contexts go first. A bitmap cannot
    // be deleted while it is selected.
    DeleteDC(shown);
    DeleteDC(printer);
    DeleteObject(shownPage);
    DeleteObject(printerPage);
}

// Printing on the PDF printer of a private cupsd.
class ReportPrinting : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        // An array and not a constant string, because mkdtemp writes the name it chose over the
        // six X characters.
        char tmpl[] = "/tmp/reportprint-XXXXXX";
        folder = mkdtemp(tmpl);
        // Exported before the server is started, so that a process launched from there inherits
        // the folder.
        setenv("TAVRO_PDF_FOLDER", folder.c_str(), 1);
        if (!cups.Start())
            GTEST_SKIP() << cups.Error();
        HGLOBAL names = nullptr, mode = nullptr;
        ASSERT_TRUE(GetPrinterDevice("PDF", &names, &mode));
        app.SetPrinterHandles(names, mode, TRUE);
    }
    void TearDown() override
    {
        unsetenv("TAVRO_PDF_FOLDER");
        std::error_code ec;
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // break the rest of the teardown.
        std::filesystem::remove_all(folder, ec);
        FrameworkWindowTest::TearDown();
    }
    CGWinApp app;
    std::string folder;
    testsupport::CupsServer cups;
};

TEST_F(ReportPrinting, DirectPrintingWorksAtAnyTimeThePrintDialogOnlyWhenReady)
{
    CommandView view;
    view.Text(RECT{0, 0, 9000, 600}, "Строка отчета");
    view.Doc().m_page.savePrint = 1;  // no stored settings: the report's own paper
    view.RecalcExtents();
    // Not ready: the dialog's print command is ignored.
    EXPECT_TRUE(view.OnCmdMsg(57607, 0, nullptr, nullptr));
    EXPECT_TRUE(testsupport::FilesIn(folder).empty());
    // Direct printing works before the report is ready.
    EXPECT_TRUE(view.OnCmdMsg(57608, 0, nullptr, nullptr));
    const auto files = testsupport::FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    // The source text is in code page 1251 and the text taken from the PDF in UTF-8, so one has to
    // be converted before the search.
    EXPECT_NE(testsupport::PdfText(files[0]).find(Cp1251ToUtf8("Строка отчета")), std::string::npos);
    EXPECT_FALSE(view.m_printingNow);
}

TEST(CellGroups, FindAnswersHeadMemberOrNone)
{
    CellGroupList list;
    const int32_t g = list.AddGroup(5);
    EXPECT_TRUE(list.AddMember(g, 7));
    EXPECT_TRUE(list.AddMember(g, 9));
    // There is only one group in the list, so index 3 names none and the member is refused instead
    // of a group being created for it.
    EXPECT_FALSE(list.AddMember(3, 9));
    // Find gives 0 for a head, the member's index plus one for a member and -1 for a stranger.
    // Cell 9 is member 1, hence 2 from Find but 1 from IndexOf.
    EXPECT_EQ(list.Find(5), 0);
    EXPECT_EQ(list.Find(7), 1);
    EXPECT_EQ(list.Find(9), 2);
    EXPECT_EQ(list.Find(8), -1);
    EXPECT_EQ(list.GetAt(g).IndexOf(9), 1);
}

}  // namespace

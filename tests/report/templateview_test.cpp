// The template view headless: its construction and refusals, the command
// enabling it answers to 1137, the status texts and descriptions, the
// object tools (with the objects tool bar of a main frame), dragging a
// section strip, the key table with injected modifier states, and its
// painting on an off-screen bitmap at a fixed zoom.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/window/scrollinfo.h"
#include "report/cell_flags.h"
#include "report/cell_properties.h"
#include "report/expression_entry.h"
#include "report/link_text.h"
#include "report/page_break_settings.h"
#include "report/report_settings.h"
#include "report/reportview.h"
#include "report/section_properties.h"
#include "report/template_model.h"
#include "report/templateview.h"
#include "report/view_commands.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/frame.h"

namespace {

struct DesignView : CBlankovarTemplateView {
    DesignView()
    {
        Doc().m_noPrompts = 1;
        Doc().m_gridStep = 100;
    }
    ~DesignView() override
    {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    SIZE client{400, 300};
    COLORREF background = RGB(255, 255, 255);
    std::vector<std::pair<WPARAM, std::string>> status;
    struct FrameMessage {
        UINT message;
        WPARAM wParam;
        std::vector<int32_t> band;
    };
    std::vector<FrameMessage> frameMessages;
    // The dialogs answer here: `answer` stands in for the user (nothing:
    // Cancel).
    std::function<INT_PTR(CGDialog&)> answer;
    int dialogsRun = 0;
    INT_PTR RunDialog(CGDialog& dialog) override
    {
        ++dialogsRun;
        return answer ? answer(dialog) : IDCANCEL;
    }
    SIZE ViewClientSize() const override { return client; }
    COLORREF WindowBackground() const override { return background; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
    void SendStatusText(const char* text, WPARAM pane) override
    {
        CBlankovarTemplateView::SendStatusText(text, pane);
        status.emplace_back(pane, text);
    }
    void SendToFrame(UINT message, WPARAM wParam, const int32_t* band) override
    {
        frameMessages.push_back(
            {message, wParam, band ? std::vector<int32_t>(band, band + 3) : std::vector<int32_t>{}});
    }
    std::string LastStatus() const { return status.empty() ? std::string("<none>") : status.back().second; }
    CellId Cell(const RECT& r)
    {
        const CellId id = AddCell(r);
        SetCellText(id, "x", false);
        return id;
    }
    void Section(bool vertical, int32_t size, const char* name)
    {
        LVSection s;
        s.size = size;
        s.stripHeight = Doc().m_stripHeight;
        s.SetText(SectionText::kName, name);
        AddSection(s, vertical);
        (vertical ? Doc().m_vSections : Doc().m_hSections)[GetSectionCount(vertical) - 1].size = size;
        RecalcSectionPixels();
    }
    RECT DocRect(CellId id) const
    {
        RECT r{};
        GetCellDocRect(id, &r);
        return r;
    }
    using CBlankovarTemplateView::m_drag;
};

std::string Text(const CString& s)
{
    return std::string(s.GetText(), static_cast<size_t>(s.GetLength()));
}

// Modifier keys as injected input leaves them (the queue drained, so that
// the key state reflects them).
void HoldKeys(bool shift, bool ctrl, bool alt)
{
    InjectKey(VK_SHIFT, shift);
    InjectKey(VK_CONTROL, ctrl);
    InjectKey(VK_MENU, alt);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

// Whether a non-empty cell has that top edge.
bool HasCellAtTop(CCListView& view, int32_t top)
{
    for (int32_t p = 0; p < view.GetPageCount(); ++p)
        for (int32_t i = 0; i < view.GetPage(p)->m_count; ++i)
            if (!view.GetPage(p)->m_cells[i].IsEmpty() && view.GetPage(p)->m_cells[i].GetTop() == top)
                return true;
    return false;
}

// The non-empty cells.
int32_t CountCells(CCListView& view)
{
    int32_t n = 0;
    for (int32_t p = 0; p < view.GetPageCount(); ++p)
        for (int32_t i = 0; i < view.GetPage(p)->m_count; ++i)
            n += view.GetPage(p)->m_cells[i].IsEmpty() ? 0 : 1;
    return n;
}

class TemplateViewTest : public FrameworkWindowTest {};

// ---- the class ----

TEST_F(TemplateViewTest, ConstructionAndTheRuntimeClass)
{
    DesignView view;
    EXPECT_TRUE(view.IsDesignView());
    EXPECT_FALSE(view.IsReadOnly());  // a design is editable unless locked
    view.SetLockedLayout(true);
    EXPECT_TRUE(view.IsReadOnly());
    EXPECT_EQ(view.Doc().m_showGrid, 1);
    EXPECT_EQ(view.m_hoveredSection, -1);
    EXPECT_EQ(view.TemplateDoc().m_template.dataFormats.size(), 6u);

    CBlankovarTemplateView fresh;
    EXPECT_EQ(Text(fresh.Doc().m_documentName), "Без имени");
    const CGRuntimeClass* runtime = fresh.GetRuntimeClass();
    ASSERT_NE(runtime, nullptr);
    EXPECT_STREQ(runtime->m_className, "CBlankovarTemplateView");
    ASSERT_NE(runtime->m_createObject, nullptr);
    CObject* made = runtime->m_createObject();
    EXPECT_NE(dynamic_cast<CBlankovarTemplateView*>(made), nullptr);
    delete made;

    // Lines of a page scroll: client height / 20, at most 20.
    view.client = SIZE{400, 300};
    EXPECT_EQ(view.GetPageScrollLines(), 15);
    view.client = SIZE{400, 1000};
    EXPECT_EQ(view.GetPageScrollLines(), 20);
}

TEST_F(TemplateViewTest, TheWindowAnswersTheDesignFlagAndTheCommandStates)
{
    DesignView view;
    ASSERT_TRUE(CreateTop(view, WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(SendMessageA(view.GetSafeHwnd(), 1136, 0, 0), 1);
    EXPECT_EQ(SendMessageA(view.GetSafeHwnd(), 1137, 40066, 0), 1);
    EXPECT_EQ(SendMessageA(view.GetSafeHwnd(), 1137, 40023, 0), 0);
    view.Doc().m_designMode = 0;
    EXPECT_EQ(SendMessageA(view.GetSafeHwnd(), 1136, 0, 0), 0);
    view.Doc().m_designMode = 1;
    view.DestroyWindow();
}

TEST_F(TemplateViewTest, SaveAsRefusesAndDialogCommandsChangeNothing)
{
    MessageBoxRecorder boxes;
    DesignView view;
    view.Doc().m_noPrompts = 0;
    ASSERT_TRUE(CreateTop(view, WS_POPUP | WS_VISIBLE));
    const CellId a = view.Cell(RECT{0, 0, 1000, 500});
    view.SelectCell(a, false, true);
    view.SetModified(false);
    const int32_t undoCount = view.UndoStack().GetCount();

    EXPECT_TRUE(view.SaveAs("/tmp/never-written.html"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Сохранение шаблона в формате отчета не предусмотрено");
    EXPECT_EQ(boxes.boxes[0].caption, "Сохранение");
    EXPECT_TRUE(boxes.boxes[0].type & MB_ICONERROR);

    // Every dialog command cancelled leaves the template alone; the
    // section and page-break commands open nothing without a menu section
    // or a marked break.
    for (UINT id : {40061u, 40062u, 40074u, 40075u, 40203u, 40204u, 57636u, 40200u, 40076u, 40079u, 40080u, 40081u,
                    40082u, 40083u, 40084u, 40078u})
        view.OnCmdMsg(id, 0, nullptr, nullptr);
    EXPECT_EQ(view.dialogsRun, 12);
    HoldKeys(false, true, false);
    view.OnKeyDown('H', 0);
    view.OnKeyDown('F', 0);
    view.OnKeyDown('G', 0);  // no find text yet: the find dialog
    view.OnKeyDown('L', 0);  // the find and replace dialog
    HoldKeys(false, false, false);
    view.OnKeyDown(VK_RETURN, 0);
    EXPECT_EQ(view.dialogsRun, 17);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FALSE(view.IsModified());
    EXPECT_EQ(view.UndoStack().GetCount(), undoCount);
    EXPECT_EQ(view.DocRect(a).right, 1000);
    view.DestroyWindow();
}

TEST_F(TemplateViewTest, CellPropertiesAndReportSettingsApplyWhatTheDialogsMark)
{
    DesignView view;
    ASSERT_TRUE(CreateTop(view, WS_POPUP | WS_VISIBLE));
    const CellId a = view.Cell(RECT{0, 0, 1000, 500});
    const CellId b = view.Cell(RECT{0, 600, 1000, 1100});
    view.GetCell(a)->m_flags |= CellFlag::kGrowToText | (2u << 20);
    view.GetCell(b)->m_flags |= CellFlag::kCyclic;
    view.SelectCell(a, false, true);
    view.SelectCell(b, false, true);
    ASSERT_EQ(view.GetSelectionCount(), 2);
    view.SetModified(false);
    const int32_t undoCount = view.UndoStack().GetCount();
    view.answer = [](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_Properties&>(dialog);
        // The first cell's attributes are shown; no links for two cells.
        EXPECT_EQ(d.m_extras.wrap, 1);
        EXPECT_EQ(d.m_extras.outputCondition, 2);
        EXPECT_TRUE(d.Links().empty());
        d.m_horizontal = 2;
        d.m_marks.horizontal = true;
        d.m_extras.position = 4;
        d.m_extrasMarks.position = true;
        d.m_extras.cyclic = 0;  // shown unmarked: not applied
        return IDOK;
    };
    view.OnCmdMsg(40062, 0, nullptr, nullptr);
    EXPECT_TRUE(view.IsModified());
    EXPECT_EQ(view.UndoStack().GetCount(), undoCount + 1);
    for (CellId id : {a, b}) {
        const CCell* cell = view.GetCell(id);
        EXPECT_EQ((cell->m_colorsB >> 30) & 3, 2u);
        EXPECT_TRUE(cell->m_flags & CellFlag::kStretchToLine);
        EXPECT_EQ((cell->m_flags >> 8) & 3, 0u);
    }
    EXPECT_TRUE(view.GetCell(a)->m_flags & CellFlag::kGrowToText);
    EXPECT_EQ(CellOutputCondition(view.GetCell(a)->m_flags), 2);
    EXPECT_TRUE(view.GetCell(b)->m_flags & CellFlag::kCyclic);

    // One cell: its links are shown and replaced.
    view.ClearSelection();
    view.SelectCell(a, false, true);
    ASSERT_EQ(view.GetSelectionCount(), 1);
    CCellExtList links;
    links.Add(kLinkQuery, "Остатки", "SELECT 1", "", "");
    view.answer = [&links](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_Properties&>(dialog);
        d.SetCellLinks(&links);
        d.m_marks.links = true;
        return IDOK;
    };
    view.OnCmdMsg(40062, 0, nullptr, nullptr);
    ASSERT_NE(view.GetCell(a)->GetExtList(), nullptr);
    ASSERT_EQ(view.GetCell(a)->GetExtList()->GetCount(), 1);
    EXPECT_EQ(view.GetCell(a)->GetExtList()->GetAt(0)->text[1], CString("SELECT 1"));

    // The report settings: names, texts and parameters go to the template.
    view.TemplateDoc().m_template.properties.name = "Старое";
    view.answer = [](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_ReportSettings&>(dialog);
        EXPECT_EQ(d.m_reportMode, 0);
        EXPECT_EQ(d.m_name, CString("Старое"));
        EXPECT_EQ(d.m_grid, 100);
        d.m_name = "Новое";
        d.m_entryText = "x = 1;";
        d.m_grid = 50;
        d.m_params.push_back(std::make_unique<ReportParam>());
        d.m_params.back()->name = "Склад";
        return IDOK;
    };
    view.OnCmdMsg(40076, 0, nullptr, nullptr);
    const ReportTemplate& t = view.TemplateDoc().m_template;
    EXPECT_EQ(t.properties.name, CString("Новое"));
    EXPECT_EQ(t.properties.text, CString("x = 1;"));
    EXPECT_EQ(view.Doc().m_gridStep, 50);
    ASSERT_EQ(t.params.size(), 1u);
    EXPECT_EQ(t.params[0]->name, CString("Склад"));
    view.DestroyWindow();
}

// ---- command enabling ----

TEST_F(TemplateViewTest, CommandEnablingFollowsTheSelectionAndTheUndoStack)
{
    DesignView view;
    struct Case {
        UINT id;
        bool none, one, two;
    };
    const Case cases[] = {
        {40023, false, false, true}, {40031, false, false, true},  {40044, false, false, true},
        {40045, false, true, true},  {40063, false, true, true},   {40077, false, true, true},
        {40085, false, true, true},  {57634, false, true, true},   {57635, false, true, true},
        {57647, false, true, false}, {40066, true, true, true},    {40073, true, true, true},
        {40092, true, true, true},   {40210, true, true, true},    {57609, true, true, true},
        {57645, true, true, true},   {40061, false, false, false}, {40035, false, false, false},
        {40200, true, true, true},   {57613, false, false, false},
    };
    const CellId a = view.Cell(RECT{0, 0, 1000, 500});
    const CellId b = view.Cell(RECT{0, 600, 1000, 1100});
    for (const Case& c : cases)
        EXPECT_EQ(view.IsCommandEnabled(c.id, 0), c.none ? 1 : 0) << c.id << " none selected";
    view.SelectCell(a, false, true);
    for (const Case& c : cases)
        EXPECT_EQ(view.IsCommandEnabledNow(c.id), c.one) << c.id << " one selected";
    view.SelectCell(b, false, true);
    for (const Case& c : cases)
        EXPECT_EQ(view.IsCommandEnabledNow(c.id), c.two) << c.id << " two selected";

    EXPECT_FALSE(view.IsCommandEnabledNow(57643));
    EXPECT_FALSE(view.IsCommandEnabledNow(57644));
    view.MoveSelectionByKeys(3, 1);
    EXPECT_TRUE(view.IsCommandEnabledNow(57643));
    EXPECT_FALSE(view.IsCommandEnabledNow(57644));
    view.Undo();
    EXPECT_TRUE(view.IsCommandEnabledNow(57644));
}

// ---- status texts ----

TEST_F(TemplateViewTest, StatusTextsOfTheSelectionTheDragAndTheResize)
{
    DesignView view;
    view.Doc().m_gridStep = 0;
    const CellId a = view.Cell(RECT{100, 200, 12345, 1200});
    view.Doc().m_gridStep = 100;
    view.SelectCell(a, false, false);
    EXPECT_EQ(view.LastStatus(), "Координаты области (1.00, 2.00) - (123.45, 12.00) , Ширина: 122.45, Высота: 10.00");
    EXPECT_EQ(view.status.back().first, 57654u);
    EXPECT_EQ(view.m_selectionRect.right, 12345);

    // A selection entry whose cell is gone contributes nothing.
    view.AddToSelectionList(MakeCellId(7, 3));
    view.UpdateSelectionStatus();
    EXPECT_EQ(view.LastStatus(), "Координаты области (1.00, 2.00) - (123.45, 12.00) , Ширина: 122.45, Высота: 10.00");
    view.ClearSelection();
    view.UpdateSelectionStatus();
    EXPECT_EQ(view.LastStatus(), "");

    // A moved rectangle (client pixels: 120 px is 2540 units at 100 %).
    view.OnDragMoved(RECT{120, 0, 240, 60});
    EXPECT_EQ(view.LastStatus(), "Координаты области (25.40, 0.00) - (50.80, 12.70), Ширина: 25.40, Высота: 12.70");
    // A resized cell is snapped to the grid.
    view.OnCellResizing(a, RECT{121, 1, 239, 61});
    EXPECT_EQ(view.LastStatus(), "Координаты ячейки (26.00, 0.00) - (51.00, 13.00), Ширина: 25.00, Высота: 13.00");

    // The cursor's text goes with pane 0 when nothing is selected.
    view.TrackCursorAt(POINT{120, 60}, true);
    EXPECT_EQ(view.status.back().first, 0u);
    EXPECT_EQ(view.LastStatus(), "Координаты курсора: 25.40, 12.70");
    // With a selection the selection text comes back once the pane shows
    // another message.
    view.SelectCell(a, false, true);
    view.status.clear();
    view.TrackCursorAt(POINT{300, 250}, true);
    ASSERT_FALSE(view.status.empty());
    EXPECT_EQ(view.status.back().first, 57654u);
    view.status.clear();
    view.TrackCursorAt(POINT{300, 250}, true);
    EXPECT_TRUE(view.status.empty());
}

// ---- descriptions ----

TEST_F(TemplateViewTest, CellDescriptions)
{
    DesignView view;
    const CellId a = view.Cell(RECT{0, 0, 1000, 500});
    CCell* cell = view.GetCell(a);
    cell->m_flags = CellFlag::kNoEvaluation | CellFlag::kInteractive;
    EXPECT_EQ(Text(view.GetCellDescription(a)), "Тип ячейки: метка#Интерактивность: да#Местоположение: плавающее");
    EXPECT_EQ(Text(view.GetCellDescription(MakeCellId(9, 9))), "");

    view.TemplateDoc().m_template.expressions = {CString("   "), CString("ИТОГО > 1000000 И ФЛАГ = 1")};
    cell->m_flags = (3u << 11) | (2u << 20) | CellFlag::kGrowToText | CellFlag::kRemoveEmptyBand | (1u << 8);
    EXPECT_EQ(Text(view.GetCellDescription(a)),
              "Тип ячейки: вычисляемая ячейка#Вычисления: среднее значение#Условие вывода ячейки: ИТОГО > 1000000 И "
              "ФЛ#Переносить по словам: да#Убирать пустые строки: да#Местоположение: относительно начала секции");
    // A blank condition, one past the list and the column span.
    cell->m_flags = (1u << 20) | CellFlag::kStretchToLine | (2u << 8);
    EXPECT_EQ(Text(view.GetCellDescription(a)),
              "Тип ячейки: вычисляемая ячейка#Местоположение: по ширине/высоте столбца/строки");
    cell->m_flags = (3u << 20) | (3u << 8) | (5u << 11);
    EXPECT_EQ(Text(view.GetCellDescription(a)), "Тип ячейки: вычисляемая ячейка#Вычисления: максимальное "
                                                "значение#Местоположение: по ширине/высоте секции");

    // Link items: the parameters without "_ПАРАМЕТРЫ", CR as a new indented
    // line, tabs as four blanks.
    cell->m_flags = 0;
    cell->AddExtItem(0, "Остатки", "ОСТ", "_параметры\r\nA=1;\tB=2", "");
    cell->AddExtItem(1, "Запрос", "SELECT 1", "", "");
    cell->AddExtItem(2, "Ссылка", "http://x", "", "");
    cell->AddExtItem(3, "Команда", "ЗАПУСК", "P=1", "");
    EXPECT_EQ(Text(view.GetCellDescription(a)),
              "Тип ячейки: вычисляемая ячейка#Местоположение: плавающее#Связанный отчет: ОСТ#Параметры #  A=1;    "
              "B=2#Связанный SQL запрос: SELECT 1#Параметры #Ссылка: http://x#Связанная команда: ЗАПУСК#Параметры P=1");
}

TEST_F(TemplateViewTest, SectionDescriptions)
{
    DesignView view;
    view.Section(false, 12345, "Шапка");
    LVSection& s = view.Doc().m_hSections[0];
    s.SetText(SectionText::kCondIn, "   ");
    s.SetText(SectionText::kCondOut, " \t ");
    EXPECT_EQ(Text(view.GetSectionDescription(false, 0)), "Имя: Шапка#Ширина: 123.45");
    s.SetText(SectionText::kGroupBy, "  ОТДЕЛ  ");
    s.SetText(SectionText::kMainContext, "ПРОДАЖИ_ЗА_КВАРТАЛ_ПО_ДНЯМ");
    s.SetText(SectionText::kCondIn, "A > 1");
    s.SetText(SectionText::kCondOut, "B < 2");
    s.SetText(SectionText::kLinked, "Итоги по отделам и товарам");
    EXPECT_EQ(Text(view.GetSectionDescription(false, 0)),
              "Имя: Шапка#Ширина: 123.45#Группировка: ОТДЕЛ#Контекст: ПРОДАЖИ_ЗА_КВАРТАЛ_П#Условие входа: A > "
              "1#Условие выхода: B < 2#Связанная секция: Итоги по отделам и товарам");
    EXPECT_EQ(Text(view.GetSectionDescription(false, 5)), "");
    EXPECT_EQ(Text(view.GetSectionDescription(true, 0)), "");
}

// ---- object tools ----

// A main frame whose objects tool bar carries the tool buttons.
class TemplateTools : public TemplateViewTest {
protected:
    void SetUp() override
    {
        TemplateViewTest::SetUp();
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateEx(0, "main", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, 0));
        app.m_pMainWnd = frame;
        objects = new CToolBar;
        objects->Create("Объекты отчета", frame, 2);
        for (UINT id : {40066u, 40092u, 40067u, 40068u, 40069u, 40070u, 40073u})
            objects->InsertControl(CToolBar::kButton, static_cast<int>(id), 24, 24, 0, 1);
    }
    void TearDown() override
    {
        app.m_pMainWnd = nullptr;
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        TemplateViewTest::TearDown();
    }
    static void Choose(DesignView& view, UINT id)
    {
        SetToolButtonPressed(FindToolButton(id), true);
        view.OnToolCommand(id);
    }
    static bool Pressed(UINT id) { return IsToolButtonPressed(FindToolButton(id)); }
    CGWinApp app;
    CGFrame* frame = nullptr;
    CToolBar* objects = nullptr;
};

TEST_F(TemplateTools, AClickWithTheCellToolMakesOneSelectedFramedCell)
{
    DesignView view;
    const CellId old = view.Cell(RECT{5000, 5000, 6000, 5500});
    view.SelectCell(old, false, true);
    view.SetModified(false);
    Choose(view, 40067);
    EXPECT_TRUE(view.m_toolActive);
    EXPECT_FALSE(Pressed(40066));
    view.OnLButtonDown(0, 33, 47);
    view.OnLButtonUp(0, 33, 47);

    ASSERT_EQ(view.GetSelectionCount(), 1);
    const CellId id = view.GetSelected(0);
    ASSERT_NE(id, old);
    const RECT r = view.DocRect(id);
    // 50 x 15 pixels at 100 % (2540 units to 120 pixels), snapped to 100.
    EXPECT_EQ(r.left, 700);
    EXPECT_EQ(r.top, 1000);
    EXPECT_EQ(r.right - r.left, 1100);
    EXPECT_EQ(r.bottom - r.top, 300);
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(view.GetCellBorderStyle(id, side), 1) << side;
    EXPECT_FALSE(view.GetCell(id)->m_flags & CellFlag::kNoEvaluation);
    EXPECT_TRUE(view.IsModified());
    EXPECT_FALSE(view.m_toolActive);
    EXPECT_TRUE(Pressed(40066));
    EXPECT_FALSE(Pressed(40067));
    EXPECT_FALSE(view.m_drag.frameShown);
    // The undo snapshot was taken before the insertion.
    view.Undo();
    EXPECT_EQ(view.GetCell(id) ? view.GetCell(id)->IsEmpty() : true, true);
}

TEST_F(TemplateTools, EachToolMakesItsObjectAndTheKeepButtonKeepsIt)
{
    DesignView view;
    struct Case {
        UINT tool;
        int32_t kind;
        bool label;
    };
    for (const Case& c : {Case{40092, 0, true}, Case{40068, kCellBarcode, false}, Case{40069, kCellChart, false}}) {
        Choose(view, c.tool);
        view.OnLButtonDown(0, 10, 200);
        view.OnMouseMove(MK_LBUTTON, 60, 220);
        view.OnMouseMove(MK_LBUTTON, 110, 240);
        view.OnLButtonUp(0, 110, 240);
        ASSERT_EQ(view.GetSelectionCount(), 1) << c.tool;
        const CCell* cell = view.GetCell(view.GetSelected(0));
        EXPECT_EQ(cell->GetContentKind(), c.kind) << c.tool;
        EXPECT_EQ((cell->m_flags & CellFlag::kNoEvaluation) != 0, c.label) << c.tool;
        const RECT r = view.DocRect(view.GetSelected(0));
        EXPECT_EQ(r.right - r.left, 2100) << c.tool;  // 100 pixels, snapped
        view.DeleteSelection();
    }

    // The keep button, pressed after choosing, keeps the tool for several
    // cells; choosing a tool again releases it.
    Choose(view, 40092);
    SetToolButtonPressed(FindToolButton(40073), true);
    for (int i = 0; i < 3; ++i) {
        view.OnLButtonDown(0, 10 + 60 * i, 10);
        view.OnLButtonUp(0, 10 + 60 * i, 10);
        EXPECT_TRUE(view.m_toolActive) << i;
    }
    EXPECT_EQ(CountCells(view), 3);
    Choose(view, 40067);
    EXPECT_FALSE(Pressed(40073));
    EXPECT_FALSE(Pressed(40092));

    // The page-break tool: a horizontal break at the snapped top, whatever
    // the width.
    Choose(view, 40070);
    view.OnLButtonDown(0, 5, 63);
    view.OnMouseMove(MK_LBUTTON, 300, 90);
    view.OnLButtonUp(0, 300, 90);
    ASSERT_EQ(view.Doc().m_pageBreaks.GetCount(), 1);
    const LVPageBreak* b = view.Doc().m_pageBreaks.GetAt(0);
    EXPECT_FALSE(b->vertical);
    EXPECT_EQ(b->position, 1300);  // 63 px = 1333 units

    // The selection tool chooses nothing; a tool without a button neither.
    Choose(view, 40066);
    EXPECT_FALSE(view.m_toolActive);
    view.OnToolCommand(40071);
    EXPECT_FALSE(view.m_toolActive);
}

TEST_F(TemplateTools, TheWheelIsIgnoredWhileAToolIsChosen)
{
    DesignView view;
    view.Cell(RECT{0, 0, 1000, 100000});
    view.UpdateScrollBars();
    Choose(view, 40067);
    view.OnMouseWheel(MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(view.m_scrollY, 0);
}

// ---- section strips ----

TEST_F(TemplateViewTest, DraggingAStripStopsAtTheCellsAndMovesTheLaterOnes)
{
    DesignView view;
    view.Section(false, 2540, "Шапка");  // 120 px, strip 120-137
    view.Section(false, 2540, "Данные");
    const CellId inFirst = view.Cell(RECT{0, 0, 1000, 2000});
    const CellId inSecond = view.Cell(RECT{0, 3000, 1000, 3500});
    ASSERT_EQ(view.GetCell(inFirst)->GetAnchor(0), 0);
    ASSERT_EQ(view.GetCell(inSecond)->GetAnchor(0), 1);
    // An unanchored cell (outside every section) moves too.
    const CellId loose = view.Cell(RECT{0, 9000, 1000, 9500});
    ASSERT_EQ(view.GetCell(loose)->GetAnchor(0), -1);

    EXPECT_EQ(view.HitTestSectionStrip(50, 125), 0);
    EXPECT_EQ(view.HitTestSectionStrip(50, 100), -1);
    view.frameMessages.clear();
    // Upward by 60 px (1270 units): the first section keeps its 2000.
    view.OnLButtonDown(0, 50, 125);
    EXPECT_TRUE(view.m_drag.frameShown);
    view.OnMouseMove(MK_LBUTTON, 50, 65);
    view.OnLButtonUp(0, 50, 65);
    EXPECT_EQ(view.GetSection(false, 0)->size, 2000);
    EXPECT_EQ(view.DocRect(inFirst).top, 0);
    // The later cells are found again by position (repagination may move
    // them to other pages).
    EXPECT_TRUE(HasCellAtTop(view, 3000 - 540));
    EXPECT_TRUE(HasCellAtTop(view, 9000 - 540));
    EXPECT_FALSE(HasCellAtTop(view, 3000));
    EXPECT_TRUE(view.IsModified());
    // The rulers get the horizontal bands: cleared, then each band.
    ASSERT_EQ(view.frameMessages.size(), 3u);
    EXPECT_EQ(view.frameMessages[0].message, 1145u);
    EXPECT_EQ(view.frameMessages[0].wParam, 0u);
    EXPECT_EQ(view.frameMessages[1].message, 1144u);
    EXPECT_EQ(view.frameMessages[1].band, (std::vector<int32_t>{0, 2000, 381}));
    EXPECT_EQ(view.frameMessages[2].band, (std::vector<int32_t>{1, 2540, 381}));

    // Wider by 635 units: 3175, snapped to 3200.
    view.Undo();
    EXPECT_EQ(view.GetSection(false, 0)->size, 2540);
    view.ResizeSectionBy(false, 0, 635);
    EXPECT_EQ(view.GetSection(false, 0)->size, 3200);
    // Out of range: nothing.
    view.ResizeSectionBy(false, 7, 500);
    view.ResizeSectionBy(true, 0, 500);
    EXPECT_EQ(view.GetSectionCount(true), 0);

    // An inserted or deleted section sends the bands again.
    view.frameMessages.clear();
    LVSection added;
    added.size = 1000;
    added.stripHeight = 381;
    ASSERT_EQ(view.InsertSection(added, true, -1), 0);
    ASSERT_EQ(view.frameMessages.size(), 2u);
    EXPECT_EQ(view.frameMessages[0].message, 1145u);
    EXPECT_EQ(view.frameMessages[0].wParam, 1u);
    EXPECT_EQ(view.frameMessages[1].band[1], 1000);
    view.frameMessages.clear();
    view.DeleteSection(true, 0);
    ASSERT_EQ(view.frameMessages.size(), 1u);
    EXPECT_EQ(view.frameMessages[0].message, 1145u);
}

// Cells lie in document units without the strips, which the view adds
// when it shows them: a later section's content is measured from the sum of
// the earlier extents, and its strip, shown after the extents and the
// earlier strips, stays below its cells however far it is dragged up.
TEST_F(TemplateViewTest, ALaterSectionStopsAtItsCellsToo)
{
    DesignView view;
    view.Section(false, 2540, "Шапка");
    view.Section(false, 2540, "Данные");
    view.Section(false, 2540, "Итог");
    const CellId cell = view.Cell(RECT{0, 3000, 1000, 4500});
    ASSERT_EQ(view.GetCell(cell)->GetAnchor(0), 1);
    EXPECT_EQ(view.GetSectionContentExtent(false, 1), 4500 - 2540);
    view.ResizeSectionBy(false, 1, -2500);
    EXPECT_EQ(view.GetSection(false, 1)->size, 2000);  // 1960 snapped to the grid
    RECT strip;
    view.GetSectionStripRect(false, 1, &strip);
    EXPECT_GE(strip.top, view.DocToViewY(4500, true));
    RECT shown = view.DocRect(cell);
    view.DocToViewRect(&shown);
    EXPECT_GT(shown.top, 0);
    EXPECT_LE(shown.bottom, strip.top);
    // The section above keeps the cell below its strip.
    view.GetSectionStripRect(false, 0, &strip);
    EXPECT_LT(strip.bottom, shown.top);
}

// The sections dialog changes the template through messages 1144 and 1146.
TEST_F(TemplateViewTest, SectionsInsertedAndDeletedByMessage)
{
    DesignView view;
    view.Section(false, 1000, "Шапка");
    view.Section(false, 2000, "Данные");
    view.Section(false, 3000, "Итог");
    view.Section(false, 4000, "Прочее");
    view.Doc().m_hSections[2].SetText(SectionText::kLinked, "ДАННЫЕ");  // linked, in other letters
    view.Section(true, 5000, "Колонка");
    ASSERT_TRUE(CreateTop(view, WS_POPUP | WS_VISIBLE));
    const HWND hwnd = view.GetSafeHwnd();
    auto names = [&](bool vertical) {
        std::string out;
        for (int32_t i = 0; i < view.GetSectionCount(vertical); ++i)
            out += Text(*view.GetSection(vertical, i)->Text(SectionText::kName)) + "/" +
                   std::to_string(view.GetSection(vertical, i)->size) + " ";
        return out;
    };

    // 1144: a plain section after the one in the high word (-1: before the
    // first), of the orientation in the low word; the bands go to the rulers.
    LVSection record;
    record.size = 700;
    record.SetText(SectionText::kName, "Новая");
    view.frameMessages.clear();
    EXPECT_EQ(SendMessageA(hwnd, 1144, MAKEWPARAM(0, 0), reinterpret_cast<LPARAM>(&record)), 1);
    EXPECT_EQ(names(false), "Шапка/1000 Новая/700 Данные/2000 Итог/3000 Прочее/4000 ");
    ASSERT_EQ(view.frameMessages.size(), 6u);
    EXPECT_EQ(view.frameMessages[0].message, 1145u);
    EXPECT_EQ(view.frameMessages[2].band, (std::vector<int32_t>{1, 700, 381}));
    EXPECT_EQ(SendMessageA(hwnd, 1144, MAKEWPARAM(1, 0xFFFF), reinterpret_cast<LPARAM>(&record)), 0);
    EXPECT_EQ(names(true), "Новая/700 Колонка/5000 ");
    // No record: nothing.
    EXPECT_EQ(SendMessageA(hwnd, 1144, MAKEWPARAM(0, 0), 0), -1);
    EXPECT_EQ(view.GetSectionCount(false), 5);

    // 1146 outside the count: nothing, and no undo step.
    const int32_t undoSteps = view.UndoStack().GetCount();
    view.frameMessages.clear();
    EXPECT_EQ(SendMessageA(hwnd, 1146, 0, 5), 0);
    EXPECT_EQ(SendMessageA(hwnd, 1146, 0, -1), 0);
    EXPECT_EQ(SendMessageA(hwnd, 1146, 1, 2), 0);
    EXPECT_EQ(view.GetSectionCount(false), 5);
    EXPECT_EQ(view.UndoStack().GetCount(), undoSteps);
    EXPECT_TRUE(view.frameMessages.empty());

    // Deleting "Данные" takes "Итог", linked to it, along; each next section
    // takes over the extent; the rulers get the bands once.
    EXPECT_EQ(SendMessageA(hwnd, 1146, 0, 2), 1);
    EXPECT_EQ(names(false), "Шапка/1000 Новая/700 Прочее/9000 ");
    EXPECT_EQ(names(true), "Новая/700 Колонка/5000 ");
    ASSERT_EQ(view.frameMessages.size(), 4u);
    EXPECT_EQ(view.frameMessages[0].message, 1145u);
    EXPECT_EQ(view.frameMessages[3].band, (std::vector<int32_t>{2, 9000, 381}));
    EXPECT_TRUE(view.IsModified());
    // One undo step brings both back.
    EXPECT_TRUE(view.Undo());
    EXPECT_EQ(names(false), "Шапка/1000 Новая/700 Данные/2000 Итог/3000 Прочее/4000 ");

    // A section without a name links none: the sections with a blank link
    // stay.
    view.Doc().m_hSections[0].SetText(SectionText::kName, "  ");
    EXPECT_EQ(SendMessageA(hwnd, 1146, 0, 0), 1);
    EXPECT_EQ(names(false), "Новая/1700 Данные/2000 Итог/3000 Прочее/4000 ");
    view.DestroyWindow();
}

// ---- cursor, hover and double clicks ----

TEST_F(TemplateViewTest, CursorsHoverAndDoubleClicks)
{
    DesignView view;
    view.Section(false, 2540, "Шапка");                                                     // strip y 120..136
    const CellId a = view.Cell(RECT{1270, 1270, 2540, 2540});                               // 60..120 px
    view.Doc().m_pageBreaks.Insert(false, 5080, -1, -1, nullptr, -1, -1, nullptr, "", "");  // 240 + 18 px

    EXPECT_EQ(view.TrackCursorAt(POINT{90, 90}, true), view.Cursor(CBlankovarTemplateView::kCursorMove));
    EXPECT_EQ(view.m_hoveredCell, a);
    EXPECT_EQ(view.TrackCursorAt(POINT{300, 128}, true), view.Cursor(CBlankovarTemplateView::kCursorHorizontalStrip));
    EXPECT_EQ(view.m_hoveredCell, kNoCell);
    EXPECT_EQ(view.m_hoveredSection, 0);
    EXPECT_EQ(view.TrackCursorAt(POINT{300, 258}, true), view.Cursor(CBlankovarTemplateView::kCursorPageBreak));
    EXPECT_EQ(view.m_hoveredSection, -1);
    EXPECT_EQ(view.TrackCursorAt(POINT{300, 200}, true), LoadCursorA(nullptr, IDC_ARROW));
    view.m_toolActive = true;  // a tool: the insertion cursor, even over a cell
    EXPECT_EQ(view.TrackCursorAt(POINT{90, 90}, true), view.Cursor(CBlankovarTemplateView::kCursorInsert));
    EXPECT_EQ(view.m_hoveredCell, kNoCell);
    view.m_toolActive = false;
    view.SetStylePasteMode(true);
    EXPECT_EQ(view.TrackCursorAt(POINT{300, 200}, true), view.Cursor(CBlankovarTemplateView::kCursorStylePaste));
    HoldKeys(false, false, false);
    view.OnKeyDown(VK_ESCAPE, 0);
    EXPECT_FALSE(view.IsStylePasteMode());

    // Double clicks: a strip opens the section's properties, a cell with a
    // selection the value entry (Alt: the cell properties), a marked page
    // break its settings.
    std::vector<std::string> opened;
    view.answer = [&opened](CGDialog& d) {
        opened.push_back(dynamic_cast<CR_SectionProperties*>(&d)   ? "section"
                         : dynamic_cast<CR_EnterExpression*>(&d)   ? "value"
                         : dynamic_cast<CR_PageBreakSettings*>(&d) ? "break"
                                                                   : "other");
        return IDCANCEL;
    };
    view.OnLButtonDblClk(0, 300, 128);
    EXPECT_EQ(view.m_menuSection, 0);
    EXPECT_FALSE(view.m_menuSectionVertical);
    view.OnLButtonDblClk(0, 90, 90);  // no selection: nothing
    view.SelectCell(a, false, true);
    view.OnLButtonDblClk(0, 90, 90);
    view.SetPageBreakMarked(0, true);
    view.OnLButtonDblClk(0, 300, 258);
    view.OnLButtonDblClk(0, 300, 200);  // nothing there
    EXPECT_EQ(opened, (std::vector<std::string>{"section", "value", "break"}));
}

// ---- keys ----

TEST_F(TemplateViewTest, TheKeyTable)
{
    DesignView view;
    ASSERT_TRUE(CreateTop(view, WS_POPUP | WS_VISIBLE));
    SetFocus(view.GetSafeHwnd());
    const CellId a = view.Cell(RECT{1000, 1000, 2000, 1500});
    view.SelectCell(a, false, true);
    struct Case {
        const char* name;
        bool shift, ctrl, alt;
        WPARAM key;
        RECT after;
    };
    const Case cases[] = {
        {"Right", false, false, false, VK_RIGHT, {1100, 1000, 2100, 1500}},
        {"Down", false, false, false, VK_DOWN, {1100, 1100, 2100, 1600}},
        {"Ctrl+Left", false, true, false, VK_LEFT, {100, 1100, 1100, 1600}},
        {"Alt+Up moves too", false, false, true, VK_UP, {100, 1000, 1100, 1500}},
        {"Left stops at 0 with the width kept", false, false, false, VK_LEFT, {0, 1000, 1000, 1500}},
        {"Left at 0 stays", false, false, false, VK_LEFT, {0, 1000, 1000, 1500}},
        {"Shift+Right wider", true, false, false, VK_RIGHT, {0, 1000, 1100, 1500}},
        {"Shift+Down higher", true, false, false, VK_DOWN, {0, 1000, 1100, 1600}},
        {"Shift+Up lower", true, false, false, VK_UP, {0, 1000, 1100, 1500}},
        {"Shift+Ctrl+Right moves by ten", true, true, false, VK_RIGHT, {1000, 1000, 2100, 1500}},
        {"Delete with Ctrl does nothing", false, true, false, VK_DELETE, {1000, 1000, 2100, 1500}},
        {"Delete with Alt does nothing", false, false, true, VK_DELETE, {1000, 1000, 2100, 1500}},
        {"Ctrl+Shift+Z is no undo", true, true, false, 'Z', {1000, 1000, 2100, 1500}},
        {"Ctrl+Z undoes", false, true, false, 'Z', {0, 1000, 1100, 1500}},
        {"Ctrl+Y redoes", false, true, false, 'Y', {1000, 1000, 2100, 1500}},
    };
    for (const Case& c : cases) {
        HoldKeys(c.shift, c.ctrl, c.alt);
        EXPECT_EQ(view.OnKeyDown(c.key, 0), 0);
        HoldKeys(false, false, false);
        ASSERT_EQ(view.GetSelectionCount(), 1) << c.name;
        const RECT r = view.DocRect(view.GetSelected(0));
        EXPECT_EQ(r.left, c.after.left) << c.name;
        EXPECT_EQ(r.top, c.after.top) << c.name;
        EXPECT_EQ(r.right, c.after.right) << c.name;
        EXPECT_EQ(r.bottom, c.after.bottom) << c.name;
    }

    // Shift+Left on a cell of zero width keeps it at zero.
    view.ClearSelection();
    const CellId thin = view.Cell(RECT{3000, 3000, 3000, 3500});
    view.SelectCell(thin, false, true);
    HoldKeys(true, false, false);
    view.OnKeyDown(VK_LEFT, 0);
    HoldKeys(false, false, false);
    EXPECT_EQ(view.DocRect(view.GetSelected(0)).right - view.DocRect(view.GetSelected(0)).left, 0);

    // Shift+Delete cuts (one undo step); plain Delete deletes.
    // Injected keys reach the view as WM_KEYDOWN: Ctrl+Down moves by ten
    // steps.
    HoldKeys(false, true, false);
    InjectKeyPress(VK_DOWN);
    HoldKeys(false, false, false);
    EXPECT_EQ(view.DocRect(view.GetSelected(0)).top, 4000);

    view.ClearSelection();
    view.SelectAll();
    const int32_t before = CountCells(view);
    ASSERT_EQ(before, 2);
    HoldKeys(true, false, false);
    view.OnKeyDown(VK_DELETE, 0);
    HoldKeys(false, false, false);
    EXPECT_EQ(CountCells(view), 0);
    view.Undo();
    EXPECT_EQ(CountCells(view), before);
    view.SelectAll();
    view.OnKeyDown(VK_DELETE, 0);
    EXPECT_EQ(CountCells(view), 0);

    // The letter keys need Ctrl alone: Ctrl+A selects all.
    view.Undo();
    view.ClearSelection();
    HoldKeys(false, true, true);
    view.OnKeyDown('A', 0);
    EXPECT_EQ(view.GetSelectionCount(), 0);
    HoldKeys(false, true, false);
    view.OnKeyDown('A', 0);
    HoldKeys(false, false, false);
    EXPECT_EQ(view.GetSelectionCount(), before);
}

TEST_F(TemplateViewTest, KeysMoveMarkedPageBreaksAlongTheirAxisAndScrollWithoutASelection)
{
    DesignView view;
    ASSERT_TRUE(CreateTop(view, WS_POPUP | WS_VISIBLE));
    SetFocus(view.GetSafeHwnd());
    view.Doc().m_pageBreaks.Insert(false, 1000, -1, -1, nullptr, -1, -1, nullptr, "", "");
    view.Doc().m_pageBreaks.Insert(true, 2000, -1, -1, nullptr, -1, -1, nullptr, "", "");
    const CellId a = view.Cell(RECT{0, 0, 500, 500});
    view.SelectCell(a, false, true);
    for (int32_t i = 0; i < view.Doc().m_pageBreaks.GetCount(); ++i)
        view.SetPageBreakMarked(i, true);
    HoldKeys(false, true, false);
    view.OnKeyDown(VK_DOWN, 0);
    view.OnKeyDown(VK_RIGHT, 0);
    HoldKeys(false, false, false);
    for (int32_t i = 0; i < view.Doc().m_pageBreaks.GetCount(); ++i) {
        const LVPageBreak* b = view.Doc().m_pageBreaks.GetAt(i);
        EXPECT_EQ(b->position, b->vertical ? 3000 : 2000) << i;
    }

    // Without a selection the arrows scroll.
    view.ClearSelection();
    view.Cell(RECT{0, 0, 100000, 100000});
    view.ClearSelection();
    view.UpdateScrollBars();
    view.OnKeyDown(VK_DOWN, 0);
    EXPECT_GT(view.m_scrollY, 0);
    view.OnKeyDown(VK_RIGHT, 0);
    EXPECT_GT(view.m_scrollX, 0);
    HoldKeys(false, true, false);
    view.OnKeyDown(VK_HOME, 0);
    HoldKeys(false, false, false);
    EXPECT_EQ(view.m_scrollY, 0);
    EXPECT_GT(view.m_scrollX, 0);
    view.OnKeyDown(VK_HOME, 0);
    EXPECT_EQ(view.m_scrollX, 0);
}

// ---- painting ----

struct Canvas {
    explicit Canvas(SIZE size)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

void Paint(DesignView& view, Canvas& canvas)
{
    CGDC dc(canvas.dc);
    const RECT all{0, 0, view.client.cx, view.client.cy};
    view.OnDraw(&dc, all, all);
    dc.Detach();
}

constexpr COLORREF kNavy = RGB(0, 0, 128);

TEST_F(TemplateViewTest, StripsWithMarkersAndCaptions)
{
    DesignView view;
    view.Doc().m_showGrid = 0;
    view.Section(true, 2540, "Колонка");  // strip x 120..136
    view.Section(false, 1270, "Шапка");   // strip y 60..76
    Canvas canvas(view.client);
    Paint(view, canvas);

    // The vertical strip's marker: x = 120 + 9 + 2 - i from y 20 + i to
    // 31 - i (exclusive), then the stub at 25.
    for (int i = 0; i <= 5; ++i) {
        const int x = 131 - i;
        EXPECT_NE(canvas.At(x, 19 + i), kNavy) << i;
        for (int y = 20 + i; y < 31 - i; ++y)
            EXPECT_EQ(canvas.At(x, y), kNavy) << i << " " << y;
        EXPECT_NE(canvas.At(x, 31 - i), kNavy) << i;
    }
    EXPECT_NE(canvas.At(125, 25), kNavy);
    // The horizontal strip's marker, x and y exchanged.
    for (int i = 0; i <= 5; ++i)
        for (int x = 20 + i; x < 31 - i; ++x)
            EXPECT_EQ(canvas.At(x, 71 - i), kNavy) << i << " " << x;

    // The frame starts a pixel below the strip's top; where the strips
    // cross, the vertical one stays whole.
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(canvas.At(20, 61), light);  // the horizontal strip's top edge
    EXPECT_EQ(canvas.At(20, 60), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(20, 76), shadow);
    EXPECT_EQ(canvas.At(135, 61), face);  // inside the vertical strip
    EXPECT_EQ(canvas.At(120, 65), light);
    EXPECT_EQ(canvas.At(136, 65), shadow);
    EXPECT_EQ(canvas.At(200, 80), RGB(255, 255, 255));

    // The vertical caption reads upwards from top + 40 + its width.
    LOGFONTA face900{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof face900, &face900);
    HFONT font = CreateFontIndirectA(&face900);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(canvas.dc, "Колонка", 7, &extent);
    SelectObject(canvas.dc, old);
    DeleteObject(font);
    ASSERT_GT(extent.cx, 10);
    auto darkIn = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += GetRValue(canvas.At(x, y)) < 110 && GetBValue(canvas.At(x, y)) < 110 ? 1 : 0;
        return n;
    };
    EXPECT_GT(darkIn(121, 40, 136, 40 + extent.cx + 1), 20);
    EXPECT_EQ(darkIn(121, 40 + extent.cx + 2, 136, 300), 0);
    EXPECT_EQ(darkIn(121, 0, 136, 39), 0);
    // The horizontal caption starts at left + 40.
    EXPECT_GT(darkIn(40, 61, 120, 76), 10);
    EXPECT_EQ(darkIn(0, 61, 39, 76), 0);
}

TEST_F(TemplateViewTest, CellsGridDotsAndTheRubberBand)
{
    DesignView view;
    // Two overlapping cells with backgrounds: the later one covers.
    const CellId a = view.Cell(RECT{0, 0, 2540, 2540});
    const CellId b = view.Cell(RECT{1270, 1270, 3810, 3810});
    view.SetCellColor(a, 4, RGB(255, 0, 0));
    view.SetCellColor(b, 4, RGB(0, 255, 0));
    // A cell without a background: not filled, and no dots inside it.
    view.Cell(RECT{5080, 5080, 7620, 7620});  // 240..360 px
    Canvas canvas(view.client);
    Paint(view, canvas);
    EXPECT_EQ(canvas.At(30, 30), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(90, 90), RGB(0, 255, 0));
    // Dots every 5 pixels (a grid step of 100) where nothing was painted.
    EXPECT_EQ(canvas.At(200, 200), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(201, 200), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(250, 250), RGB(255, 255, 255));
    view.Doc().m_showGrid = 0;
    Paint(view, canvas);
    EXPECT_EQ(canvas.At(200, 200), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(90, 90), RGB(0, 255, 0));

    // The rubber band's border: opacity 50, 30 or 10 by the background.
    EXPECT_EQ(CBlankovarTemplateView::RubberBandOpacity(RGB(255, 255, 255)), 50);
    EXPECT_EQ(CBlankovarTemplateView::RubberBandOpacity(RGB(251, 250, 250)), 50);
    EXPECT_EQ(CBlankovarTemplateView::RubberBandOpacity(RGB(250, 250, 250)), 30);
    EXPECT_EQ(CBlankovarTemplateView::RubberBandOpacity(RGB(241, 240, 240)), 30);
    EXPECT_EQ(CBlankovarTemplateView::RubberBandOpacity(RGB(240, 240, 240)), 10);
    EXPECT_EQ(CBlankovarTemplateView::RubberBandOpacity(RGB(0, 0, 0)), 10);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    for (const auto& [background, alpha] :
         {std::pair<COLORREF, int>{RGB(255, 255, 255), 50}, {RGB(245, 245, 240), 30}, {RGB(40, 40, 40), 10}}) {
        view.background = background;
        view.m_drag.frameShown = true;
        view.m_drag.frame = RECT{300, 20, 380, 80};
        Paint(view, canvas);
        const COLORREF edge = canvas.At(340, 20);
        auto expected = [&](int c, int bg) { return (c * alpha + bg * (255 - alpha)) / 255; };
        EXPECT_NEAR(GetRValue(edge), expected(GetRValue(highlight), GetRValue(background)), 2) << alpha;
        EXPECT_NEAR(GetBValue(edge), expected(GetBValue(highlight), GetBValue(background)), 2) << alpha;
        EXPECT_EQ(canvas.At(340, 10), background);
    }
}

TEST_F(TemplateViewTest, FontsPastTheTableAndAnEmptyTable)
{
    DesignView view;
    CGFontInfo big;
    big.ResetToSystemFont(1);
    big.m_points = 30;
    const CellId a = view.Cell(RECT{0, 0, 1000, 500});
    view.SetCellFont(a, big);
    CCell& cell = *view.GetCell(a);
    const CGFontInfo* last = view.TemplateDoc().PaintFont(cell);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_points, 30);
    cell.SetFontIndex(40);  // past the table: the last font
    EXPECT_EQ(view.TemplateDoc().PaintFont(cell), last);

    // Every entry empty, or none at all: the default font of a new grid,
    // never a read before the table.
    for (auto& entry : view.Doc().m_fonts) {
        delete entry.font;
        entry.font = nullptr;
    }
    const CGFontInfo* fallback = view.TemplateDoc().PaintFont(cell);
    ASSERT_NE(fallback, nullptr);
    view.Doc().m_fontCount = 0;
    EXPECT_EQ(view.TemplateDoc().PaintFont(cell), fallback);
    CGFontInfo reset;
    reset.ResetToSystemFont(1);
    EXPECT_EQ(fallback->m_points, reset.m_points);
    Canvas canvas(view.client);
    Paint(view, canvas);  // draws without reading outside the table
}

TEST_F(TemplateViewTest, AChartCellShowsThePlaceholder)
{
    DesignView view;
    view.Doc().m_showGrid = 0;
    const CellId a = view.Cell(RECT{0, 0, 5080, 5080});  // 240 x 240 px
    view.GetCell(a)->SetContentKind(kCellChart);
    Canvas canvas(view.client);
    Paint(view, canvas);
    // The bars of the picture fill a good part of the cell.
    int dark = 0;
    for (int y = 0; y < 240; y += 3)
        for (int x = 0; x < 240; x += 3)
            dark += GetGValue(canvas.At(x, y)) < 160 ? 1 : 0;
    EXPECT_GT(dark, 600);
}

}  // namespace

// formgrid [--connect TEXT [--object ID] [--make-demo]] [--demo-db FILE] [--rows N]
//          [--form FILE.xml] [--fit] [--pagedown N] [--png FILE] [--seconds N] [--drive]
//          [--print] [--copy] [--script FILE] [--parts] [--choosers] [--objects] [--controls]
//          [--supplies] [--receipt]
//
// Opens the goods form with its data grid (the grid named "Goods"). The
// grid runs its SELECT on the own branch of the database: the ODBC connect
// string TEXT, or a demo SQLite database (made on first start, N goods,
// 5000 by default) with the goods table demo_goods and the branch code in
// `param`. The form is goods.xml beside this program's source, another
// file (--form) or the form stored under object id ID in the database's
// `metadatadepository` (--object). "$BRANCH$" in a form file stands for
// the own branch code. --fit fits the columns to the grid's width;
// --pagedown N pages the grid down N times. On the X display (DISPLAY);
// with --png the form is drawn headless into the file and the program
// ends. The loaded row count, the grid's top row and its error text, if
// any, are printed, and on the display every later change of the top row,
// of the grid's sort, column order, visible columns, marks, the rows its
// filters leave and the current record's fields, and of the current goods
// group of the tree (its name, once edited too).
// The panel "Сегодня" beside the grid shows the takings and the goods
// running low, refreshed every 3 seconds, a barcode of the current goods
// row and a link line that counts its clicks; it collapses, docks and
// closes by its caption buttons.
// --print prints the grid onto the PDF printer (A4 unless the form gives
// a page; the file goes to TAVRO_PDF_FOLDER) and says how many pages;
// --copy selects every row and copies them, as text and as an HTML table
// for a spreadsheet, to the clipboard.
// --drive opens drive.xml instead: the grid beside an "Act" button whose
// click script drives the windows through their objects (widens the grid,
// moves it and opens a popup menu built with addmenuitem, whose items
// reload the grid, print it and close the form).
// --parts opens parts.xml instead: the grid below five buttons whose
// click scripts work on the grid's parts through its object: "Колонка"
// widens the name column, makes it read-only, sets its header bold on a
// pale yellow and gives its rows with less than 20 in stock a pink
// conditional style with dark red text, "Фильтр" shows the rows
// with more than 50 in stock (again: every row), "Сортировка" sorts by
// the price column (again: the other way), "Печать" prints every row
// through the print-setup window and "Обновление" reloads the rows every 3 seconds (again:
// stops).
// --choosers opens choosers.xml instead: selection boxes that pick a
// supplier from a query, a goods group from the tree, a date from the
// calendar, a folder and a picture from an image set; each box's shown
// text is printed when it changes.
// --supplies opens supplies.xml instead: the goods with their supplier in
// a reference cell (its select button opens the suppliers' selection
// window, its clear button empties it) and the supplier's name beside it.
// --receipt opens receipt.xml instead: the goods as a clerk receives them
// (name, price, quantity, date of arrival and a supplier reference cell)
// and a "Записать" button whose click script writes every row the grid
// shows back into demo_goods and says how many in the label beside it.
// --objects opens objects.xml instead: a goods-groups tree, a panel and a
// label beside five buttons whose click scripts use the controls' objects:
// "Заполнить" fills the tree from the groups query, expands its first
// groups and marks the first group's subtree, "Обойти" walks every node
// with beginscan/scan and writes the count into the label, "Панель"
// collapses or expands the panel, docks it and refreshes its cells, and
// "Надпись" moves the label below the panel, makes it bold and red,
// anchors it and captions the buttons' group box; "Подсказка" pops the
// panel "Info" up as an information window under the buttons (Esc or a
// click elsewhere closes it; pressed again, it pops up again). The tree's
// node and mark counts, the panel's state, the label's text and place and
// where the information window stands are printed when they change.
// --controls opens controls.xml instead: a page control with a text box,
// a spinner, a list box and a selection box on the page "Ввод" and a code
// editor and a progress bar on the page "Код", beside four buttons whose
// click scripts drive them through their objects: "Заполнить" sets the
// amount, the count and the vendor and fills the list, "Сдвинуть" moves
// the current row down and removes the last, "Код" shows the code page
// with a query in the editor and the bar at 75%, "Ввод" shows the first
// page again. The controls' state is printed when it changes.
// --script FILE runs the file's script (UTF-8) in the form's evaluator
// once the form stands, with the grid's object as GRID (GRID.recno,
// GRID.go(5), GRID.mark(), a field as GRID.name ...), and prints its value.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "automation/factory.h"
#include "automation/object.h"
#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/value/oleobject.h"
#include "datasource/datasource.h"
#include "examples/example_main.h"
#include "examples/formgrid/controlspage.h"
#include "examples/formgrid/formscripts.h"
#include "forms/grid/gridctrl.h"
#include "forms/metadata.h"
#include "forms/scriptdepo.h"
#include "forms/select/selectbox.h"
#include "forms/tree/treectrl.h"
#include "forms/tree/treenode.h"
#include "forms/widget/widgetctrl.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "platform/kernel/codepage.h"
#include "platform/print/printdc.h"
#include "platform/window/msgboxwnd.h"
#include "platform/window/scrollinfo.h"
#include "script/evaluate.h"
#include "ui/controls/items/static.h"
#include "ui/controls/printsetup/printsetup.h"
#include "ui/controls/printsetup/printsetup_preview.h"
#include "ui/controls/toolbar/previewbar.h"
#include "ui/framework/app.h"
#include "ui/framework/wndclass.h"

namespace {

CForm* g_form = nullptr;
bool g_fit = false;
bool g_print = false;
bool g_copy = false;
bool g_drive = false;
bool g_parts = false;
bool g_objects = false;
bool g_controls = false;
bool g_receipt = false;
const char* g_scriptFile = nullptr;
int g_pageDowns = 0;
int g_shownTop = -1;
CString g_shownGroup;

bool ReadFile(const char* path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// The demo goods: codes, names, units, prices and stock in one statement.
bool MakeDemoDatabase(const std::string& connect, int rows)
{
    CDatabase db;
    if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog))
        return false;
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
        ") INSERT INTO demo_goods SELECT printf('%06d', i), 'Товар № ' || i, CASE i % 3 WHEN 0 THEN 'шт' WHEN 1 "
        "THEN 'кг' ELSE 'уп' END, 10 + (i * 37 % 1000) / 4.0, i * 13 % 250, 'S0' || (1 + i % 6), "
        "date('2026-12-01', '-' || (i % 28) || ' days') FROM n";
    for (const std::string& sql :
         {std::string("DROP TABLE IF EXISTS demo_goods"), std::string("DROP TABLE IF EXISTS param"),
          std::string("CREATE TABLE param (param varchar(40), value varchar(250))"),
          std::string("INSERT INTO param (param, value) VALUES ('branchcode', 'DEMO')"),
          std::string("CREATE TABLE demo_goods (code varchar(10), name varchar(60), unit varchar(6), price float, "
                      "qty integer, supplier varchar(10), arrived date)"),
          fill, std::string("DROP TABLE IF EXISTS demo_groups"),
          std::string("CREATE TABLE demo_groups (ic integer, parent integer, name varchar(60), code varchar(10), "
                      "folder integer)"),
          std::string("INSERT INTO demo_groups VALUES (1, 0, 'Продукты', 'G01', 1), (2, 1, 'Напитки', 'G02', 1), "
                      "(3, 2, 'Чай', 'G03', 1), (4, 2, 'Кофе', 'G04', 1), (5, 1, 'Молочные продукты', 'G05', 1), "
                      "(6, 5, 'Сыры', 'G06', 1), (7, 0, 'Бытовая химия', 'G07', 1), (8, 7, 'Моющие средства', "
                      "'G08', 1), (9, 1, 'Бакалея', 'G09', 1)"),
          std::string("DROP TABLE IF EXISTS demo_suppliers"),
          std::string("CREATE TABLE demo_suppliers (code varchar(10), name varchar(60))"),
          std::string("INSERT INTO demo_suppliers VALUES ('S01', 'Зелёная ферма'), ('S02', 'Северная мельница'), "
                      "('S03', 'Чайный дом'), ('S04', 'Молочный двор'), ('S05', 'Хлебозавод № 3'), "
                      "('S06', 'Торговый дом Восток')")})
        if (!db.ExecuteSQL(sql.c_str()))
            return false;
    return true;
}

// The click script of the --drive form's "Act" button.
constexpr const char* kActClick = "THISFORM.Goods.Width = 704; THISFORM.Goods.move(8, 44, -1, 408); "
                                  "THIS.clearmenu(); THIS.addmenuitem('Обновить', 1); "
                                  "THIS.addmenuitem('Печать', 2); THIS.addmenuitem('Закрыть', 3); "
                                  "THIS.activatepopup()";

// What the items of that menu do: reload the grid, print it through the
// print-setup window, close the form.
constexpr const char* kActMenu = "IF (id == 1) THISFORM.Goods.refreshdata(); IF (id == 2) THISFORM.Goods.printall(); "
                                 "IF (id == 3) THISFORM.ReleaseForm()";

// For --drive, once the form stands: the grid's object on the form's
// object under the grid's name, so that the form's scripts reach it as
// THISFORM.Goods, and the click script of the "Act" button cached under
// the button's internal name, which its events run by.
void PrepareDrive(CForm* form, CGridCtrl* grid)
{
    IDispatch* gridObject = grid ? grid->GetWindowObject() : nullptr;
    if (!form || !gridObject)
        return;
    PutFormObject(form, "Goods", gridObject);
    CFormControl* act = form->GetControls() ? form->GetControls()->FindByName("Act") : nullptr;
    CGWnd* button = act ? act->GetWindow() : nullptr;
    if (button && form->m_metadata && form->m_metadata->GetScriptDepo()) {
        form->m_metadata->GetScriptDepo()->AddScript(button->m_objectName, "EVENT_MOUSEUP", kActClick, "");
        form->m_metadata->GetScriptDepo()->AddScript(button->m_objectName, "EVENT_MENUSELECTED", kActMenu, "");
    }
}

// The click scripts of the --parts form's buttons, by button name.
const ButtonScript kPartsClicks[] = {
    {"Column", "c = THISFORM.Goods.column(2); c.width = c.width + 60; c.readonly = TRUE; h = c.header; "
               "s = h.style(0); s.fontbold = TRUE; s.backcolor = 14745599; e = c.cell(0); "
               "d = e.dynamicstyleinfo(0); d.count = 0; d.addstyle('qty < 20', 13421823, 128, -1)"},
    {"Filter", "IIF(THISFORM.Goods.isfiltercolumn(-1, -1), THISFORM.Goods.clearfilter(), "
               "THISFORM.Goods.setfilter('qty', '50', 6))"},
    {"Sort", "THISFORM.Goods.sortcolumn[0, 0, 0] = 4"},
    {"Print", "THISFORM.Goods.printall()"},
    {"Auto", "THISFORM.Goods.autoupdateinterval = IIF(THISFORM.Goods.autoupdateinterval == 0, 3000, 0)"},
};

// The --receipt form's "Записать": every row the grid shows written back
// by its code, the count into the label.
const ButtonScript kReceiptClicks[] = {
    {"Save",
     "g = THISFORM.Goods; n = 0; g.gotop(); "
     "WHILE (!g.eof) { QUERY(\"UPDATE demo_goods SET name = '\" + STRTRAN(ALLTRIM(g.name), \"'\", \"''\") + "
     "\"', price = \" + ALLTRIM(STR(g.price, 20, 2)) + \", qty = \" + ALLTRIM(STR(g.qty)) + \", arrived = '\" + "
     "STR(YEAR(g.arrived), 4) + '-' + RIGHT('0' + ALLTRIM(STR(MONTH(g.arrived))), 2) + '-' + "
     "RIGHT('0' + ALLTRIM(STR(DAY(g.arrived))), 2) + \"', supplier = '\" + ALLTRIM(g.supplier) + \"' WHERE code = '\" "
     "+ "
     "ALLTRIM(g.code) + \"'\"); n += 1; g.skip(1); } "
     "g.gotop(); THISFORM.Note.caption = 'Записано строк: ' + ALLTRIM(STR(n))"},
};

// For --parts, once the form stands: the grid's object as THISFORM.Goods
// and each button's click script under the button's internal name.
void PrepareParts(CForm* form, CGridCtrl* grid)
{
    IDispatch* gridObject = grid ? grid->GetWindowObject() : nullptr;
    if (!form || !gridObject)
        return;
    PutFormObject(form, "Goods", gridObject);
    AttachButtonScripts(form, kPartsClicks, false);
}

// The click scripts of the --objects form's buttons, by button name.
const ButtonScript kObjectsClicks[] = {
    {"Fill",
     "t = THISFORM.Groups; t.filltreefromquery('', __null, 'SELECT ic, parent, name, code, folder FROM "
     "demo_groups ORDER BY name', 'ic', 'parent', 'name', 'code', 'folder'); n = t.keys(1); n.expand(); m = t.keys(2); "
     "m.expand(); n.marksubtree(TRUE)"},
    {"Walk", "t = THISFORM.Groups; t.beginscan(); c = 0; WHILE (t.scan() != -1) c += 1; "
             "THISFORM.Note.caption = 'Узлов: ' + ALLTRIM(STR(c))"},
    {"Panel", "p = THISFORM.Today; p.expanded = IIF(p.expanded, FALSE, TRUE); p.docked = TRUE; p.refresh()"},
    {"Label", "l = THISFORM.Note; l.top = 170; l.left = 300; l.width = 230; l.fontbold = TRUE; "
              "l.forecolor = 255; l.anchor(8); l.refresh(); b = THISFORM.Actions; b.caption = 'Действия'; b.refresh()"},
    {"Hint", "h = THISFORM.Info; h.left = THISFORM.left + 480; h.top = THISFORM.top + 250; h.show()"},
};

// For --objects, once the form stands: each button's click script under
// the button's internal name, and where each button stands on the screen.
void PrepareObjects(CForm* form)
{
    if (!form || !form->GetControls())
        return;
    // The controls' objects on the form's object under their names, so
    // that the scripts reach them as THISFORM.Groups and so on.
    static const char* const names[] = {"Groups", "Today", "Note", "Actions", "Info"};
    PutControlObjects(form, names);
    AttachButtonScripts(form, kObjectsClicks, true);
    PrintText("Объекты готовы\n");
    std::fflush(stdout);
}

CWidgetCtrl* FindPanel(CForm* form)
{
    CFormControl* entry = form && form->GetControls() ? form->GetControls()->FindByName("Today") : nullptr;
    return entry ? dynamic_cast<CWidgetCtrl*>(entry->GetWindow()) : nullptr;
}

// The panel's state as it changes: expanded or collapsed, docked, the
// takings line's text, the link line's count, and where its link line
// stands on the screen.
void ReportPanel(CForm* form, CEvaluate* evaluator)
{
    static int shown = -1;
    static int marked = -1;
    static bool placed = false;
    static std::string total;
    CWidgetCtrl* panel = FindPanel(form);
    if (!panel || !panel->GetSafeHwnd())
        return;
    const int state = (panel->m_expanded ? 1 : 0) | (panel->m_docked ? 2 : 0);
    if (state != shown) {
        shown = state;
        PrintText("Панель: %s%s\n", panel->m_expanded ? "развёрнута" : "свёрнута",
                  panel->m_docked ? ", закреплена" : "");
    }
    // The first line, the takings, as its cell shows it.
    const CWidgetCell* first = panel->GetCell(0);
    const char* takings = first && first->GetTextValue() ? first->GetTextValue() : "";
    if (total != takings) {
        total = takings;
        PrintText("Строка панели: %s\n", takings);
    }
    const int now = evaluator ? evaluator->EvaluateInt("Marked") : 0;
    if (now != marked) {
        marked = now;
        PrintText("Отмечено: %d\n", now);
    }
    CWidgetCell* link = panel->GetCell(panel->GetCellCount() - 1);
    if (!placed && link) {
        RECT r{};
        link->GetRect(&r);
        POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(panel->GetSafeHwnd(), &centre);
        RECT w{};
        GetWindowRect(panel->GetSafeHwnd(), &w);
        const RECT b = panel->GetButtonRect(kWidgetButtonExpand, w.right - w.left, false);
        PrintText("Ссылка панели: %d %d, кнопка: %d %d\n", static_cast<int>(centre.x), static_cast<int>(centre.y),
                  static_cast<int>(w.left + (b.left + b.right) / 2), static_cast<int>(w.top + (b.top + b.bottom) / 2));
        placed = true;
    }
    std::fflush(stdout);
}

CGridCtrl* FindGrid(CForm* form)
{
    CFormControl* entry = form && form->GetControls() ? form->GetControls()->FindByName("Goods") : nullptr;
    return entry ? dynamic_cast<CGridCtrl*>(entry->GetWindow()) : nullptr;
}

// The shown texts of the choosers form's selection boxes, printed when
// one changes.
void ShowChosenValues()
{
    static std::string shown[5];
    static bool placed[5] = {};
    static const char* const names[5] = {"Supplier", "Group", "Day", "Folder", "Picture"};
    for (int i = 0; i < 5; ++i) {
        CFormControl* entry = g_form && g_form->GetControls() ? g_form->GetControls()->FindByName(names[i]) : nullptr;
        auto* box = entry ? dynamic_cast<CSelectBox*>(entry->GetWindow()) : nullptr;
        if (!box || !box->GetSafeHwnd())
            continue;
        if (!placed[i]) {
            // Where a user clicks: the middle of the select button.
            placed[i] = true;
            const SIZE size = box->GetClientSize();
            POINT pt{size.cx - box->ButtonWidth() / 2, size.cy / 2};
            ClientToScreen(box->GetSafeHwnd(), &pt);
            PrintText("Кнопка %s: %d %d\n", names[i], static_cast<int>(pt.x), static_cast<int>(pt.y));
            std::fflush(stdout);
        }
        const std::string text = box->Text();
        if (shown[i] == text)
            continue;
        shown[i] = text;
        PrintText("%s: %s\n", names[i], text.c_str());
        std::fflush(stdout);
    }
}

// The goods groups tree beside the grid, when the form has one.
CTreeCtrl* FindTree(CForm* form)
{
    CFormControl* entry = form && form->GetControls() ? form->GetControls()->FindByName("Groups") : nullptr;
    return entry ? dynamic_cast<CTreeCtrl*>(entry->GetWindow()) : nullptr;
}

int CountMarked(const CTreeNode* node)
{
    int count = 0;
    for (int32_t i = 0; i < node->GetChildCount(); ++i)
        count += (node->GetChild(i)->IsMarked() ? 1 : 0) + CountMarked(node->GetChild(i));
    return count;
}

// For --objects: the tree's node and mark counts and the label's text and
// place, printed when they change.
void ReportObjects(CForm* form)
{
    static std::string shown;
    CTreeCtrl* tree = FindTree(form);
    CFormControl* entry = form && form->GetControls() ? form->GetControls()->FindByName("Note") : nullptr;
    CStatic* label = entry ? entry->GetLabel() : nullptr;
    if (!tree || !label)
        return;
    const int marked = CountMarked(tree->GetRoot());
    const RECT r = label->GetRect();
    std::string now = "Узлы: " + std::to_string(tree->GetNodeCount()) + ", отмечено: " + std::to_string(marked) +
                      "\nНадпись: " + label->GetText().GetText() + " @ " + std::to_string(r.left) + " " +
                      std::to_string(r.top) + "\n";
    // The info panel: where it stands on the screen while it is up.
    CFormControl* info = form->GetControls()->FindByName("Info");
    CGWnd* panel = info ? info->GetWindow() : nullptr;
    const HWND infoWnd = panel && IsLiveObject(panel) ? panel->GetSafeHwnd() : nullptr;
    RECT p{};
    if (infoWnd && IsWindowVisible(infoWnd) && GetWindowRect(infoWnd, &p))
        now += "Подсказка: " + std::to_string(p.left) + " " + std::to_string(p.top) + " " + std::to_string(p.right) +
               " " + std::to_string(p.bottom) + "\n";
    else
        now += "Подсказка: нет\n";
    if (now == shown)
        return;
    shown = now;
    PrintText("%s", now.c_str());
    std::fflush(stdout);
}

// Prints the name of the tree's current group when it or its name changed.
void ShowCurrentGroup()
{
    CTreeCtrl* tree = FindTree(g_form);
    CTreeNode* node = tree ? tree->GetCurrentNode() : nullptr;
    const CString text = node ? node->GetColumnText(0) : CString();
    if (!node || text == g_shownGroup)
        return;
    g_shownGroup = text;
    PrintText("Группа: %s\n", text.GetText());
    std::fflush(stdout);
}

// The goods form's panel shows a barcode of the current goods row: the
// grid's row change leaves it in a variable the panel's line reads.
void PreparePanel(CForm* form, CGridCtrl* grid)
{
    if (form && grid && form->m_metadata && form->m_metadata->GetScriptDepo())
        form->m_metadata->GetScriptDepo()->AddScript(grid->m_objectName, "EVENT_AFTERROWCOLCHANGED",
                                                     "GoodsBarcode = '460000' + ALLTRIM(code)", "");
}

// --script FILE against the open form: GRID is the grid's object.
void RunScriptFile(CGridCtrl* grid)
{
    if (!g_scriptFile || !g_form || !g_form->m_evaluator)
        return;
    std::ifstream in(g_scriptFile, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    IDispatch* object = grid->GetWindowObject();
    if (!in.good() && all.str().empty()) {
        PrintText("Скрипт не прочитан: %s\n", g_scriptFile);
        return;
    }
    if (!object) {
        PrintText("У списка нет объекта для скриптов\n");
        return;
    }
    CEvaluate* evaluator = g_form->m_evaluator;
    CEvalValue value;
    SetEvalDispatch(&value, object);
    evaluator->SetVariable("GRID", &value);
    CEvalValue result;
    const bool ok = evaluator->Evaluate(Utf8ToCp1251(all.str()).c_str(), &result);
    CString text;
    result.Format(text);
    PrintText(ok ? "Скрипт: %s\n" : "Скрипт не выполнен: %s\n", text.GetText());
    evaluator->RemoveVariable("GRID");
    if (grid->GetSafeHwnd())
        RedrawWindow(grid->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The grid's sort order, column order and marks, printed when they change.
void ReportGridInput(CGridCtrl* grid)
{
    static std::string shown;
    if (!grid)
        return;
    std::string sort = "Сортировка:";
    for (const GridSortEntry& entry : grid->GetSortList())
        sort += " " + std::to_string(entry.columnId) + (entry.ascending ? "+" : "-");
    std::string columns = "Колонки:";
    std::string visible = "Видимые колонки:";
    for (int32_t i = 0; i < grid->GetColumnCount(); ++i) {
        columns += " " + std::to_string(grid->GetColumnId(i));
        if (grid->GetColumnAt(i)->m_visible)
            visible += " " + std::to_string(grid->GetColumnId(i));
    }
    // The rows the filters leave and the current record's fields, which
    // show what typing and pasting stored.
    std::string current = "Текущая строка:";
    CDataCursor* cursor = grid->GetDataCursor();
    const int32_t records = cursor ? cursor->GetRecordCount() : 0;
    if (cursor && records > 0 && !cursor->IsEof())
        for (int32_t f = 0; f < cursor->GetFieldCount(); ++f)
            current += std::string(f ? " | " : " ") + cursor->GetText(f).GetText();
    const std::string now =
        sort + "\n" + columns + "\n" + visible +
        "\nОтмечено строк: " + std::to_string(grid->GetMarkedRecords().GetCount()) +
        "\nСтрок в выборке: " + std::to_string(records) + "\n" + current + "\n" +
        (grid->HasError() ? std::string("Ошибка таблицы: ") + grid->GetErrorText().GetText() + "\n" : std::string()) +
        (LastPrintedFile().empty() ? std::string() : "Напечатан файл: " + LastPrintedFile() + "\n");
    if (now == shown)
        return;
    shown = now;
    PrintText("%s", now.c_str());
    std::fflush(stdout);
}

// What the options ask of the grid once the form stands, and its state.
void ApplyOptions(CGridCtrl* grid)
{
    if (!grid)
        return;
    PreparePanel(g_form, grid);
    if (g_drive)
        PrepareDrive(g_form, grid);
    if (g_parts)
        PrepareParts(g_form, grid);
    if (g_receipt) {
        static const char* const names[] = {"Goods", "Note"};
        PutControlObjects(g_form, names);
        AttachButtonScripts(g_form, kReceiptClicks, true);
    }
    if (g_fit)
        grid->FitColumnsToWidth();
    for (int i = 0; i < g_pageDowns; ++i)
        SendMessageA(grid->GetSafeHwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
    // A4 unless the form gives a page: a grid without a page size prints
    // no pages (--print, Ctrl+P and the script members alike).
    if (grid->m_print.pageWidth <= 0 || grid->m_print.pageHeight <= 0)
        grid->SetPaperTypeByName("A4");
    if (g_print) {
        // Onto the PDF printer.
        HDC dc = CreateDCA(nullptr, "PDF", nullptr, nullptr);
        const int32_t pages = dc ? grid->PrintToDevice(dc, "formgrid", false) : -1;
        if (dc)
            DeleteDC(dc);
        PrintText("Напечатано страниц: %d из %d\n", pages, grid->GetPrintPageCount());
    }
    if (g_copy) {
        // Every row selected and copied for a spreadsheet.
        const int32_t rows = grid->GetDataCursor() ? grid->GetDataCursor()->GetRecordCount() : 0;
        for (int32_t i = 0; i < rows; ++i)
            grid->SelectedLineSet().Insert(i);
        PrintText(grid->CopyToClipboard() ? "Строки скопированы\n" : "Копирование не удалось\n");
    }
    CDataCursor* cursor = grid->GetDataCursor();
    g_shownTop = grid->GetTopRow();
    PrintText("Строк: %d, верхняя строка: %d\n", cursor ? cursor->GetRecordCount() : 0, g_shownTop);
    if (grid->HasError())
        PrintText("Ошибка: %s\n", grid->GetErrorText().GetText());
    RunScriptFile(grid);
    // Where each column's header stands in the grid window.
    for (int32_t i = 0; i < grid->GetColumnCount(); ++i)
        PrintText("Заголовок %d: %d %d\n", grid->GetColumnId(i),
                  grid->GetColumnLeft(i) + grid->GetHorizontalOffset() + grid->GetVisibleColumnWidth(i) / 2,
                  grid->GetTopMargin() + grid->GetHeaderHeight() / 2);
    PrintText("Высота заголовка и строки: %d %d\n", grid->GetHeaderHeight(), grid->GetRowHeight());
    // The fixed column's middle and the first shown row's middle, where a
    // row move by hand starts.
    PrintText("Фиксированная колонка и первая строка: %d %d\n", grid->GetLeftMargin() + grid->GetFixedColumnWidth() / 2,
              grid->GetRowTop(0) + grid->GetRowHeight() / 2);
    RECT client{};
    GetClientRect(grid->GetSafeHwnd(), &client);
    PrintText("Размер таблицы: %d %d\n", static_cast<int>(client.right), static_cast<int>(client.bottom));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    g_fit = HasExampleOption(argc, argv, "--fit");
    g_print = HasExampleOption(argc, argv, "--print");
    g_copy = HasExampleOption(argc, argv, "--copy");
    if (const char* n = ExampleOptionValue(argc, argv, "--pagedown"))
        g_pageDowns = std::atoi(n);
    const bool drive = HasExampleOption(argc, argv, "--drive");
    const bool choosers = HasExampleOption(argc, argv, "--choosers");
    g_scriptFile = ExampleOptionValue(argc, argv, "--script");
    const char* formFile = ExampleOptionValue(argc, argv, "--form");
    if (drive && !formFile)
        formFile = FORMGRID_DRIVE_FORM;
    g_parts = HasExampleOption(argc, argv, "--parts");
    if (g_parts && !formFile)
        formFile = FORMGRID_PARTS_FORM;
    if (choosers && !formFile)
        formFile = FORMGRID_CHOOSERS_FORM;
    if (HasExampleOption(argc, argv, "--supplies") && !formFile)
        formFile = FORMGRID_SUPPLIES_FORM;
    g_receipt = HasExampleOption(argc, argv, "--receipt");
    if (g_receipt && !formFile)
        formFile = FORMGRID_RECEIPT_FORM;
    g_objects = HasExampleOption(argc, argv, "--objects");
    if (g_objects && !formFile)
        formFile = FORMGRID_OBJECTS_FORM;
    g_controls = HasExampleOption(argc, argv, "--controls");
    if (g_controls && !formFile)
        formFile = FORMGRID_CONTROLS_FORM;
    const char* objectId = ExampleOptionValue(argc, argv, "--object");
    std::string description;
    if (!objectId && !ReadFile(formFile ? formFile : FORMGRID_FORM, &description)) {
        std::fprintf(stderr, "formgrid: cannot read %s\n", formFile ? formFile : FORMGRID_FORM);
        return 1;
    }
    std::string connect;
    const char* given = ExampleOptionValue(argc, argv, "--connect");
    if (given) {
        connect = given;
    } else {
        const char* file = ExampleOptionValue(argc, argv, "--demo-db");
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = file ? file : std::string(tmp ? tmp : "/tmp") + "/formgrid-demo.db";
        connect = "DRIVER={SQLite3};Database=" + path;
    }
    if (!given || HasExampleOption(argc, argv, "--make-demo")) {
        const char* rows = ExampleOptionValue(argc, argv, "--rows");
        if (!MakeDemoDatabase(connect, rows ? std::atoi(rows) : 5000)) {
            std::fprintf(stderr, "formgrid: the demo database could not be made (%s)\n", connect.c_str());
            return 1;
        }
    }
    if (!OpenExampleDisplay("formgrid", options, true))
        return 1;
    // Ctrl+P in the grid prints through the system's print-setup window,
    // whose pane previews the grid's pages; the grid's preview has the
    // preview tool bar.
    InstallPrintSetupWindow();
    InstallPrintSetupPreview();
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    InstallPreviewToolBar();
    // The application object runs the framework's message pump, which
    // shows the windows their keys first (the selection window's Enter
    // and Esc), as a host's pump does.
    CGWinApp app;
    // A refused input or a script's question shows a message box window.
    if (!options.png)
        UseWindowMessageBoxes();

    CDatabase database;
    if (!database.OpenEx(connect.c_str(), kOpenNoOdbcDialog)) {
        std::fprintf(stderr, "formgrid: no connection: %s\n", Cp1251ToUtf8(database.GetErrorText().GetText()).c_str());
        return 1;
    }
    CDataSource source(database.GetHandle());
    CMetaData metadata(&source, source.GetBranchCode().GetText(), 0, 0);
    CEvaluate evaluator;
    // What the goods form's panel reads: the current row's barcode and the
    // count its link line adds to.
    evaluator.Execute("GoodsBarcode = '460000000001'; Marked = 0");
    // QUERY in the forms' expressions (the panel's lines) runs here.
    evaluator.m_database = &database;
    StoreEnvironment(&source, &metadata, &evaluator, nullptr, nullptr, nullptr);
    g_drive = drive;
    // The grid reads the goods of the own branch.
    for (size_t at; (at = description.find("$BRANCH$")) != std::string::npos;)
        description.replace(at, 8, source.GetBranchCode().GetText());

    CForm form(&source, &metadata, &evaluator);
    g_form = &form;
    int result = 0;
    if (objectId && !form.LoadByObjectId(nullptr, "", objectId, nullptr)) {
        std::fprintf(stderr, "formgrid: the form %s has no description\n", objectId);
        return 1;
    }
    const char* text = objectId ? nullptr : description.c_str();
    if (options.png) {
        if (!form.CreateAutomationObject() || !form.CreateWithParentObject(nullptr, "", text, 0, static_cast<DWORD>(-1),
                                                                           static_cast<DWORD>(-1), nullptr)) {
            std::fprintf(stderr, "formgrid: the form was not created\n");
            return 1;
        }
        ShowWindow(form.GetSafeHwnd(), SW_SHOW);
        ApplyOptions(FindGrid(&form));
        if (g_objects)
            PrepareObjects(&form);
        if (g_controls)
            PrepareControlsPage(&form);
        RedrawWindow(form.GetSafeHwnd(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        result = WriteWindowToPng(form.GetSafeHwnd(), options.png) ? 0 : 1;
        form.DestroyWindow();
    } else {
        // Once the modal run has started: the options, then the timed close.
        SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            ApplyOptions(FindGrid(g_form));
            if (g_objects)
                PrepareObjects(g_form);
            if (g_controls)
                PrepareControlsPage(g_form);
            // From then on every change of the top row.
            SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
                ReportPanel(g_form, g_form ? g_form->m_evaluator : nullptr);
                CGridCtrl* grid = FindGrid(g_form);
                if (grid && grid->GetTopRow() != g_shownTop) {
                    g_shownTop = grid->GetTopRow();
                    PrintText("Верхняя строка: %d\n", g_shownTop);
                    std::fflush(stdout);
                }
                ShowCurrentGroup();
                ShowChosenValues();
                if (g_objects)
                    ReportObjects(g_form);
                if (g_controls)
                    ReportControlsPage(g_form);
                ReportGridInput(grid);
            });
        });
        if (options.seconds > 0)
            SetTimer(nullptr, 0, static_cast<UINT>(options.seconds) * 1000, [](HWND, UINT, UINT_PTR, DWORD) {
                if (g_form && g_form->GetSafeHwnd())
                    g_form->EndModalLoop(-2);
                PostMessageA(nullptr, WM_NULL, 0, 0);
            });
        CEvalValue unused;
        form.ShowModalAndGetProperty(text, static_cast<DWORD>(-1), static_cast<DWORD>(-1), 0, nullptr,
                                     "MessageBoxResult", &unused);
    }
    g_form = nullptr;
    StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!options.png)
        CloseX11Display();
    return result;
}

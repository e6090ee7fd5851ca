// designerdialogs NAME [--png FILE] [--seconds N] [--connect TEXT]: opens
// one dialog of the report designer on sample values, over a main window
// of its own, and prints what it answered. --list names the dialogs;
// --connect gives the dictionaries (the picker and the cards) a database.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "examples/example_main.h"
#include "platform/kernel/msgbox.h"
#include "report/calculations_dialog.h"
#include "report/cell_properties.h"
#include "report/dialog_frame.h"
#include "report/dictionary_cards.h"
#include "report/expression_entry.h"
#include "report/find_replace.h"
#include "report/report_settings.h"
#include "report/select_object.h"
#include "ui/framework/app.h"
#include "ui/framework/wndclass.h"

namespace {

const char* g_png = nullptr;

// The dialog as the user sees it: with --png it is written to the file at
// its first idle moment and closed.
template <class Dialog>
struct Shown : Dialog {
    using Dialog::Dialog;
    bool written = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CGM_IDLETICK && g_png && !written) {
            written = true;
            RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            if (!WriteWindowToPng(this->m_hWnd, g_png))
                std::fprintf(stderr, "designerdialogs: %s was not written\n", g_png);
            this->EndDialog(IDCANCEL);
            return 0;
        }
        return Dialog::WindowProc(message, wParam, lParam);
    }
};

void Print(const char* name, INT_PTR result)
{
    std::printf("%s: %s\n", name, result == IDOK ? "OK" : result == IDCANCEL ? "Отмена" : "не открылся");
}

int ShowText(CGWnd* main)
{
    Shown<CR_EnterText> d(main);
    d.m_text =
        "// Вход в отчет\nПЕРЕМЕННАЯ Итого = 0;\nДЛЯ КАЖДОГО Строка ИЗ Продажи\n    Итого = Итого + Строка.Сумма;\n";
    const INT_PTR r = d.DoModal();
    Print("Ввод текста", r);
    if (r == IDOK)
        std::printf("%s\n", d.m_text.GetText());
    return r == -1;
}

int ShowExpression(CGWnd* main)
{
    Shown<CR_EnterExpression> d(main);
    d.m_text = "СУММА(Продажи.Сумма) * 1.2";
    const INT_PTR r = d.DoModal();
    Print("Ввод выражения.", r);
    if (r == IDOK)
        std::printf("%s\n", d.m_text.GetText());
    return r == -1;
}

int ShowFind(CGWnd* main, bool replace)
{
    Shown<CR_FindReplace> d(main);
    d.m_findText = "касса";
    d.m_replaceMode = replace;
    d.m_showOption = !replace;
    d.m_showSelectionOnly = replace;
    if (replace)
        d.m_replaceText = "касса 2";
    const INT_PTR r = d.DoModal();
    Print(replace ? "Найти и заменить" : "Найти", r);
    if (r == IDOK)
        std::printf("найти \"%s\", заменить \"%s\", флажок %d, заменить %d, все %d\n", d.m_findText.GetText(),
                    d.m_replaceText.GetText(), replace ? d.m_selectionOnly : d.m_option, d.m_replace, d.m_replaceAll);
    return r == -1;
}

int ShowInput(CGWnd* main)
{
    Shown<CR_GetString> d(main, "Новая папка", "Имя папки отчетов:", 360);
    const INT_PTR r = d.DoModal();
    Print("Ввод данных", r);
    if (r == IDOK)
        std::printf("\"%s\"\n", d.m_value.GetText());
    return r == -1;
}

int ShowProperties(CGWnd* main)
{
    Shown<CR_Properties> d(main);
    d.SetDataFormatNames({"Сумма (0.00)", "Дата (ДД.ММ.ГГГГ)", "", "Количество"});
    d.SetImageList({"", "Логотип", "Подпись"});
    d.SetGroupingList({"Склад", "Товар"});
    d.m_vertical = 1;
    d.m_horizontal = 2;
    d.m_font.Set("Tahoma", 10, true, false, false, false, RUSSIAN_CHARSET);
    d.m_fontColour = RGB(0, 0, 160);
    d.m_x = 1250;
    d.m_y = 300;
    d.m_width = 4000;
    d.m_height = 600;
    d.m_borderStyle[CR_Properties::kTop] = 1;
    d.m_borderStyle[CR_Properties::kBottom] = 7;
    d.m_borderStyle[CR_Properties::kLeft] = 3;
    d.m_borderColour[CR_Properties::kLeft] = RGB(200, 0, 0);
    d.m_lineStyle = 3;
    d.m_format = 1;
    d.m_picture = 2;
    const INT_PTR r = d.DoModal();
    Print("Формат ячеек", r);
    if (r == IDOK)
        std::printf("границы %d %d %d %d, X %d, ширина %d, формат %d, рисунок %d\n", d.m_borderStyle[0],
                    d.m_borderStyle[1], d.m_borderStyle[2], d.m_borderStyle[3], d.m_x, d.m_width, d.m_format,
                    d.m_picture);
    return r == -1;
}

int ShowCalculations(CGWnd* main)
{
    Shown<CR_Calculations> d(main);
    d.SetGroupingTexts({"Склад", "", "Товар"});
    d.m_operation = 1;
    d.m_reset = 3;
    d.m_expression = "Продажи.Сумма";
    d.m_condition = "Продажи.Сумма > 0";
    const INT_PTR r = d.DoModal();
    Print("Вычисления", r);
    if (r == IDOK)
        std::printf("операция %d, обнулять %d\n", d.m_operation, d.m_reset);
    return r == -1;
}

int ShowSettings(CGWnd* main, bool reportMode, bool printPage)
{
    struct Settings : Shown<CR_ReportSettings> {
        using Shown<CR_ReportSettings>::Shown;
        bool printPage = false;
        BOOL OnInitDialog() override
        {
            const BOOL r = Shown<CR_ReportSettings>::OnInitDialog();
            if (printPage)
                ShowTab(1);
            return r;
        }
    } d(main);
    d.printPage = printPage;
    d.m_reportMode = reportMode;
    d.m_paper = 0;
    d.m_width = 21000;
    d.m_height = 29700;
    d.m_landscape = 1;
    d.m_portrait = 0;
    const int margins[4] = {2000, 1000, 1500, 1500};
    std::copy(std::begin(margins), std::end(margins), d.m_margins);
    d.m_grid = 25;
    d.m_name = "Продажи за период";
    d.m_fileName = "продажи.xls";
    d.m_sheetName = "Лист1";
    d.m_fitToPages = 1;
    d.m_pagesAcross = 1;
    d.m_pagesDown = 2;
    const INT_PTR r = d.DoModal();
    Print("Параметры отчета", r);
    if (r == IDOK)
        std::printf("лист %d x %d, %s, поля %d %d %d %d\n", d.m_width, d.m_height,
                    d.m_landscape ? "альбомная" : "книжная", d.m_margins[0], d.m_margins[1], d.m_margins[2],
                    d.m_margins[3]);
    return r == -1;
}

// The connection of --connect, for the picker and the cards.
struct ExampleHost : DesignerDialogHost {
    CDatabase* Connection() override { return database.IsOpen() ? &database : nullptr; }
    CString ConceptsTable() override { return "sprconcepts"; }
    CDatabase database;
};
ExampleHost g_host;

int ShowPicker(CGWnd* main, int kind)
{
    Shown<CR_SelectObject> d(main, kind);
    const INT_PTR r = d.DoModal();
    Print("Выбор понятия/функции", r);
    if (r == IDOK)
        std::printf("%s\n", d.m_result.GetText());
    return r == -1;
}

template <class Card>
int ShowCard(CGWnd* main, const char* title)
{
    Shown<Card> d(main, g_host.Connection(), 0);
    const INT_PTR r = d.DoModal();
    Print(title, r);
    if (r == IDOK)
        std::printf("новая строка %d\n", d.Identity());
    return r == -1;
}

struct Entry {
    const char* name;
    const char* title;
    std::function<int(CGWnd*)> show;
};

const std::vector<Entry>& Dialogs()
{
    static const std::vector<Entry> dialogs = {
        {"text", "Ввод текста (CR_EnterText)", ShowText},
        {"expression", "Ввод выражения. (CR_EnterExpression)", ShowExpression},
        {"find", "Найти (CR_FindReplace)", [](CGWnd* m) { return ShowFind(m, false); }},
        {"replace", "Найти и заменить (CR_FindReplace)", [](CGWnd* m) { return ShowFind(m, true); }},
        {"input", "Ввод данных (CR_GetString)", ShowInput},
        {"properties", "Формат ячеек (CR_Properties)", ShowProperties},
        {"calculations", "Вычисления (CR_Calculations)", ShowCalculations},
        {"settings", "Параметры отчета, шаблон (CR_ReportSettings)",
         [](CGWnd* m) { return ShowSettings(m, false, false); }},
        {"settings-print", "Параметры отчета, настройки печати", [](CGWnd* m) { return ShowSettings(m, false, true); }},
        {"settings-report", "Параметры отчета из отчета (режим отчета)",
         [](CGWnd* m) { return ShowSettings(m, true, false); }},
        {"picker", "Выбор понятия (CR_SelectObject)", [](CGWnd* m) { return ShowPicker(m, 0); }},
        {"picker-functions", "Выбор функции (CR_SelectObject)", [](CGWnd* m) { return ShowPicker(m, 1); }},
        {"picker-objects", "Выбор объекта (CR_SelectObject)", [](CGWnd* m) { return ShowPicker(m, 2); }},
        {"concept", "Карточка понятия (CR_EditConcept, нужен --connect)",
         [](CGWnd* m) { return ShowCard<CR_EditConcept>(m, "Карточка понятия"); }},
        {"function", "Карточка функции (CR_EditFunction, нужен --connect)",
         [](CGWnd* m) { return ShowCard<CR_EditFunction>(m, "Карточка описания функции пользователя"); }},
    };
    return dialogs;
}

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    const char* name = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    if (!name || HasExampleOption(argc, argv, "--list")) {
        std::printf("designerdialogs NAME [--png FILE] [--seconds N], NAME one of:\n");
        for (const Entry& e : Dialogs())
            std::printf("  %-12s %s\n", e.name, e.title);
        return name ? 0 : 2;
    }
    const Entry* entry = nullptr;
    for (const Entry& e : Dialogs())
        if (std::strcmp(e.name, name) == 0)
            entry = &e;
    if (!entry) {
        std::fprintf(stderr, "designerdialogs: no dialog \"%s\" (--list names them)\n", name);
        return 2;
    }
    if (!OpenExampleDisplay("designerdialogs", options, false))
        return 1;
    g_png = options.png;
    if (const char* connect = ExampleOptionValue(argc, argv, "--connect")) {
        if (!g_host.database.OpenEx(connect, kOpenNoOdbcDialog))
            std::fprintf(stderr, "designerdialogs: no connection: %s\n", g_host.database.GetErrorText().GetText());
        SetDialogHost(&g_host);
    }
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    CGWinApp app;
    // The main window the dialogs centre over.
    CGWnd main;
    main.CreateEx(0, "Бланковар", WS_OVERLAPPEDWINDOW | (options.png ? 0 : WS_VISIBLE), 40, 40, 900, 680, nullptr, 0,
                  nullptr, nullptr);
    app.m_pMainWnd = &main;
    if (options.seconds > 0)
        SetTimer(nullptr, 0, static_cast<UINT>(options.seconds) * 1000, [](HWND, UINT, UINT_PTR, DWORD) {
            if (HWND active = GetActiveWindow())
                PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
        });
    const int failed = entry->show(&main);
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
    SetDialogHost(nullptr);
    g_host.database.Close();
    CloseX11Display();
    return failed;
}

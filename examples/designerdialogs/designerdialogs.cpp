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
#include "platform/window/msgboxwnd.h"
#include "report/calculations_dialog.h"
#include "report/cell_properties.h"
#include "report/cell_reports_dialog.h"
#include "report/class_editor.h"
#include "report/data_format_editor.h"
#include "report/data_format_list.h"
#include "report/default_formats.h"
#include "report/dialog_frame.h"
#include "report/dictionary_cards.h"
#include "report/expression_entry.h"
#include "report/extended_cp_dialog.h"
#include "report/find_replace.h"
#include "report/format_lines.h"
#include "report/images_dialog.h"
#include "report/link_text.h"
#include "report/list_dialogs.h"
#include "report/page_break_settings.h"
#include "report/params_source_dialog.h"
#include "report/report_params_dialog.h"
#include "report/report_settings.h"
#include "report/section_properties.h"
#include "report/sections_dialog.h"
#include "report/select_object.h"
#include "report/template_model.h"
#include "report/variable_properties.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/app.h"
#include "ui/framework/wndclass.h"

namespace {

// Opens one report designer dialog, chosen by name on the command line, fills it with sample
// values and prints the answer. main finds the name in the table behind Dialogs(), prepares the
// display, the optional database and a main window, then calls the entry's function. That function
// sets the dialog's fields, runs it modally through the Shown wrapper and reads the fields back
// after OK. g_png must be set before the dialog opens, because Shown reads it to decide whether to
// save a picture and close by itself. g_host and g_sections supply what dialogs ask for while they
// run.
const char* g_png = nullptr;

// The dialog as the user sees it: with --png it is written to the file at
// its first idle moment and closed.
template <class Dialog>
struct Shown : Dialog {
    using Dialog::Dialog;
    // Goes true at the first idle tick of a --png run and stays so, even when writing fails; later
    // ticks then go straight to the dialog's own handler, so the picture is attempted once.
    bool written = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CGM_IDLETICK && g_png && !written) {
            // Set before the repaint and EndDialog, so that a further idle tick arriving during
            // either of them cannot start a second picture.
            written = true;
            // RDW_UPDATENOW paints within this call, frame and child controls included, so the
            // window is fully drawn before its contents are written out.
            RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            if (!WriteWindowToPng(this->m_hWnd, g_png))
                std::fprintf(stderr, "designerdialogs: %s was not written\n", g_png);
            // Ending with Cancel makes the Show functions skip the part they run only after OK, so
            // a headless run prints just the Cancel line.
            this->EndDialog(IDCANCEL);
            return 0;
        }
        return Dialog::WindowProc(message, wParam, lParam);
    }
};

// Turns a DoModal result into one line of text. Anything but IDOK and IDCANCEL is reported as not
// opened, while the Show functions count only -1 as a failure.
void Print(const char* name, INT_PTR result)
{
    PrintText("%s: %s\n", name, result == IDOK ? "OK" : result == IDCANCEL ? "Отмена" : "не открылся");
}

// The pattern the other Show functions follow: fields are filled before DoModal, which returns
// once the dialog has closed, and are read back only after IDOK. The result is 1 when DoModal gave
// -1 and 0 for both OK and Cancel; main passes it on as the exit code.
int ShowText(CGWnd* main)
{
    Shown<CR_EnterText> d(main);
    d.m_text =
        "// Вход в отчет\nПЕРЕМЕННАЯ Итого = 0;\nДЛЯ КАЖДОГО Строка ИЗ Продажи\n    Итого = Итого + Строка.Сумма;\n";
    const INT_PTR r = d.DoModal();
    Print("Ввод текста", r);
    if (r == IDOK)
        PrintText("%s\n", d.m_text.GetText());
    return r == -1;
}

int ShowExpression(CGWnd* main)
{
    Shown<CR_EnterExpression> d(main);
    d.m_text = "СУММА(Продажи.Сумма) * 1.2";
    const INT_PTR r = d.DoModal();
    Print("Ввод выражения.", r);
    if (r == IDOK)
        PrintText("%s\n", d.m_text.GetText());
    return r == -1;
}

// Serves both the find and the replace form. Each form shows one check box: the general option
// when finding, the selection-only flag when replacing. The printout picks its flag by the same
// test, so the two must change together.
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
        PrintText("найти \"%s\", заменить \"%s\", флажок %d, заменить %d, все %d\n", d.m_findText.GetText(),
                  d.m_replaceText.GetText(), replace ? d.m_selectionOnly : d.m_option, d.m_replace, d.m_replaceAll);
    return r == -1;
}

int ShowInput(CGWnd* main)
{
    Shown<CR_GetString> d(main, "Новая папка", "Имя папки отчетов:", 360);
    const INT_PTR r = d.DoModal();
    Print("Ввод данных", r);
    if (r == IDOK)
        PrintText("\"%s\"\n", d.m_value.GetText());
    return r == -1;
}

// The border arrays are filled through the side constants but printed by plain index 0 to 3, so
// the order of the printed numbers follows the values of those constants.
int ShowProperties(CGWnd* main)
{
    Shown<CR_Properties> d(main);
    // The third name is empty, so a position in this list differs from a position among the named
    // formats: the last name has index 3 but is only the third one with text.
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
        PrintText("границы %d %d %d %d, X %d, ширина %d, формат %d, рисунок %d\n", d.m_borderStyle[0],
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
        PrintText("операция %d, обнулять %d\n", d.m_operation, d.m_reset);
    return r == -1;
}

// Shows the settings in three variants. reportMode goes to the dialog as a field, whereas
// printPage only selects the tab that is open at the start.
int ShowSettings(CGWnd* main, bool reportMode, bool printPage)
{
    // A local class cannot use the parameters of the function around it, so the choice of tab
    // travels in a member. Inside the struct the name printPage means that member, which has to be
    // set before DoModal because OnInitDialog reads it.
    struct Settings : Shown<CR_ReportSettings> {
        using Shown<CR_ReportSettings>::Shown;
        bool printPage = false;
        BOOL OnInitDialog() override
        {
            // The base initialisation runs first, so that ShowTab works on a dialog that is
            // already set up; its result is kept and returned unchanged.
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
    // The loop-free copy takes its length from the source array, so m_margins must have room for
    // at least the four values; the printout below also reads exactly indexes 0 to 3.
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
        PrintText("лист %d x %d, %s, поля %d %d %d %d\n", d.m_width, d.m_height,
                  d.m_landscape ? "альбомная" : "книжная", d.m_margins[0], d.m_margins[1], d.m_margins[2],
                  d.m_margins[3]);
    return r == -1;
}

// A host whose dictionary list has a few entries, with the connection of
// --connect for the picker and the cards.
struct SampleHost : DesignerDialogHost {
    // Answers with sample entries for kind 4 and with an empty list for other kinds. The code
    // "sklad" is also what ShowParams stores as the dictionary of its first parameter, so the two
    // should stay in step.
    std::vector<PickerEntry> PickerList(int kind) override
    {
        if (kind != 4)
            return {};
        return {{"Номенклатура", "nom"}, {"Склады", "sklad"}, {"Контрагенты", "kontr"}};
    }
    // Returns null until main has opened the database, and also when opening failed. The pointer
    // refers to the member of this host, so callers must not delete it or keep it past the host's
    // life.
    CDatabase* Connection() override { return database.IsOpen() ? &database : nullptr; }
    CString ConceptsTable() override { return "sprconcepts"; }
    CDatabase database;
};
// Global so that main can open the database before a dialog exists and ShowCard can reach the
// connection without a parameter. main registers it with SetDialogHost for the duration of the
// dialog and withdraws it afterwards.
SampleHost g_host;

// Builds one parameter and hands its ownership to the caller. The value source is left as
// constructed; ShowParams fills it in afterwards for the parameter that needs one.
std::unique_ptr<ReportParam> SampleParam(const char* name, const char* type, int kind, const char* initval)
{
    auto p = std::make_unique<ReportParam>();
    p->name = name;
    p->type = type;
    p->paramType = kind;
    p->initval = initval;
    return p;
}

int ShowParams(CGWnd* main)
{
    Shown<CR_ReportParams> d(main);
    ReportParamArray params;
    params.push_back(SampleParam("Склад", "Символьный", kParamList, ""));
    // back() is the parameter just added, so these two lines must come before the next push_back
    // or they would change a different parameter.
    params.back()->source.type = kSourceDictionary;
    params.back()->source.code = "sklad";
    params.push_back(SampleParam("Период", "Дата", kParamInterval, "ДАТА()"));
    params.push_back(SampleParam("Итоги", "Логический", kParamSingle, "Истина"));
    d.SetParams(params);
    const INT_PTR r = d.DoModal();
    Print("Параметры отчета", r);
    if (r == IDOK) {
        // Reads the edited list into the same array that supplied the samples, so the loop prints
        // what the dialog holds and not the starting values.
        d.GetParams(params);
        for (const auto& p : params)
            PrintText("\"%s\" %s, вид %d, источник %d\n", p->name.GetText(), p->type.GetText(), p->paramType,
                      p->source.type);
    }
    return r == -1;
}

// The same source object carries the three starting values in and the edited result out. After
// Cancel GetSource is not called and nothing more is printed.
int ShowSource(CGWnd* main)
{
    Shown<CR_ParametersSource> d(main);
    ParamValueSource source;
    source.type = kSourceList;
    source.items.push_back(std::make_unique<ReportParamValue>(ReportParamValue{"01", "Москва"}));
    source.items.push_back(std::make_unique<ReportParamValue>(ReportParamValue{"02", "Тула"}));
    source.items.push_back(std::make_unique<ReportParamValue>(ReportParamValue{"03", "Калуга"}));
    d.SetSource(source);
    const INT_PTR r = d.DoModal();
    Print("Источник значений параметра", r);
    if (r == IDOK) {
        d.GetSource(source);
        PrintText("источник %d \"%s\", значений %zu\n", source.type, source.code.GetText(), source.items.size());
    }
    return r == -1;
}

// The links are added to a list of their own and handed over with CopyItemsFrom, while the result
// is read directly from the dialog through Items().
int ShowLinks(CGWnd* main)
{
    Shown<CR_CellReports> d(main);
    CCellExtList links;
    links.Add(kLinkReport, "Остатки на складе", "Остатки на складе", "Склад=Склад", "");
    links.Add(kLinkQuery, "Движение товара", "SELECT * FROM dvizh WHERE tovar=?Товар", "", "Сумма > 0");
    links.Add(kLinkCommand, "Открыть карточку", "ОТКРЫТЬФОРМУ(\"Товар\")", "", "");
    d.CopyItemsFrom(&links);
    const INT_PTR r = d.DoModal();
    Print("Отчеты и SQL запросы связанные с ячейкой", r);
    if (r == IDOK)
        for (const CCellExtItem& item : d.Items())
            PrintText("%d \"%s\" \"%s\"\n", item.kind, item.text[0].GetText(), item.text[1].GetText());
    return r == -1;
}

int ShowExtras(CGWnd* main)
{
    Shown<CR_ExtendedCP> d(main);
    d.SetExpressionList({"Сумма > 0", "", "Склад = 1"});
    d.m_values.outputCondition = 1;
    d.m_values.wrap = 1;
    d.m_values.interactive = 1;
    d.m_values.position = 1;
    const INT_PTR r = d.DoModal();
    Print("Прочие параметры", r);
    if (r == IDOK)
        PrintText("положение %d, условие %d, перенос %d, интерактивность %d, зависимая %d\n", d.m_values.position,
                  d.m_values.outputCondition, d.m_values.wrap, d.m_values.interactive, d.m_values.dependent);
    return r == -1;
}

// After OK two results are read: the expression texts as they now stand, and the numbers the
// dialog reports as deleted. The second list is needed because a removed grouping no longer
// appears in the first.
int ShowGroupings(CGWnd* main)
{
    Shown<CR_DataGrouping> d(main);
    d.SetExpressionNames(std::vector<CString>{"Продажи.Склад", "Продажи.Товар", "ДАТА(Продажи.Дата)"});
    const INT_PTR r = d.DoModal();
    Print("Группировка данных", r);
    if (r == IDOK) {
        for (const CString& text : d.ExpressionTexts())
            PrintText("  %s\n", text.GetText());
        for (int32_t n : d.GetDeletedNumbers())
            PrintText("удалена %d\n", n);
    }
    return r == -1;
}

int ShowConditions(CGWnd* main)
{
    Shown<CR_PrintExpression> d(main);
    d.SetExpressionNames(std::vector<CString>{"Продажи.Сумма > 0", "НЕ ПУСТО(Продажи.Товар)"});
    const INT_PTR r = d.DoModal();
    Print("Условия вывода ячеек", r);
    if (r == IDOK)
        for (int32_t n : d.GetDeletedNumbers())
            PrintText("удалено %d\n", n);
    return r == -1;
}

// Makes three variables that differ in name, type and width and share the calculation and
// expression. The caller owns them; ShowVariable relies on there being a first element.
std::vector<std::unique_ptr<ReportVariable>> SampleVariables()
{
    std::vector<std::unique_ptr<ReportVariable>> list;
    const struct {
        const char* name;
        int32_t type, width;
    } rows[] = {{"ИтогоСумма", kVarDouble, 8}, {"Счетчик", kVarInt, 4}, {"Комментарий", kVarChar, 40}};
    for (const auto& row : rows) {
        auto v = std::make_unique<ReportVariable>();
        v->name = row.name;
        v->type = row.type;
        v->width = row.width;
        v->calc = kCalcSum;
        v->expression = "Продажи.Сумма";
        list.push_back(std::move(v));
    }
    return list;
}

int ShowVariables(CGWnd* main)
{
    auto variables = SampleVariables();
    Shown<CR_DataVariable> d(main);
    d.SetVariables(variables);
    d.SetGroupingTexts({"Продажи.Склад"});
    const INT_PTR r = d.DoModal();
    Print("Переменные", r);
    if (r == IDOK) {
        // Copies the edited variables back over the sample list before printing; without this call
        // the loop would show the values the dialog was opened with.
        d.CopyVariablesTo(variables);
        for (const auto& v : variables)
            PrintText("  %s тип %d размер %d\n", v->name.GetText(), v->type, v->width);
    }
    return r == -1;
}

int ShowVariable(CGWnd* main)
{
    auto variables = SampleVariables();
    Shown<CR_VariableProperties> d(main);
    d.Load(*variables[0]);
    d.m_groupings = {"Продажи.Склад"};
    const INT_PTR r = d.DoModal();
    Print("Переменная", r);
    // The type is printed as m_type + 1, while ShowVariables prints the type field of a variable
    // as it is stored. A change to either numbering has to take this offset into account.
    if (r == IDOK)
        PrintText("%s тип %d размер %d\n", d.m_name.GetText(), d.m_type + 1, d.m_width);
    return r == -1;
}

int ShowFormats(CGWnd* main)
{
    std::vector<std::unique_ptr<ReportDataFormat>> formats;
    AddDefaultDataFormats(&formats);
    // The subclass exists only to move the selection in the group list. It does so after the base
    // OnInitDialog, so the selection is the last one made during initialisation.
    struct Formats : Shown<CR_DataFormat> {
        using Shown<CR_DataFormat>::Shown;
        BOOL OnInitDialog() override
        {
            const BOOL r = Shown<CR_DataFormat>::OnInitDialog();
            // Shows the numeric group as a user who picked it sees it.
            Groups()->SetCurSel(1, true);
            return r;
        }
    } d(main);
    d.CopyFormatsFrom(formats);
    const INT_PTR r = d.DoModal();
    Print("Форматы вывода данных", r);
    if (r == IDOK) {
        d.CopyFormatsTo(formats);
        for (const auto& f : formats)
            PrintText("  %s (группа %d)\n", f->name.GetText(), f->groupType);
        for (int32_t n : d.GetDeletedNumbers())
            PrintText("удален %d\n", n);
    }
    return r == -1;
}

int ShowFormatEditor(CGWnd* main)
{
    std::vector<std::unique_ptr<ReportDataFormat>> formats;
    AddDefaultDataFormats(&formats);
    Shown<CR_EditDataFormat> d(main);
    // The dialog is given a pointer to the lines inside formats[3], not a list of its own. formats
    // is declared before d and therefore outlives it, and the vector must not lose that element
    // while the dialog runs. Index 3 also requires at least four default formats.
    d.m_lines = &formats[3]->lines;
    d.m_name = formats[3]->name;
    d.m_group = formats[3]->groupType;
    const INT_PTR r = d.DoModal();
    Print("Корректировка формата вывода данных", r);
    if (r == IDOK) {
        PrintText("%s\n", d.m_name.GetText());
        for (int i = 0; i < d.m_lines->GetCount(); ++i)
            PrintText("  %s\n", DescribeFormatLine(*d.m_lines->GetAt(i)).GetText());
    }
    return r == -1;
}

// The sections of a sample template, kept by the main window, which takes
// the sections dialog's insert and delete messages as the template view
// does.
struct SampleSections : CR_DataSection::Sections {
    // Indexed by the direction flag: lists[0] holds the horizontal sections and lists[1] the
    // vertical ones. Because the elements are unique_ptr, inserting or erasing moves only the
    // pointers, and an LVSection obtained from At stays at its address until that section itself
    // is erased.
    std::vector<std::unique_ptr<LVSection>> lists[2];
    SampleSections()
    {
        const struct {
            bool vertical;
            const char* name;
            int32_t kind;
        } rows[] = {{false, "Шапка", 1},          {false, "Заголовок склада", 3}, {false, "Строки", 0},
                    {false, "Итог по складу", 4}, {false, "Подвал", 2},           {true, "Колонки", 0}};
        for (const auto& r : rows) {
            auto s = std::make_unique<LVSection>();
            s->SetText(LVSection::kNameSlot, r.name);
            s->kind = r.kind;
            // The bool serves as the index, false giving 0 and true 1. The table thus puts five
            // sections in lists[0] and one in lists[1], in the order written; ShowSection depends
            // on that order.
            lists[r.vertical].push_back(std::move(s));
        }
    }
    int32_t Count(bool vertical) const override { return static_cast<int32_t>(lists[vertical].size()); }
    // A position outside the list, negative ones included, yields null. The section stays owned by
    // lists.
    LVSection* At(bool vertical, int32_t i) override
    {
        return i >= 0 && i < Count(vertical) ? lists[vertical][i].get() : nullptr;
    }
    // Applies a change requested by the sections dialog. One message inserts; whatever else
    // arrives is taken as a deletion, which holds because MainWindow forwards only those two. The
    // messages pack their arguments differently: an insertion has direction and position in the
    // two halves of wParam, a deletion has the direction in wParam and the position in lParam.
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == CR_DataSection::kInsertMessage) {
            auto copy = std::make_unique<LVSection>();
            // lParam carries a pointer to the sender's section. Its contents are copied into a new
            // object owned by the list, so the sender's section is not taken over.
            copy->CopyFrom(*reinterpret_cast<const LVSection*>(lParam));
            auto& list = lists[LOWORD(wParam) != 0];
            // The high word names the position to insert after, and the cast to int16_t restores
            // its sign. With 2 the new section lands at index 3; with 0xFFFF, which reads as -1,
            // it lands at 0, ahead of the existing sections.
            const int at = static_cast<int16_t>(HIWORD(wParam)) + 1;
            // The clamp keeps the iterator inside the list: with five sections a computed index of
            // 9 becomes 5, which appends.
            list.insert(list.begin() + std::clamp(at, 0, static_cast<int>(list.size())), std::move(copy));
            PrintText("вставка: вид %d после %d\n", LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)));
            return at;
        }
        auto& list = lists[wParam != 0];
        // A position outside the list leaves it unchanged and answers 0; a completed deletion
        // answers 1.
        if (lParam < 0 || lParam >= static_cast<LPARAM>(list.size()))
            return 0;
        list.erase(list.begin() + lParam);
        PrintText("удаление: вид %d позиция %d\n", static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    }
};
// Points to a local of ShowSections and is non-null only while that function's dialog runs.
// MainWindow tests it before forwarding a message.
SampleSections* g_sections = nullptr;

// The main window; while the sections dialog is open it stands in for the
// template view.
struct MainWindow : CGWnd {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Without a current section list the two messages take the ordinary path, so the window
        // behaves as a plain one for the other dialogs.
        if (g_sections && (message == CR_DataSection::kInsertMessage || message == CR_DataSection::kDeleteMessage))
            return g_sections->Message(message, wParam, lParam);
        return CGWnd::WindowProc(message, wParam, lParam);
    }
};

// Gives the report-wide page that the section and page break dialogs receive next to their own
// settings. It is returned by value, so each caller gets a separate copy.
LVPageBreak SampleReportPage()
{
    LVPageBreak page;
    page.paperType = 0;
    page.orientation = 0;
    page.paperWidth = 21000;
    page.paperHeight = 29700;
    const int32_t margins[4] = {2000, 1000, 1500, 1500};
    for (int i = 0; i < 4; ++i) {
        page.margins[i] = margins[i];
        page.borders[i] = 0;
    }
    return page;
}

int ShowSections(CGWnd* main)
{
    SampleSections sections;
    g_sections = &sections;
    Shown<CR_DataSection> d(main);
    // The dialog reads sections through the Sections interface but sends its changes to this
    // window handle. Both ends must lead to the same object, which is why g_sections is set before
    // DoModal.
    d.SetSections(&sections, main->m_hWnd);
    d.SetGroupingList({"Продажи.Склад", "", "Продажи.Товар"});
    d.SetContextNames({"Продажи", "Остатки"});
    d.m_reportPage = SampleReportPage();
    const INT_PTR r = d.DoModal();
    // Cleared as soon as the dialog has closed, before the local object goes away, so that a late
    // message to the main window cannot reach a destroyed list.
    g_sections = nullptr;
    Print("Добавление / удаление секций", r);
    // Printed whatever the answer was, because insertions and deletions act on the list when their
    // messages arrive and not when OK is pressed.
    PrintText("изменено: %s\n", d.m_changed ? "да" : "нет");
    for (int v = 0; v < 2; ++v)
        for (const auto& s : sections.lists[v])
            PrintText("  %s %s тип %d\n", v ? "|" : "-", s->Text(LVSection::kNameSlot)->GetText(), s->kind);
    return r == -1;
}

int ShowSection(CGWnd* main)
{
    SampleSections sections;
    Shown<CR_SectionProperties> d(main);
    // Element 3 of the horizontal list is "Итог по складу" with kind 4. The fields assigned below
    // come after this load, so loading cannot overwrite them.
    LoadSectionProperties(d, *sections.lists[0][3]);
    d.m_groupBy = "Продажи.Склад";
    d.SetGroupingNames({"Продажи.Склад", "", "Продажи.Товар"});
    d.SetContextNames({"Продажи", "Остатки"});
    // These vectors only borrow the sections. sections is declared before d and so is destroyed
    // after it, which keeps the pointers valid for the dialog's whole life.
    std::vector<const LVSection*> rows, columns;
    for (const auto& s : sections.lists[0])
        rows.push_back(s.get());
    for (const auto& s : sections.lists[1])
        columns.push_back(s.get());
    d.SetSectionLists(rows, columns);
    d.m_linked = "Строки";
    d.m_reportPage = SampleReportPage();
    const INT_PTR r = d.DoModal();
    Print("Параметры секции", r);
    if (r == IDOK)
        PrintText("%s: подитог %d, группировка \"%s\", связанная \"%s\", новая страница %d\n", d.m_name.GetText(),
                  d.m_subtotal, d.m_groupBy.GetText(), d.m_linked.GetText(), d.m_newPage);
    return r == -1;
}

int ShowPageBreak(CGWnd* main, bool hideTexts)
{
    LVPageBreak own;
    own.paperType = 0;
    own.orientation = 1;
    own.paperWidth = 29700;
    own.paperHeight = 21000;
    const int32_t margins[4] = {1000, 1000, 2500, 1000};
    for (int i = 0; i < 4; ++i) {
        own.margins[i] = margins[i];
        own.borders[i] = 0;
    }
    Shown<CR_PageBreakSettings> d(main);
    // The dialog gets two pages: the one being edited, 29700 by 21000 with orientation 1, and the
    // report's, 21000 by 29700 with orientation 0. Only own is written back, by Store after OK.
    d.Load(own, SampleReportPage());
    d.m_hideTexts = hideTexts ? 1 : 0;
    const INT_PTR r = d.DoModal();
    Print("Параметры разрыва страницы", r);
    if (r == IDOK) {
        d.Store(own);
        PrintText("бумага %d, %d x %d, %s\n", own.paperType, own.paperWidth, own.paperHeight,
                  own.orientation ? "альбомная" : "книжная");
    }
    return r == -1;
}

// A picture of the sample table: a blue-to-white gradient drawn here as a
// 24-bit DIB (no file needed).
CBinary SamplePicture(int width, int height)
{
    // DIB rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes and gets (15 +
    // 3) / 4 * 4 = 16; a width of 1000 needs 3000 and gets no padding.
    const int stride = (width * 3 + 3) / 4 * 4;
    // The 40 bytes are a BITMAPINFOHEADER, with no file header in front. The vector starts zeroed,
    // so header fields not written below stay 0, which for the compression field means
    // uncompressed pixels. A 1000 by 100 picture takes 40 + 3000 * 100 = 300040 bytes.
    std::vector<uint8_t> dib(40 + static_cast<size_t>(stride) * height);
    // Writes the number byte by byte, lowest first, as the DIB format requires; this works
    // whatever the byte order or alignment of the machine.
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    // Planes and bits per pixel are 16-bit fields at offsets 12 and 14. Both values fit in the low
    // byte, and the high bytes are already 0.
    dib[12] = 1;
    dib[14] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = dib.data() + 40 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
            // Pixels are stored as blue, green, red. Blue stays at 255 while the other two grow
            // with x: at width 1000 they are 0 at the left edge, 127 at x = 500 and 254 in the
            // last column.
            p[0] = 255;
            p[1] = p[2] = static_cast<uint8_t>(255 * x / width);
        }
    CBinary picture;
    picture.Assign(dib.data(), static_cast<int>(dib.size()));
    return picture;
}

int ShowImages(CGWnd* main)
{
    // The dialog works with a table of 64 slots, passed as a bare pointer and a count. The size
    // here and the counts given to the constructor and to GetImages must agree, or the access
    // would run past the vector.
    std::vector<LVImage> table(64);
    table[0].name = "Логотип";
    table[0].picture = SamplePicture(1000, 100);
    table[0].stretch = 1;
    table[1].name = "Изображение из ячейки";
    table[1].pictureFromCell = 1;
    Shown<CR_Images> d(main, table.data(), 64);
    const INT_PTR r = d.DoModal();
    Print("Список рисунков", r);
    if (r == IDOK) {
        d.GetImages(table.data(), 64);
        // Unused slots have an empty name and are skipped, but the printed number is still the
        // slot's own index in the table.
        for (size_t i = 0; i < table.size(); ++i)
            if (!table[i].name.IsEmpty())
                PrintText("  %zu %s режим %d, %d байт\n", i, table[i].name.GetText(), table[i].stretch,
                          table[i].picture.GetLength());
    }
    return r == -1;
}

int ShowPicker(CGWnd* main, int kind)
{
    Shown<CR_SelectObject> d(main, kind);
    const INT_PTR r = d.DoModal();
    Print("Выбор понятия/функции", r);
    if (r == IDOK)
        PrintText("%s\n", d.m_result.GetText());
    return r == -1;
}

// Shared by the card dialogs, each of which must have a constructor taking the parent, the
// connection and a number. The connection is null when --connect was not given or did not succeed.
// The title is a parameter because it differs for each card type.
template <class Card>
int ShowCard(CGWnd* main, const char* title)
{
    Shown<Card> d(main, g_host.Connection(), 0);
    const INT_PTR r = d.DoModal();
    Print(title, r);
    if (r == IDOK)
        PrintText("новая строка %d\n", d.Identity());
    return r == -1;
}

// std::function lets one table hold both plain Show functions and lambdas that fix the extra
// arguments, such as the picker's kind.
struct Entry {
    const char* name;
    const char* title;
    std::function<int(CGWnd*)> show;
};

const std::vector<Entry>& Dialogs()
{
    // Built at the first call and kept until the program ends, so the pointer to an entry that
    // main takes from it stays valid.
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
        {"params", "Параметры отчета, список параметров (CR_ReportParams)", ShowParams},
        {"source", "Источник значений параметра (CR_ParametersSource)", ShowSource},
        {"links", "Отчеты и SQL запросы связанные с ячейкой (CR_CellReports)", ShowLinks},
        {"extras", "Прочие параметры (CR_ExtendedCP)", ShowExtras},
        {"groupings", "Группировка данных (CR_DataGrouping)", ShowGroupings},
        {"conditions", "Условия вывода ячеек (CR_PrintExpression)", ShowConditions},
        {"variables", "Переменные (CR_DataVariable)", ShowVariables},
        {"variable", "Переменная (CR_VariableProperties)", ShowVariable},
        {"formats", "Форматы вывода данных (CR_DataFormat)", ShowFormats},
        {"format", "Корректировка формата вывода данных (CR_EditDataFormat)", ShowFormatEditor},
        {"images", "Список рисунков (CR_Images)", ShowImages},
        {"sections", "Добавление / удаление секций (CR_DataSection)", ShowSections},
        {"section", "Параметры секции (CR_SectionProperties)", ShowSection},
        {"pagebreak", "Параметры разрыва страницы (CR_PageBreakSettings)",
         [](CGWnd* m) { return ShowPageBreak(m, false); }},
        {"pagebreak-section", "Параметры разрыва страницы из секции (без текста и условия)",
         [](CGWnd* m) { return ShowPageBreak(m, true); }},
        {"picker", "Выбор понятия (CR_SelectObject)", [](CGWnd* m) { return ShowPicker(m, 0); }},
        {"picker-functions", "Выбор функции (CR_SelectObject)", [](CGWnd* m) { return ShowPicker(m, 1); }},
        {"picker-objects", "Выбор объекта (CR_SelectObject)", [](CGWnd* m) { return ShowPicker(m, 2); }},
        {"concept", "Карточка понятия (CR_EditConcept, нужен --connect)",
         [](CGWnd* m) { return ShowCard<CR_EditConcept>(m, "Карточка понятия"); }},
        {"function", "Карточка функции (CR_EditFunction, нужен --connect)",
         [](CGWnd* m) { return ShowCard<CR_EditFunction>(m, "Карточка описания функции пользователя"); }},
        {"class", "Карточка описания класса объектов (CR_EditClass, нужен --connect)",
         [](CGWnd* m) { return ShowCard<CR_EditClass>(m, "Карточка описания класса объектов"); }},
    };
    return dialogs;
}

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    // The dialog name has to be the first argument. If an option stands there instead, name is
    // null and the list of dialogs is printed.
    const char* name = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    if (!name || HasExampleOption(argc, argv, "--list")) {
        PrintText("designerdialogs NAME [--png FILE] [--seconds N], NAME one of:\n");
        for (const Entry& e : Dialogs())
            PrintText("  %-12s %s\n", e.name, e.title);
        return name ? 0 : 2;
    }
    // The name is looked up before the display is opened, so a misspelt one ends with code 2
    // without needing a display.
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
        // A failed connection is reported but does not stop the program: the host then returns a
        // null connection, and dialogs that need no database still work. The error text is
        // converted from code page 1251 to UTF-8 for the terminal.
        if (!g_host.database.OpenEx(connect, kOpenNoOdbcDialog))
            std::fprintf(stderr, "designerdialogs: no connection: %s\n",
                         Cp1251ToUtf8(g_host.database.GetErrorText().GetText()).c_str());
    }
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    // The questions and hints of the dialogs as windows on the display.
    if (!options.png)
        UseWindowMessageBoxes();
    CGWinApp app;
    // The main window the dialogs centre over.
    MainWindow main;
    // In a --png run the main window is created without WS_VISIBLE; it still serves as parent of
    // the dialog and as target of the section messages.
    main.CreateEx(0, "Бланковар", WS_OVERLAPPEDWINDOW | (options.png ? 0 : WS_VISIBLE), 40, 40, 900, 680, nullptr, 0,
                  nullptr, nullptr);
    app.m_pMainWnd = &main;
    SetDialogHost(&g_host);
    if (options.seconds > 0)
        SetTimer(nullptr, 0, static_cast<UINT>(options.seconds) * 1000, [](HWND, UINT, UINT_PTR, DWORD) {
            // The timer repeats every N seconds, since nothing stops it, and each tick cancels
            // whichever window is active. If a nested dialog is on top, it is closed first and the
            // one below it at a later tick.
            if (HWND active = GetActiveWindow())
                PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
        });
    const int failed = entry->show(&main);
    // Cleanup runs in reverse: the host is withdrawn and the application lets go of the main
    // window before that window is destroyed, and the display is closed last because destroying a
    // window still needs it.
    SetDialogHost(nullptr);
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
    g_host.database.Close();
    CloseX11Display();
    return failed;
}

/*
 * Edits a report's sheet, margins, printing options, texts and parameters in a dialog with two tab
 * pages. OnInitDialog creates the controls and attaches them to their pages, DoDataExchange
 * carries values between members and controls, and OnCommand and OnNotify answer the user. m_marks
 * records which groups of settings were touched, while m_loading keeps changes made by the code
 * out of it. Vectors own most controls, and the raw pointers beside them serve later access.
 * Labels, group frames and the sample sheet are painted in OnDraw, so a change to them needs a
 * repaint.
 */
#include "report/report_settings.h"

#include <algorithm>
#include <cstdlib>

#include "core/odbc/database.h"
#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/enter_text.h"
#include "report/report_params_dialog.h"
#include "report/template_model.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/static.h"
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"
#include "ui/framework/menuitems.h"

namespace {
// Ids for attaching controls to pages, not positions: GetCurSel counts from 0, so kMainTab is the
// page at position 0.
constexpr int kMainTab = 1, kPrintTab = 2;
// The sample sheet: its centre and the area repainted with it.
constexpr POINT kSampleCentre{104, 157};
// Lies inside the sample group's frame, so repainting the sheet alone leaves the frame and its
// caption untouched.
constexpr RECT kSampleArea{14, 44, 194, 255};
// Left, right, top, bottom: the same order as m_borders, m_margins and the control ids, which
// share one index.
const char* const kSideNames[4] = {"Левая", "Правая", "Верхняя", "Нижняя"};
const char* const kMarginNames[4] = {"Левое", "Правое", "Верхнее", "Нижнее"};

}  // namespace

// Removes the rows of the current login and those stored for any user of this workstation. The
// report name is escaped and joined to the prefix, so a report called Sales matches
// prop_='RPTPRNPARAMS:Sales'.
std::string DeletePrintSettingsSql(const char* reportName)
{
    return std::string("DELETE FROM userpropex WHERE user_ IN (SUSER_SNAME(), HOST_NAME()+'\\ANYUSER') AND "
                       "prop_='RPTPRNPARAMS:") +
           static_cast<const char*>(SqlEscapeText(reportName, 230)) + "'";
}

// Sizes are in hundredths of a millimetre, upright: A4 is 21000 by 29700. The position in the
// table is also the row in the paper box and the number stored in m_printPaper, and other methods
// test for 0 to 10, so a change of order or length reaches them too.
const std::vector<CR_ReportSettings::Paper>& CR_ReportSettings::Papers()
{
    static const std::vector<Paper> papers = {
        {"A4", 21000, 29700},           {"A3", 29700, 42000},        {"A5", 14800, 21000},
        {"A6", 10500, 14800},           {"B5", 18200, 25700},        {"Envelope Monarch", 9840, 19050},
        {"Envelope #10", 10480, 24130}, {"Note", 21590, 27940},      {"Letter", 21590, 27940},
        {"Legal", 21590, 35560},        {"Executive", 18410, 26670},
    };
    return papers;
}

// Scales by the longer side, aiming at 160 pixels across or 174 down. Upright A4 gives 29700 / 174
// = 170 and a sheet of 123 by 174; turned, it gives 29700 / 160 = 185 and 160 by 113. The lower
// limit of 1 keeps an empty or tiny size from causing a division by zero.
int CR_ReportSettings::SampleDivisor(int drawnWidth, int drawnHeight)
{
    const int d = drawnWidth > drawnHeight ? drawnWidth / 160 : drawnHeight / 174;
    return std::max(1, d);
}

CG_BEGIN_MESSAGE_MAP(CR_ReportSettings, CGDialog)
CG_END_MESSAGE_MAP()

CR_ReportSettings::CR_ReportSettings(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Параметры отчета"), kTemplateId), parent)
{}

CR_ReportSettings::~CR_ReportSettings()
{
    // Destroys the window while the control objects still exist, since the members are released
    // after this body.
    DestroyWindow();
}

// Takes deep copies, so edits here do not reach the caller's parameters; null entries are skipped.
void CR_ReportSettings::SetParams(const std::vector<std::unique_ptr<ReportParam>>& params, int32_t counter)
{
    m_params.clear();
    for (const auto& p : params)
        if (p)
            m_params.push_back(CopyReportParam(*p));
    m_paramCounter = counter;
}

// The control travels as an untyped pointer, so kind has to name what it really points to: a
// window, a label or a group box.
void CR_ReportSettings::LinkToTab(int tab, int kind, void* control)
{
    m_tabs->AttachItem(tab, CTabItem{kind, control, "", true});
}

// m_boxes keeps ownership and the caller gets a plain pointer. Integer fields also receive a
// number format and an input mask; the others take free text.
CCTextBox* CR_ReportSettings::Box(int id, int x, int y, int width, int tab, bool integer)
{
    m_boxes.push_back(MakeDialogTextBox(this, id, x, y, width));
    CCTextBox* box = m_boxes.back().get();
    if (integer) {
        box->SetFormat(kTextBoxInteger, 10, 0, 2);
        box->SetInputMask("K");
    }
    LinkToTab(tab, CTabItem::kWindow, box);
    return box;
}

// A label is painted by OnDraw and is no child window, so EnableWindow cannot grey it; SetFlag is
// used for that instead.
CStatic* CR_ReportSettings::Label(const char* text, int x, int y, int width, int tab)
{
    CGFontInfo font;
    font.Set("MS Sans Serif", 8, false, false, false, false, RUSSIAN_CHARSET);
    m_labels.push_back(std::make_unique<CStatic>(text, x, y, false, 5, width, 20, &font, this));
    CStatic* label = m_labels.back().get();
    LinkToTab(tab, CTabItem::kLabel, label);
    return label;
}

CGroupBox* CR_ReportSettings::Group(const char* text, const RECT& r, int tab)
{
    m_groups.push_back(std::make_unique<CGroupBox>(text, r, this));
    CGroupBox* group = m_groups.back().get();
    LinkToTab(tab, CTabItem::kGroupBox, group);
    return group;
}

BOOL CR_ReportSettings::OnInitDialog()
{
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // Adds the frame's thickness to the wanted client size, because PlaceDialog is given outer
    // dimensions.
    PlaceDialog(m_hWnd, window.right - window.left - client.right + kClientWidth,
                window.bottom - window.top - client.bottom + kClientHeight);
    const int w = kClientWidth, h = kClientHeight;

    m_tabs = std::make_unique<CTabCtrl>();
    m_tabs->CreateTabs(this, kTabsId);
    m_tabs->MoveWindow(5, 5, w - 10, 28);
    m_tabs->AddTab(kMainTab, "Основные параметы", "Настройка основных параметров отчета");
    m_tabs->AddTab(kPrintTab, "Настройки печати", "Настройка параметров печати отчета");
    m_tabs->SetCurSel(0, true, true);

    // Page 1: the sheet.
    Group(" Образец ", RECT{10, 35, 198, 262}, kMainTab);
    Group(" Размер печатного листа ", RECT{205, 35, 610, 130}, kMainTab);
    Label("Размер листа", 215, 53, 100, kMainTab);
    m_paperBox = MakeDialogCombo(this, kPaperId, 320, 50, 165, 23);
    // Rows follow the table, so row numbers equal paper positions. "Custom" comes after them as
    // row 11, just outside the range ChoosePaper treats as a known paper.
    for (const Paper& p : Papers())
        AddComboRow(*m_paperBox, p.name);
    AddComboRow(*m_paperBox, "Custom");
    LinkToTab(kMainTab, CTabItem::kWindow, m_paperBox.get());
    Label("Ширина", 215, 88, 60, kMainTab);
    Box(kWidthId, 275, 85, 70, kMainTab, true);
    Label("Высота", 355, 88, 60, kMainTab);
    Box(kHeightId, 415, 85, 70, kMainTab, true);
    Label("Ориентация", 500, 45, 100, kMainTab);
    m_buttons.push_back(MakeDialogRadio(this, kPortraitId, "Книжная", 1, 500, 65, 105, 26));
    m_portraitButton = m_buttons.back().get();
    m_buttons.push_back(MakeDialogRadio(this, kLandscapeId, "Альбомная", 1, 500, 94, 115, 26));
    m_landscapeButton = m_buttons.back().get();
    LinkToTab(kMainTab, CTabItem::kWindow, m_portraitButton);
    LinkToTab(kMainTab, CTabItem::kWindow, m_landscapeButton);
    Group(" Ширина границы листа (0 - нет границы) ", RECT{205, 135, 610, 195}, kMainTab);
    Group(" Поля ", RECT{205, 200, 610, 262}, kMainTab);
    // Four columns 99 pixels apart, with labels at x = 215, 314, 413 and 512. The ids are formed
    // by adding i, so each group needs four consecutive ids.
    for (int i = 0; i < 4; ++i) {
        Label(kSideNames[i], 215 + 99 * i, 160, 52, kMainTab);
        Box(kBorderIds + i, 267 + 99 * i, 157, 42, kMainTab, true);
        Label(kMarginNames[i], 215 + 99 * i, 225, 52, kMainTab);
        Box(kMarginIds + i, 267 + 99 * i, 222, 42, kMainTab, true);
    }
    Group(" Прочее ", RECT{10, 268, 610, 400}, kMainTab);
    // These labels are also remembered in m_otherLabels, so that report mode can grey them along
    // with their fields.
    m_otherLabels.push_back(Label("Шаг сетки", 20, 290, 105, kMainTab));
    Box(kGridId, 130, 287, 60, kMainTab, true);
    m_otherLabels.push_back(Label("Представление ", 220, 290, 105, kMainTab));
    m_viewBox = MakeDialogCombo(this, kViewId, 330, 287, 270, 23);
    m_otherLabels.push_back(Label("Наименование ", 20, 325, 105, kMainTab));
    Box(kNameId, 130, 322, 470, kMainTab, false);
    m_otherLabels.push_back(Label("Соединение ", 20, 360, 105, kMainTab));
    m_connectionBox = MakeDialogCombo(this, kConnectionId, 130, 357, 220, 23);
    for (auto [combo, kind] : {std::pair{m_viewBox.get(), 3}, std::pair{m_connectionBox.get(), 8}}) {
        for (const PickerEntry& e : DialogHost().PickerList(kind))
            AddComboRow(*combo, e.text);
        // A blank last row lets the user choose no view or no connection.
        AddComboRow(*combo, "");
        LinkToTab(kMainTab, CTabItem::kWindow, combo);
    }
    Label("Имя файла шаблона ", 20, 415, 140, kMainTab);
    Box(kFileId, 160, 412, 440, kMainTab, false);
    Label("Имя листа в файле ", 20, 445, 140, kMainTab);
    Box(kSheetId, 160, 442, 220, kMainTab, false);

    // Page 2: printing.
    Group(" Параметры печати ", RECT{10, 35, 610, 235}, kPrintTab);
    Label("Тип листа", 20, 60, 300, kPrintTab);
    Box(kPrintPaperId, 330, 57, 60, kPrintTab, true);
    Label("Количество страниц в одном задании на печать", 20, 90, 300, kPrintTab);
    Box(kPagesInJobId, 330, 87, 60, kPrintTab, true);
    m_buttons.push_back(MakeDialogCheckBox(this, kSavePrintId, "Сохранять настройки печати",
                                           "Сохранять настройки печати в параметрах пользователя", 20, 120, 300, 27,
                                           false));
    LinkToTab(kPrintTab, CTabItem::kWindow, m_buttons.back().get());
    m_buttons.push_back(MakeDialogButton(this, kDeletePrintId, "Удалить настройки печати",
                                         "Удалить, сохраненные в параметрах пользователя, настройки печати", -1, 330,
                                         118, 220, 29));
    LinkToTab(kPrintTab, CTabItem::kWindow, m_buttons.back().get());
    m_buttons.push_back(MakeDialogCheckBox(this, kFitId, "Разместить не более чем на",
                                           "Автоматически масштабировать отчет при печати.", 20, 155, 230, 27, false));
    m_fitBox = m_buttons.back().get();
    LinkToTab(kPrintTab, CTabItem::kWindow, m_fitBox);
    Box(kAcrossId, 255, 157, 40, kPrintTab, true);
    m_acrossLabel = Label("стр. в ширину и", 300, 160, 105, kPrintTab);
    Box(kDownId, 410, 157, 40, kPrintTab, true);
    m_downLabel = Label("стр. в высоту", 455, 160, 100, kPrintTab);
    m_buttons.push_back(MakeDialogCheckBox(
        this, kAsPictureId, "Выводить на печать как изображение",
        "Выводить каждую страницу отчет на печать, как картинку, а не как отдельные элементы отчета.", 20, 190, 350, 27,
        false));
    LinkToTab(kPrintTab, CTabItem::kWindow, m_buttons.back().get());

    // The bottom row.
    if (!m_reportMode) {
        m_buttons.push_back(MakeDialogButton(this, kTextsButton, "Текст входа в отчет",
                                             "Ввод текста выполняемого при входе в отчет", -1, 10, h - 37, 200, 29));
        CCButton* texts = m_buttons.back().get();
        texts->SetDropDownPart(true);
        const char* items[3] = {"Текст входа в отчет", "Текст выхода из отчета", "Текст интерактивных вычислений"};
        for (int i = 0; i < 3; ++i) {
            CGMenuItemSpec item;
            item.text = items[i];
            // Ids 1 to 3 come back as notification codes in OnNotify, which uses them to pick the
            // text; the order must match the array there.
            item.id = i + 1;
            texts->MenuItems().AddItem(item);
        }
        m_buttons.push_back(MakeDialogButton(this, kParamsButton, "Параметры отчета", "Ввод парметров отчета", -1, 215,
                                             h - 37, 160, 29));
    }
    m_buttons.push_back(
        MakeDialogButton(this, IDOK, "Ввести", "Записать параметры", kPictureOk, w - 96 - 100, h - 32, 96, 27));
    m_buttons.push_back(
        MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, w - 96, h - 32, 86, 27));

    // Set across the base initialisation, so that filling the controls does not count as an edit
    // by the user.
    m_loading = true;
    const BOOL result = CGDialog::OnInitDialog();
    // Width and height are typed only for a size of its own; "Прочее"
    // belongs to the template.
    const bool custom = m_paper < 0 || m_paper > 10;
    // Papers 0 to 10 bring their own dimensions, so typing is blocked for them. Row 11 ("Custom")
    // and -1 leave both fields open.
    for (int id : {kWidthId, kHeightId})
        ::EnableWindow(GetDlgItem(m_hWnd, id), custom);
    if (m_reportMode) {
        for (int id : {kGridId, kViewId, kNameId, kConnectionId})
            ::EnableWindow(GetDlgItem(m_hWnd, id), FALSE);
        for (CStatic* label : m_otherLabels)
            label->SetFlag(false);
    }
    // Runs after the base initialisation because it reads the state of the check box, not
    // m_fitToPages.
    UpdateFitEnabling();
    m_loading = false;
    // Starts with no marks, whatever the setup above may have raised.
    m_marks = Marks{};
    return result;
}

// Runs in both directions: m_bSaveAndValidate is false when members fill the controls and true
// when they are read back. It uses the controls without checking them, so OnInitDialog must have
// created them before the first exchange.
void CR_ReportSettings::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    if (!dx->m_bSaveAndValidate) {
        m_paperBox->SetCurSel(m_paper);
        m_viewBox->SelectString(m_mainView);
        m_connectionBox->SelectString(m_connection);
        m_portraitButton->SetChecked(m_landscape ? 0 : 1);
        m_landscapeButton->SetChecked(m_landscape ? 1 : 0);
    } else {
        // Stores the row itself: 11 for "Custom" and a negative number when nothing is selected.
        m_paper = m_paperBox->GetCurSel();
        m_mainView = m_viewBox->GetDisplayText();
        m_connection = m_connectionBox->GetDisplayText();
    }
    DDX_TextInt(dx, kWidthId, m_width);
    DDX_TextInt(dx, kHeightId, m_height);
    for (int i = 0; i < 4; ++i) {
        DDX_TextInt(dx, kBorderIds + i, m_borders[i]);
        DDX_TextInt(dx, kMarginIds + i, m_margins[i]);
    }
    DDX_TextInt(dx, kGridId, m_grid);
    DDX_Text(dx, kNameId, m_name);
    DDX_Text(dx, kFileId, m_fileName);
    DDX_Text(dx, kSheetId, m_sheetName);
    DDX_TextInt(dx, kPrintPaperId, m_printPaper);
    DDX_TextInt(dx, kPagesInJobId, m_pagesInJob);
    DDX_CheckBool(dx, kSavePrintId, m_savePrint);
    DDX_CheckBool(dx, kFitId, m_fitToPages);
    DDX_TextInt(dx, kAcrossId, m_pagesAcross);
    DDX_TextInt(dx, kDownId, m_pagesDown);
    DDX_CheckBool(dx, kAsPictureId, m_asPicture);
    if (dx->m_bSaveAndValidate) {
        // Both members come from the one button, so exactly one of them is 1 after reading.
        m_landscape = m_landscapeButton->IsChecked() ? 1 : 0;
        m_portrait = m_landscape ? 0 : 1;
    }
}

// Gives -1 while the tabs have not been created, so callers need no check of their own.
int CR_ReportSettings::CurrentTab() const
{
    return m_tabs ? m_tabs->GetCurSel() : -1;
}

void CR_ReportSettings::ShowTab(int index)
{
    // Labels and frames are painted by the dialog, so a successful page change has to redraw the
    // whole client area.
    if (m_tabs && m_tabs->SetCurSel(index))
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CR_ReportSettings::ChoosePaper(int position)
{
    // A custom size keeps the current numbers and just opens the fields for typing.
    if (position < 0 || position > 10) {
        for (int id : {kWidthId, kHeightId, kPrintPaperId})
            ::EnableWindow(GetDlgItem(m_hWnd, id), TRUE);
        return;
    }
    for (int id : {kWidthId, kHeightId, kPrintPaperId})
        ::EnableWindow(GetDlgItem(m_hWnd, id), FALSE);
    // Copies the paper's dimensions and its position. Choosing row 1, A3, sets 29700 by 42000 and
    // print paper 1.
    const Paper& paper = Papers()[static_cast<size_t>(position)];
    m_width = paper.width;
    m_height = paper.height;
    m_printPaper = position;
    // SetDlgItemInt makes the edit fields report a change, which must not pass for typing. The
    // previous flag is put back rather than cleared, so a call made during loading does not end
    // the loading state early.
    const bool loading = m_loading;
    m_loading = true;
    SetDlgItemInt(m_hWnd, kWidthId, static_cast<UINT>(m_width), TRUE);
    SetDlgItemInt(m_hWnd, kHeightId, static_cast<UINT>(m_height), TRUE);
    SetDlgItemInt(m_hWnd, kPrintPaperId, static_cast<UINT>(m_printPaper), TRUE);
    m_loading = loading;
    RepaintSample();
}

// Width and height stay as entered; only the flag turns, and DrawSample swaps the sides.
void CR_ReportSettings::SetOrientation(bool landscape)
{
    // Marked before the comparison, so clicking the orientation already in force still counts as a
    // choice.
    m_marks.orientation = true;
    if ((m_landscape != 0) == landscape)
        return;
    m_landscape = landscape ? 1 : 0;
    m_portrait = landscape ? 0 : 1;
    m_portraitButton->SetChecked(m_portrait);
    m_landscapeButton->SetChecked(m_landscape);
    RepaintSample();
}

void CR_ReportSettings::UpdateFitEnabling()
{
    const bool on = m_fitBox && m_fitBox->IsChecked();
    for (int id : {kAcrossId, kDownId})
        ::EnableWindow(GetDlgItem(m_hWnd, id), on);
    for (CStatic* label : {m_acrossLabel, m_downLabel})
        if (label) {
            // Painted labels need the flag and a repaint of their own, whereas the two fields are
            // real windows and react to EnableWindow.
            label->SetFlag(on);
            label->Invalidate(false);
        }
}

void CR_ReportSettings::ReadNumber(int id, int& value)
{
    char text[32] = {};
    GetDlgItemTextA(m_hWnd, id, text, sizeof text);
    // Text that cannot be parsed as a number, an empty field for instance, counts as 0.
    if (!ParseDialogInt(text, &value))
        value = 0;
}

void CR_ReportSettings::RepaintSample()
{
    if (!m_hWnd)
        return;
    // Invalidates without erasing and then paints at once, so the sample follows the change
    // without waiting for the message queue.
    InvalidateRect(m_hWnd, &kSampleArea, FALSE);
    UpdateWindow(m_hWnd);
}

BOOL CR_ReportSettings::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == EN_CHANGE) {
        // Notifications raised while the code fills the fields are consumed without setting a
        // mark.
        if (!m_loading) {
            if (id == kGridId)
                m_marks.grid = true;
            else if (id == kWidthId || id == kHeightId)
                m_marks.size = true;
            else if (id >= kMarginIds && id < kMarginIds + 4)
                m_marks.margins = true;
            else if (id == kNameId)
                m_marks.name = true;
            else if (id == kFileId)
                m_marks.file = true;
            else if (id == kSheetId)
                m_marks.sheet = true;
        }
        return TRUE;
    }
    if (code == EN_KILLFOCUS) {
        // The members and the sample are refreshed when the field is left, so half-typed numbers
        // are not drawn. Both dimensions are read again because the drawing scale depends on the
        // pair.
        if (id == kWidthId || id == kHeightId) {
            ReadNumber(kWidthId, m_width);
            ReadNumber(kHeightId, m_height);
            RepaintSample();
        } else if (id >= kMarginIds && id < kMarginIds + 4) {
            for (int i = 0; i < 4; ++i)
                ReadNumber(kMarginIds + i, m_margins[i]);
            RepaintSample();
        }
        return TRUE;
    }
    if (code == CBN_SELCHANGE) {
        if (id == kPaperId)
            ChoosePaper(m_paperBox->GetCurSel());
        else if (id == kViewId && !m_loading)
            m_marks.view = true;
        else if (id == kConnectionId && !m_loading)
            m_marks.connection = true;
        return TRUE;
    }
    // Code 0 is a plain click, the one case the switch below handles.
    if (code != 0)
        return CGDialog::OnCommand(wParam, lParam);
    switch (id) {
    case kPortraitId: SetOrientation(false); return TRUE;
    case kLandscapeId: SetOrientation(true); return TRUE;
    case kFitId: UpdateFitEnabling(); return TRUE;
    case kDeletePrintId: DeletePrintSettings(); return TRUE;
    // A click on the button itself edits the entry text; the menu part arrives through OnNotify.
    case kTextsButton: EditText(m_entryText); return TRUE;
    case kParamsButton:
        // OK in the parameter dialog sets the mark even if nothing was changed there.
        if (EditParams())
            m_marks.params = true;
        return TRUE;
    default: return CGDialog::OnCommand(wParam, lParam);
    }
}

BOOL CR_ReportSettings::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The code is the menu item's id, checked for 1 to 3 before it becomes the index 0 to 2 below.
    // Code 2, for example, edits the exit text.
    if (header && static_cast<int>(wParam) == kTextsButton && header->code >= 1 && header->code <= 3) {
        CString* texts[3] = {&m_entryText, &m_exitText, &m_interactiveText};
        EditText(*texts[header->code - 1]);
        return TRUE;
    }
    // Any notification from the tabs repaints the client area, since the page's labels and frames
    // are drawn by OnDraw.
    if (header && static_cast<int>(wParam) == kTabsId) {
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return TRUE;
    }
    return CGDialog::OnNotify(wParam, lParam, result);
}

bool CR_ReportSettings::EditText(CString& text)
{
    CR_EnterText editor(this);
    // The editor works on its own text, so cancelling leaves the caller's string as it was.
    editor.m_text = text;
    if (editor.DoModal() != IDOK)
        return false;
    text = editor.m_text;
    return true;
}

bool CR_ReportSettings::EditParams()
{
    CR_ReportParams dialog(this);
    dialog.SetParams(m_params);
    if (dialog.DoModal() != IDOK)
        return false;
    // GetParams empties m_params before refilling it with fresh copies, so pointers to the old
    // parameters are no longer valid after this.
    dialog.GetParams(m_params);
    return true;
}

void CR_ReportSettings::DeletePrintSettings()
{
    // Reads the name from the field, so a name typed but not yet stored in m_name is the one used.
    // Without the field or a connection nothing happens.
    HWND nameBox = GetDlgItem(m_hWnd, kNameId);
    CDatabase* database = DialogHost().Connection();
    if (!nameBox || !database)
        return;
    const int length = GetWindowTextLengthA(nameBox);
    // One extra byte for the terminating zero; c_str() below then yields the text up to that zero.
    std::string name(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(nameBox, name.data(), length + 1);
    // A failure goes to the application's log; the user is told nothing.
    database->ExecuteSQL(DeletePrintSettingsSql(name.c_str()).c_str());
}

void CR_ReportSettings::DrawSample(HDC dc)
{
    const bool landscape = m_landscape != 0;
    // The stored dimensions describe the upright sheet, so they trade places when it lies on its
    // side.
    int width = landscape ? m_height : m_width, height = landscape ? m_width : m_height;
    const int d = SampleDivisor(width, height);
    width /= d;
    height /= d;
    // The far edges are the near ones plus the full size, so an odd size loses no pixel to
    // halving. Upright A4, 123 by 174, runs from x = 104 - 61 = 43 to 166 and from y = 70 to 244.
    const RECT sheet{kSampleCentre.x - width / 2, kSampleCentre.y - height / 2, kSampleCentre.x - width / 2 + width,
                     kSampleCentre.y - height / 2 + height};
    HBRUSH paper = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &sheet, paper);
    DeleteObject(paper);
    // The margins as a dotted rectangle, turned with the sheet.
    const int left = landscape ? m_margins[3] : m_margins[0], top = landscape ? m_margins[0] : m_margins[2];
    const int right = landscape ? m_margins[2] : m_margins[1], bottom = landscape ? m_margins[1] : m_margins[3];
    const int saved = SaveDC(dc);
    // Keeps the dotted lines on the sheet even when a margin is larger than the paper.
    IntersectClipRect(dc, sheet.left, sheet.top, sheet.right, sheet.bottom);
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, dotted);
    // The hollow brush leaves the paper colour visible inside the rectangle.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Margins shrink by the same divisor as the sheet: 2000 on A4, with d = 170, is drawn 11
    // pixels in.
    Rectangle(dc, sheet.left + left / d, sheet.top + top / d, sheet.right - right / d, sheet.bottom - bottom / d);
    // The old brush and pen go back first, because a pen still selected into a device context must
    // not be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(dotted);
    RestoreDC(dc, saved);
}

void CR_ReportSettings::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    for (auto& group : m_groups)
        group->Draw(h);
    for (auto& label : m_labels)
        label->Draw(h);
    // The sample belongs to the first page and is drawn after the frames and labels, over the
    // background filled above.
    if (CurrentTab() == 0)
        DrawSample(h);
    DrawClientBorder(h, 6);
}

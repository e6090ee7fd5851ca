/*
 * Edits the paper, orientation, borders, margins and texts of one page break in a dialog that also
 * draws a sample sheet. Load fills two pages, the break's own and the one in force before it;
 * DoDataExchange moves the own page to and from the controls, and Store writes it back into a
 * break. Paper 0 stands for a break without a page of its own: the controls are then disabled and
 * show the previous page. Widths and heights are held unturned, and the orientation flag turns
 * them only for drawing and storing.
 */
#include "report/page_break_settings.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/msgbox.h"
#include "report/expression_entry.h"
#include "report/template_model.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"
#include "ui/listview/lvtypes.h"

namespace {

// Lies inside the first frame below, so a change of size or margins repaints the sheet without
// touching the captions and controls around it.
constexpr RECT kSampleArea{14, 24, 194, 300};

// The frames: caption and rectangle.
const struct {
    const char* caption;
    RECT place;
} kFrames[] = {
    {" Образец ", {14, 14, 194, 314}},
    {" Размер бумаги ", {206, 14, 604, 122}},
    {" Ширина границы листа (0 - нет границы) ", {206, 128, 604, 218}},
    {" Поля ", {206, 224, 604, 314}},
};

}  // namespace

CG_BEGIN_MESSAGE_MAP(CR_PageBreakSettings, CGDialog)
CG_END_MESSAGE_MAP()

RECT CR_PageBreakSettings::SampleRect(int width, int height, bool landscape, int* scale)
{
    // The caller passes the unturned size; the swap affects only these local copies.
    if (landscape)
        std::swap(width, height);
    // One whole divisor serves both directions, so the sheet keeps its proportions. The 1 keeps a
    // small or zero size from dividing by zero. A portrait 2100 by 2970 gives max(12, 13, 1) = 13,
    // hence a sheet of 161 by 228.
    const int s = std::max({height / 243, width / 160, 1});
    if (scale)
        *scale = s;
    const int w = width / s, h = height / s;
    // Centred on (103, 168). The far edges are the near ones plus the full size, so an odd size
    // loses no pixel to halving: a width of 161 runs from 23 to 184.
    return RECT{103 - w / 2, 168 - h / 2, 103 - w / 2 + w, 168 - h / 2 + h};
}

// Takes a row of the paper list, where row 0 means no paper, hence the minus 1 for PaperInfo. For
// any row outside the named papers it returns false and leaves both outputs untouched.
bool CR_PageBreakSettings::StandardSize(int paper, int* width, int* height)
{
    if (paper < 1 || paper > kNamedPaperTypes)
        return false;
    const LVPaper& p = PaperInfo(paper - 1);
    *width = p.width;
    *height = p.height;
    return true;
}

// The comma expression registers the template before the base constructor receives its id.
CR_PageBreakSettings::CR_PageBreakSettings(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Параметры разрыва страницы"), kTemplateId), parent)
{
    const struct {
        const char* text;
        int x, y, width;
    } labels[] = {
        {"Размер бумаги:", 216, 34, 110}, {"Ширина:", 216, 61, 110},  {"Высота:", 216, 88, 110},
        {"Ориентация:", 472, 34, 110},    {"Левая:", 216, 148, 110},  {"Правая:", 390, 148, 70},
        {"Верхняя:", 216, 178, 110},      {"Нижняя:", 390, 178, 70},  {"Левое:", 216, 244, 70},
        {"Правое:", 390, 244, 70},        {"Верхнее:", 216, 274, 70}, {"Нижнее:", 390, 274, 70},
    };
    for (const auto& l : labels)
        m_labels.push_back({l.text, RECT{l.x, l.y, l.x + l.width, l.y + 20}, 9});
}

CR_PageBreakSettings::~CR_PageBreakSettings()
{
    // Runs while the control members still exist, since they are destroyed only after this body.
    DestroyWindow();
}

void CR_PageBreakSettings::Load(const LVPageBreak& s, const LVPageBreak& report)
{
    // A break stores its size as turned, the dialog holds it unturned: a landscape 297 by 210
    // becomes 210 by 297 here. The paper type moves up by one to match the list rows, so a stored
    // -1 becomes row 0.
    const auto fill = [](Page& page, const LVPageBreak& from) {
        page.paper = from.paperType + 1;
        page.landscape = from.orientation == 1;
        page.portrait = !page.landscape;
        page.width = from.paperWidth;
        page.height = from.paperHeight;
        if (page.landscape)
            std::swap(page.width, page.height);
        for (int i = 0; i < 4; ++i) {
            page.borders[i] = from.borders[i];
            page.margins[i] = from.margins[i];
        }
    };
    fill(m_page, s);
    fill(m_previous, report);
    m_text = s.text;
    m_condition = s.condition;
}

// The inverse of Load: the size is turned back for landscape and row 0 becomes paper type -1. With
// the texts hidden, the break's text and condition stay as they were.
void CR_PageBreakSettings::Store(LVPageBreak& s) const
{
    s.paperType = m_page.paper - 1;
    s.orientation = m_page.landscape ? 1 : 0;
    s.paperWidth = m_page.landscape ? m_page.height : m_page.width;
    s.paperHeight = m_page.landscape ? m_page.width : m_page.height;
    for (int i = 0; i < 4; ++i) {
        s.borders[i] = m_page.borders[i];
        s.margins[i] = m_page.margins[i];
    }
    if (!m_hideTexts) {
        s.text = m_text;
        s.condition = m_condition;
    }
}

BOOL CR_PageBreakSettings::OnInitDialog()
{
    PlaceDialog(m_hWnd, 620, 400);
    m_paperList = MakeDialogCombo(this, kPaperId, 326, 33, 120, 23);
    AddComboRow(*m_paperList, "не выбран");
    // Row 0 is taken by the "no paper" entry, so paper type n sits in row n + 1.
    for (int paper = 0; paper < kPaperTypes; ++paper)
        AddComboRow(*m_paperList, PaperInfo(paper).name);
    // Width and height must stay the first two entries, because ApplyPaper reaches them as
    // m_boxes[0] and m_boxes[1]. The four border and margin ids run left, right, top, bottom, the
    // order of the arrays in Page.
    const struct {
        int id, x, y, width;
    } boxes[] = {
        {kWidthId, 326, 60, 120},       {kHeightId, 326, 87, 120},      {kBorderIds, 326, 147, 50},
        {kBorderIds + 1, 460, 147, 50}, {kBorderIds + 2, 326, 177, 50}, {kBorderIds + 3, 460, 177, 50},
        {kMarginIds, 326, 242, 50},     {kMarginIds + 1, 460, 242, 50}, {kMarginIds + 2, 326, 272, 50},
        {kMarginIds + 3, 460, 272, 50},
    };
    for (const auto& b : boxes) {
        m_boxes.push_back(MakeDialogTextBox(this, b.id, b.x, b.y, b.width));
        if (b.id != kWidthId && b.id != kHeightId)
            m_boxes.back()->SetFormat(kTextBoxInteger, 4, 0, 1);
    }
    m_buttons.push_back(MakeDialogRadio(this, kPortraitId, "Книжная", 1, 472, 60, 120, 27));
    m_portraitButton = m_buttons.back().get();
    m_buttons.push_back(MakeDialogRadio(this, kLandscapeId, "Альбомная", 1, 472, 87, 120, 27));
    m_landscapeButton = m_buttons.back().get();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_buttons.push_back(MakeDialogCheckBox(this, kCurrentId, "Текущие настройки",
                                           "Использовать настройки предыдущего#разрыва страницы или отчета", 14,
                                           client.bottom - 37, 170, 27, false));
    m_currentBox = m_buttons.back().get();
    if (!m_hideTexts) {
        m_buttons.push_back(MakeDialogButton(this, kConditionId, "Условие",
                                             "Ввести / изменить условие вывода разрыва страницы", -1,
                                             client.right - 345, client.bottom - 37, 76, 27));
        m_buttons.push_back(MakeDialogButton(this, kTextId, "Текст", "Ввести / изменить исполняемый текст", 128,
                                             client.right - 265, client.bottom - 37, 76, 27));
    }
    m_buttons.push_back(MakeDialogButton(this, IDOK, "Ввести", "Записать параметры", kPictureOk, client.right - 185,
                                         client.bottom - 37, 86, 27));
    m_buttons.push_back(MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel,
                                         client.right - 96, client.bottom - 37, 86, 27));
    // Called last because DoDataExchange uses the list, the radio buttons and the check box
    // through pointers it does not test.
    return CGDialog::OnInitDialog();
}

void CR_PageBreakSettings::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    if (dx->m_bSaveAndValidate) {
        m_current = m_currentBox->IsChecked() ? 1 : 0;
        // With the previous settings in force the controls only show them:
        // the break keeps no page of its own.
        if (m_current) {
            // Store turns this into paper type -1, which Load reads back as 0, so the check box
            // comes up checked the next time.
            m_page.paper = 0;
            return;
        }
        m_page.portrait = m_portraitButton->IsChecked() ? 1 : 0;
        m_page.landscape = m_landscapeButton->IsChecked() ? 1 : 0;
        // A list without a selection reports a negative row, which counts as row 0.
        m_page.paper = std::max(0, m_paperList->GetCurSel());
        DDX_TextInt(dx, kWidthId, m_page.width);
        DDX_TextInt(dx, kHeightId, m_page.height);
        for (int i = 0; i < 4; ++i) {
            DDX_TextInt(dx, kBorderIds + i, m_page.borders[i]);
            DDX_TextInt(dx, kMarginIds + i, m_page.margins[i]);
        }
        return;
    }
    // Set before ApplyCurrent on purpose: that method then sees no change of state and skips
    // ReadControls, which would otherwise overwrite m_page with the still unfilled controls.
    m_current = m_page.paper == 0 ? 1 : 0;
    m_currentBox->SetChecked(m_current);
    ApplyCurrent();
}

// Saves the user's entries into m_page just before ApplyCurrent shows the previous page over them.
// If the list stood on row 0, clearing the box later starts from the previous page instead.
void CR_PageBreakSettings::ReadControls()
{
    m_page.portrait = m_portraitButton->IsChecked() ? 1 : 0;
    m_page.landscape = m_landscapeButton->IsChecked() ? 1 : 0;
    m_page.paper = std::max(0, m_paperList->GetCurSel());
    m_page.width = ReadBox(kWidthId);
    m_page.height = ReadBox(kHeightId);
    for (int i = 0; i < 4; ++i) {
        m_page.borders[i] = ReadBox(kBorderIds + i);
        m_page.margins[i] = ReadBox(kMarginIds + i);
    }
}

void CR_PageBreakSettings::ShowPage(const Page& p)
{
    // A paper number outside the list's range is shown as row 0.
    m_paperList->SetCurSel(p.paper >= 0 && p.paper <= kCustomPaper ? p.paper : 0);
    SetBox(kWidthId, p.width);
    SetBox(kHeightId, p.height);
    for (int i = 0; i < 4; ++i) {
        SetBox(kBorderIds + i, p.borders[i]);
        SetBox(kMarginIds + i, p.margins[i]);
    }
    m_portraitButton->SetChecked(p.portrait);
    m_landscapeButton->SetChecked(p.landscape);
}

void CR_PageBreakSettings::SetBox(int id, int value)
{
    // An id without a text box behind it is passed over.
    if (auto* box = dynamic_cast<CCTextBox*>(CGWnd::FromHandle(GetDlgItem(m_hWnd, id))))
        box->SetText(std::to_string(value).c_str(), true);
}

int CR_PageBreakSettings::ReadBox(int id) const
{
    char text[32] = {};
    GetDlgItemTextA(m_hWnd, id, text, sizeof text);
    // Empty text or text that does not begin with a number reads as 0.
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

void CR_PageBreakSettings::RedrawSample()
{
    RECT area = kSampleArea;
    InvalidateRect(m_hWnd, &area, TRUE);
    // Paints at once through OnDraw instead of waiting for the next paint message.
    UpdateWindow(m_hWnd);
}

void CR_PageBreakSettings::ApplyCurrent()
{
    // Has to be read before the next line overwrites it; only the step from unchecked to checked
    // may save the controls.
    const bool wasCurrent = m_current != 0;
    m_current = m_currentBox->IsChecked() ? 1 : 0;
    const bool on = !m_current;
    m_paperList->EnableWindow(on);
    for (auto& box : m_boxes)
        box->EnableWindow(on);
    m_portraitButton->EnableWindow(on);
    m_landscapeButton->EnableWindow(on);
    // Labels are painted by OnDraw, not windows of their own, so the flag shows only after the
    // repaint at the end.
    for (DialogLabel& l : m_labels)
        l.enabled = on;
    if (m_current) {
        // What the user set here is kept for clearing the box again; the
        // controls show the settings in force before the break.
        if (!wasCurrent)
            ReadControls();
        // m_page is left alone here, so the user's own values survive while the previous ones are
        // on show.
        ShowPage(m_previous);
    } else {
        // A break without a page of its own starts from the previous one.
        if (m_page.paper <= 0)
            m_page = m_previous;
        ShowPage(m_page);
        // Must follow ShowPage and the enabling loop: it reads the row just selected and disables
        // width and height again for a named paper.
        ApplyPaper();
    }
    Invalidate();
}

// A named paper dictates the size, so its width and height are written to m_page and the boxes are
// locked. Another row unlocks them and keeps the numbers they hold. The chosen row itself reaches
// m_page.paper only through ReadControls or DoDataExchange.
void CR_PageBreakSettings::ApplyPaper()
{
    const int paper = m_paperList->GetCurSel();
    int width = 0, height = 0;
    if (StandardSize(paper, &width, &height)) {
        m_boxes[0]->EnableWindow(FALSE);
        m_boxes[1]->EnableWindow(FALSE);
        m_page.width = width;
        m_page.height = height;
        SetBox(kWidthId, width);
        SetBox(kHeightId, height);
        RedrawSample();
    } else if (!m_current) {
        m_boxes[0]->EnableWindow(TRUE);
        m_boxes[1]->EnableWindow(TRUE);
    }
}

void CR_PageBreakSettings::ReadSize()
{
    m_page.width = ReadBox(kWidthId);
    m_page.height = ReadBox(kHeightId);
    RedrawSample();
}

// Only the margins are read on leaving a box, since the sample does not draw the borders; those
// are collected by ReadControls or DoDataExchange.
void CR_PageBreakSettings::ReadMargins()
{
    for (int i = 0; i < 4; ++i)
        m_page.margins[i] = ReadBox(kMarginIds + i);
    RedrawSample();
}

// Width and height are not swapped here, as SampleRect and Store turn them by the flag. Both
// buttons are set explicitly so that exactly one is checked.
void CR_PageBreakSettings::SetOrientation(bool landscape)
{
    const bool changed = (m_page.landscape != 0) != landscape;
    m_page.landscape = landscape ? 1 : 0;
    m_page.portrait = landscape ? 0 : 1;
    m_landscapeButton->SetChecked(m_page.landscape);
    m_portraitButton->SetChecked(m_page.portrait);
    if (changed)
        RedrawSample();
}

bool CR_PageBreakSettings::EditText(CString& text, bool expression)
{
    std::unique_ptr<CR_EnterText> editor =
        expression ? std::make_unique<CR_EnterExpression>(this) : std::make_unique<CR_EnterText>(this);
    // The editor works on its own text, so anything but OK leaves the caller's string unchanged.
    editor->m_text = text;
    if (editor->DoModal() != IDOK)
        return false;
    text = editor->m_text;
    return true;
}

BOOL CR_PageBreakSettings::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Code 0 is a button click. ApplyCurrent only marks the window for repainting; RedrawSample
    // then forces the paint.
    if (id == kCurrentId && code == 0) {
        ApplyCurrent();
        RedrawSample();
        return TRUE;
    }
    if (id == kPaperId && code == CBN_SELENDOK) {
        ApplyPaper();
        return TRUE;
    }
    if ((id == kLandscapeId || id == kPortraitId) && code == 0) {
        SetOrientation(id == kLandscapeId);
        return TRUE;
    }
    if ((id == kWidthId || id == kHeightId) && code == EN_KILLFOCUS) {
        ReadSize();
        return TRUE;
    }
    if (id >= kMarginIds && id < kMarginIds + 4 && code == EN_KILLFOCUS) {
        ReadMargins();
        return TRUE;
    }
    if (id == kTextId && code == 0) {
        // The result stays in the dialog's member until Store copies it to a break.
        EditText(m_text, false);
        return TRUE;
    }
    if (id == kConditionId && code == 0) {
        EditText(m_condition, true);
        return TRUE;
    }
    return CGDialog::OnCommand(wParam, lParam);
}

void CR_PageBreakSettings::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    // With the previous settings in force no sheet is drawn and the sample frame stays empty.
    if (!m_current) {
        const bool landscape = m_page.landscape != 0;
        int scale = 1;
        const RECT page = SampleRect(m_page.width, m_page.height, landscape, &scale);
        HBRUSH paper = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        FillRect(h, &page, paper);
        DeleteObject(paper);
        // The sheet's edge, so it shows on a background of the same colour.
        HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        FrameRect(h, &page, edge);
        DeleteObject(edge);
        // Left, top, right, bottom insets; turned for landscape.
        const int* m = m_page.margins;
        // Landscape turns the sheet a quarter clockwise, so the left margin ends up on top and the
        // bottom one on the left. Margins of 10 left, 20 right, 30 top and 40 bottom give insets
        // 40, 10, 30, 20.
        const int insets[4] = {landscape ? m[3] : m[0], landscape ? m[0] : m[2], landscape ? m[2] : m[1],
                               landscape ? m[1] : m[3]};
        // GDI draws a dotted line only with a pen one unit wide.
        HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(h, pen);
        // Without the hollow brush Rectangle would fill the inside of the margins over the sheet.
        HGDIOBJ oldBrush = SelectObject(h, GetStockObject(NULL_BRUSH));
        Rectangle(h, page.left + insets[0] / scale, page.top + insets[1] / scale, page.right - insets[2] / scale,
                  page.bottom - insets[3] / scale);
        // The old objects go back first, because a pen must not be deleted while selected into a
        // device context.
        SelectObject(h, oldBrush);
        SelectObject(h, oldPen);
        DeleteObject(pen);
    }
    for (const auto& f : kFrames) {
        CGroupBox frame(f.caption, f.place, this);
        frame.Draw(h);
    }
    DrawDialogLabels(this, h, m_labels, true);
}

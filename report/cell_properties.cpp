/*
 * Builds, paints and reads back the cell format dialog. The caller fills the public values and
 * name lists before opening it; OnInitDialog makes the controls from those lists, and
 * DoDataExchange moves values between members and controls. User edits arrive in OnCommand, which
 * raises the matching flag in m_marks, while m_loading keeps the dialog's own filling from
 * counting as an edit. Borders, colours, the font and the results of the further dialogs go into
 * the members as soon as they are chosen, so the caller must check how the dialog closed before
 * using them. DrawBorders paints the sample and the style list from that same state.
 */
#include "report/cell_properties.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/kernel/msgbox.h"
#include "platform/kernel/muldiv.h"
#include "report/calculations_dialog.h"
#include "report/cell_reports_dialog.h"
#include "report/dialog_frame.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/commdlg.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"

namespace {
// The sample cell and the line-style list, in client pixels.
constexpr RECT kSampleBox{42, 210, 138, 293};
constexpr RECT kStyleBox{152, 210, 238, 293};
constexpr RECT kSampleRepaint{42, 195, 138, 293};
constexpr RECT kStyleRepaint{158, 213, 233, 293};
// Each y is the middle of a 9-pixel row counted from 213, so style 2 sits at 213 + 18 + 5 = 236.
// Style 7 has no entry because DrawBorders draws its row separately.
constexpr int kStyleRowY[7] = {218, 227, 236, 245, 254, 263, 272};
// The three side tables are indexed by Side: top, bottom, left, right.
constexpr int kSidePictures[4] = {131, 132, 133, 134};
// The pictures' letters, for a picture strip that lacks them.
constexpr const char* kSideLetters[4] = {"В", "Н", "Л", "П"};
constexpr const char* kSideTips[4] = {"Верхняя граница", "Нижняя граница", "Левая граница", "Правая граница"};
constexpr int kSwatchX = 295, kSwatchY = 67;

// The order is part of the data: m_format holds a position in this list for a barcode cell, so
// moving a name changes what stored numbers mean. The same goes for the chart names.
const char* const kBarcodeNames[] = {
    "EAN 13 / EAN 8", "UPC - A", "EAN 128 / CODE 128", "PDF 417", "Автоматический",
    "Data matrix",    "QR-код",  "Микро QR-код",
};
const char* const kChartNames[] = {
    "Точечная диаграмма",           "Пузырьковая диаграмма", "График",
    "Диаграмма с областями",        "Линейчатая диаграмма",  "Гистограмма",
    "Круговая диаграмма",           "Кольцевая диаграмма",   "Пирамидальная диаграмма",
    "Диаграмма \"японские свечи\"",
};

// A number box's value in hundredths, toward zero; `keep` when it holds no
// number.
int32_t Hundredths(const CCTextBox& box, int32_t keep)
{
    // Commas become points and spaces are dropped before parsing, so "1 234,5" reads as 1234.5 and
    // gives 123450.
    std::string text = box.Text();
    std::replace(text.begin(), text.end(), ',', '.');
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    // Without this test strtod would read an empty box as 0 and the kept value would be lost.
    if (text.empty())
        return keep;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be a number; "12a" stops at the "a" and yields the kept value.
    if (!end || *end)
        return keep;
    // A tiny nudge away from zero keeps 12.34 from becoming 1233.
    return static_cast<int32_t>(std::trunc(value * 100 + (value < 0 ? -1e-7 : 1e-7)));
}

// Draws one line in a border style: 0 or less draws nothing, 1 to 5 are solid lines of that width,
// 6 is dotted and 7 is double.
void LinePen(HDC dc, int style, COLORREF colour, int x1, int y1, int x2, int y2)
{
    if (style <= 0)
        return;
    // A dotted pen has to be one pixel wide, since GDI draws wider PS_DOT pens solid. The double
    // line is three pixels wide so that a one-pixel middle can be cut out of it.
    const int width = style == 7 ? 3 : style == 6 ? 1 : std::min(style, 5);
    HPEN pen = CreatePen(style == 6 ? PS_DOT : PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    // The pen must be out of the device context before it is deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(pen);
    if (style == 7) {
        // The double line: a middle line of the window colour.
        HPEN middle = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOW));
        old = SelectObject(dc, middle);
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
        SelectObject(dc, old);
        DeleteObject(middle);
    }
}

void SunkenWhiteBox(CGWnd* dialog, HDC dc, const RECT& r)
{
    HBRUSH white = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &r, white);
    DeleteObject(white);
    RECT frame = r;
    dialog->DrawBorder(dc, &frame, 2);
}
}  // namespace

CG_BEGIN_MESSAGE_MAP(CR_Properties, CGDialog)
CG_ON_COMMAND(CR_Properties::kFontButton, OnFontButton)
CG_END_MESSAGE_MAP()

CR_Properties::CR_Properties(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Формат ячеек"), kTemplateId), parent)
{}

CR_Properties::~CR_Properties()
{
    // Members are destroyed after this body, so the window goes while the control objects it hosts
    // still exist.
    DestroyWindow();
}

// Splits the sample box along its two diagonals into four triangles, one for each side. Both box
// edges count as inside.
int CR_Properties::BorderAt(int x, int y)
{
    if (x < kSampleBox.left || x > kSampleBox.right || y < kSampleBox.top || y > kSampleBox.bottom)
        return -1;
    // Scaling x by 80/96 fits the diagonals to a box that is wider than it is high: x from 42 to
    // 138 gives c from 35 to 115, so c + 178 runs from 213 to 293 and 328 - c runs back from 293
    // to 213.
    const int c = MulDiv(x, 80, 96);
    // Below the falling diagonal lie the bottom and left triangles, and the rising one separates
    // them. At (50, 250) c is 42: 250 is over 220 but not over 286, so the left side is picked.
    if (y > c + 178)
        return y > 328 - c ? kBottom : kLeft;
    // Ties fall through to the right side, as at the crossing point (90, 253), where c is 75.
    return y < 328 - c ? kTop : kRight;
}

int CR_Properties::LineStyleAt(int x, int y)
{
    if (x < 158 || x > 232 || y < 213 || y > 284)
        return -1;
    // Rows are 9 pixels high, so y = 240 gives 27 / 9 = 3. The range check above limits the result
    // to 0 through 7, the last row starting at 276.
    return (y - 213) / 9;
}

// The result's order defines m_format, as the format box is filled from it row by row.
std::vector<CString> CR_Properties::FormatNames(int cellKind, const std::vector<CString>& dataFormats)
{
    std::vector<CString> names;
    if (cellKind == kBarcodeCell)
        names.assign(std::begin(kBarcodeNames), std::end(kBarcodeNames));
    else if (cellKind == kChartCell)
        names.assign(std::begin(kChartNames), std::end(kChartNames));
    else {
        // The general format takes row 0, and blank names are skipped, so a row is not an index
        // into dataFormats: from "A", "", "B" the name "B" lands in row 2.
        names.push_back("Общий");
        for (const CString& name : dataFormats)
            if (!name.IsEmpty())
                names.push_back(name);
    }
    return names;
}

// Keeps the original index beside each name, because skipping blanks shifts the rows: "a", "", "b"
// become (a, 0) and (b, 2). Call it before the dialog opens, since OnInitDialog fills the picture
// box from the result.
void CR_Properties::SetImageList(const std::vector<CString>& table)
{
    m_images.clear();
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i].IsEmpty())
            m_images.emplace_back(table[i], static_cast<int>(i));
}

BOOL CR_Properties::OnInitDialog()
{
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // The difference between window and client size is the frame and caption; adding it to the
    // wanted client size gives the outer size. The painted frames and hit areas rely on this fixed
    // client area.
    PlaceDialog(m_hWnd, window.right - window.left - client.right + kClientWidth,
                window.bottom - window.top - client.bottom + kClientHeight);
    const int h = kClientHeight, w = kClientWidth;

    m_verticalBox = MakeDialogCombo(this, kVertical, 120, 25, 150, 23);
    for (const char* t : {"По верхнему краю", "По центру", "По нижнему краю"})
        AddComboRow(*m_verticalBox, t);
    m_horizontalBox = MakeDialogCombo(this, kHorizontal, 120, 55, 150, 23);
    for (const char* t : {"По левому краю", "По центру", "По правому краю", "По ширине"})
        AddComboRow(*m_horizontalBox, t);
    m_rotationBox = MakeDialogCombo(this, kRotation, 120, 85, 150, 23);
    for (const char* t : {"не выбрано", "По часовой стрелке на 90°", "Против часовой стрелки на 90°",
                          "Повернуть на 180°", "Отразить по горизонтали", "Отразить по вертикали"})
        AddComboRow(*m_rotationBox, t);

    m_buttons.push_back(MakeDialogButton(this, kFontButton, "Выбор шрифта",
                                         "Выбор шрифта для отображения#содержимого ячейки", -1, 295, 27, 130, 29));
    m_buttons.push_back(MakeDialogButton(
        this, kFontColour, "Цвет", "Выбор цвета шрифта для отображения#содержимого ячейки", -1, 323, 64, 100, 29));
    m_angleBox = MakeDialogTextBox(this, kAngle, 440, 50, 70);
    m_angleBox->SetFormat(kTextBoxInteger, 4, 0, 2);

    m_xBox = MakeDialogTextBox(this, kX, 320, 150, 95);
    m_yBox = MakeDialogTextBox(this, kY, 320, 180, 95);
    m_widthBox = MakeDialogTextBox(this, kWidth, 495, 150, 65);
    m_heightBox = MakeDialogTextBox(this, kHeight, 495, 180, 65);
    for (CCTextBox* box : {m_xBox.get(), m_yBox.get(), m_widthBox.get(), m_heightBox.get()}) {
        box->SetFormat(kTextBoxNumber, 10, 2, 2);
        box->SetInputMask("K");
    }

    // The button ids follow the Side order, which lets OnCommand turn an id back into a side by
    // subtracting kTopButton.
    for (int side = 0; side < 4; ++side) {
        auto& b = m_sideButtons[side];
        b = std::make_unique<CCButton>(this, static_cast<UINT>(kTopButton + side));
        b->MoveWindow(245, 200 + 26 * side, 24, 24);
        b->InitCheckBox(kSideLetters[side], kSideTips[side], kSidePictures[side], kSidePictures[side], -1, -1,
                        CCButton::kDefaultStrip);
        b->SetFlat(TRUE);
    }
    m_buttons.push_back(MakeDialogButton(this, kAllBorders, "+", "Установить все границы", 135, 20, 150, 24, 24));
    m_buttons.push_back(MakeDialogButton(this, kNoBorders, "-", "Убрать все границы", 136, 48, 150, 24, 24));
    m_buttons.push_back(
        MakeDialogButton(this, kBorderColour, "Цвет границы", "Выбор цвета границы", -1, 80, 148, 130, 29));

    m_formatBox = MakeDialogCombo(this, kFormat, 295, 240, 265, 23);
    for (const CString& name : FormatNames(m_cellKind, m_dataFormats))
        AddComboRow(*m_formatBox, name);
    m_pictureBox = MakeDialogCombo(this, kPicture, 295, 300, 265, 23);
    AddComboRow(*m_pictureBox, "(пусто)");
    for (const auto& image : m_images)
        AddComboRow(*m_pictureBox, image.first);

    // m_noExtraButtons leaves out all three buttons; m_restricted leaves out just the links
    // button, and the extended one then moves left into its place at x = 125.
    if (!m_noExtraButtons) {
        m_buttons.push_back(MakeDialogButton(this, kCalculations, "Вычисления", "Тип вычислений и группировка", -1, 10,
                                             h - 37, 110, 29));
        int x = 125;
        if (!m_restricted) {
            m_buttons.push_back(MakeDialogButton(this, kLinks, "Ссылки", "Связанные отчеты, SQL запросы и ссылки", -1,
                                                 x, h - 37, 90, 29));
            x += 95;
        }
        m_buttons.push_back(
            MakeDialogButton(this, kExtended, "Дополнительно", "Дополнительные реквизиты", -1, x, h - 37, 120, 29));
    }
    m_buttons.push_back(
        MakeDialogButton(this, IDOK, "Ввести", "Записать параметры", kPictureOk, w - 96 - 100, h - 32, 96, 27));
    m_buttons.push_back(
        MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, w - 96, h - 32, 86, 27));

    // The controls must all exist by now, because DoDataExchange uses them without null checks.
    // While m_loading is set, OnCommand ignores change notices.
    m_loading = true;
    const BOOL result = CGDialog::OnInitDialog();
    m_loading = false;
    // Clears marks raised while the controls were being set up, and also any the caller set before
    // opening. m_extrasMarks is not touched here.
    m_marks = Marks{};
    return result;
}

void CR_Properties::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    if (!dx->m_bSaveAndValidate) {
        // The earlier flag is restored at the end instead of being set to false, so a load that
        // runs inside OnInitDialog does not end its guard early.
        const bool loading = m_loading;
        m_loading = true;
        m_verticalBox->SetCurSel(m_vertical);
        m_horizontalBox->SetCurSel(m_horizontal);
        m_rotationBox->SetCurSel(m_rotation);
        m_formatBox->SetCurSel(m_format);
        // Row 0 is the empty choice, so image i is shown in row i + 1. With images (a, 0) and (b,
        // 2), m_picture = 2 selects row 2. A number not found in the list shows as empty.
        int row = 0;
        for (size_t i = 0; i < m_images.size(); ++i)
            if (m_images[i].second == m_picture)
                row = static_cast<int>(i) + 1;
        m_pictureBox->SetCurSel(m_picture < 0 ? 0 : row);
        // lfEscapement counts tenths of a degree, so 450 is shown as 45. The shown angle is
        // remembered to tell a real change from retyping the same number.
        m_loadedAngle = m_font.m_logFont.lfEscapement / 10;
        m_angleBox->SetIntegerValue(m_loadedAngle, true);
        m_xBox->SetNumberValue(m_x / 100.0, true);
        m_yBox->SetNumberValue(m_y / 100.0, true);
        m_widthBox->SetNumberValue(m_width / 100.0, true);
        m_heightBox->SetNumberValue(m_height / 100.0, true);
        SyncBorderButtons();
        m_loading = loading;
        return;
    }
    m_vertical = m_verticalBox->GetCurSel();
    m_horizontal = m_horizontalBox->GetCurSel();
    m_rotation = m_rotationBox->GetCurSel();
    m_format = m_formatBox->GetCurSel();
    const int pictureRow = m_pictureBox->GetCurSel();
    // The reverse of the row mapping above: row 2 reads m_images[1]. Row 0 or no selection gives
    // -1.
    m_picture = pictureRow >= 1 && pictureRow <= static_cast<int>(m_images.size())
                    ? m_images[static_cast<size_t>(pictureRow - 1)].second
                    : -1;
    // An untouched angle is not written back, as the box holds whole degrees and would cut an
    // escapement of 455 down to 450.
    if (m_marks.angle) {
        int angle = std::atoi(m_angleBox->Text().c_str());
        // An angle outside -180 to 180 becomes 0 instead of being refused.
        if (angle < -180 || angle > 180)
            angle = 0;
        m_font.SetEscapement(angle * 10);
        if (angle != m_loadedAngle)
            m_marks.font = true;
    }
    // The current value is passed as the fallback, so a box left empty or unreadable keeps the old
    // number.
    m_x = Hundredths(*m_xBox, m_x);
    m_y = Hundredths(*m_yBox, m_y);
    // Sizes go into locals first, so m_width and m_height are assigned after the checks below.
    const int32_t width = Hundredths(*m_widthBox, m_width);
    const int32_t height = Hundredths(*m_heightBox, m_height);
    // A size typed outside what a cell can have is refused with a word,
    // the box to correct keeping the focus.
    const struct {
        bool edited;
        int32_t value;
        int id;
        const char* message;
    } sizes[] = {
        {m_marks.width, width, kWidth, "Ширина ячейки должна быть больше 0 и не больше 10000 мм."},
        {m_marks.height, height, kHeight, "Высота ячейки должна быть больше 0 и не больше 10000 мм."},
    };
    // Only edited sizes are checked, so a cell that was loaded with a width of 0 does not block OK
    // when the user changes something else. The upper limit itself is allowed.
    for (const auto& size : sizes)
        if (size.edited && (size.value <= 0 || size.value > kMaxCellSide)) {
            PrepareDataControl(dx, size.id, TRUE);
            MessageBoxA(m_hWnd, size.message, "Формат ячеек", MB_OK | MB_ICONEXCLAMATION);
            FailDataExchange(dx);
        }
    m_width = width;
    m_height = height;
}

void CR_Properties::SyncBorderButtons()
{
    // The pointers are tested because the buttons do not exist until OnInitDialog has run.
    for (int side = 0; side < 4; ++side)
        if (m_sideButtons[side])
            m_sideButtons[side]->SetChecked(m_borderStyle[side] != 0 ? 1 : 0);
}

void CR_Properties::ClickAt(int x, int y)
{
    // Picking a style only changes what the next border gets; no border changes and no mark is
    // raised.
    if (const int style = LineStyleAt(x, y); style >= 0) {
        m_lineStyle = style;
        InvalidateRect(m_hWnd, &kStyleRepaint, FALSE);
        return;
    }
    const int side = BorderAt(x, y);
    if (side < 0)
        return;
    // The same style and colour again takes the border away.
    if (m_borderStyle[side] != 0 && m_borderStyle[side] == m_lineStyle && m_borderColour[side] == m_currentColour) {
        m_borderStyle[side] = 0;
    } else {
        m_borderStyle[side] = m_lineStyle;
        m_borderColour[side] = m_currentColour;
    }
    // Removing a border is a change too, so the mark is raised in both cases.
    m_marks.border[side] = true;
    SyncBorderButtons();
    InvalidateRect(m_hWnd, &kSampleRepaint, FALSE);
}

// Unlike ClickAt this never toggles: the button has already changed its own state and passes it
// in, so the buttons are not synced again.
void CR_Properties::SetBorderFromButton(int side, bool on)
{
    if (side < 0 || side > 3)
        return;
    m_borderStyle[side] = on ? m_lineStyle : 0;
    m_borderColour[side] = m_currentColour;
    m_marks.border[side] = true;
    InvalidateRect(m_hWnd, &kSampleRepaint, FALSE);
}

void CR_Properties::SetAllBorders(bool on)
{
    // All four sides are marked, including those that already had this style and colour.
    for (int side = 0; side < 4; ++side) {
        m_borderStyle[side] = on ? m_lineStyle : 0;
        m_borderColour[side] = m_currentColour;
        m_marks.border[side] = true;
    }
    SyncBorderButtons();
    InvalidateRect(m_hWnd, &kSampleRepaint, FALSE);
}

void CR_Properties::OnLButtonDown(UINT flags, int x, int y)
{
    ClickAt(x, y);
    CGDialog::OnLButtonDown(flags, x, y);
}

BOOL CR_Properties::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // A side button tells its new state as the code of its click.
    if (id >= kTopButton && id < kTopButton + 4 && code <= 1) {
        const int side = id - kTopButton;
        SetBorderFromButton(side, m_sideButtons[side] && m_sideButtons[side]->IsChecked());
        return TRUE;
    }
    // CBN_SELCHANGE has the value 1, a code the side buttons may also send, so they have to be
    // handled before this test.
    if (code == CBN_SELCHANGE || code == EN_CHANGE) {
        if (m_loading)
            return TRUE;
        switch (id) {
        case kVertical: m_marks.vertical = true; break;
        case kHorizontal: m_marks.horizontal = true; break;
        case kRotation: m_marks.rotation = true; break;
        case kFormat: m_marks.format = true; break;
        case kPicture: m_marks.picture = true; break;
        case kAngle: m_marks.angle = true; break;
        case kX: m_marks.x = true; break;
        case kY: m_marks.y = true; break;
        case kWidth: m_marks.width = true; break;
        case kHeight: m_marks.height = true; break;
        default: return CGDialog::OnCommand(wParam, lParam);
        }
        return TRUE;
    }
    if (code != 0)
        return CGDialog::OnCommand(wParam, lParam);
    switch (id) {
    case kAllBorders: SetAllBorders(true); return TRUE;
    case kNoBorders: SetAllBorders(false); return TRUE;
    case kBorderColour:
        // The style list is drawn in the current colour and needs repainting; existing borders
        // keep their own colours, so no border is marked.
        if (ChooseColour(m_currentColour))
            InvalidateRect(m_hWnd, &kStyleRepaint, FALSE);
        return TRUE;
    case kFontColour:
        if (ChooseColour(m_fontColour)) {
            m_marks.fontColour = true;
            const RECT swatch{kSwatchX, kSwatchY, kSwatchX + 23, kSwatchY + 23};
            InvalidateRect(m_hWnd, &swatch, FALSE);
        }
        return TRUE;
    case kCalculations: EditCalculations(); return TRUE;
    case kLinks: EditLinks(); return TRUE;
    case kExtended: EditExtras(); return TRUE;
    default: return CGDialog::OnCommand(wParam, lParam);
    }
}

// On cancel the caller's colour is left unchanged and false is returned.
bool CR_Properties::ChooseColour(COLORREF& colour)
{
    CGColorDialog dialog(colour, 0, this);
    if (dialog.DoModal() != IDOK)
        return false;
    colour = dialog.GetColor();
    return true;
}

bool CR_Properties::ChooseFont(LOGFONTA& font, COLORREF& colour)
{
    CGFontDialog dialog(&font, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT, nullptr, this);
    // CF_EFFECTS makes the dialog offer a text colour, which travels through rgbColors rather than
    // the font structure; it must be set before DoModal.
    dialog.m_cf.rgbColors = colour;
    if (dialog.DoModal() != IDOK)
        return false;
    font = dialog.GetLogFont();
    colour = dialog.m_cf.rgbColors;
    return true;
}

void CR_Properties::OnFontButton()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    LOGFONTA font = m_font.m_logFont;
    // A negative lfHeight asks for character height, in pixels here: 12 points at 96 dpi give -16.
    // The way back below gives MulDiv(16, 72, 96) = 12, so an unchanged size survives.
    font.lfHeight = -MulDiv(m_font.m_points, dpi, 72);
    COLORREF colour = m_fontColour;
    if (!ChooseFont(font, colour))
        return;
    // The character set is taken from the old font, so the one chosen in the dialog is not used.
    const BYTE charSet = m_font.m_logFont.lfCharSet;
    const int points = MulDiv(std::abs(font.lfHeight), 72, dpi);
    m_font.Set(font.lfFaceName, points, font.lfWeight >= FW_BOLD, font.lfItalic != 0, font.lfUnderline != 0,
               font.lfStrikeOut != 0, charSet);
    // Set receives no angles, so escapement and orientation are passed on separately.
    m_font.SetEscapement(font.lfEscapement);
    m_font.SetOrientation(font.lfOrientation);
    m_fontColour = colour;
    // Both marks are raised on every OK, even if the user confirmed the same font and colour.
    m_marks.font = true;
    m_marks.fontColour = true;
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

bool CR_Properties::EditCalculations()
{
    CR_Calculations dialog(this);
    dialog.m_hideExpression = 1;
    dialog.m_operation = m_calculation;
    dialog.m_reset = m_resetGrouping;
    dialog.SetGroupingTexts(m_groupings);
    if (dialog.DoModal() != IDOK)
        return false;
    // The comparison has to come before m_calculation is overwritten, or no difference would ever
    // be found.
    if (dialog.m_operation != m_calculation)
        m_marks.calculation = true;
    m_marks.calculationFlag = dialog.m_resetChanged != 0;
    m_calculation = dialog.m_operation;
    m_resetGrouping = dialog.m_reset;
    return true;
}

void CR_Properties::SetCellLinks(const CCellExtList* list)
{
    m_links.clear();
    // The loop condition also covers a null list, which leaves no links. Null entries are skipped,
    // so positions here can differ from those in the caller's list.
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        if (const CCellExtItem* item = list->GetAt(i))
            m_links.push_back(*item);
}

bool CR_Properties::EditLinks()
{
    CR_CellReports dialog(this);
    dialog.CopyItemsFrom(m_links);
    if (dialog.DoModal() != IDOK)
        return false;
    m_links = dialog.Items();
    // Any OK marks the links, without comparing them with the earlier items.
    m_marks.links = true;
    return true;
}

bool CR_Properties::EditExtras()
{
    CR_ExtendedCP dialog(this);
    dialog.m_values = m_extras;
    dialog.m_cellKind = m_cellKind;
    dialog.SetExpressionList(m_expressions);
    if (dialog.DoModal() != IDOK)
        return false;
    m_extras = dialog.m_values;
    // Changes to these attributes are reported in m_extrasMarks, apart from m_marks.
    m_extrasMarks = dialog.m_changes;
    return true;
}

void CR_Properties::DrawBorders(HDC dc)
{
    // Both boxes are filled before any line is drawn, since the fill would cover the lines.
    SunkenWhiteBox(this, dc, kStyleBox);
    SunkenWhiteBox(this, dc, kSampleBox);
    // Code 0 draws nothing and leaves the first row blank, which is the choice for no border.
    for (int code = 0; code < 7; ++code)
        LinePen(dc, code, m_currentColour, 160, kStyleRowY[code], 230, kStyleRowY[code]);
    // The eighth row shows the double line as two thin lines within 276 to 284, the area
    // LineStyleAt maps to style 7.
    LinePen(dc, 1, m_currentColour, 160, 281, 230, 281);
    LinePen(dc, 1, m_currentColour, 160, 283, 230, 283);
    // The current style, framed by a dotted rectangle.
    const RECT current{158, 213 + 9 * m_lineStyle, 232, 223 + 9 * m_lineStyle};
    HPEN dotted = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ oldPen = SelectObject(dc, dotted);
    // The null brush leaves the rectangle unfilled, so the style line inside stays visible.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, current.left, current.top, current.right, current.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(dotted);
    // The lines meet at the corners, where a later entry paints over an earlier one; the right
    // side comes last.
    const struct {
        int side, x1, y1, x2, y2;
    } lines[] = {
        {kTop, 60, 228, 120, 228},
        {kLeft, 60, 228, 60, 275},
        {kBottom, 60, 275, 120, 275},
        {kRight, 120, 275, 120, 228},
    };
    for (const auto& l : lines)
        LinePen(dc, m_borderStyle[l.side], m_borderColour[l.side], l.x1, l.y1, l.x2, l.y2);
}

void CR_Properties::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    // The background comes first and the rest is layered on it. The frames and labels use fixed
    // client coordinates that must be kept in step with the control positions in OnInitDialog.
    FillClientBackground(h);
    const struct {
        const char* text;
        RECT r;
    } frames[] = {
        {" Выравнивание ", {10, 5, 280, 125}},   {" Шрифт ", {285, 5, 568, 125}},
        {" Границы ", {10, 130, 280, 340}},      {" Координаты ", {285, 130, 425, 215}},
        {" Размеры ", {430, 130, 568, 215}},     {" Формат вывода значений ", {285, 220, 568, 275}},
        {" Изображение ", {285, 280, 568, 340}},
    };
    for (const auto& f : frames) {
        CGroupBox frame(f.text, f.r, this);
        frame.Draw(h);
    }
    DrawDialogLabels(this, h,
                     {
                         {"По вертикали:", RECT{20, 27, 120, 47}},
                         {"По горизонтали:", RECT{20, 57, 120, 77}},
                         {"Поворот:", RECT{20, 87, 120, 107}},
                         {"Направление", RECT{440, 27, 560, 47}},
                         {"X:", RECT{295, 152, 318, 172}},
                         {"Y:", RECT{295, 182, 318, 202}},
                         {"Ширина: ", RECT{440, 152, 495, 172}},
                         {"Высота: ", RECT{440, 182, 495, 202}},
                     },
                     false);
    // The font colour swatch.
    RECT swatch{kSwatchX, kSwatchY, kSwatchX + 23, kSwatchY + 23};
    HBRUSH brush = CreateSolidBrush(m_fontColour);
    FillRect(h, &swatch, brush);
    DeleteObject(brush);
    DrawBorder(h, &swatch, 2);
    DrawBorders(h);
    DrawClientBorder(h, 6);
}

// The cell properties dialog and its calculations dialog without a
// display: picking borders by coordinates, change marks set only by the
// user's touches, the angle, position and size rules, the format and
// picture lists, the computed report's state in and out, and the reset
// list of the calculations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_answers.h"
#include "report/calculations_dialog.h"
#include "report/cell_properties.h"
#include "report/reportview_dialogs.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/editor/editorsetup.h"

namespace {

// Stands in for the user wherever the dialog asks for a colour: the override hands out the queued
// answers, so a test can open the dialog, play its step and press the colour button with no second
// modal window.
struct PlayedProperties : Played<PlayedProperties, CR_Properties> {
    using Played::Played;
    std::vector<COLORREF> colours;  // the colour dialog's answers, in order
    bool ChooseColour(COLORREF& colour) override
    {
        // With nothing queued the call reports that no colour was chosen and leaves the argument
        // as it was; front() on an empty vector would be undefined.
        if (colours.empty())
            return false;
        // Each answer serves one call and is removed, so a test that asks twice must queue two
        // colours.
        colour = colours.front();
        colours.erase(colours.begin());
        return true;
    }
};
using ScriptedCalculations = ScriptedDialog<CR_Calculations>;

using CellPropertiesDialog = DesignerDialogTest;

// Both hit tests are called without a dialog. The misses at x 41 and 139 and at y 209 and 294 lie
// one pixel outside the accepted corners (42, 210) and (138, 293), so a change to the drawn
// sample's place must move these numbers too.
TEST(CellPropertiesPicking, PointsPickTheirBorder)
{
    const struct {
        int x, y, side;
    } cases[] = {
        {90, 215, CR_Properties::kTop},
        {90, 290, CR_Properties::kBottom},
        {45, 250, CR_Properties::kLeft},
        {135, 250, CR_Properties::kRight},
        // On the diagonals: y = c + 178 is the upper half; y = 328 - c is
        // the right border above and the left border below.
        {90, 253, CR_Properties::kRight},
        {60, 278, CR_Properties::kLeft},
        {60, 228, CR_Properties::kTop},
        {42, 210, CR_Properties::kTop},
        {138, 293, CR_Properties::kRight},
        {100, 293, CR_Properties::kBottom},
        {41, 250, -1},
        {139, 250, -1},
        {90, 209, -1},
        {90, 294, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CR_Properties::BorderAt(c.x, c.y), c.side) << c.x << "," << c.y;
    // The style rows are 9 pixels high and start at y 213: 221 gives (221 - 213) / 9 = 0, 222
    // gives 1 and 284 gives 7. The next pixel, 285, is past the eighth row and must give -1, as
    // must x 157 and 233 on either side.
    const struct {
        int x, y, style;
    } styles[] = {{158, 213, 0},  {200, 221, 0},  {200, 222, 1},  {232, 275, 6}, {200, 284, 7},
                  {157, 220, -1}, {233, 220, -1}, {200, 285, -1}, {200, 212, -1}};
    for (const auto& s : styles)
        EXPECT_EQ(CR_Properties::LineStyleAt(s.x, s.y), s.style) << s.x << "," << s.y;
}

// Bar code and chart cells get fixed lists in which the report's own formats do not appear. A
// plain cell gets "Общий" followed by the named formats; the blank entry is skipped, so a list
// position is not an index into the formats.
TEST(CellPropertiesLists, FormatListFollowsTheCellKind)
{
    const std::vector<CString> formats{"Сумма", "", "Дата"};
    const auto barcode = CR_Properties::FormatNames(CR_Properties::kBarcodeCell, formats);
    ASSERT_EQ(barcode.size(), 8u);
    EXPECT_EQ(barcode[4], CString("Автоматический"));
    EXPECT_EQ(barcode[7], CString("Микро QR-код"));
    const auto chart = CR_Properties::FormatNames(CR_Properties::kChartCell, formats);
    ASSERT_EQ(chart.size(), 10u);
    EXPECT_EQ(chart[9], CString("Диаграмма \"японские свечи\""));
    const auto plain = CR_Properties::FormatNames(0, formats);
    EXPECT_EQ(plain, (std::vector<CString>{"Общий", "Сумма", "Дата"}));
}

// The marks tell the caller which properties to apply, so the test checks two things: a touched
// property is marked even if its value ends where it began, and values loaded before DoModal mark
// nothing.
TEST_F(CellPropertiesDialog, ClicksSetAndRemoveBordersAndMarkOnlyWhatWasTouched)
{
    PlayedProperties d(&owner);
    d.m_vertical = 1;
    d.m_horizontal = 2;
    d.m_x = 1234;
    d.m_width = 5000;
    // The left border starts with a style and colour unlike the ones chosen later, so the first
    // click on it must replace them and only the second may clear them.
    d.m_borderStyle[CR_Properties::kLeft] = 2;
    d.m_borderColour[CR_Properties::kLeft] = RGB(255, 0, 0);
    d.colours = {RGB(0, 0, 255)};
    // The step is stored first and played by DoModal on the open dialog; the checks after DoModal
    // then read what OK left in the members.
    d.step = [](PlayedProperties& p) {
        // Style 3 in blue on the top border, twice: set, then removed.
        p.ClickAt(200, 213 + 9 * 3 + 2);
        EXPECT_EQ(p.m_lineStyle, 3);
        Command(p.m_hWnd, CR_Properties::kBorderColour);
        EXPECT_EQ(p.m_currentColour, RGB(0, 0, 255));
        p.ClickAt(90, 215);
        EXPECT_EQ(p.m_borderStyle[CR_Properties::kTop], 3);
        EXPECT_EQ(p.m_borderColour[CR_Properties::kTop], RGB(0, 0, 255));
        // The border now has exactly the current style and colour, and that is what turns the same
        // click into a removal.
        p.ClickAt(90, 215);
        EXPECT_EQ(p.m_borderStyle[CR_Properties::kTop], 0);
        // The left border has another style: the click replaces it.
        p.ClickAt(45, 250);
        EXPECT_EQ(p.m_borderStyle[CR_Properties::kLeft], 3);
        p.ClickAt(45, 250);
        EXPECT_EQ(p.m_borderStyle[CR_Properties::kLeft], 0);
        // Only the notification is sent and the selection stays the same; that alone has to set
        // the horizontal mark.
        Command(p.m_hWnd, CR_Properties::kHorizontal, CBN_SELCHANGE);
        Command(p.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    // The top border was set and then removed, so its style is 0 again, yet it stays marked: a
    // mark records the touch and not a difference in value.
    EXPECT_TRUE(d.m_marks.border[CR_Properties::kTop]);
    EXPECT_TRUE(d.m_marks.border[CR_Properties::kLeft]);
    EXPECT_FALSE(d.m_marks.border[CR_Properties::kBottom]);
    EXPECT_TRUE(d.m_marks.horizontal);
    // Loading the values touched nothing else.
    EXPECT_FALSE(d.m_marks.vertical);
    EXPECT_FALSE(d.m_marks.x || d.m_marks.y || d.m_marks.width || d.m_marks.height);
    EXPECT_FALSE(d.m_marks.font || d.m_marks.angle || d.m_marks.format || d.m_marks.picture);
    // Nonzero values were loaded on purpose, so a dialog that dropped or rounded an untouched
    // property would show up here.
    EXPECT_EQ(d.m_vertical, 1);
    EXPECT_EQ(d.m_x, 1234);
    EXPECT_EQ(d.m_width, 5000);
}

// The angle is typed in degrees and kept in the font in tenths, so "-90" becomes -900. The font is
// marked only if the resulting angle differs from the loaded one: "200" becomes 0, which changes a
// font loaded with 450 but not one loaded with 0.
TEST_F(CellPropertiesDialog, AngleAndPlacesFollowTheirRules)
{
    const struct {
        int loadedTenths;
        const char* typed;
        int escapement;
        bool fontMark;
    } angles[] = {
        {450, "200", 0, true},   // outside -180..180: 0
        {0, "200", 0, false},    // 0 again: no change of the font
        {0, "-90", -900, true},  //
        {300, nullptr, 300, false},
    };
    for (const auto& a : angles) {
        // A new dialog for each row keeps the marks and the font of one case out of the next. The
        // step may capture by reference because it dies with the dialog in the same pass.
        PlayedProperties d(&owner);
        d.m_font.SetEscapement(a.loadedTenths);
        d.step = [&](PlayedProperties& p) {
            if (a.typed) {
                SetDlgItemTextA(p.m_hWnd, CR_Properties::kAngle, a.typed);
                // The notification stands for the user's typing; the row with no typed text sends
                // none, and its angle must come back as loaded.
                Command(p.m_hWnd, CR_Properties::kAngle, EN_CHANGE);
            }
            // What the number boxes show, read back in hundredths toward
            // zero (0.29 is not 28).
            const auto box = [&](int id) {
                return dynamic_cast<CCTextBox*>(CGWnd::FromHandle(GetDlgItem(p.m_hWnd, id)));
            };
            // A failed ASSERT returns from the lambda only, not from the test, and it compiles
            // here because the lambda returns nothing.
            ASSERT_NE(box(CR_Properties::kX), nullptr);
            box(CR_Properties::kX)->SetNumberValue(12.34, true);
            box(CR_Properties::kY)->SetNumberValue(-0.15, true);
            box(CR_Properties::kHeight)->SetNumberValue(0.29, true);
            Command(p.m_hWnd, IDOK);
        };
        ASSERT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(d.m_font.m_logFont.lfEscapement, a.escapement) << (a.typed ? a.typed : "untouched");
        EXPECT_EQ(d.m_marks.font, a.fontMark) << (a.typed ? a.typed : "untouched");
        EXPECT_EQ(d.m_x, 1234);
        EXPECT_EQ(d.m_y, -15);
        // In binary floating point 0.29 * 100 comes out just under 29, so plain truncation would
        // give 28 and lose a hundredth.
        EXPECT_EQ(d.m_height, 29);
    }
}

// A width or height typed outside 0..10000 mm is refused with a word and
// the dialog stays open on that box; a size left alone is not checked.
TEST_F(CellPropertiesDialog, ASizeOutOfRangeIsRefusedWithAMessage)
{
    // The limits are tried from both sides: 0 itself is refused and 0,01 is the smallest size
    // taken, while 10000 is still taken and 10000,01 is not. Fractions are typed with a decimal
    // comma.
    const struct {
        int id;
        const char* typed;
        bool refused;
    } cases[] = {
        {CR_Properties::kWidth, "0", true},        {CR_Properties::kWidth, "-5", true},
        {CR_Properties::kWidth, "10000,01", true}, {CR_Properties::kHeight, "0", true},
        {CR_Properties::kWidth, "0,01", false},    {CR_Properties::kHeight, "10000", false},
    };
    for (const auto& c : cases) {
        PresetMessageBoxes boxes;
        PlayedProperties d(&owner);
        // Both sizes start out valid, so a refusal can come only from the box the case edits.
        d.m_width = d.m_height = 500;
        bool stayed = false;
        HWND focus = nullptr;
        d.step = [&](PlayedProperties& p) {
            SetDlgItemTextA(p.m_hWnd, c.id, c.typed);
            // Without this the size would count as left alone and would not be checked on OK.
            Command(p.m_hWnd, c.id, EN_CHANGE);
            Command(p.m_hWnd, IDOK);
            stayed = IsWindow(p.m_hWnd) && IsWindowVisible(p.m_hWnd);
            focus = GetFocus();
            const bool keptOpen = stayed;
            HWND box = GetDlgItem(p.m_hWnd, c.id);
            // The focus may sit on the box or on a child window inside it, so both are accepted.
            stayed = keptOpen && (focus == box || IsChild(box, focus));
            // This tests keptOpen and not stayed: if the focus went to the wrong place, the dialog
            // must still get a valid size and a second OK, or DoModal would not return.
            if (keptOpen) {
                SetDlgItemTextA(p.m_hWnd, c.id, "12");
                Command(p.m_hWnd, IDOK);
            }
        };
        ASSERT_EQ(d.DoModal(), IDOK) << c.typed;
        EXPECT_EQ(stayed, c.refused) << c.typed;
        // An ASSERT and not an EXPECT, because the text of shown[0] is read next and an empty list
        // must stop the test first.
        ASSERT_EQ(boxes.shown.size(), c.refused ? 1u : 0u) << c.typed;
        if (c.refused) {
            // The message has to name the refused field, so a width and a height cannot share one
            // wording.
            EXPECT_NE(boxes.shown[0].text.find(c.id == CR_Properties::kWidth ? "Ширина" : "Высота"), std::string::npos);
        }
    }
}

// Follows a cell's state through its whole round: FillCellProperties loads the dialog, the step
// edits it, and ReadCellProperties writes the result back along with the bits of what changed. The
// numbers in the state are one-based indexes into lists with blanks, while the combo boxes show
// only the named entries.
TEST_F(CellPropertiesDialog, PictureListAndAComputedReportsStateInAndOut)
{
    CellFormatState state;
    state.vertical = 0;
    state.horizontal = 1;
    state.borderStyles[2] = 1;  // the cell's top
    state.borderColors[2] = RGB(1, 2, 3);
    state.left = 100;
    state.width = 2000;
    state.dataFormat = 3;  // "Дата": position 2 of the list
    state.image = 0;
    state.rotation = 0;
    state.contentKind = 0;
    // The copy is the reference for fields that must not change and also the clean start for the
    // cancelled dialog below.
    const CellFormatState before = state;
    const std::vector<CString> formats{"Сумма", "", "Дата"};
    const std::vector<CString> images{"", "Логотип", "", "Подпись"};

    ScriptedDialog<CR_Properties> d(&owner);
    FillCellProperties(d, state, formats, {}, {}, images);
    d.step = [](ScriptedDialog<CR_Properties>& p) {
        // The computed report's dialog has no extra buttons.
        EXPECT_EQ(GetDlgItem(p.m_hWnd, CR_Properties::kCalculations), nullptr);
        EXPECT_EQ(GetDlgItem(p.m_hWnd, CR_Properties::kLinks), nullptr);
        EXPECT_EQ(GetDlgItem(p.m_hWnd, CR_Properties::kExtended), nullptr);
        EXPECT_EQ(p.m_borderStyle[CR_Properties::kTop], 1);
        auto* pictures = dynamic_cast<CCComboBox*>(CGWnd::FromHandle(GetDlgItem(p.m_hWnd, CR_Properties::kPicture)));
        ASSERT_NE(pictures, nullptr);
        // Two of the four picture names are blank, so the list holds the two named ones after a
        // first entry that stands for image 0.
        ASSERT_EQ(pictures->GetCount(), 3);
        EXPECT_EQ(pictures->GetItemText(2, 0), CString("Подпись"));
        EXPECT_EQ(pictures->GetCurSel(), 0);
        auto* formatList = dynamic_cast<CCComboBox*>(CGWnd::FromHandle(GetDlgItem(p.m_hWnd, CR_Properties::kFormat)));
        ASSERT_NE(formatList, nullptr);
        EXPECT_EQ(formatList->GetCurSel(), 2);
        // The user picks "Подпись" and the format "Сумма", and clears all
        // borders.
        pictures->SetCurSel(2);
        // SetCurSel only moves the selection; the notification is what makes it count as the
        // user's choice.
        Command(p.m_hWnd, CR_Properties::kPicture, CBN_SELCHANGE);
        formatList->SetCurSel(1);
        Command(p.m_hWnd, CR_Properties::kFormat, CBN_SELCHANGE);
        Command(p.m_hWnd, CR_Properties::kNoBorders);
        Command(p.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    ReadCellProperties(d, state, formats);
    EXPECT_EQ(state.image, 4);  // entry 3, plus one
    // Position 1 of the list is "Сумма", the first format, hence 1. Position 2 would have given 3,
    // because the blank second format has no place in the list.
    EXPECT_EQ(state.dataFormat, 1);
    EXPECT_EQ(state.borderStyles[2], 0);
    EXPECT_EQ(state.borderStyles[0], 0);
    EXPECT_EQ(state.changed & (CellFormatState::kImage | CellFormatState::kDataFormat | CellFormatState::kBorderStyles),
              CellFormatState::kImage | CellFormatState::kDataFormat | CellFormatState::kBorderStyles);
    // The fields nobody touched must leave their bits clear, or the caller would write them to the
    // cells as well.
    EXPECT_EQ(state.changed & (CellFormatState::kLeft | CellFormatState::kVertical | CellFormatState::kFont), 0u);
    EXPECT_EQ(state.left, before.left);

    // Cancel after edits leaves the state as it was.
    CellFormatState kept = before;
    ScriptedDialog<CR_Properties> cancelled(&owner);
    FillCellProperties(cancelled, kept, formats, {}, {}, images);
    cancelled.step = [](ScriptedDialog<CR_Properties>& p) {
        Command(p.m_hWnd, CR_Properties::kAllBorders);
        Command(p.m_hWnd, IDCANCEL);
    };
    // ReadCellProperties is not called after IDCANCEL, so these checks show that the dialog itself
    // does not write into the state it was filled from.
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(kept.borderStyles[0], before.borderStyles[0]);
    EXPECT_EQ(kept.changed, 0u);
}

TEST_F(CellPropertiesDialog, CalculationsListTheGroupingsAfterTheFixedResets)
{
    // The reset list is two fixed entries followed by the groupings with a text. The blank
    // grouping is left out, so the second column carries each grouping's own index: "c" is at
    // position 3 but has index 2.
    ScriptedCalculations d(&owner);
    d.m_hideExpression = 1;
    d.m_operation = 2;
    d.SetGroupingTexts({"a", "", "c"});
    d.step = [](ScriptedCalculations& c) {
        EXPECT_EQ(GetDlgItem(c.m_hWnd, CR_Calculations::kExpressionId), nullptr);
        auto* list = dynamic_cast<CCComboBox*>(CGWnd::FromHandle(GetDlgItem(c.m_hWnd, CR_Calculations::kResetId)));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 4);
        EXPECT_EQ(list->GetItemText(0, 0), CString("в конце отчета"));
        EXPECT_EQ(list->GetItemText(1, 0), CString("в конце текущей секции"));
        EXPECT_EQ(list->GetItemText(2, 0), CString("a"));
        EXPECT_EQ(list->GetItemText(3, 0), CString("c"));
        EXPECT_EQ(list->GetItemText(3, 1), CString("2"));
        EXPECT_EQ(list->GetCurSel(), -1);
        list->SetCurSel(3);
        Command(c.m_hWnd, CR_Calculations::kResetId, CBN_SELCHANGE);
        // "Минимум" is 4.
        SendMessageA(GetDlgItem(c.m_hWnd, CR_Calculations::kCountId), CGBM_SETVALUE, 0, 0);
        SendMessageA(GetDlgItem(c.m_hWnd, CR_Calculations::kMinimumId), CGBM_SETVALUE, 1, 0);
        Command(c.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_reset, 4);
    EXPECT_EQ(d.m_operation, 4);
    EXPECT_EQ(d.m_resetChanged, 1);

    // Without a grouping list a stored reset of 3 shows nothing and comes
    // back as 0.
    ScriptedCalculations variable(&owner);
    variable.m_reset = 3;
    variable.m_expression = "Сумма";
    variable.step = [](ScriptedCalculations& c) {
        char text[32] = {};
        GetDlgItemTextA(c.m_hWnd, CR_Calculations::kExpressionId, text, sizeof text);
        EXPECT_STREQ(text, "Сумма");
        Command(c.m_hWnd, IDOK);
    };
    ASSERT_EQ(variable.DoModal(), IDOK);
    EXPECT_EQ(variable.m_reset, 0);
    // The stored 3 became 0, yet the flag stays 0, because it follows the user's choice in the
    // list and not a change of the number.
    EXPECT_EQ(variable.m_resetChanged, 0);
}

TEST_F(CellPropertiesDialog, ClickedSideButtonsSetAndClearTheirBorder)
{
    ScriptedDialog<CR_Properties> d(&owner);
    d.m_lineStyle = 2;
    d.m_currentColour = RGB(0, 128, 0);
    d.step = [](ScriptedDialog<CR_Properties>& p) {
        // The click turns the button on and tells the dialog so.
        Click(p.m_hWnd, CR_Properties::kTopButton + CR_Properties::kRight);
        EXPECT_EQ(p.m_borderStyle[CR_Properties::kRight], 2);
        EXPECT_EQ(p.m_borderColour[CR_Properties::kRight], RGB(0, 128, 0));
        // The second click finds the border in the current style and colour and clears it, just as
        // a second click on the drawn sample does.
        Click(p.m_hWnd, CR_Properties::kTopButton + CR_Properties::kRight);
        EXPECT_EQ(p.m_borderStyle[CR_Properties::kRight], 0);
        Command(p.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_TRUE(d.m_marks.border[CR_Properties::kRight]);
    EXPECT_FALSE(d.m_marks.border[CR_Properties::kTop]);
}

}  // namespace

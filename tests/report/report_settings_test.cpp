// The report settings dialog without a display: its two pages show and
// hide exactly their own controls, the paper list fills or frees the
// sheet size, the sample sheet's divisor, report mode, the fit-to-pages
// enabling, the computed report's page values in and out, and deleting
// saved print settings on PostgreSQL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "dialog_answers.h"
#include "generation_fixture.h"
#include "report/report_settings.h"
#include "report/reportview_dialogs.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"

namespace {

using ScriptedSettings = ScriptedDialog<CR_ReportSettings>;

using ReportSettingsDialog = DesignerDialogTest;

// The divisor is a whole-number division: the height by 174 for an upright sheet, the width by 160
// for a wide one. So 29700 gives 170 or 185, and 16000 by 160 gives exactly 100. Small and zero
// sizes are raised to 1.
TEST(ReportSettingsSample, DivisorFollowsTheLongerSide)
{
    const struct {
        int width, height, divisor;
    } cases[] = {
        {21000, 29700, 170},  // portrait A4: 29700 / 174
        {29700, 21000, 185},  // landscape A4: 29700 / 160
        {100, 100, 1},        // at least 1
        {0, 0, 1},           {16000, 100, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CR_ReportSettings::SampleDivisor(c.width, c.height), c.divisor) << c.width << "x" << c.height;
    // The rows of the paper list are indexes into this table, so row 0 must stay the 21000 wide
    // sheet that the dialog tests choose by number.
    EXPECT_EQ(CR_ReportSettings::Papers().size(), 11u);
    EXPECT_EQ(CR_ReportSettings::Papers()[0].width, 21000);
    EXPECT_EQ(CR_ReportSettings::Papers()[10].height, 26670);
}

TEST(ReportSettingsPrint, DeleteStatementTrimsCutsAndEscapesTheName)
{
    // The outer spaces go and the apostrophe is doubled, so the name stays inside its SQL literal.
    EXPECT_EQ(DeletePrintSettingsSql("  Отчет O'Brien "),
              "DELETE FROM userpropex WHERE user_ IN (SUSER_SNAME(), HOST_NAME()+'\\ANYUSER') AND "
              "prop_='RPTPRNPARAMS:Отчет O''Brien'");
    // A name of 240 characters is cut to 230, not counting the prefix. The closing quote right
    // after them and the missing run of 231 fix the length from both sides.
    const std::string sql = DeletePrintSettingsSql(std::string(240, 'x').c_str());
    EXPECT_NE(sql.find("RPTPRNPARAMS:" + std::string(230, 'x') + "'"), std::string::npos);
    EXPECT_EQ(sql.find(std::string(231, 'x')), std::string::npos);
}

TEST_F(ReportSettingsDialog, PagesShowTheirOwnControlsAndThePaperListFillsTheSize)
{
    ScriptedSettings d(&owner);
    // Paper 0 agrees with the width and height set below it, so the dialog opens on a standard
    // size with its boxes locked.
    d.m_paper = 0;
    d.m_width = 21000;
    d.m_height = 29700;
    d.m_grid = 10;
    d.step = [](ScriptedSettings& s) {
        HWND h = s.m_hWnd;
        // The four margin boxes have consecutive ids from kMarginIds, so adding 3 picks the last
        // of them.
        const int mainPage[] = {CR_ReportSettings::kPaperId,       CR_ReportSettings::kWidthId,
                                CR_ReportSettings::kGridId,        CR_ReportSettings::kNameId,
                                CR_ReportSettings::kMarginIds + 3, CR_ReportSettings::kSheetId,
                                CR_ReportSettings::kPortraitId};
        const int printPage[] = {CR_ReportSettings::kPrintPaperId, CR_ReportSettings::kFitId,
                                 CR_ReportSettings::kDeletePrintId, CR_ReportSettings::kAsPictureId,
                                 CR_ReportSettings::kAcrossId};
        EXPECT_EQ(s.CurrentTab(), 0);
        for (int id : mainPage)
            EXPECT_TRUE(Shown(h, id)) << id;
        for (int id : printPage)
            EXPECT_FALSE(Shown(h, id)) << id;
        // Both lists are checked again after the switch, because showing one page must also hide
        // the other.
        s.ShowTab(1);
        for (int id : mainPage)
            EXPECT_FALSE(Shown(h, id)) << id;
        for (int id : printPage)
            EXPECT_TRUE(Shown(h, id)) << id;
        // Both pages keep the bottom row in template mode.
        EXPECT_TRUE(Shown(h, CR_ReportSettings::kTextsButton));
        EXPECT_TRUE(Shown(h, CR_ReportSettings::kParamsButton));
        s.ShowTab(0);

        // A standard size: width, height and paper kind are written and
        // locked, and their boxes draw themselves locked (the box objects
        // know it, not only their windows); "Custom" frees them and keeps
        // the numbers.
        const auto drawnEnabled = [&](int id) {
            // Looks up the box object behind the window and asks it for its own state. A box
            // without an object counts as not enabled.
            CGWnd* box = CGWnd::FromHandle(GetDlgItem(h, id));
            return box && box->IsEnabledState() != FALSE;
        };
        EXPECT_FALSE(Enabled(h, CR_ReportSettings::kWidthId));
        EXPECT_FALSE(drawnEnabled(CR_ReportSettings::kWidthId));
        EXPECT_FALSE(drawnEnabled(CR_ReportSettings::kHeightId));
        s.ChoosePaper(CR_ReportSettings::kCustomPaper);
        EXPECT_TRUE(Enabled(h, CR_ReportSettings::kWidthId));
        EXPECT_TRUE(drawnEnabled(CR_ReportSettings::kWidthId));
        EXPECT_TRUE(Enabled(h, CR_ReportSettings::kPrintPaperId));
        // Typed while the size is free, so the next standard paper has to overwrite it with its
        // own 29700.
        SetDlgItemTextA(h, CR_ReportSettings::kWidthId, "12345");
        s.ChoosePaper(1);
        EXPECT_EQ(Text(h, CR_ReportSettings::kWidthId), "29700");
        EXPECT_EQ(Text(h, CR_ReportSettings::kHeightId), "42000");
        EXPECT_EQ(Text(h, CR_ReportSettings::kPrintPaperId), "1");
        EXPECT_FALSE(Enabled(h, CR_ReportSettings::kHeightId));
        EXPECT_FALSE(Enabled(h, CR_ReportSettings::kPrintPaperId));
        s.ChoosePaper(0);
        EXPECT_EQ(Text(h, CR_ReportSettings::kWidthId), "21000");
        // The paper kind follows the chosen row both ways: it went to 1 with paper 1 and must
        // return to 0 here.
        EXPECT_EQ(Text(h, CR_ReportSettings::kPrintPaperId), "0");
        // Orientation: a click marks it even when it is already set.
        Command(h, CR_ReportSettings::kLandscapeId);
        EXPECT_EQ(s.m_landscape, 1);
        // The page counts follow "Разместить не более чем на", keeping
        // their values.
        SetDlgItemTextA(h, CR_ReportSettings::kAcrossId, "2");
        EXPECT_FALSE(Enabled(h, CR_ReportSettings::kAcrossId));
        // The check state is set first and the command sent after it, since the handler decides
        // the enabling from the state of the check box.
        SendMessageA(GetDlgItem(h, CR_ReportSettings::kFitId), CGBM_SETVALUE, 1, 0);
        Command(h, CR_ReportSettings::kFitId);
        EXPECT_TRUE(Enabled(h, CR_ReportSettings::kAcrossId));
        EXPECT_TRUE(Enabled(h, CR_ReportSettings::kDownId));
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_paper, 0);
    EXPECT_EQ(d.m_width, 21000);
    EXPECT_EQ(d.m_height, 29700);
    EXPECT_EQ(d.m_printPaper, 0);
    EXPECT_EQ(d.m_landscape, 1);
    EXPECT_EQ(d.m_portrait, 0);
    EXPECT_EQ(d.m_fitToPages, 1);
    EXPECT_EQ(d.m_pagesAcross, 2);
    // Only the orientation was clicked, so only its mark is set. Grid and name went through the
    // dialog untouched, and OK alone must not mark them.
    EXPECT_TRUE(d.m_marks.orientation);
    EXPECT_FALSE(d.m_marks.grid);
    EXPECT_FALSE(d.m_marks.name);
}

TEST_F(ReportSettingsDialog, ABadNumberKeepsTheDialogOpen)
{
    ScriptedSettings d(&owner);
    d.step = [&](ScriptedSettings& s) {
        SetDlgItemTextA(s.m_hWnd, CR_ReportSettings::kGridId, "abc");
        Command(s.m_hWnd, IDOK);
        // The first OK must be refused with one message and leave the window open, so that the
        // corrected number can be confirmed by the second.
        EXPECT_TRUE(IsWindow(s.m_hWnd));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Введите, пожалуйста, целое число.");
        SetDlgItemTextA(s.m_hWnd, CR_ReportSettings::kGridId, "25");
        Command(s.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_grid, 25);
}

TEST_F(ReportSettingsDialog, AComputedReportOpensItInReportModeAndGetsItsPageBack)
{
    ReportSettingsValues values;
    values.landscape = true;
    values.paperType = 0;
    // A landscape report holds its sheet with the sides swapped. Filling the dialog swaps them
    // back, so it shows 21000 by 29700, and reading the result swaps them again only if the sheet
    // is still landscape.
    values.paperWidth = 29700;  // as the report keeps it: turned
    values.paperHeight = 21000;
    values.margins[0] = 1000;
    values.pagesAcross = 3;
    values.templateFile = "blank.xls";
    // Kept for the second half, because ReadReportSettings writes the results over values.
    const ReportSettingsValues before = values;

    ScriptedSettings d(&owner);
    FillReportSettings(d, values);
    d.step = [](ScriptedSettings& s) {
        HWND h = s.m_hWnd;
        // The dialog shows the portrait sheet.
        EXPECT_EQ(Text(h, CR_ReportSettings::kWidthId), "21000");
        EXPECT_EQ(Text(h, CR_ReportSettings::kHeightId), "29700");
        // In report mode the two buttons do not exist at all, which a null window shows; the
        // fields that belong to the template are there but disabled.
        EXPECT_EQ(GetDlgItem(h, CR_ReportSettings::kTextsButton), nullptr);
        EXPECT_EQ(GetDlgItem(h, CR_ReportSettings::kParamsButton), nullptr);
        for (int id : {CR_ReportSettings::kGridId, CR_ReportSettings::kViewId, CR_ReportSettings::kNameId,
                       CR_ReportSettings::kConnectionId})
            EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_TRUE(Enabled(h, CR_ReportSettings::kMarginIds));
        Command(h, CR_ReportSettings::kPortraitId);
        SetDlgItemTextA(h, CR_ReportSettings::kMarginIds, "1500");
        // The margin is set from code, so its change is reported by hand before OK.
        Command(h, CR_ReportSettings::kMarginIds, EN_CHANGE);
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    ReadReportSettings(d, values);
    EXPECT_FALSE(values.landscape);
    // Portrait was chosen in the dialog, so the sheet comes back unturned. The page count of 3 was
    // not edited and must pass through as it was.
    EXPECT_EQ(values.paperWidth, 21000);
    EXPECT_EQ(values.paperHeight, 29700);
    EXPECT_EQ(values.margins[0], 1500);
    EXPECT_EQ(values.pagesAcross, 3);
    EXPECT_TRUE(values.layoutChanged);

    // Cancel after edits: the values stay as they were.
    ReportSettingsValues kept = before;
    ScriptedSettings cancelled(&owner);
    FillReportSettings(cancelled, kept);
    cancelled.step = [](ScriptedSettings& s) {
        // Another paper rewrites the boxes, but after Cancel none of it may reach the caller's
        // values.
        s.ChoosePaper(2);
        Command(s.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(kept.paperWidth, 29700);
    EXPECT_EQ(kept.paperType, 0);
}

// Deleting print settings removes exactly the rows of the report's name,
// of this login and of this machine's every user.
class ReportSettingsPrintRows : public ReportSettingsDialog {
protected:
    struct Host : ScratchProfile {
        // Hands the dialog the test's own open connection, the one its delete statement has to run
        // on.
        CDatabase* Connection() override { return database; }
        CDatabase* database = nullptr;
    };
};

TEST_F(ReportSettingsPrintRows, DeletePrintSettingsRemovesTheRowsOfThatName)
{
    const std::string connect = GenerationDatabase();
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(connect.c_str(), kOpenNoOdbcDialog));
    // The rows are written through the same connection, so HOST_NAME() is
    // the dialog's.
    ASSERT_TRUE(db.ExecuteSQL("DELETE FROM userpropex WHERE prop_ LIKE 'RPTPRNPARAMS:%'"));
    // Ten characters longer than the part that is kept. The matching row below is stored with 230
    // letters, so it goes only if the dialog cuts the name the same way.
    const std::string longName(240, 'z');
    // Rows a and b belong to this login and to any user of this machine, and e to the long name;
    // these must go. Row c has another owner, and the name in d is only the beginning of the
    // deleted one.
    for (const std::string& row : {
             std::string("SUSER_SNAME(), 'RPTPRNPARAMS:Отчет O''Brien', 'a'"),
             std::string("HOST_NAME()+'\\ANYUSER', 'RPTPRNPARAMS:Отчет O''Brien', 'b'"),
             std::string("'someone_else', 'RPTPRNPARAMS:Отчет O''Brien', 'c'"),
             std::string("SUSER_SNAME(), 'RPTPRNPARAMS:Отчет', 'd'"),
             "SUSER_SNAME(), 'RPTPRNPARAMS:" + std::string(230, 'z') + "', 'e'",
         })
        ASSERT_TRUE(db.ExecuteSQL(("INSERT INTO userpropex (user_, prop_, value_) VALUES (" + row + ")").c_str()))
            << row;
    Host host;
    host.database = &db;
    host.main = owner.m_hWnd;
    for (const std::string& name : {std::string("  Отчет O'Brien "), longName}) {
        ScriptedSettings d(&owner);
        d.m_name = name.c_str();
        d.step = [](ScriptedSettings& s) {
            // The rows are deleted as soon as the button is pressed, so the Cancel that follows
            // does not bring them back.
            Command(s.m_hWnd, CR_ReportSettings::kDeletePrintId);
            Command(s.m_hWnd, IDCANCEL);
        };
        d.DoModal();
    }
    CTable left;
    ASSERT_TRUE(left.CreateFromQuery("SELECT value_ FROM userpropex WHERE prop_ LIKE 'RPTPRNPARAMS:%' ORDER BY value_",
                                     &db, nullptr, true));
    std::vector<std::string> values;
    for (left.BeginScan(); left.GetRecNo() < left.GetRecCount(); left.Skip(1))
        values.push_back(left.GetFieldText(0).GetText());
    // Ordered by value_, the remaining rows are c and d. A delete that ignored the owner would
    // lose c, and one that matched by prefix would lose d.
    EXPECT_EQ(values, (std::vector<std::string>{"c", "d"}));
    // Neither deletion may show a message box, so success is silent and a reported error would
    // fail here.
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace

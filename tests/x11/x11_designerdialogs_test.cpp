// The designer's parameter, value source, linked reports and additional
// attributes dialogs on an X display, used as a person would: the mouse
// clicks their buttons, radio buttons and boxes, Russian is typed into the
// boxes, and OK hands the values back. TAVRO_SHOTS names a folder for
// pictures.
#include "x11_fixture.h"

#include <string>

#include "platform/kernel/codepage.h"
#include "platform/kernel/msgbox.h"
#include "platform/x11/x11display.h"
#include "report/cell_reports_dialog.h"
#include "report/extended_cp_dialog.h"
#include "report/find_replace.h"
#include "report/list_dialogs.h"
#include "report/page_break_settings.h"
#include "report/params_source_dialog.h"
#include "report/report_params_dialog.h"
#include "report/template_model.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "ui/controls/button/button.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/wndclass.h"

namespace {

using namespace x11test;

class X11DesignerDialogsTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        // The Russian letters come from the layout's second group, as a
        // person with a Russian layout types them.
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
    }
    void TearDown() override
    {
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }

    // Gives the dialog the keyboard (no window manager runs here).
    static void Focus(HWND dialog)
    {
        ASSERT_TRUE(Shell("xdotool windowfocus " + std::to_string(X11WindowOf(dialog))));
        ASSERT_TRUE(PumpUntil([&] { return HasXFocus(dialog); }));
        Settle();
    }
    // A click in the middle of a control.
    static void ClickControl(HWND dialog, int id)
    {
        HWND control = GetDlgItem(dialog, id);
        ASSERT_NE(control, nullptr) << id;
        RECT r{};
        GetClientRect(control, &r);
        ASSERT_TRUE(ClickAt(ScreenPoint(control, r.right / 2, r.bottom / 2)));
        Settle();
    }
    // What the screen shows of the dialog is what it drew (a blinking
    // caret aside), once the drawing has reached the server.
    static void ExpectShown(HWND dialog)
    {
        int differing = -1;
        EXPECT_TRUE(PumpUntil([&] { return (differing = DifferingPixels(dialog, false)) >= 0 && differing <= 40; }))
            << differing << " pixels differ";
    }
    // Enter as a person presses it, once the dialog's own loop waits for
    // the user again (that loop gives the dialog the key first); a dialog
    // the key leaves open is cancelled after a while.
    static void PressEnterLater(HWND dialog)
    {
        ASSERT_TRUE(Shell("(sleep 0.5; xdotool key Return) >/dev/null 2>&1 &"));
        SetTimer(dialog, 77, 8000, [](HWND h, UINT, UINT_PTR, DWORD) { PostMessageA(h, WM_COMMAND, IDCANCEL, 0); });
    }
    // The text of a control.
    static std::string ControlText(HWND dialog, int id)
    {
        char text[128] = {};
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    // Typed into the box that has the focus.
    static void Type(const char* cp1251)
    {
        ASSERT_TRUE(Shell("xdotool type --delay 30 '" + Cp1251ToUtf8(cp1251) + "'"));
        Settle();
    }
};

}  // namespace

TEST_F(X11DesignerDialogsTest, ParametersAddedNamedAndTakenBack)
{
    ScriptedDialog<CR_ReportParams> d(nullptr);
    ReportParamArray params;
    params.push_back(std::make_unique<ReportParam>());
    params[0]->name = "Склад";
    d.SetParams(params);
    d.step = [](ScriptedDialog<CR_ReportParams>& s) {
        Focus(s.m_hWnd);
        ClickControl(s.m_hWnd, CR_ReportParams::kAddId);
        ASSERT_TRUE(PumpUntil([&] { return s.Params().size() == 2; }));
        ClickControl(s.m_hWnd, CR_ReportParams::kNameId);
        Type("Период");
        ASSERT_TRUE(PumpUntil([&] { return s.Params()[1]->name == CString("Период"); }));
        ClickControl(s.m_hWnd, CR_ReportParams::kIntervalRadio);
        ASSERT_TRUE(PumpUntil([&] { return s.Params()[1]->paramType == kParamInterval; }));
        ExpectShown(s.m_hWnd);
        Shot(s.m_hWnd, "designer-params");
        ClickControl(s.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    ASSERT_EQ(d.GetParams(params), 2);
    EXPECT_EQ(params[1]->name, CString("Период"));
    EXPECT_EQ(params[1]->width, -1);
}

TEST_F(X11DesignerDialogsTest, AValueListTypedRowByRow)
{
    ScriptedDialog<CR_ParametersSource> d(nullptr);
    d.step = [](ScriptedDialog<CR_ParametersSource>& s) {
        Focus(s.m_hWnd);
        ClickControl(s.m_hWnd, CR_ParametersSource::kListRadio);
        ASSERT_TRUE(PumpUntil([&] { return s.m_count == 1; }));
        ClickControl(s.m_hWnd, CR_ParametersSource::kCodeId);
        Type("01");
        ClickControl(s.m_hWnd, CR_ParametersSource::kNameId);
        Type("Москва");
        ClickControl(s.m_hWnd, CR_ParametersSource::kAddId);
        ClickControl(s.m_hWnd, CR_ParametersSource::kCodeId);
        Type("02");
        ASSERT_TRUE(PumpUntil([&] { return s.m_count == 2 && s.m_values[1]->code == CString("02"); }));
        ExpectShown(s.m_hWnd);
        Shot(s.m_hWnd, "designer-source");
        ClickControl(s.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    ParamValueSource source;
    d.GetSource(source);
    EXPECT_EQ(source.type, kSourceList);
    ASSERT_EQ(source.items.size(), 2u);
    EXPECT_EQ(source.items[0]->name, CString("Москва"));
    EXPECT_EQ(source.items[0]->code, CString("01"));
}

TEST_F(X11DesignerDialogsTest, ALinkedQueryAddedAndNamed)
{
    ScriptedDialog<CR_CellReports> d(nullptr);
    d.step = [](ScriptedDialog<CR_CellReports>& s) {
        Focus(s.m_hWnd);
        ClickControl(s.m_hWnd, CR_CellReports::kAddId);
        ASSERT_TRUE(PumpUntil([&] { return s.Items().size() == 1; }));
        ClickControl(s.m_hWnd, CR_CellReports::kNameId);
        Type("Остатки");
        ClickControl(s.m_hWnd, CR_CellReports::kQueryRadio);
        ASSERT_TRUE(PumpUntil([&] { return s.Items()[0].kind == 1; }));
        ExpectShown(s.m_hWnd);
        Shot(s.m_hWnd, "designer-links");
        ClickControl(s.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    ASSERT_EQ(d.Items().size(), 1u);
    EXPECT_EQ(d.Items()[0].text[CR_CellReports::kName], CString("Остатки"));
}

TEST_F(X11DesignerDialogsTest, AdditionalAttributesClicked)
{
    ScriptedDialog<CR_ExtendedCP> d(nullptr);
    d.m_values.interactive = 1;
    d.m_values.dependent = 1;
    d.step = [](ScriptedDialog<CR_ExtendedCP>& s) {
        Focus(s.m_hWnd);
        ClickControl(s.m_hWnd, CR_ExtendedCP::kInteractive);
        ASSERT_TRUE(
            PumpUntil([&] { return IsWindowEnabled(GetDlgItem(s.m_hWnd, CR_ExtendedCP::kDependent)) == FALSE; }));
        ClickControl(s.m_hWnd, CR_ExtendedCP::kSectionSize);
        ExpectShown(s.m_hWnd);
        Shot(s.m_hWnd, "designer-extras");
        ClickControl(s.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_values.interactive, 0);
    EXPECT_EQ(d.m_values.dependent, 0);
    EXPECT_EQ(d.m_values.position, 3);
    EXPECT_TRUE(d.m_changes.position);
}

// A page break without settings of its own opens with "Текущие настройки"
// ticked: the locked boxes show the report's page (A5 landscape), not -1;
// cleared, they become the break's own.
TEST_F(X11DesignerDialogsTest, CurrentPageSettingsShowTheReportsPage)
{
    using P = CR_PageBreakSettings;
    LVPageBreak report;
    report.paperType = 2;  // A5
    report.orientation = 1;
    report.paperWidth = 21000;
    report.paperHeight = 14800;
    for (int i = 0; i < 4; ++i) {
        report.borders[i] = 0;
        report.margins[i] = 1000;
    }
    LVPageBreak own;
    ScriptedDialog<P> d(nullptr);
    d.Load(own, report);
    d.step = [](ScriptedDialog<P>& s) {
        Focus(s.m_hWnd);
        ExpectShown(s.m_hWnd);
        Shot(s.m_hWnd, "designer-pagebreak-current");
        EXPECT_EQ(ControlText(s.m_hWnd, P::kPaperId), "A5");
        EXPECT_EQ(ControlText(s.m_hWnd, P::kWidthId), "14800");
        EXPECT_EQ(ControlText(s.m_hWnd, P::kMarginIds + 2), "1000");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s.m_hWnd, P::kMarginIds)));
        ClickControl(s.m_hWnd, P::kCurrentId);
        ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(s.m_hWnd, P::kMarginIds)) != FALSE; }));
        EXPECT_EQ(ControlText(s.m_hWnd, P::kWidthId), "14800");
        ExpectShown(s.m_hWnd);
        Shot(s.m_hWnd, "designer-pagebreak-own");
        ClickControl(s.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    d.Store(own);
    EXPECT_EQ(own.paperType, 2);
    EXPECT_EQ(own.orientation, 1);
}

// Enter presses "Записать" in "Группировка данных" (the list has the
// focus) and "Ввод" in "Описание функции" (after typing a declaration).
TEST_F(X11DesignerDialogsTest, EnterPressesTheDefaultButton)
{
    ScriptedDialog<CR_DataGrouping> grouping(nullptr);
    grouping.SetExpressionNames(std::vector<CString>{"Склад", "Товар"});
    grouping.step = [](ScriptedDialog<CR_DataGrouping>& s) {
        Focus(s.m_hWnd);
        ClickControl(s.m_hWnd, CR_DataGrouping::kListId);
        PressEnterLater(s.m_hWnd);
    };
    EXPECT_EQ(grouping.DoModal(), IDOK);
    EXPECT_EQ(grouping.ExpressionTexts().size(), 2u);

    ScriptedDialog<CR_GetString> function(nullptr, "Описание функции", "Введите описание функции", 400);
    function.step = [](ScriptedDialog<CR_GetString>& s) {
        Focus(s.m_hWnd);
        ClickControl(s.m_hWnd, CR_GetString::kValueId);
        Type("Итог(А)");
        Shot(s.m_hWnd, "designer-function-enter");
        PressEnterLater(s.m_hWnd);
    };
    EXPECT_EQ(function.DoModal(), IDOK);
    EXPECT_EQ(function.m_value, CString("Итог(А)"));
}

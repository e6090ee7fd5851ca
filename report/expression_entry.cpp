/*
 * Opens the shared text editor window in its expression form and hands the edited text back only
 * when the user confirms.
 */
#include "report/expression_entry.h"

#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/reportview_dialogs.h"
#include "ui/framework/dc.h"

CR_EnterExpression::CR_EnterExpression(CGWnd* parent)
    : CR_EnterText(parent, "EnterExpression_WINDOWPLACEMENT", kDefaultSize, kEditorTop, false)
{}

CR_EnterExpression::~CR_EnterExpression() = default;

BOOL CR_EnterExpression::OnInitDialog()
{
    SetWindowTextA(m_hWnd, "Ввод выражения.");
    return CR_EnterText::OnInitDialog();
}

void CR_EnterExpression::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    // Its own label only; no border.
    DrawDialogLabels(this, h, {{"Выражение:", RECT{5, 4, 5 + 220, 4 + 20}, 9, true}}, false);
}

bool RunExpressionEntry(CGWnd* owner, CString& text)
{
    CR_EnterExpression dialog(owner);
    dialog.m_text = text;
    const INT_PTR result = dialog.DoModal();
    // A result of -1 is treated as a window that could not be opened: the message goes to the
    // shared report-view dialogs object. Here, as on cancel, the caller's text stays unchanged,
    // because the dialog edits its own copy.
    if (result == -1) {
        BuiltInReportViewDialogs().m_unavailable = "Окно \"Ввод выражения.\" не удалось открыть.";
        return false;
    }
    if (result != IDOK)
        return false;
    text = dialog.m_text;
    return true;
}

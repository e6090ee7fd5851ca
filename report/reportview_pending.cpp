// Commands of the computed report view whose work is not part of this
// build yet: value entry, the report dialogs, the related-cell
// displays and the cell links. Each tells the user so instead of doing
// nothing.
#include "platform/kernel/msgbox.h"
#include "report/reportview.h"

namespace {
constexpr const char* kMissingTitle = "Формирование отчета";
}  // namespace

void CBlankovarView::ReportMissingCommand(const char* text)
{
    m_lastCommandError = text;
    if (!m_noPrompts)
        MessageBoxA(GetSafeHwnd(), text, kMissingTitle, MB_OK | MB_ICONINFORMATION);
}

void CBlankovarView::OnEnterValue()
{
    if (IsReady())
        ReportMissingCommand("Ввод значений в ячейки отчета в этой версии не поддерживается.");
}

void CBlankovarView::OnReportSettings()
{
    ReportMissingCommand("Параметры отчета в этой версии не редактируются.");
}

void CBlankovarView::OnShowDependentCells()
{
    if (IsReady())
        ReportMissingCommand("Показ зависимых ячеек в этой версии не поддерживается.");
}

void CBlankovarView::OnShowInfluencingCells()
{
    if (IsReady())
        ReportMissingCommand("Показ влияющих ячеек в этой версии не поддерживается.");
}

void CBlankovarView::OnCellFormat()
{
    if (IsReady())
        ReportMissingCommand("Формат ячеек отчета в этой версии не редактируется.");
}

void CBlankovarView::OnDataFormats()
{
    ReportMissingCommand("Форматы данных отчета в этой версии не редактируются.");
}

bool CBlankovarView::OnLinkCommand(UINT)
{
    if (IsReady())
        ReportMissingCommand("Переход по ссылкам ячеек в этой версии не поддерживается.");
    return true;
}

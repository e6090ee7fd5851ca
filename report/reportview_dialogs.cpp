#include "report/reportview_dialogs.h"

namespace {
constexpr const char* kNotInBuild = "\" не входит в эту сборку: изменить это из отчета пока нельзя.";

class BuiltInDialogs : public ReportViewDialogs {
public:
    bool EnterExpression(CGWnd* owner, CString& text) override { return RunExpressionEntry(owner, text); }
    bool EditCellFormat(CGWnd*, CellFormatState&, const std::vector<CString>&, const std::vector<CString>&,
                        const std::vector<CString>&, const std::vector<CString>&) override
    {
        m_unavailable = CString("Диалог \"Свойства ячейки") + kNotInBuild;
        return false;
    }
    bool EditReportSettings(CGWnd*, ReportSettingsValues&) override
    {
        m_unavailable = CString("Диалог \"Параметры отчета") + kNotInBuild;
        return false;
    }
    bool EditDataFormats(CGWnd*, std::vector<std::unique_ptr<ReportDataFormat>>&, int32_t&) override
    {
        m_unavailable = CString("Диалог \"Форматы данных") + kNotInBuild;
        return false;
    }
};
}  // namespace

ReportViewDialogs& BuiltInReportViewDialogs()
{
    static BuiltInDialogs dialogs;
    return dialogs;
}

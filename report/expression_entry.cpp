#include "report/reportview_dialogs.h"

bool RunExpressionEntry(CGWnd*, CString&)
{
    BuiltInReportViewDialogs().m_unavailable = "Окно \"Ввод выражения.\" не входит в эту сборку.";
    return false;
}

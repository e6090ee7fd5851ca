// The report view's dialogs answered by a test: each records that it was
// asked and gives the test's answer (null answers: cancelled).
#pragma once

#include <functional>
#include <string>

#include "report/reportview_dialogs.h"
#include "report/template_model.h"

struct ScriptedDialogs : ReportViewDialogs {
    int asked = 0;
    std::string shownText;  // what the expression entry started with
    std::function<bool(CString&)> enter;
    std::function<bool(CellFormatState&)> cellFormat;
    std::function<bool(ReportSettingsValues&)> settings;
    std::function<bool(std::vector<std::unique_ptr<ReportDataFormat>>&, int32_t&)> dataFormats;

    bool EnterExpression(CGWnd*, CString& text) override
    {
        ++asked;
        shownText = text.GetText();
        return enter && enter(text);
    }
    bool EditCellFormat(CGWnd*, CellFormatState& state, const std::vector<CString>&, const std::vector<CString>&,
                        const std::vector<CString>&, const std::vector<CString>&) override
    {
        ++asked;
        return cellFormat && cellFormat(state);
    }
    bool EditReportSettings(CGWnd*, ReportSettingsValues& values) override
    {
        ++asked;
        return settings && settings(values);
    }
    bool EditDataFormats(CGWnd*, std::vector<std::unique_ptr<ReportDataFormat>>& formats, int32_t& current) override
    {
        ++asked;
        return dataFormats && dataFormats(formats, current);
    }
};

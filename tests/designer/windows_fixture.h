// The designer's application with its questions and dialogs answered by
// the test, started on a database of the test cluster with its main
// window, and the helpers of the window tests.
#pragma once

#include "designer_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/odbc/recordset.h"
#include "designer/childframe.h"
#include "designer/mainframe.h"
#include "platform/kernel/msgbox.h"
#include "report/cell_flags.h"
#include "report/templateview.h"

namespace designertest {

// The application with its questions and dialogs answered by the test.
class WindowsApp : public TestApp {
public:
    void ShowMessage(const char* text, const char* caption, UINT) override
    {
        messages.push_back(std::string(caption) + ": " + text);
    }
    int Ask(const char* text, const char* caption, UINT) override
    {
        questions.push_back(std::string(caption) + ": " + text);
        if (answers.empty())
            return IDCANCEL;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    bool AskTemplate(bool save, CString* name, CString* code) override
    {
        templateAsks.push_back(save);
        if (!templateAnswer)
            return false;
        *name = templateName.c_str();
        *code = templateCode.c_str();
        return true;
    }
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<int> answers;
    std::vector<bool> templateAsks;
    bool templateAnswer = true;
    std::string templateName;
    std::string templateCode;
};

class Windows : public DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        connect = Database("designer_windows");
        Exec(connect, "DELETE FROM blankovar_templates; DELETE FROM blankovar_temp_inter; DELETE FROM userpropex");
        ASSERT_TRUE(Start(app, {"/c" + connect}));
        frame = app.MainFrame();
    }
    void TearDown() override
    {
        app.ExitInstance();
        DesignerTest::TearDown();
    }
    // The number a query's first row answers.
    long Count(const std::string& sql) { return std::atol(Query(sql).c_str()); }
    std::string Query(const std::string& sql)
    {
        CRecordset rows(&app.Database());
        std::string out;
        if (!rows.Open(sql.c_str()))
            return "<failed>";
        for (rows.Move(); !rows.IsEOF(); rows.Move()) {
            CString text;
            rows.GetColumnText(0, text);
            out += std::string(text.GetText()) + "\n";
        }
        return out;
    }
    // A new template window with one cell (modified).
    CBv_ChildFrame* NewModifiedTemplate()
    {
        app.OnFileNew();
        CBv_ChildFrame* child = frame->ActiveDocument();
        if (!child || !child->TemplateView())
            return nullptr;
        child->TemplateView()->Doc().m_modified = 1;
        return child;
    }
    // A saved template with one text cell, in landscape or not, keeping
    // its print settings or not; its code ("" when it was not saved).
    std::string SavedTemplate(const char* name, const char* text, bool landscape, bool savePrint)
    {
        CBv_ChildFrame* child = NewModifiedTemplate();
        if (!child)
            return std::string();
        CLVDocument& doc = child->TemplateView()->Doc();
        const CellId cell = doc.AddCell(RECT{1000, 1000, 9000, 2000});
        doc.SetCellText(cell, text, false);
        // A label: its text is shown as it stands.
        doc.GetCell(cell)->m_flags |= CellFlag::kNoEvaluation;
        doc.SetOrientation(landscape);
        doc.m_page.savePrint = savePrint ? 1 : 0;
        app.templateName = name;
        app.OnFileSave();
        return child->m_templateCode.GetText();
    }
    std::string connect;
    WindowsApp app;
    CBv_MainFrame* frame = nullptr;
};

}  // namespace designertest

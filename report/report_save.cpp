// Saving a computed report: the grid as an HTML page, or one of its data
// contexts exported as XML or as a dBASE IV table. A save that writes
// nothing answers false and leaves no file behind.
#include <cstring>
#include <string>

#include "core/base/exception.h"
#include "core/files/file.h"
#include "core/tables/table.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/winerror.h"
#include "report/reportview.h"
#include "report/selectcontext_dialog.h"
#include "script/builtins/context_export.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "ui/framework/app.h"

namespace {

// The name's extension after its last '.', upper-cased; empty without one.
CString UpperExtension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    const char* backslash = std::strrchr(name, '\\');
    // A dot before the last separator belongs to a folder name. "C:\out.v2\report" therefore has
    // no extension, while "C:\out.v2\report.xml" gives "XML".
    if (!dot || (slash && slash > dot) || (backslash && backslash > dot))
        return CString();
    return CString(dot + 1).Upper();
}

// Writes the bytes into a new file (an existing one is truncated); false,
// with the file class's error text, when it cannot be made or written. A
// file that was not written whole is removed.
bool WriteWholeFile(const char* name, const std::string& bytes, CString* error)
{
    CFile file;
    CFileException failure;
    if (!file.Open(name, CFile::modeCreate | CFile::modeWrite, &failure)) {
        // The file class keeps the system's error code: its system text.
        char text[512] = {};
        // FormatMessageA returns 0 when the system has no text for the code; the file class's own
        // wording is used instead.
        if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(failure.m_osError), 0, text,
                           sizeof text, nullptr) == 0)
            failure.GetErrorMessage(text, sizeof text);
        CString reason = text;
        // System messages end with a line break, which would otherwise trail the composed error
        // text.
        reason.TrimRight();
        *error = CString("Не удалось создать файл ") + name + ": " + reason;
        return false;
    }
    // A short write counts as a failure, not just a refused one: the returned byte count must
    // equal the whole size.
    const bool written = file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
    // Closed before the deletion below, since Windows normally refuses to delete a file that is
    // still open.
    file.Close();
    if (!written) {
        DeleteFileA(name);
        *error = CString("Не удалось записать файл ") + name + ".";
    }
    return written;
}

}  // namespace

// The extension alone picks the format: XML and DBF export a data context, while any other
// extension, or none, gets the HTML page. A null or blank name makes the method ask for one, and a
// blank answer ends the save with false.
bool CBlankovarView::SaveAs(const char* fileName)
{
    CString name = fileName ? fileName : "";
    if (name.IsBlank() && (!AskSaveFileName(&name) || name.IsBlank()))
        return false;
    const CString extension = UpperExtension(name);
    if (extension == "XML")
        return SaveContextAsXml(name);
    if (extension == "DBF")
        return SaveContextAsDbf(name);
    std::string html;
    // The page is built in memory first, so stopping here has not yet created or truncated the
    // file.
    if (!WriteHtml(html, false, nullptr))
        return false;  // the user stopped a large export, or no layout
    html += "\r\n";
    CString error;
    if (!WriteWholeFile(name, html, &error)) {
        ReportSaveError(error);
        return false;
    }
    return true;
}

namespace {

// Keeps the evaluator's order, because the dialog answers with a position in this list and
// ChooseContextExport turns it back into a name.
std::vector<CString> ContextNames(const CEvaluate& evaluator)
{
    std::vector<CString> names;
    for (const std::unique_ptr<CEvalContext>& context : evaluator.m_contexts.Contexts())
        names.push_back(context->GetName());
    return names;
}

}  // namespace

// Collects what both context exports need: the context's name and the template body. False covers
// a cancelled dialog, which is silent, as well as failures already passed to ReportSaveError, so
// callers just return.
bool CBlankovarView::ChooseContextExport(const char* type, CString* context, CString* body)
{
    if (!Report().m_evaluator)
        return false;
    const std::vector<CString> names = ContextNames(*Report().m_evaluator);
    int32_t chosen = -1;
    CString code;
    if (!AskExportContext(type, names, &chosen, &code))
        return false;
    // OK can be pressed with no context selected; the position is checked before it indexes names.
    if (chosen < 0 || chosen >= static_cast<int32_t>(names.size())) {
        ReportSaveError("Не выбран контекст для экспорта: файл не записан.");
        return false;
    }
    CString error;
    // The template is optional. With a blank code the body keeps the caller's value, which is an
    // empty string in both exports.
    if (!code.IsBlank() && !ReadExportTemplate(code, body, &error)) {
        ReportSaveError(error);
        return false;
    }
    *context = names[static_cast<size_t>(chosen)];
    return true;
}

bool CBlankovarView::SaveContextAsXml(const char* fileName)
{
    CString context, description, error;
    if (!ChooseContextExport("XML", &context, &description))
        return false;
    std::string xml;
    // The file is touched only once the XML is complete. Whichever step fails leaves its reason in
    // error, so one report serves both.
    if (!ContextToXml(*Report().m_evaluator, context, description, &xml, &error) ||
        !WriteWholeFile(fileName, xml, &error)) {
        ReportSaveError(error);
        return false;
    }
    return true;
}

bool CBlankovarView::SaveContextAsDbf(const char* fileName)
{
    CString context, structure, error;
    if (!ChooseContextExport("DBF", &context, &structure))
        return false;
    // Unlike the XML export, the exporter gets the file name and no bytes come back here to be
    // written.
    if (!ContextToDbf(*Report().m_evaluator, context, structure, fileName, &error)) {
        ReportSaveError(error);
        return false;
    }
    return true;
}

bool CBlankovarView::ReadExportTemplate(const char* code, CString* body, CString* error)
{
    body->Empty();
    CString quoted = code;
    // Doubles apostrophes so the code stays one SQL literal: A'B is sent as 'A''B'.
    quoted = quoted.Replace("'", "''");
    CTable rows;
    const CString sql = CString("SELECT body FROM blankovar_xml_templates WHERE code='") + quoted + "'";
    // The connection is tested first, so no query runs without one. A failed query and an unknown
    // code give the same error.
    if (!Report().m_database || !rows.CreateFromQuery(sql, Report().m_database, nullptr, true) ||
        rows.GetRecCount() < 1) {
        *error = CString("Не удалось прочитать шаблон экспорта ") + code + ".";
        return false;
    }
    // The scan has to be started before a field of the first row is read.
    rows.BeginScan();
    *body = rows.GetFieldText(0);
    return true;
}

bool CBlankovarView::AskSaveFileName(CString* name)
{
    // The cast gives null when the current thread has no application object of this class; saving
    // then ends as if the user had cancelled.
    CGWinApp* app = dynamic_cast<CGWinApp*>(GetCurrentThreadApp());
    if (!app)
        return false;
    CString path;
    if (!app->DoPromptFileName(path, 0, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, FALSE,
                               "Файлы в формате HTML:*.htm*;Файлы в формате XML:*.xml;"
                               "Файлы в формате DBASE IV:*.dbf;",
                               TRUE))
        return false;
    *name = path;
    return true;
}

// Both outputs are written only after OK, so a cancelled dialog leaves the caller's values alone.
bool CBlankovarView::AskExportContext(const char* type, const std::vector<CString>& contexts, int32_t* context,
                                      CString* templateCode)
{
    CR_SelectContext dialog(this, contexts, type, Report().m_database);
    if (dialog.DoModal() != IDOK)
        return false;
    *context = dialog.m_context;
    *templateCode = dialog.m_templateCode;
    return true;
}

void CBlankovarView::ReportSaveError(const char* text)
{
    // The text is kept before the prompt check, so a run with prompts turned off can still find
    // out why the save failed.
    m_saveError = text;
    if (Doc().m_noPrompts)
        return;
    MessageBoxA(GetSafeHwnd(), text, "Сохранение отчета", MB_OK | MB_ICONERROR);
}

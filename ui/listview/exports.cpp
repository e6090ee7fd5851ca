// Exports of the grid to outside programs: the office suite (LibreOffice,
// driven headless through its UNO bridge or its converter) standing in for
// the spreadsheet and the office automation, and the browser. The page is
// written as HTML into a temporary file that stays for the program.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/files/filepath.h"
#include "core/formats/dataformat.h"
#include "core/formats/json.h"
#include "core/text/alloc.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/shellexec.h"
#include "platform/kernel/thread.h"
#include "ui/listview/document.h"
#include "ui/listview/excelref.h"
#include "ui/listview/officescript.h"

namespace {

constexpr const char* kExportTitle = "Выгрузка отчета во внешнее приложение.";
constexpr const char* kNoExcel = "Класс Excel.Application не зарегистрирован в системе";
// How long the caller waits for a program shown a file to fail at once
// (not found, refused); the rest of the start is watched without it.
constexpr int kQuickCheckMs = 200;

// The view's wait notice while it lives.
class WaitBox {
public:
    WaitBox(const CLVDocument& grid, const char* text) : m_notice(grid.View().ShowWait(text)) {}
    void Close() { m_notice.reset(); }

private:
    std::unique_ptr<LVWorkNotice> m_notice;
};

// A parameter of a command line, in double quotes (a quote doubled).
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// Runs a program and waits: its exit code, -1 when it cannot be started.
int RunAndWait(const std::string& program, const std::string& parameters)
{
    CShellStart start;
    start.file = program.c_str();
    start.parameters = parameters.c_str();
    const int32_t pid = ShellStartProcess(start, true);
    return pid ? ShellWaitProcess(pid) : -1;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// Paths are code page 1251, as everywhere in the program.
bool FileExists(const std::string& path)
{
    return access(PathToNative(path.c_str()).c_str(), F_OK) == 0;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(PathToNative(path.c_str()).c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// A JSON string of a code page 1251 text.
std::string JsonText(const std::string& text)
{
    return "\"" + std::string(JsonEscapeString(Cp1251ToUtf8(text).c_str()).GetText()) + "\"";
}

// What the exports leave for the outside programs (the pages, the
// documents made of them, the office's private profile): removed when the
// process ends, since the program shown a file may still read it until
// then.
struct ExportLeftovers {
    std::mutex lock;
    std::set<std::string> paths;  // native paths
    ~ExportLeftovers() { RemoveAll(); }
    void Add(const std::string& path)
    {
        std::lock_guard g(lock);
        paths.insert(PathToNative(path.c_str()));
    }
    void RemoveAll()
    {
        std::lock_guard g(lock);
        std::error_code ignored;
        for (const std::string& path : paths)
            std::filesystem::remove_all(path, ignored);
        paths.clear();
    }
};

ExportLeftovers& Leftovers()
{
    static ExportLeftovers leftovers;
    return leftovers;
}

// Removes files an export made at once (a failed export leaves nothing).
void RemoveFiles(std::initializer_list<std::string> paths)
{
    for (const std::string& path : paths)
        if (!path.empty())
            std::remove(PathToNative(path.c_str()).c_str());
}

// The office's private profile of this process in the temporary folder,
// as a file URL. Kept for the process's later exports (a new profile takes
// the office a while to make); removed with the other leftovers.
std::string OfficeProfile()
{
    const std::string folder = FolderOf(MakeTempFileName().GetText()) + "/tavro-office-" + std::to_string(getpid());
    Leftovers().Add(folder);
    return "file://" + folder;
}

}  // namespace

std::string ExportSheetName(const char* name)
{
    std::string out = name ? name : "";
    if (out.size() > 31)
        out.resize(31);
    for (char& c : out)
        if (std::string(":\\/?*[]").find(c) != std::string::npos)
            c = ' ';
    return out;
}

void CLVDocument::ShowExportError(const char* message)
{
    m_lastExportError = message ? message : "";
    if (message && !m_noPrompts)
        View().ShowExportMessage(message, kExportTitle);
}

void RemoveExportLeftovers()
{
    Leftovers().RemoveAll();
}

bool LVDocumentView::ShowExternalFile(const char* program, const char* path)
{
    CShellStart start;
    start.file = program;
    const std::string parameters = Quoted(path);
    start.parameters = parameters.c_str();
    const int32_t pid = ShellStartProcess(start, true);
    if (!pid)
        return false;
    // A program that ends at once with an error code did not start (not
    // found, a broken installation); one that hands the file to a running
    // instance ends at once with 0. A slower failure (no display) is the
    // watcher's.
    for (int waited = 0; waited < kQuickCheckMs; waited += 25) {
        const int32_t state = ShellPollProcess(pid);
        if (state != static_cast<int32_t>(STILL_ACTIVE))
            return state == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    WatchExternalProgram(pid);
    return true;
}

void LVDocumentView::WatchExternalProgram(int32_t pid)
{
    std::thread([pid] { ShellWaitProcess(pid); }).detach();
}

void CLVDocument::ViewerFailed()
{
    if (m_viewerFailure.IsEmpty())
        return;
    const CString failure = m_viewerFailure;
    m_viewerFailure.Empty();
    for (const std::string& path : m_viewerFiles)
        std::remove(PathToNative(path.c_str()).c_str());
    m_viewerFiles.clear();
    m_exportedFile.Empty();
    ShowExportError(failure);
}

namespace {

// The Python that runs the office helper.
std::string PythonProgram()
{
    return FileExists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Runs the office helper with a job; its exit code, -1 when it cannot run.
int RunOfficeScript(const std::string& job)
{
    const std::string base = MakeTempFileName().GetText();
    const std::string script = base + ".py", jobFile = base + ".json";
    int code = -1;
    if (WriteTextFile(script, OfficeScriptText()) && WriteTextFile(jobFile, job))
        code = RunAndWait(PythonProgram(), Quoted(script) + " " + Quoted(jobFile));
    // Only the two files made here are removed.
    std::remove(PathToNative(script.c_str()).c_str());
    std::remove(PathToNative(jobFile.c_str()).c_str());
    return code;
}

// The page as HTML in a new temporary file; empty on failure.
std::string WriteHtmlTempFile(CLVDocument& grid)
{
    CString name = MakeTempFileName();
    if (name.IsEmpty())
        return std::string();
    const std::string path = std::string(name.GetText()) + ".html";
    WaitBox wait(grid, "Пожалуйста, подождите. Производится подготовка данных для экспорта.");
    return grid.WriteHtmlFile(path.c_str()) ? path : std::string();
}

// The start of the HTML routes: the page in a temporary file and the first
// of the programs that is installed; false, with the message `missing` (or
// the file's) reported, when either fails.
bool PrepareHtmlExport(CLVDocument& grid, std::initializer_list<const char*> programs, const char* missing,
                       std::string* html, std::string* program)
{
    grid.m_lastExportError.Empty();
    grid.m_exportedFile.Empty();
    *html = WriteHtmlTempFile(grid);
    if (html->empty()) {
        grid.ShowExportError("Не удалось создать временный файл");
        return false;
    }
    program->clear();
    for (const char* candidate : programs)
        if (program->empty() && candidate && *candidate)
            *program = Utf8ToCp1251(FindProgramOnPath(candidate));
    if (program->empty()) {
        RemoveFiles({*html});
        grid.ShowExportError(missing);
        return false;
    }
    return true;
}

// Hands a finished file to the program; on failure the export's files are
// removed and `failure` is reported, else they stay until the process ends.
bool ShowExported(CLVDocument& grid, const std::string& program, const std::string& file,
                  std::initializer_list<std::string> made, const char* failure)
{
    grid.m_exportedFile = file.c_str();
    // A failure found while the program is watched says the same.
    grid.m_viewerFailure = failure;
    grid.m_viewerFiles.assign(made.begin(), made.end());
    if (!grid.View().ShowExternalFile(program.c_str(), file.c_str())) {
        grid.m_viewerFailure.Empty();
        grid.m_viewerFiles.clear();
        grid.m_exportedFile.Empty();
        RemoveFiles(made);
        grid.ShowExportError(failure);
        return false;
    }
    for (const std::string& path : made)
        if (!path.empty())
            Leftovers().Add(path);
    return true;
}

}  // namespace

bool CLVDocument::ExportToExcelTemplate()
{
    const std::string workbook = m_templateFile.GetText(), sheet = m_templateSheet.GetText();
    if (workbook.find_first_not_of(" \t") == std::string::npos || sheet.find_first_not_of(" \t") == std::string::npos)
        return false;
    m_exportedFile.Empty();
    WaitBox wait(*this, "Пожалуйста, подождите. Производится запуск MS Excel");
    const std::string office = Utf8ToCp1251(FindProgramOnPath(m_officeProgram));
    if (office.empty()) {
        wait.Close();
        ShowExportError(kNoExcel);
        return true;
    }
    std::string file = workbook;
    for (char& c : file)
        if (c == '\\')
            c = '/';
    if (!FileExists(file)) {
        wait.Close();
        ShowExportError("Не найден файл шаблона документа");
        return true;
    }
    wait.Close();
    // The values the cells name places for, page by page.
    std::unique_ptr<LVWorkNotice> progress = View().ShowProgress("Выгрузка отчета", GetPageCount());
    std::string items;
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        const CLVPage& page = *GetPage(p);
        for (int32_t i = 0; i < page.m_count; ++i) {
            const CCell& cell = page.m_cells[i];
            const CCellExtList* list = cell.IsEmpty() ? nullptr : cell.GetExtList();
            const CBTreeNode* value = list ? GetCellValueNode(MakeCellId(p, i)) : nullptr;
            if (!list || !value)
                continue;
            char* formatted = FormatTypedValue(value, nullptr, nullptr, nullptr);
            const std::string text = formatted ? formatted : "";
            MemRealloc(formatted, 0, false);
            for (int32_t k = 0; k < list->GetCount(); ++k) {
                const CCellExtItem* item = list->GetAt(k);
                if (!item || item->kind != 2)
                    continue;
                const std::string reference = item->text[2].GetText();
                if (reference.find_first_not_of(" \t\r\n") == std::string::npos)
                    continue;
                const LVExcelReference ref = ParseExcelReference(reference.c_str());
                std::string entry = "{\"sheet\":" + JsonText(ref.sheet) + ",\"name\":" + JsonText(ref.reference) +
                                    ",\"value\":" + JsonText(text);
                if (ref.IsCell() || ref.hasRowSearch) {
                    entry += ",\"row\":" + std::to_string(ref.row) + ",\"column\":" + std::to_string(ref.column);
                    if (ref.hasColumnSearch)
                        entry += ",\"columnSearch\":[" + std::to_string(ref.columnSearch.number) + "," +
                                 JsonText(ref.columnSearch.caption) + "]";
                    if (ref.hasRowSearch)
                        entry += ",\"rowSearch\":[" + std::to_string(ref.rowSearch.number) + "," +
                                 JsonText(ref.rowSearch.caption) + "]";
                }
                items += (items.empty() ? "" : ",\n") + entry + "}";
            }
        }
        m_exportProgress = p + 1;
        if (progress) {
            const std::string step = "Обработано " + std::to_string(p + 1) + " страниц";
            progress->Step(p + 1, step.c_str());
        }
    }
    progress.reset();
    // The template itself stays as it is: the filled copy is what opens.
    const std::string output = FolderOf(MakeTempFileName().GetText()) + "/" + NameOf(file);
    const std::string outFilter = StemOf(output) + ".xls" == output
                                      ? "MS Excel 97"
                                      : (StemOf(output) + ".ods" == output ? "calc8" : "Calc Office Open XML");
    const std::string job =
        "{\"mode\":\"fill\",\"office\":" + JsonText(office) + ",\"profile\":" + JsonText(OfficeProfile()) +
        ",\"input\":" + JsonText(file) + ",\"output\":" + JsonText(output) + ",\"outfilter\":" + JsonText(outFilter) +
        ",\"sheet\":" + JsonText(CString(sheet.c_str()).Upper().GetText()) + ",\"items\":[\n" + items + "]}";
    const int code = RunOfficeScript(job);
    if (code != kOfficeDone)
        RemoveFiles({output});
    switch (code) {
    case kOfficeDone: ShowExported(*this, office, output, {output}, "Ошибка запуска приложения"); break;
    case kOfficeNoSheet: ShowExportError("Не найден лист в рабочей книге Excel"); break;
    case kOfficeNoDocument: ShowExportError("Не найдена рабочая книга Excel"); break;
    case kOfficeNoStart: ShowExportError("Ошибка запуска приложения"); break;
    case kOfficeNotStored: ShowExportError("Ошибка открытия документа"); break;
    default: ShowExportError(kNoExcel); break;
    }
    return true;
}

bool CLVDocument::ExportToExcel()
{
    m_lastExportError.Empty();
    WaitBox wait(*this, "Пожалуйста, подождите. Производится запуск MS Excel.");
    if (ExportToExcelTemplate())
        return m_lastExportError.IsEmpty();
    wait.Close();
    std::string html, office;
    if (!PrepareHtmlExport(*this, {m_officeProgram}, kNoExcel, &html, &office))
        return false;
    WaitBox start(*this, "Пожалуйста, подождите. Производится запуск MS Excel.");
    const std::string output = StemOf(html) + ".xlsx";
    const std::string job =
        "{\"mode\":\"convert\",\"office\":" + JsonText(office) + ",\"profile\":" + JsonText(OfficeProfile()) +
        ",\"input\":" + JsonText(html) + ",\"filter\":\"HTML (StarCalc)\",\"output\":" + JsonText(output) +
        ",\"outfilter\":\"Calc Office Open XML\",\"sheetname\":" + JsonText(ExportSheetName(m_documentName)) + "}";
    const int code = RunOfficeScript(job);
    start.Close();
    // The page was only the way to the workbook.
    RemoveFiles({html});
    if (code != kOfficeDone)
        RemoveFiles({output});
    switch (code) {
    case kOfficeDone: break;
    case kOfficeNoStart: ShowExportError("Ошибка запуска Microsoft Excel."); return false;
    case kOfficeNoDocument:
    case kOfficeNotStored: ShowExportError(("Ошибка открытия документа (open - " + html + ")").c_str()); return false;
    default: ShowExportError(kNoExcel); return false;
    }
    return ShowExported(*this, office, output, {output}, "Ошибка открытия документа (application).");
}

bool CLVDocument::ExportToOpenOffice(const char* filter)
{
    std::string html, office;
    if (!PrepareHtmlExport(*this, {m_officeProgram}, "Класс com.sun.star.ServiceManager не зарегистрирован в системе",
                           &html, &office))
        return false;
    WaitBox wait(*this, "Пожалуйста, подождите. Производится запуск OpenOffice.");
    std::string shown = html;
    if (filter && *filter) {
        // The page through the import filter into a document of its own.
        const std::string kind = std::string(filter).find("Calc") != std::string::npos ? "ods" : "odt";
        const int code =
            RunAndWait(office, "-env:UserInstallation=" + Quoted(OfficeProfile()) +
                                   " --headless --norestore --infilter=" + Quoted(filter) + " --convert-to " + kind +
                                   " --outdir " + Quoted(FolderOf(html)) + " " + Quoted(html));
        shown = StemOf(html) + "." + kind;
        // The page was only the way to the document.
        RemoveFiles({html});
        if (code != 0 || !FileExists(shown)) {
            RemoveFiles({shown});
            wait.Close();
            ShowExportError("Ошибка запуска приложения OpenOffice.");
            return false;
        }
    }
    wait.Close();
    return ShowExported(*this, office, shown, {shown}, "Ошибка запуска приложения OpenOffice.");
}

bool CLVDocument::ExportToInternetExplorer()
{
    // A browser set for the program, else Chromium, else the desktop's opener.
    const std::initializer_list<const char*> browsers = {m_browserProgram};
    const std::initializer_list<const char*> defaults = {"chromium", "xdg-open"};
    std::string html, browser;
    if (!PrepareHtmlExport(*this, m_browserProgram.IsEmpty() ? defaults : browsers,
                           "Класс InternetExplorer.Application не зарегистрирован в системе", &html, &browser))
        return false;
    return ShowExported(*this, browser, html, {html}, "Ошибка запуска приложения.");
}

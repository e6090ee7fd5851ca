/*
 * Starts the report designer from its command line, connects it to the database and opens the
 * requested template or report. InitInstance runs the steps in order: it offers the command line
 * to a running designer, makes the main window, reads the switches, connects, prepares the session
 * and opens the documents. Later command lines arrive through HandlePendingHandOver and
 * ReceiveHandOver, which fill the same m_switches and go through the same OpenStartupDocuments as
 * the first start. m_outcome records how the start ended, since a false return covers hand-over,
 * cancel and failure alike.
 */
#include "designer/app.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "designer/childframe.h"
#include "designer/connection.h"
#include "designer/dialog_host.h"
#include "designer/login.h"
#include "designer/mainframe.h"
#include "designer/preview.h"
#include "designer/resources.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/strtable.h"
#include "platform/x11/x11display.h"
#include "report/reportview.h"
#include "report/session_params.h"
#include "script/concepts.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "ui/editor/editor.h"
#include "ui/editor/editorsetup.h"

namespace {

CBlankovarApp* g_app = nullptr;

constexpr const char* kProgramTitle = "Генератор отчетных форм Tavro";

// The main window's title and the application's, which also begins the
// caption of every template window.
const StringResource kStrings[] = {
    {CBv_MainFrame::kResourceId, kProgramTitle},
    {CG_IDS_APP_TITLE, kProgramTitle},
};

// The password may come from the environment, where no other user and no
// process list sees it.
constexpr const char* kPasswordVariable = "BLANKOVAR_PASSWORD";

// Linked cells and the template view's run command open reports here.
bool OpenLinkedReport(void* app, const char* code, const char* parameters)
{
    return static_cast<CBlankovarApp*>(app)->OpenReport(code, parameters);
}

}  // namespace

CBlankovarApp* GetBlankovarApp()
{
    return g_app;
}

CBlankovarApp::CBlankovarApp()
{
    g_app = this;
}

// Also serves an application that ended without ExitInstance; after ExitInstance m_evaluator is
// already null and deleting it does nothing. The evaluator goes before the variables because it
// was built over m_variables.
CBlankovarApp::~CBlankovarApp()
{
    m_handOver.Stop();
    FreePickerLists();
    delete m_evaluator;
    delete m_concepts;
    delete m_variables;
    if (g_app == this)
        g_app = nullptr;
}

CBv_MainFrame* CBlankovarApp::MainFrame() const
{
    // Another main window (a test's, a host's) is no designer frame.
    return dynamic_cast<CBv_MainFrame*>(m_pMainWnd);
}

void CBlankovarApp::Log(const std::string& text, bool failure)
{
    WriteLogLine(text.c_str());
    if (failure)
        std::fprintf(stderr, "%s\n", Cp1251ToUtf8(text).c_str());
}

// Returns false so that a start-up step can log, mark the start as failed and leave in one
// statement. An empty text sets the outcome without logging, for a step that has reported the
// reason itself.
bool CBlankovarApp::Fail(const std::string& text)
{
    if (!text.empty())
        Log("blankovar: " + text, true);
    m_outcome = StartOutcome::Failed;
    return false;
}

BOOL CBlankovarApp::InitInstance()
{
    m_printedFromPreview = false;
    m_outcome = StartOutcome::Failed;
    RegisterStringResources(kStrings, static_cast<int>(std::size(kStrings)));
    if (!RegisterDesignerResources())
        Log("blankovar: some of the program's pictures are missing", false);
    if (!CGWinApp::InitInstance())
        return Fail("the window framework did not start");
    CBv_PreviewReport::Install();
    // Asked before the main window is made, so a start that is handed over shows no window of its
    // own.
    if (FindRunningInstance()) {
        m_outcome = StartOutcome::HandedOver;
        return FALSE;
    }
    auto* frame = new CBv_MainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(CBv_MainFrame::kResourceId,
                          WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW | 0x8000u)) {
        m_pMainWnd = nullptr;
        return Fail("the main window could not be made");
    }
    // The server is given the main window's handle, so it cannot start before LoadFrame has
    // succeeded.
    StartHandOverServer();
    InstallDesignerDialogHost();
    if (!RegisterEditorClass())
        return Fail("the code editor's window classes could not be registered");
    m_frameMessage = RegisterWindowMessageA("BLANKOVAR_NEWFRAMEMESSAGE");
    m_strRegistryKey = "tavro";
    m_strProfileName = "blankovar";
    CGCommandLineInfo info;
    // The base name is needed: this class's own ParseCommandLine without parameters hides the
    // inherited one.
    CGWinApp::ParseCommandLine(info);
    if (!ProcessShellCommand(info))
        return Fail("the command line asks for a shell command the designer does not carry out");

    SwitchParser parser(m_switches);
    parser.ParseArguments(m_arguments);
    if (!m_switches.logFile.IsBlank()) {
        char today[64] = {};
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, today, sizeof today);
        if (CreateLogFile(m_switches.logFile))
            WriteLogLine((std::string(today) + " " + kProgramTitle).c_str());
        else
            Log("blankovar: the log file " + std::string(m_switches.logFile.GetText()) + " cannot be written", true);
    }
    // Kept apart from m_switches because later hand-overs and linked reports overwrite those,
    // while ReceiveHandOver must still know how this process was started.
    m_startedUnattended = m_switches.IsUnattended();
    // A parameter file that cannot be read may have carried the whole job.
    if (parser.Failed())
        return Fail(parser.Error());
    if (m_switches.password.IsEmpty())
        if (const char* password = std::getenv(kPasswordVariable))
            m_switches.password = Utf8ToCp1251(password).c_str();

    // A login nobody can answer is a failure, not a cancel.
    const StartOutcome cancelled = CanAskForLogin() ? StartOutcome::Cancelled : StartOutcome::Failed;
    if (m_switches.connect.IsBlank()) {
        if (!RunLoginDialog()) {
            m_outcome = cancelled;
            return FALSE;
        }
    } else {
        m_connectString =
            CompleteConnectString(m_switches.connect, m_switches.user, m_switches.password, m_switches.port);
    }
    if (!Connect()) {
        m_outcome = cancelled;
        return FALSE;
    }
    if (!PrepareSession())
        return false;
    InstallDesignerDialogHost();
    if (!m_switches.preview && !m_switches.print && !m_switches.templateCode.IsBlank()) {
        LoadPickerLists();
        RebuildCompletionList();
    }
    SetLinkedReportHandler(OpenLinkedReport, this);
    if (!OpenStartupDocuments())
        return Fail(std::string());
    // A hidden show mode is no failure here: an unattended run never shows
    // the window, and an interactive one is shown as the switches ask.
    if (!m_switches.hidden && !m_switches.exportSheet && !m_switches.print && m_switches.outputFile.IsBlank()) {
        // maximized wins over the inherited show mode; a mode of 0, which is SW_HIDE, becomes
        // SW_SHOW, while 3 (SW_SHOWMAXIMIZED) is passed on unchanged.
        const int show = m_switches.maximized ? SW_SHOWMAXIMIZED : (m_nCmdShow ? m_nCmdShow : SW_SHOW);
        ShowWindow(m_pMainWnd->GetSafeHwnd(), show);
        UpdateWindow(m_pMainWnd->GetSafeHwnd());
    }
    m_outcome = StartOutcome::Running;
    return TRUE;
}

// True ends this start as handed over. The arguments are joined and parsed with ParseForwarded, as
// ReceiveHandOver does on the other side, so both judge the same text. A line that fails to parse
// is still offered.
bool CBlankovarApp::FindRunningInstance()
{
    const std::string line = JoinArguments(m_arguments);
    // A running designer refuses an unattended job, which would quit it:
    // such a line runs here without asking, so that a designer that is busy
    // or ending cannot hold it up for the whole answer time.
    StartupSwitches asked;
    SwitchParser probe(asked);
    probe.ParseForwarded(line.c_str());
    if (!probe.Failed() && asked.IsUnattended())
        return false;
    uint32_t answer = 0;
    return handover::SendToRunning(handover::kCommandLine, line, &answer);
}

// A failure here is reported but does not stop the start: the designer works on without taking
// later command lines.
void CBlankovarApp::StartHandOverServer()
{
    std::string error;
    if (!m_handOver.Start(m_pMainWnd->GetSafeHwnd(), kHandOverMessage, &error))
        std::fprintf(stderr, "blankovar: later starts cannot hand their command line to this designer: %s\n",
                     Cp1251ToUtf8(error).c_str());
}

void CBlankovarApp::HandlePendingHandOver()
{
    m_handOver.HandlePending(
        [this](handover::RequestKind kind, const std::string& text) { return ReceiveHandOver(kind, text); });
}

void CBlankovarApp::ParseCommandLine()
{
    SwitchParser(m_switches).ParseArguments(m_arguments);
}

// Each round tries m_connectString, and a confirmed RunLoginDialog rewrites that string, so the
// next attempt uses the new values. Without a display the dialog call returns false at once and
// the loop ends after one failure.
bool CBlankovarApp::Connect()
{
    for (;;) {
        if (m_database.OpenEx(m_connectString, kOpenNoOdbcDialog))
            return true;
        Log("blankovar: the connection failed: " + std::string(m_database.GetErrorText().GetText()), false);
        if (!RunLoginDialog())
            return false;
    }
}

// Can run again: the old evaluator, concepts and variables are dropped first, so pointers handed
// out earlier by Evaluator, Concepts or Variables become invalid. Clearing m_evaluator makes
// Evaluator build a new object over the new variables.
bool CBlankovarApp::PrepareSession()
{
    delete m_evaluator;
    delete m_concepts;
    delete m_variables;
    m_evaluator = nullptr;
    m_concepts = nullptr;
    m_variables = nullptr;
    // This default stays when the query below fails or finds no row; a user table named
    // sprconcepts (xtype 'U') takes its place.
    m_conceptsTable = "blankovar_concepts";
    m_databaseName.Empty();
    {
        CTable found;
        if (found.CreateFromQuery("SELECT name FROM sysobjects WHERE name='sprconcepts' AND xtype='U'", &m_database,
                                  nullptr, true) &&
            found.GetRecCount() > 0)
            m_conceptsTable = "sprconcepts";
    }
    {
        CRecordset name(&m_database);
        if (name.Open("SELECT DB_NAME( ) AS dbname")) {
            name.Move();
            CString text;
            if (!name.IsEOF() && name.GetColumnText(0, text)) {
                text.TrimRight();
                m_databaseName = text;
            }
        }
    }
    Log("blankovar: connected to the database " + std::string(m_databaseName.GetText()), false);
    m_variables = new CVariableDict;
    m_concepts = new CConceptDirectory(&m_database, m_conceptsTable);
    m_errorLog.SetDatabase(&m_database);
    if (!ApplySessionSettings(&m_database))
        return Fail("the session settings could not be applied: " + std::string(m_database.GetErrorText().GetText()));
    LoadParamTable(&m_database, m_variables);
    LoadUserProperties(&m_database, m_variables);
    return true;
}

// Built on first use and kept; the application owns it, so callers must not delete it. Null until
// PrepareSession has made the variables.
CEvaluate* CBlankovarApp::Evaluator()
{
    if (!m_evaluator && m_variables) {
        m_evaluator = new CEvaluate(m_variables);
        m_evaluator->m_database = &m_database;
        m_evaluator->SetErrorLog(&m_errorLog);
    }
    return m_evaluator;
}

// Opens the template first, then the report; with neither code set it opens nothing and returns
// true. A template that fails to open ends the method, so the report is not tried.
bool CBlankovarApp::OpenStartupDocuments()
{
    CBv_MainFrame* frame = MainFrame();
    if (!frame)
        return false;
    const auto opened = [&](CGMDIChild* child) {
        if (!child)
            Log("blankovar: " + std::string(frame->LastOpenError().GetText()), true);
        return child != nullptr;
    };
    if (!m_switches.templateCode.IsBlank()) {
        if (HWND held = frame->FindTemplateWindow(m_switches.templateCode)) {
            SendMessageA(frame->GetClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(held), 0);
        } else {
            CGMDIChild* child = frame->OpenDocument(CBv_MainFrame::kTemplateDocument, m_switches.templateCode, nullptr);
            if (!opened(child))
                return false;
            SendMessageA(frame->GetClientHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
        }
    }
    if (m_switches.reportCode.IsBlank())
        return true;
    CGMDIChild* child =
        frame->OpenDocument(CBv_MainFrame::kReportDocument, m_switches.reportCode, m_switches.reportParameters);
    // Stored before the check, so a failed open leaves null here and not the frame of an earlier
    // report.
    m_startupReportFrame = child;
    if (!opened(child))
        return false;
    // The document windows set m_startupReportView, not this method; a missing view or a
    // generation state of 1 makes the result false although the window was opened.
    return m_startupReportView && GetGenerationState(m_startupReportView) != 1;
}

// Both texts are read after the reset, so they must not point into m_switches. A null code becomes
// an empty one, which leaves OpenStartupDocuments no report to open.
bool CBlankovarApp::OpenReport(const char* code, const char* parameters)
{
    ResetStartupSwitches();
    m_switches.reportCode = code ? code : "";
    m_switches.reportParameters = parameters ? parameters : "";
    return OpenStartupDocuments();
}

// Answers 0 for a refusal, the new window's handle for kNewReportWindow, and kAccepted for a
// command line it takes. A request of another kind is treated as a command line.
uint32_t CBlankovarApp::ReceiveHandOver(handover::RequestKind kind, const std::string& text)
{
    CBv_MainFrame* frame = MainFrame();
    if (!frame)
        return 0;
    if (kind == handover::kNewReportWindow) {
        CGMDIChild* child = frame->OpenDocument(CBv_MainFrame::kReportDocument, nullptr, nullptr);
        if (!child) {
            Log("blankovar: a new report window was asked for: " + std::string(frame->LastOpenError().GetText()),
                false);
            return 0;
        }
        // Until the caller fills it, the window says what it waits for.
        if (auto* frameWindow = dynamic_cast<CBv_ChildFrame*>(child); frameWindow && frameWindow->ReportView())
            frameWindow->ReportView()->SetWaitText(0, reinterpret_cast<LPARAM>(kWaitingForCaller));
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(child->GetSafeHwnd()));
    }
    Log("blankovar: a command line was handed over: " + text, false);
    // A designer that runs a job of its own takes none.
    if (m_startedUnattended || m_switches.hidden || m_switches.exportSheet || m_switches.print ||
        CString(text.c_str()).IsBlank())
        return 0;
    // What the line carries decides before anything changes here.
    StartupSwitches asked;
    // The line is parsed into a local copy first, so that a faulty or unattended one is turned
    // away while m_switches still holds its old values.
    SwitchParser probe(asked);
    probe.ParseForwarded(text.c_str());
    if (probe.Failed()) {
        Log("blankovar: the hand-over is refused: " + probe.Error(), false);
        return 0;
    }
    // An unattended job would quit this designer: the caller runs it itself.
    if (asked.IsUnattended())
        return 0;
    ResetStartupSwitches();
    SwitchParser parser(m_switches);
    if (!parser.MatchesConnection(text.c_str(), m_connectString))
        return 0;
    parser.ParseForwarded(text.c_str());
    OpenStartupDocuments();
    PostMessageA(frame->GetSafeHwnd(), kBringToFrontMessage, 0, 0);
    return handover::kAccepted;
}

// Stops the sources of new work first, then destroys the main window, and only afterwards frees
// the lists and the evaluator and closes the connection, since open windows may still use them.
// m_variables and m_concepts are left to the destructor.
int CBlankovarApp::ExitInstance()
{
    m_handOver.Stop();
    SetLinkedReportHandler(nullptr, nullptr);
    CBv_PreviewReport::Uninstall();
    if (m_switches.callerWindow)
        ActivateX11Window(m_switches.callerWindow);
    CloseLogFile();
    FreeEditorWordLists();
    if (m_pMainWnd && IsWindow(m_pMainWnd->GetSafeHwnd()))
        m_pMainWnd->DestroyWindow();
    m_pMainWnd = nullptr;
    FreePickerLists();
    delete m_evaluator;
    m_evaluator = nullptr;
    m_database.Close();
    return CGWinApp::ExitInstance();
}

bool CBlankovarApp::CanAskForLogin() const
{
    return X11DisplayInUse() != FALSE;
}

// A cancelled dialog changes neither m_switches nor m_connectString. A confirmed one updates both,
// so that MatchesConnection later compares against the login in use.
bool CBlankovarApp::RunLoginDialog()
{
    // Without a display no one can answer the dialog.
    if (!CanAskForLogin()) {
        Log("blankovar: the login dialog needs an X display; no connection was made", true);
        return false;
    }
    CLogin dialog(m_switches.allowLoginChanges, m_pMainWnd);
    if (dialog.DoModal() != IDOK)
        return false;
    m_switches.user = dialog.m_user;
    m_switches.password = dialog.m_password;
    // "name:port" in the server field names the port too; otherwise the
    // port field serves when the command line gave none.
    std::string server = dialog.m_server.GetText();
    // Split at the first colon: "srv:1433" gives server "srv" and port "1433", replacing a port
    // from the command line. "srv:" gives an empty port, and the dialog's port field is not looked
    // at.
    if (const size_t colon = server.find(':'); colon != std::string::npos) {
        m_switches.port = server.substr(colon + 1).c_str();
        server.erase(colon);
    } else if (m_switches.port.IsBlank()) {
        m_switches.port = CLogin::Trimmed(dialog.m_port);
    }
    m_switches.server = server.c_str();
    LoginValues values;
    values.driver = dialog.m_driverName;
    values.server = m_switches.server;
    values.port = m_switches.port;
    values.user = m_switches.user;
    values.password = m_switches.password;
    values.database = dialog.m_database;
    m_connectString = BuildLoginConnectString(values);
    return true;
}

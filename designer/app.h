// The designer's application object: the start-up from the command line
// (connection, session settings, parameters, lookup lists), the hand-over
// of later command lines, the completion of an unattended report run and
// the shut-down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "designer/cmdline.h"
#include "designer/handover.h"
#include "ui/framework/app.h"

class CBlankovarView;
class CCListView;
class CBv_MainFrame;
class CConceptDirectory;
class CEvaluate;
class CGWnd;
class CTable;
class CVariableDict;

// Kinds of the lookup lists the dialogs offer.
enum PickerKind : int32_t {
    kPickerConcepts = 2,
    kPickerViews = 3,
    kPickerSheetTabs = 4,
    kPickerConnections = 8,
};

// What the start-up of the designer ended with, beyond true or false.
enum class StartOutcome {
    Running,     // the message loop runs
    HandedOver,  // a running designer took the command line
    Cancelled,   // the user cancelled the login
    Failed,      // a step failed (said on standard error and in the log)
};

class CBlankovarApp : public CGWinApp {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kReportComputedCommand = 1165;
    static constexpr UINT kBringToFrontMessage = 1166;
    static constexpr UINT kHandOverMessage = WM_APP + 0x166;

    CBlankovarApp();
    ~CBlankovarApp() override;

    // The program's arguments (without its name) before InitInstance.
    void SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

    BOOL InitInstance() override;
    int ExitInstance() override;
    // WM_COMMAND 1165 posted by a report's generation: the completion step.
    BOOL OnThreadCommand(WPARAM wParam, LPARAM lParam) override;

    StartOutcome Outcome() const { return m_outcome; }
    // The exit code of a start that did not reach the message loop: 0 when
    // handed over or cancelled, 1 when it failed.
    int FailureExitCode() const { return m_outcome == StartOutcome::Failed ? 1 : 0; }

    // ---- the steps of the start-up ----
    bool FindRunningInstance();
    void ParseCommandLine();
    // The login dialog; true when the user confirmed it and the connection
    // string was rebuilt from it.
    virtual bool RunLoginDialog();
    // Whether someone can answer the login dialog (a display is in use).
    virtual bool CanAskForLogin() const;
    // Opens the /tc template and the /rc report; false when one cannot be
    // opened.
    bool OpenStartupDocuments();
    // The completion step of a computed report (the start-up report view).
    void OnReportComputed(HWND view);
    // 1 with the reason on standard error when the report failed or some of
    // its cells could not be computed, else 0: the end of an unattended run.
    int UnattendedRunExitCode(CBlankovarView* view);

    // ---- hand-over ----
    // What an empty report window asked for by another program shows until
    // that program fills it.
    static constexpr const char* kWaitingForCaller = "Ожидание отчета от вызвавшей программы...";
    // A command line or new-window request of another process: the answer.
    uint32_t ReceiveHandOver(handover::RequestKind kind, const std::string& text);
    // On the interface thread: the request the hand-over listener announced.
    void HandlePendingHandOver();
    void ResetStartupSwitches() { m_switches.ResetDocuments(); }
    // Opens a report by code with its parameter script, as a forwarded /rc
    // with /rp does, without reading the parameters as a command line.
    bool OpenReport(const char* code, const char* parameters);

    // ---- file commands (app_files.cpp) ----
    void OnFileNew();
    void OnFileOpen();
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();
    // Print settings (57606) for the active window (printsettings.cpp).
    void OnPrintSettings();
    // The print setup dialog on the application's printer blocks, which
    // take the choice; false when not confirmed. Tests answer it.
    virtual bool RunPrinterSetup(CCListView* view);
    // The open/save template dialog; false when cancelled. Tests answer it.
    virtual bool AskTemplate(bool save, CString* name, CString* code);
    // The message boxes of the windows (the answer, IDOK for a plain
    // message); tests answer them.
    virtual void ShowMessage(const char* text, const char* caption, UINT icon);
    virtual int Ask(const char* text, const char* caption, UINT buttons);

    // ---- lookup lists and the code editor ----
    bool LoadPickerLists();
    // The list of the kind (2, 3, 4 or 8) on its first record, loading the
    // lists on first use; null for other kinds or when they cannot load.
    CTable* GetPickerList(int32_t kind);
    void RebuildCompletionList();

    // ---- what other parts use ----
    CString GetConnectionString() const { return m_connectString; }
    CDatabase& Database() { return m_database; }
    const CString& DatabaseName() const { return m_databaseName; }
    const CString& ConceptsTable() const { return m_conceptsTable; }
    CVariableDict* Variables() const { return m_variables; }
    CConceptDirectory* Concepts() const { return m_concepts; }
    // An evaluator over the application's global variables and connection.
    CEvaluate* Evaluator();
    StartupSwitches& Switches() { return m_switches; }
    CErrorLog& ErrorLog() { return m_errorLog; }
    CBv_MainFrame* MainFrame() const;
    // The log line: into the log file when there is one, and on standard
    // error for failures.
    void Log(const std::string& text, bool failure);

    // The report window the start-up opened for /rc (its view), set by the
    // document windows; tests set it directly.
    CBlankovarView* m_startupReportView = nullptr;
    CGWnd* m_startupReportFrame = nullptr;
    bool m_printedFromPreview = false;
    UINT m_frameMessage = 0;  // "BLANKOVAR_NEWFRAMEMESSAGE"
    // Where the connect string is completed (step 10); the login dialog
    // rebuilds it.
    CString m_connectString;

    // Steps 12 to 15 on the open connection: the concepts table, the
    // database name, the variables and concepts, the session settings, the
    // parameters and user properties.
    bool PrepareSession();

protected:
    // Connects with the string, the login dialog after every failure, until
    // it opens or the user cancels.
    bool Connect();
    void StartHandOverServer();

private:
    void FreePickerLists();
    bool Fail(const std::string& text);

    std::vector<std::string> m_arguments;
    StartupSwitches m_switches;
    StartOutcome m_outcome = StartOutcome::Failed;
    bool m_startedUnattended = false;  // the start's own switches ran a job
    CString m_databaseName;
    CString m_conceptsTable = "blankovar_concepts";
    CDatabase m_database;
    CErrorLog m_errorLog;
    CConceptDirectory* m_concepts = nullptr;
    CVariableDict* m_variables = nullptr;
    CEvaluate* m_evaluator = nullptr;
    CTable* m_pickerLists[4] = {};
    bool m_pickerListsLoaded = false;
    handover::Server m_handOver;
};

// The application object, or null while there is none.
CBlankovarApp* GetBlankovarApp();

// Loading a report for a run and the generation thread around it.
#include <cstdio>
#include <string>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "report/parameter_lines.h"
#include "report/reportview.h"
#include "script/evaluate.h"

// Returns the index of an equal expression, ignoring case, or appends a new record and returns its
// index. Sections with the same grouping thus share one index. Null counts as empty text.
int32_t CBlankovarDocument::InternGroupExpression(const char* text)
{
    auto& list = m_template.groupings;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->expression.CompareNoCase(text ? text : "") == 0)
            return static_cast<int32_t>(i);
    auto record = std::make_unique<ReportExpression>();
    record->expression = text ? text : "";
    list.push_back(std::move(record));
    return static_cast<int32_t>(list.size() - 1);
}

// A rerun drops only the produced cells and keeps the template for the next generation. A first
// run also discards the template and its values, so the rows read afterwards start from nothing.
void CBlankovarDocument::ResetForRun(bool rerun)
{
    // The interactive items and what the window shows of the related cells
    // belong to the produced cells.
    m_interactive.items.clear();
    RunView().OnRunReset();
    if (rerun) {
        // The slots themselves stay, since the rerun uses the same sections; only the lists of
        // cells they collected are emptied.
        for (SectionRunState* slots : {m_rowSlots, m_columnSlots})
            for (int32_t i = 0; i < kSectionSlots; ++i)
                ClearIntArray(slots[i].cells, slots[i].cellCount);
        FreeDocument(true);
        ResetDocument(false, true);
        return;
    }
    FreeTemplateSlots();
    m_templateCells.clear();
    delete m_templateValues;
    // The pointer stays null until the new tree is made, so the calls in between cannot reach the
    // deleted one.
    m_templateValues = nullptr;
    FreeDocument(false);
    ResetDocument(true, false);
    m_template.Clear();
    m_templateValues = new CBTree;
    m_templateBreaks.clear();
    m_templateBreaksTaken = false;
}

namespace {
// Section starts are the sums of the sizes before them; the remainder slot
// gets the total.
void LayOutSections(CBlankovarDocument& report, SectionRunState* slots, int32_t count)
{
    // Sizes 20, 30 and 10 give starts 0, 20 and 50, and the remainder slot gets 60. A slot without
    // a section takes no room.
    int32_t start = 0;
    for (int32_t i = 0; i < count && i < CBlankovarDocument::kRemainderSlot; ++i) {
        SectionRunState& slot = slots[i];
        slot.counters[0] = start;
        const CString* group = slot.section ? slot.section->Text(SectionText::kGroupBy) : nullptr;
        // The second counter is the index of the grouping expression, or -1 for a section that
        // does not group.
        slot.counters[1] = group && !group->IsBlank() ? report.InternGroupExpression(*group) : -1;
        if (slot.section)
            start += slot.section->size;
    }
    slots[CBlankovarDocument::kRemainderSlot].counters[0] = start;
}
}  // namespace

// Gives a start value to each named parameter the evaluator does not know yet. Values passed in by
// the caller therefore win, provided they were evaluated before this call.
void CBlankovarDocument::ApplyParameterDefaults()
{
    for (const auto& param : m_template.params) {
        if (!param || param->name.IsBlank() || m_evaluator->LookupVariable(param->name))
            continue;
        // Errors in a start value are reported under the parameter's name; the general label is
        // put back after the loop.
        m_evaluator->m_errors.sourceLabel = CString("Начальное значение параметра ") + param->name;
        CString lines;
        if (AppendParameterLines(*param, *m_evaluator, lines))
            m_evaluator->Evaluate(lines);
    }
    m_evaluator->m_errors.sourceLabel = kParametersSourceLabel;
}

// Does a whole run on the calling thread: evaluates the parameters, loads the template unless this
// is a rerun, lays out the sections, generates, and then prepares the evaluator for the next run.
// The result is that of Generate, or false when the run could not start.
bool CBlankovarDocument::LoadAndRun(const char* code, const char* parameters, bool rerun)
{
    const bool hasParameters = parameters != nullptr;
    m_evaluator->m_errors.sourceLabel = kParametersSourceLabel;
    if (hasParameters)
        m_evaluator->Evaluate(parameters);
    // A run that cannot start ends at once with the reason: the window
    // leaves its progress screen (it looks at the ready flag) and tells
    // the user why.
    auto cannotStart = [this](const CString& why) {
        // The reason and the failure mark are stored before the ready flag is raised, as the
        // window acts on that flag.
        m_lastError = why;
        m_failed = true;
        m_drawing = true;
        m_ready = true;
        return false;
    };
    bool unknownCode = false;
    if (!m_database || !m_database->IsOpen())
        return cannotStart("Нет соединения с базой данных отчетов.");

    if (rerun) {
        ResetForRun(true);
        m_rerun = true;
    } else {
        // The code comes from outside (a command line, a hand-over): its
        // apostrophes are doubled.
        const CString quoted = SqlLiteralText(code ? code : "");
        CString name;
        {
            // The inner block ends the header recordset before the rows are queried on the same
            // database.
            CRecordset header(m_database);
            if (!header.Open(CString("SELECT name\t\t\t\tFROM blankovar_templates\t\t\t\tWHERE code='") + quoted + "'"))
                return cannotStart("Не удалось прочитать шаблоны отчетов из базы данных.");
            header.Move();
            // An unknown code runs as an empty report that says so.
            unknownCode = header.IsEOF();
            if (!unknownCode)
                header.GetColumnText(0, name);
        }
        name.TrimRight();
        m_templateName = name;
        m_templateCode = code ? code : "";
        RunView().SetReportCaption(name);

        m_drawing = false;
        CRecordset rows(m_database);
        // A failing rows query keeps what the window already holds.
        if (rows.Open(TemplateRowsQuery(code))) {
            // The reset comes only after the query has opened, and before reading, so old and new
            // template parts never mix.
            ResetForRun(false);
            m_documentName = name;
            SetZoom(100);
            ReadTemplateRows(rows, *this);
            // The parameters are known only once the rows are read, so their defaults cannot be
            // applied earlier.
            ApplyParameterDefaults();
            m_workingInteractiveText = m_template.properties.interactiveText;
            m_interactive.text = m_workingInteractiveText;
        }
        m_rerun = false;
    }
    m_ready = false;
    m_stopping = false;
    m_stopRequested = false;
    m_evaluator->ClearStop();

    LayOutSections(*this, m_columnSlots, m_columnSectionCount);
    LayOutSections(*this, m_rowSlots, m_rowSectionCount);
    // The template's scale comes from the rows just read; zero, negative or absent falls back to
    // 100 percent.
    SetZoom(m_template.properties.scale > 0 ? m_template.properties.scale : 100);
    if (!rerun)
        RunView().OnRunStarted();

    const bool result = Generate();
    if (unknownCode) {
        // Set after generation, so this message replaces whatever error the empty run left behind.
        m_lastError = CString("Отчет с кодом \"") + (code ? code : "") + "\" не найден.";
        m_failed = true;
    }

    m_ready = true;
    m_drawing = true;
    // Variables changed by the run are dropped, then parameters and defaults are evaluated again
    // in the starting order. A rerun does not apply the defaults itself and relies on finding them
    // here.
    m_evaluator->ResetVariables();
    m_evaluator->m_errors.sourceLabel = kParametersSourceLabel;
    if (hasParameters)
        m_evaluator->Evaluate(parameters);
    ApplyParameterDefaults();

    RunView().OnRunEnded();
    SetModified(false);
    m_captionPrefix = m_appDatabaseName;
    DWORD error = 0;
    // The completion message goes out last, when the ready flag and the evaluator are already in
    // their final state.
    if (!RunView().PostCompletion(&error)) {
        char text[32];
        std::snprintf(text, sizeof text, "Error: %u", static_cast<unsigned>(error));
        MessageBoxA(nullptr, text, "Error", MB_OK);
    }
    return result;
}

// ---- the window's side ----

void CBlankovarView::SetReportCaption(const char* text)
{
    SetFrameCaption(text);
}

void CBlankovarView::OnRunReset()
{
    m_dependentGroups.Clear();
    m_influencingGroups.Clear();
    m_showDependent = m_showInfluencing = false;
}

void CBlankovarView::OnGenerationBegin()
{
    // OnGenerationEnd puts this position back, so the two calls must come as a pair. The run
    // itself works from an unscrolled view.
    m_scrollBeforeRun = POINT{m_scrollX, m_scrollY};
    m_scrollX = m_scrollY = 0;
}

void CBlankovarView::OnGenerationEnd()
{
    m_scrollX = m_scrollBeforeRun.x;
    m_scrollY = m_scrollBeforeRun.y;
    UpdateScrollBars();
}

bool CBlankovarView::PostCompletion(DWORD* error)
{
    // Without a window thread there is nobody to notify, which counts as success.
    if (!m_uiThread)
        return true;
    if (PostThreadMessageA(m_uiThread, WM_COMMAND, kMsgReportComputed, reinterpret_cast<LPARAM>(GetSafeHwnd())))
        return true;
    // The code has to be fetched right after the failed post, before another system call replaces
    // it.
    if (error)
        *error = GetLastError();
    return false;
}

// ---- the generation thread ----

DWORD ReportGenerationThread(LPVOID parameter)
{
    // The thread owns its parameter block from here on, whichever way it leaves.
    std::unique_ptr<ReportThreadParam> param(static_cast<ReportThreadParam*>(parameter));
    CBlankovarView* view = param ? param->view : nullptr;
    if (!view)
        return 0;
    try {
        view->LoadAndRun(param->code, param->parameters, param->rerun);
        if (view->GetGenerationState() == 0)
            view->InvalidateClientRect(nullptr, false);
    } catch (...) {
        // A stop signal or a failure that escaped the run.
        view->Report().m_failed = true;
        view->Report().m_ready = true;
    }
    if (!param->rerun)
        view->m_finished = true;
    // This is the thread's last use of the view; nothing that touches it may be added below.
    view->SignalStopEvent();
    return 0;
}

bool StartReportGeneration(CBlankovarView* view, const char* code, const char* parameters)
{
    if (!view)
        return false;
    auto* param = new ReportThreadParam;
    param->code = code ? code : "";
    param->parameters = parameters ? parameters : "";
    param->view = view;
    // On success the parameter block belongs to the new thread; only when the thread could not be
    // created is it deleted here.
    HANDLE thread = CreateThread(nullptr, 0, ReportGenerationThread, param, 0, nullptr);
    if (!thread) {
        delete param;
        return false;
    }
    view->SetGenerationThread(thread);
    return true;
}

int32_t GetGenerationState(const CBlankovarView* view)
{
    return view ? view->GetGenerationState() : 1;
}

namespace {
struct DeferredDeletion {
    CBlankovarView* view;
    HANDLE done;
};

DWORD DeferredDeleteThread(LPVOID parameter)
{
    std::unique_ptr<DeferredDeletion> job(static_cast<DeferredDeletion*>(parameter));
    try {
        // The stop is requested first, or the wait below would last until the report finished by
        // itself.
        job->view->RequestStop();
        // The view goes only when its generation thread has ended, ready
        // flag or not.
        while (!job->view->WaitForGeneration(100)) {
        }
        delete job->view;
    } catch (...) {
    }
    // Signalled even after an exception, so a waiter is not left hanging. The handle comes from
    // the job, because the view is already gone.
    SetEvent(job->done);
    return 0;
}
}  // namespace

// Hands the deletion to a helper thread and returns an event that is set when it is over. When the
// event or the thread cannot be created, the view is deleted right here and null is returned.
HANDLE DeleteViewWhenStopped(CBlankovarView* view)
{
    // A manual-reset event stays set, so a caller that starts waiting late still sees the end.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (view) {
        view->m_deletionEvent = done;
        // The hint's window belongs to this thread: closing it from the
        // deleting thread would wait for this one.
        view->EnableToolTips(FALSE);
    }
    auto* job = new DeferredDeletion{view, done};
    HANDLE thread = done ? CreateThread(nullptr, 0, DeferredDeleteThread, job, 0, nullptr) : nullptr;
    if (!thread) {
        delete job;
        delete view;
        if (done)
            CloseHandle(done);
        return nullptr;
    }
    // Closing the handle does not stop the thread; it only gives up a reference nobody here needs.
    CloseHandle(thread);
    return done;
}

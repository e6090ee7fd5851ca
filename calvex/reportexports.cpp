// The report entry points: computed report views inside the host's windows,
// addressed by slot (0-999). Each run goes on a thread of its own; a view
// being destroyed is stopped on a thread of its own, which then tells the
// host (message 1167) to destroy the view's window, and the view deletes
// itself with its window (later, when its run still has to end).
//
// Locking: the slots, the set of live views and the deletion events are
// guarded by the state's lock. A view is deleted only after its generation
// thread has ended, and its destructor takes the lock (OnReportViewDestroyed)
// before it goes: a view found in the live set under the lock can be asked
// to stop.
#include "calvex/reports.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "calvex/exports.h"
#include "calvex/redirect.h"
#include "calvex/state.h"
#include "forms/libraryres.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/shellexec.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/window/winuser.h"
#include "report/reportview.h"
#include "ui/controls/printsetup/printsetup.h"
#include "ui/controls/printsetup/printsetup_preview.h"
#include "ui/framework/printjob.h"
#include "ui/framework/wndclass.h"

extern "C" void* __dso_handle;
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);

namespace {

constexpr DWORD kReportStopWaitMs = 100;
constexpr DWORD kReportStopPollMs = 100;
constexpr UINT kPrintAllCommand = 57607;
constexpr UINT kPrintCommand = 57613;
constexpr UINT kPreviewClose = 0xE300;
constexpr UINT kPreviewTwoPages = 58113;
constexpr UINT kPreviewNext = 58114;
constexpr UINT kPreviewPrev = 58115;
constexpr UINT kPreviewFirst = 58119;
constexpr UINT kPreviewLast = 58120;

// What the report entry points keep beside the slots.
struct ReportBook {
    std::set<CBlankovarView*> live;      // made here and not yet deleted
    std::set<CBlankovarView*> embedded;  // of those, the embedded ones
    std::vector<HANDLE> doneEvents;      // deletion events of deleted views, closed after a wait
    int32_t workers = 0;                 // destroy threads still going
    std::condition_variable_any workersDone;
};

// Made on first use, freed when the library unloads (no static object with
// a destructor: the library's exit handler is registered by hand).
ReportBook* g_book = nullptr;

ReportBook& Book()
{
    if (!g_book)
        g_book = new ReportBook;
    return *g_book;
}

bool ValidSlot(int32_t slot)
{
    return slot >= 0 && slot < kReportSlotCount;
}

// The view in a slot (null: out of range or empty). Lock held by the caller.
CBlankovarView* SlotView(int32_t slot)
{
    if (!ValidSlot(slot) || !CalvexEvaluator())
        return nullptr;
    return static_cast<CBlankovarView*>(Calvex().reports[slot]);
}

bool g_framework = false;

void ReportsAtExit(void*)
{
    ReportsShutDown();
}

}  // namespace

// The framework's window classes, registered for this library on the first
// report (the library's static objects are made by then). Unload takes
// the views and the classes down before those objects go.
void EnsureReportFramework()
{
    if (g_framework)
        return;
    InitFramework(static_cast<HINSTANCE>(Calvex().module), nullptr, "", 0);
    // The library's picture strips (the report view's menu pictures among
    // them) are resources of this module.
    LibraryModuleHandle();
    // Print setup and the preview go through the system's own print-setup
    // window, with the report's preview in it.
    if (!GetPrintSetupRunner())
        InstallPrintSetupWindow();
    if (!GetPrintSetupPreviewFactory())
        InstallPrintSetupPreview();
    __cxa_atexit(&ReportsAtExit, nullptr, &__dso_handle);
    g_framework = true;
}

namespace {

bool Running(CBlankovarView* view)
{
    return view && !view->HasGenerationEnded();
}

// The destroyed callback of the views made here (argument: the slot).
void OnReportViewDestroyed(void* argument, CBlankovarView* view)
{
    CCalvexState& s = Calvex();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    const auto slot = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
    if (ValidSlot(slot) && s.reports[slot] == view)
        s.reports[slot] = nullptr;
    Book().live.erase(view);
    Book().embedded.erase(view);
    if (view->m_deletionEvent) {
        Book().doneEvents.push_back(view->m_deletionEvent);
        view->m_deletionEvent = nullptr;
    }
}

struct ReportRun {
    ReportThreadParam* param;
    bool embedded;
};

DWORD ReportRunThread(LPVOID parameter)
{
    std::unique_ptr<ReportRun> run(static_cast<ReportRun*>(parameter));
    if (run->embedded)
        ClearRedirectionsOnThisThread();
    return ReportGenerationThread(run->param);
}

// Starts a run or a rerun of the view on a thread of its own, whose handle
// the view keeps (and closes once it has ended). Lock held by the caller.
bool StartRun(CBlankovarView* view, const char* code, const char* parameters, bool rerun)
{
    auto* param = new ReportThreadParam;
    param->code = code ? code : "";
    param->parameters = parameters ? parameters : "";
    param->view = view;
    param->rerun = rerun;
    auto* run = new ReportRun{param, Book().embedded.count(view) > 0};
    HANDLE thread = CreateThread(nullptr, 0, ReportRunThread, run, 0, nullptr);
    if (!thread) {
        delete param;
        delete run;
        return false;
    }
    view->SetGenerationThread(thread);
    return true;
}

// Runs `work` on a thread that unload waits for.
template <typename Work>
void StartWorker(Work work)
{
    CCalvexState& s = Calvex();
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        ++Book().workers;
    }
    std::thread([work]() mutable {
        work();
        CCalvexState& state = Calvex();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        if (--Book().workers == 0)
            Book().workersDone.notify_all();
    }).detach();
}

// Stops the view's run (asking every 100 ms until it has ended), then asks
// the parent to destroy the view's window.
void ReportDestroyThread(CBlankovarView* view, HWND window, HWND parent)
{
    CCalvexState& s = Calvex();
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(s.lock);
            if (!Book().live.count(view) || !Running(view))
                break;
            view->RequestStop();
        }
        Sleep(kReportStopPollMs);
    }
    if (parent)
        PostMessageA(parent, kMsgReportDestroyed, reinterpret_cast<WPARAM>(window), 0);
}

struct ReportExport {
    CBlankovarView* view;
    int32_t kind;
};

// An export stands for the view's run while it goes: the view is deleted
// only after it ended, and checkrun answers 0 meanwhile.
DWORD ReportExportThread(LPVOID parameter)
{
    std::unique_ptr<ReportExport> job(static_cast<ReportExport*>(parameter));
    try {
        switch (job->kind) {
        case 0: job->view->ExportToExcel(); break;
        case 1: job->view->ExportToOpenOffice(nullptr); break;
        case 2: job->view->ExportToInternetExplorer(); break;
        default: break;
        }
    } catch (...) {
    }
    return 0;
}

intptr_t SendCommand(HWND window, UINT command)
{
    if (!window || !IsWindow(window))
        return 0;
    return SendMessageA(window, WM_COMMAND, command, 0);
}

}  // namespace

int32_t kz_report_run(const char* report, const char* parameters, const char* connect, HWND parent, bool embedded)
{
    if (!CalvexEvaluator() || !parent || !IsWindow(parent))
        return -1;
    CCalvexState& s = Calvex();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    int32_t slot = 0;
    while (slot < kReportSlotCount && s.reports[slot])
        ++slot;
    if (slot == kReportSlotCount)
        return -1;
    CBlankovarView* view = nullptr;
    try {
        EnsureReportFramework();
        view = new CBlankovarView(connect ? connect : "", s.globals);
        s.reports[slot] = view;
        Book().live.insert(view);
        view->m_ownerCallback = &OnReportViewDestroyed;
        view->m_ownerArgument = reinterpret_cast<void*>(static_cast<intptr_t>(slot));
        // Embedded: keys and the wheel go to the host's window, the run's
        // progress and wait windows are the view's own (not redirected to
        // the host's window), and the grid scrolls over its cells alone.
        if (embedded) {
            view->m_forwardInput = parent;
            view->SetEmbeddedLayout(true);
            Book().embedded.insert(view);
        }
        if (!view->CreateInHostWindow(parent, WS_CHILD | WS_VISIBLE | WS_BORDER, static_cast<UINT>(slot))) {
            delete view;  // the callback empties the slot
            return -1;
        }
        // The view goes with its window, after its run when one is going.
        view->m_deleteWithWindow = true;
        if (!StartRun(view, report, parameters, false)) {
            DestroyWindow(view->GetSafeHwnd());  // deletes the view
            return -1;
        }
        ShowWindow(view->GetSafeHwnd(), SW_SHOW);
        return slot;
    } catch (...) {
        return -1;
    }
}

int32_t kz_report_rerun(int32_t slot, const char* parameters)
{
    CCalvexState& s = Calvex();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    CBlankovarView* view = SlotView(slot);
    // A second generation on a view whose run still goes would write into
    // the same grid: refused.
    if (!view || Running(view))
        return -1;
    try {
        if (!StartRun(view, "", parameters, true))
            return -1;
        ShowWindow(view->GetSafeHwnd(), SW_SHOW);
        return slot;
    } catch (...) {
        return -1;
    }
}

int32_t kz_report_checkrun(int32_t slot)
{
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    return Running(SlotView(slot)) ? 0 : 1;
}

int32_t kz_report_stopexec(int32_t slot)
{
    HANDLE waits[2] = {};
    {
        std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
        CBlankovarView* view = SlotView(slot);
        if (!view)
            return 0;
        if (!Running(view))
            return 1;
        waits[0] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!waits[0])
            return 1;
        view->SetStopEvent(waits[0]);  // the view closes it
        view->RequestStop();
        waits[1] = view->GetGenerationThread();
        // The generation thread's handle stays open while the slot holds
        // the view, and only this thread empties the slot or starts a rerun.
        if (WaitForMultipleObjects(2, waits, FALSE, kReportStopWaitMs) != WAIT_TIMEOUT)
            return 0;
    }
    kz_report_destroy(slot);
    return 0;
}

void kz_report_destroy(int32_t slot)
{
    CCalvexState& s = Calvex();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    CBlankovarView* view = SlotView(slot);
    if (!ValidSlot(slot))
        return;
    s.reports[slot] = nullptr;
    if (!view)
        return;
    HWND window = view->GetSafeHwnd();
    HWND parent = window ? GetParent(window) : nullptr;
    if (window)
        ShowWindow(window, SW_HIDE);
    try {
        StartWorker([view, window, parent] { ReportDestroyThread(view, window, parent); });
    } catch (...) {
        std::fprintf(stderr, "calvex: no thread could be started to destroy report %d\n", slot);
    }
}

void kz_report_clear(int32_t slot)
{
    CCalvexState& s = Calvex();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (SlotView(slot))
        s.reports[slot] = nullptr;
}

int32_t kz_report_destroywindow(HWND window)
{
    return window && IsWindow(window) && DestroyWindow(window) ? 1 : 0;
}

int32_t kz_reportsCleanUp()
{
    CCalvexState& s = Calvex();
    std::set<HANDLE> events;
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        for (CBlankovarView* view : Book().live)
            if (view->m_deletionEvent)
                events.insert(view->m_deletionEvent);
        events.insert(Book().doneEvents.begin(), Book().doneEvents.end());
    }
    // One wait per event: there is no limit on how many are pending.
    for (HANDLE event : events)
        WaitForSingleObject(event, INFINITE);
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    for (CBlankovarView* view : Book().live)
        if (events.count(view->m_deletionEvent))
            view->m_deletionEvent = nullptr;
    std::vector<HANDLE>& done = Book().doneEvents;
    for (auto it = done.begin(); it != done.end();)
        if (events.count(*it))
            it = done.erase(it);
        else
            ++it;
    for (HANDLE event : events)
        CloseHandle(event);
    return 0;
}

HWND kz_report_hwnd(int32_t slot)
{
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    CBlankovarView* view = SlotView(slot);
    return view ? view->GetSafeHwnd() : nullptr;
}

int32_t kz_report_getindex(HWND window)
{
    if (!window || !CalvexEvaluator())
        return -1;
    CCalvexState& s = Calvex();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    for (int32_t slot = 0; slot < kReportSlotCount; ++slot)
        if (s.reports[slot] && static_cast<CBlankovarView*>(s.reports[slot])->GetSafeHwnd() == window)
            return slot;
    return -1;
}

void kz_report_show(int32_t slot, int32_t command)
{
    if (HWND window = kz_report_hwnd(slot))
        ShowWindow(window, command);
}

void kz_report_movewindow(int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (HWND window = kz_report_hwnd(slot)) {
        MoveWindow(window, x, y, width, height, TRUE);
        InvalidateRect(window, nullptr, TRUE);
    }
}

int32_t kz_report_movewindow_any(HWND window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!window || !IsWindow(window))
        return 0;
    MoveWindow(window, x, y, width, height, TRUE);
    InvalidateRect(window, nullptr, FALSE);
    return UpdateWindow(window);
}

intptr_t kz_report_command(int32_t slot, int32_t command)
{
    if (!ValidSlot(slot))
        return slot;
    HWND window = kz_report_hwnd(slot);
    return window ? SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(command), 0) : 0;
}

intptr_t kz_report_printall(int32_t slot)
{
    return kz_report_command(slot, kPrintAllCommand);
}

intptr_t kz_report_print(int32_t slot)
{
    return kz_report_command(slot, kPrintCommand);
}

void kz_report_preview(int32_t slot, int32_t)
{
    // The window is asked, not the view: the print-setup window is modal,
    // and the view may go with its window while it is open.
    HWND window = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
        CBlankovarView* view = SlotView(slot);
        if (!view || Running(view))
            return;
        window = view->GetSafeHwnd();
    }
    if (window && IsWindow(window))
        SendMessageA(window, CBlankovarView::kMsgPreviewSetup, 0, 0);
}

void kz_report_save(int32_t slot, const char* file)
{
    if (!file || !*file)
        return;
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    CBlankovarView* view = SlotView(slot);
    // The grid is written only when no run writes into it.
    if (view && !Running(view))
        view->Doc().WriteHtmlFile(file);
}

void kz_report_loadex(int32_t slot, int32_t kind)
{
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    CBlankovarView* view = SlotView(slot);
    if (!view || Running(view) || kind < 0 || kind > 2)
        return;
    auto* job = new ReportExport{view, kind};
    HANDLE thread = CreateThread(nullptr, 0, ReportExportThread, job, 0, nullptr);
    if (!thread) {
        delete job;
        std::fprintf(stderr, "calvex: no thread could be started to export report %d\n", slot);
        return;
    }
    view->SetGenerationThread(thread);
}

int32_t kz_report_checkexists()
{
    // The report exports run LibreOffice for both the Excel and the
    // OpenOffice export and register no class names: bit 1 when it is
    // installed.
    return FindProgramOnPath("soffice").empty() ? 0 : 2;
}

int32_t kz_report_previewclose(HWND window)
{
    if (!window || !IsWindow(window))
        return 0;
    SendMessageA(window, WM_COMMAND, kPreviewClose, 0);
    return IsWindow(window) ? DestroyWindow(window) : 0;
}

intptr_t kz_report_previewfirst(HWND window)
{
    return SendCommand(window, kPreviewFirst);
}

intptr_t kz_report_previewlast(HWND window)
{
    return SendCommand(window, kPreviewLast);
}

intptr_t kz_report_previewprev(HWND window)
{
    return SendCommand(window, kPreviewPrev);
}

intptr_t kz_report_previewnext(HWND window)
{
    return SendCommand(window, kPreviewNext);
}

intptr_t kz_report_previewtwopages(HWND window)
{
    return SendCommand(window, kPreviewTwoPages);
}

void ReportsShutDown()
{
    if (!g_book) {
        if (g_framework)
            UnregisterFrameworkClasses();
        g_framework = false;
        return;
    }
    CCalvexState& s = Calvex();
    std::vector<HWND> windows;
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        for (CBlankovarView* view : Book().live) {
            view->RequestStop();
            if (view->GetSafeHwnd() && IsWindow(view->GetSafeHwnd()))
                windows.push_back(view->GetSafeHwnd());
        }
    }
    // The views' window procedure goes with the library: their windows go
    // first (each view then deletes itself, after its run when one goes).
    for (HWND window : windows)
        if (IsWindow(window))
            DestroyWindow(window);
    {
        std::unique_lock<std::recursive_mutex> lock(s.lock);
        Book().workersDone.wait(lock, [] { return Book().workers == 0; });
    }
    kz_reportsCleanUp();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Views still alive have no window (kz_report_clear forgot them before
    // their window went): they stay, and the book with them.
    if (Book().live.empty()) {
        delete g_book;
        g_book = nullptr;
        UnregisterFrameworkClasses();
        g_framework = false;
    }
}

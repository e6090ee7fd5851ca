// The computed report window: the view over a computed report
// (CBlankovarDocument) that runs it on a generation thread of its own and
// shows its progress, then the report with its commands, menus, keys,
// cell links, related cells, value entry, find and the selection's sum.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/value/evalvalue.h"
#include "report/related_cells.h"
#include "report/report_document.h"
#include "report/reportview_dialogs.h"
#include "ui/listview/listview.h"

class CCellExtList;
class CRecordset;
class CVariableDict;
class CWaitWindow;
class CBlankovarView;

// The application's side of cell links: opening a linked report by its code
// with a parameter script, and making a new report window for a linked
// query. None installed: links of these kinds report that they cannot open.
using LinkedReportHandler = bool (*)(void* argument, const char* code, const char* parameters);
using ReportWindowFactory = CBlankovarView* (*)(void* argument);
void SetLinkedReportHandler(LinkedReportHandler handler, void* argument);
// Hands a report (its code and parameter script) to the installed handler:
// linked cells and the template view's run command go this way. False when
// none is installed or it took none.
bool OpenReportThroughHandler(const char* code, const char* parameters);
void SetReportWindowFactory(ReportWindowFactory factory, void* argument);

// Insertion tools of a ready report.
enum ReportViewTool : int32_t {
    kToolEvaluatedText = 40067,
    kToolBarcode = 40068,
    kToolChart = 40069,
    kToolPageBreak = 40070,
    kToolPlainText = 40092,
};

inline constexpr int32_t kAnimationFrames = 12;
inline constexpr UINT_PTR kAnimationTimer = 1;
inline constexpr UINT kAnimationPeriod = 100;
inline constexpr const char* kStopQuestion = "Прервать формирование отчета?";
inline constexpr const char* kStopTitle = "Формирование отчета";

class CBlankovarView : public CCListView, public ReportRunView {
public:
    static constexpr int32_t kSectionSlots = CBlankovarDocument::kSectionSlots;
    static constexpr int32_t kRemainderSlot = CBlankovarDocument::kRemainderSlot;

    // The view of a new report with its own connection (an unopened
    // connection leaves the window usable; loading then fails), or of the
    // given one.
    explicit CBlankovarView(const char* connect);
    explicit CBlankovarView(std::unique_ptr<CBlankovarDocument> report);
    // The view of a report a host program runs: its evaluator shares the
    // host's global variables (null: variables of its own).
    CBlankovarView(const char* connect, CVariableDict* globals);
    ~CBlankovarView() override;

    // ---- a view inside a host program's window ----
    // Creates the window (class "CGVIEWWINDOW", control id `id`) as a child
    // of a window that is no framework object.
    BOOL CreateInHostWindow(HWND parent, DWORD style, UINT id);
    // The event a run signals when it ends; the view closes it (a new one
    // replaces the old).
    void SetStopEvent(HANDLE event);
    void SignalStopEvent();
    // Keyboard and mouse-wheel messages are posted to this window instead
    // of being handled (null: handled here).
    HWND m_forwardInput = nullptr;
    // Set when a first run has ended.
    std::atomic<bool> m_finished{false};
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CBlankovarDocument& Report() { return static_cast<CBlankovarDocument&>(Doc()); }
    const CBlankovarDocument& Report() const { return static_cast<const CBlankovarDocument&>(Doc()); }

    // ---- a run (the report's own, under the names the window's callers use) ----
    bool LoadAndRun(const char* code, const char* parameters, bool rerun)
    {
        return Report().LoadAndRun(code, parameters, rerun);
    }
    void RequestStop() { Report().RequestStop(); }
    bool IsReady() const { return Report().IsReady(); }
    bool IsStopping() const { return Report().IsStopping(); }
    int32_t GetGenerationState() const { return Report().GetGenerationState(); }
    void SetGenerationThread(HANDLE thread) { Report().SetGenerationThread(thread); }
    HANDLE GetGenerationThread() const { return Report().GetGenerationThread(); }
    bool HasGenerationEnded() const { return Report().HasGenerationEnded(); }
    bool WaitForGeneration(DWORD ms) { return Report().WaitForGeneration(ms); }
    // Shows the frame's caption (nothing without a frame).
    void SetReportCaption(const char* text) override;
    // The run's messages: sent to the window, or handled at once without one.
    LRESULT OnRunMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnRunStarted() override { StartAnimation(); }
    void OnRunEnded() override { StopAnimation(); }
    void OnRunReset() override;
    void OnGenerationBegin() override;
    void OnGenerationEnd() override;
    // Posts the completion command to the application thread; false with
    // the system's error code when that fails.
    bool PostCompletion(DWORD* error) override;

    // ---- progress and waiting (sent by the generation thread) ----
    LRESULT OnProgressBegin(WPARAM total, LPARAM caption);
    LRESULT OnProgressStep(WPARAM current, LPARAM caption);
    LRESULT OnProgressEnd(WPARAM, LPARAM);
    LRESULT SetWaitText(WPARAM, LPARAM text);
    LRESULT OnWaitStep(WPARAM, LPARAM text);
    LRESULT OnWaitEnd(WPARAM, LPARAM);
    LRESULT OnAnimationStep(WPARAM, LPARAM);
    LRESULT FreezeColumns(WPARAM, LPARAM);
    LRESULT FreezeRows(WPARAM, LPARAM);
    LRESULT DrawFrozenColumns(WPARAM dc, LPARAM size);
    LRESULT DrawFrozenRows(WPARAM dc, LPARAM size);

    // ---- keys, tools and status ----
    LRESULT OnKeyDown(WPARAM key, LPARAM flags) override;
    // Esc during a run: asks, and on Yes stops the run.
    void OnEscapeDuringRun();
    // The end of an insertion tool's drag (screen rectangle).
    void FinishToolDrag(int32_t tool, const RECT& screen);
    // "Координаты области (" / "Координаты объекта: (" ... of a document
    // rectangle.
    CString GeometryText(bool object, const RECT& doc) const;

    // ---- saving a computed report (report_save.cpp) ----
    // HTML, or an XML or dBASE IV export of a data context (by the name's
    // extension); asks for the name when none is given. True when a file
    // was written.
    bool SaveAs(const char* fileName);
    bool SaveContextAsXml(const char* fileName);
    bool SaveContextAsDbf(const char* fileName);
    // The save dialog (false: cancelled) and the export context dialog
    // (false: cancelled).
    virtual bool AskSaveFileName(CString* name);
    virtual bool AskExportContext(const char* type, const std::vector<CString>& contexts, int32_t* context,
                                  CString* templateCode);
    // The export dialog's answer for a type: the chosen context and its
    // template's body; false (with the reason reported) when nothing is to
    // be written.
    bool ChooseContextExport(const char* type, CString* context, CString* body);
    // The body of an export template: a GETXML tag description for XML, a
    // dBASE structure text for DBF (blank: the whole context).
    bool ReadExportTemplate(const char* code, CString* body, CString* error);
    // Tells the user why a save failed (kept in m_saveError).
    virtual void ReportSaveError(const char* text);
    CString m_saveError;

    // ---- cell links, related cells, interactive values and cell editing
    // (cell_links.cpp, related_cells_view.cpp, value_entry.cpp,
    // cell_format.cpp) ----
    static constexpr UINT kCmdEnterValue = 40061;
    static constexpr UINT kCmdCellFormat = 40062;
    static constexpr UINT kCmdReportSettings = 40076;
    static constexpr UINT kCmdDataFormats = 40080;
    static constexpr UINT kCmdFirstLink = 40099;
    static constexpr UINT kCmdLastLink = 40198;
    static constexpr UINT kCmdShowDependent = 40205;
    static constexpr UINT kCmdShowInfluencing = 40206;
    static constexpr UINT kCmdHideRelated = 40207;
    // Follows a link item of a cell (-1: the first of kind 0, 1 or 3).
    void FollowCellLink(CellId cell, int32_t item);
    // Link items of the cell that can be followed (kind other than 2).
    int32_t CountLinkItems(CellId cell) const;
    // The SQL into a new report window laid out as a table; false when the
    // query failed (logged as E004) or no window was given.
    bool RunLinkedQuery(const char* sql, const char* title);
    // A link entry of the cell menu: its data text "item:cell".
    bool FollowLinkMenuEntry(const char* data);
    // Commands 40099-40198: link item (command - 40099) of the cell the
    // cell menu was opened on (m_linkMenuCell, set by the menu).
    void OnLinkCommand(UINT id);
    CellId m_linkMenuCell = kNoCell;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    // A double click on the cell follows its default link (read-only state
    // and a link other than kind 2) rather than starting value entry.
    bool DoubleClickFollowsLink(CellId cell) const;
    // The read-only state (the default); the main frame's editing command
    // switches it.
    bool IsReadOnly() const override { return m_readOnly; }
    bool m_readOnly = true;
    void OnShowDependentCells();
    void OnShowInfluencingCells();
    void OnHideRelatedCells();
    void BuildRelatedGroup(int32_t group, CellId head, bool dependents);
    // Value entry: the expression dialog, then ApplyEnteredValue.
    void OnEnterValue();
    // The entered text into every selected cell, each converted by the type
    // of its value; interactive cells update their items and the report is
    // recomputed. False (nothing changed, *message set) when a numeric cell
    // would get a text that is no number.
    bool ApplyEnteredValue(const char* text, CString* message);
    // The text value entry starts with for the selection.
    CString EnteredValueDefault() const;
    void OnCellFormat();
    void OnReportSettings();
    void OnDataFormats();
    CellFormatState ReadSelectionFormat() const;
    void ApplySelectionFormat(const CellFormatState& format);
    // Hands a linked report (code and parameter script, never re-read as a
    // command line) to the application; false when it takes none.
    virtual bool OpenLinkedReport(const char* code, const char* parameters);
    // A new report window from the application for a linked query.
    virtual CBlankovarView* CreateQueryReportWindow();
    // The waiting box while a linked query runs.
    virtual void ShowQueryWait(bool on);
    // Messages of the editing commands (a message box unless no prompts).
    virtual void ShowEditMessage(const char* text, const char* title);
    ReportViewDialogs* m_dialogs = nullptr;  // null: the built-in dialogs
    ReportViewDialogs& Dialogs();
    CellGroupList m_dependentGroups;
    CellGroupList m_influencingGroups;
    bool m_showDependent = false;
    bool m_showInfluencing = false;
    CWaitWindow* m_queryWait = nullptr;

    DWORD m_uiThread = 0;
    bool m_timerRunning = false;
    POINT m_scrollBeforeRun{0, 0};  // where the window stood when generation began

    // ---- progress screen ----
    bool m_progressOn = false;
    int32_t m_progressTotal = 0;
    int32_t m_progressPercent = 0;
    CString m_progressCaption;
    CString m_waitText;
    int32_t m_animationFrame = 0;
    int32_t m_barRepaints = 0;      // repaints of the bar asked for
    int32_t m_captionRepaints = 0;  // repaints of the caption asked for
    static constexpr COLORREF kBarColor = RGB(64, 192, 64);
    static constexpr int32_t kBarBlock = 8;
    static constexpr int32_t kBarGap = 1;
    int32_t m_frozenScrollX = 0;
    int32_t m_frozenScrollY = 0;
    HCURSOR m_waitCursor = nullptr;
    int32_t m_tool = 0;

    // Told when the view is destroyed: callback(argument, view).
    void (*m_ownerCallback)(void*, CBlankovarView*) = nullptr;
    void* m_ownerArgument = nullptr;
    // A view its window deletes (a report in a child frame): with a run
    // still going the deletion moves to a worker. The owner learns of the
    // end through the callback; m_deletionEvent (set when the view is gone,
    // closed by the owner) may be read right after the window was destroyed
    // only while the run is known to be going.
    bool m_deleteWithWindow = false;
    HANDLE m_deletionEvent = nullptr;
    std::mutex m_stopEventLock;
    HANDLE m_stopEvent = nullptr;

    // ---- selection sum, cursor and hints, find (selection_sum.cpp,
    // reportview_cursor.cpp, reportview_find.cpp) ----
    void OnCellSelected(CellId id) override;
    void OnCellDeselected(CellId id) override;
    // Keeps the sum of the selected numeric cells and shows it in the main
    // window's status line; cell -1 with `all` stands for every cell.
    void UpdateSelectionSum(CellId id, bool added, bool all);
    void AddCellToSum(CellId id);
    // "Выделено ячеек n      Сумма s" with more than one cell selected,
    // else the empty text.
    CString SelectionStatusText() const;
    // Sends the text to the main window's status line (id 57654).
    virtual void SendStatusText(const char* text);
    void OnMouseMove(UINT flags, int x, int y) override;
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;
    // The cursor for the client point and hit-test code (what OnSetCursor
    // shows), and the hint cell it leaves (kNoCell for none).
    HCURSOR CursorAt(POINT client, bool inClient, CellId* hintCell);
    // "Зависимая(...)" / "Влияющая(...)" and "Ссылка: ..." of a cell.
    CString GetCellHint(CellId id) const;
    // Link items of a kind other than 2.
    static int32_t CountLinkItems(const CCellExtList* list);
    // Ctrl+F: asks for the text and finds it (or selects every match).
    void OnFind();
    // F3: the next cell whose text matches, wrapping round; false when none.
    bool FindNext();
    // F3 and Ctrl+G: find next, or the find dialog while nothing was searched.
    void FindNextOrAsk();
    static constexpr UINT kCmdFind = 57636;
    static constexpr UINT kCmdFindCells = 40200;
    // Selects every cell whose text matches; the count.
    int32_t SelectAllMatches();
    // The find dialog: false when cancelled.
    virtual bool AskFindText(CString* text, bool* selectAll);
    // "*" becomes "%" and the whole is enclosed in "%".
    static CString MakeFindPattern(const char* text);
    // "Поиск строки '...'" of the status pane of a long search (the first
    // 30 characters of the text).
    static CString FindPaneText(const CString& text);
    // The cell's value as it is displayed.
    CString DisplayedCellText(const CCell& cell);
    CEvalValue m_selectionSum;
    bool m_selectionAdded = false;
    bool m_selectionRemoved = false;
    bool m_deferStatus = false;
    CString m_searchText;
    CellId m_hintCell = kNoCell;

    // The window's answer to the stop question (a message box).
    virtual int AskStop();

    // ---- commands, menus, input and painting of the report on screen ----
    // (reportview_commands.cpp, reportview_menus.cpp, reportview_input.cpp,
    // reportview_paint.cpp, reportview_progress.cpp)

    // Whether a command is enabled now; the answer to message 1137.
    bool IsCommandEnabledNow(UINT id) const;
    LRESULT IsCommandEnabled(WPARAM id, LPARAM);
    // Message 1148: a computed report view answers 1.
    LRESULT OnQueryIsReportView(WPARAM, LPARAM) { return 1; }
    // Message 1147: sets the zoom and tells the main window the zoom in force.
    LRESULT SetZoomAndNotify(WPARAM zoom, LPARAM);

    void OnCopy();
    void OnCopyStyle();
    void OnCut();
    void OnPaste();
    void OnDelete();
    void OnUndoCommand();
    void OnRedoCommand();
    void OnSelectAllCommand();
    void OnPrintAllCommand();
    void OnPrintSelectionCommand();
    void OnPrintDirectCommand();
    void OnPrintPreview();
    void OnPreviewSelection();
    // A host's preview: the print-setup window with its live preview of the
    // whole report (the print selection flags cleared, no selection range
    // offered); printing from it prints the report. Nothing until the
    // report is ready.
    static constexpr UINT kMsgPreviewSetup = WM_APP + 0x36;
    LRESULT OnPreviewSetup(WPARAM, LPARAM);
    void OnUpdateAlign(CGCmdUI* state);
    void OnUpdateSelection(CGCmdUI* state);
    void OnUpdateCopyStyle(CGCmdUI* state);
    void OnUpdateEditSelection(CGCmdUI* state);
    void OnUpdatePaste(CGCmdUI* state);
    void OnUpdateFindReplace(CGCmdUI* state);
    void OnUpdateMultiSelection(CGCmdUI* state);
    void OnUpdateEqualSize(CGCmdUI* state);
    bool OnAlignCommand(UINT id);
    // A palette colour for the selected cells; false without a palette bar.
    bool OnColorCommand(UINT id);
    // "Выбрать произвольный цвет": the colour dialog, then the palette's rule.
    void OnChooseColor();
    // The colour dialog's answer (kNoPaletteColor when cancelled).
    virtual COLORREF AskColor();
    void OnToolCommand(UINT id);
    void ResetToolMode();
    // Posts the scroll message of a key: kinds 1 and 4 line down, 5 page
    // down, 6 page up, 7 top, 8 bottom, others line up.
    void PostScroll(bool vertical, int32_t kind);
    // The print entry points: the printer settings stored for the report
    // (when it keeps them) or its own paper and orientation go into the
    // application's printer record first.
    void OnFilePrint() override;
    void OnFilePrintDirect() override;
    void OnFilePrintSetup() override;
    bool ShowCellMenu(CellId id) override;
    bool ShowSectionMenu(int, int) override { return ShowBackgroundMenu(); }
    bool ShowBackgroundMenu();
    // The frame's caption, set on the frame's own thread (the generation
    // thread names the report), so that the display shows it.
    void SetFrameCaption(const char* text) override;
    // The caption handed from another thread (lParam the text).
    static constexpr UINT kMsgSetFrameCaption = WM_APP + 0x35;
    LRESULT OnSetFrameCaption(WPARAM, LPARAM text);
    // Read-only (the default): cells are selected, not moved, resized or
    // edited.
    void SetReadOnly(bool on);

    void OnLButtonDown(UINT flags, int x, int y) override;
    // A move while an insertion tool is chosen (true: the tool took it).
    bool TrackToolDrag(int x, int y);
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, int position, HWND bar) override;
    void OnVScroll(UINT code, int position, HWND bar) override;
    void OnSetFocus(HWND previous) override;
    void OnActivateView(BOOL activate, CGView* activated, CGView* deactivated) override;

    // Painting: the report once it is ready (and not printing), else the
    // progress screen; nothing during a rerun until it is ready.
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void DrawReport(HDC dc, const SIZE& client, const RECT& update);
    // A frozen pane: the report at the remembered scroll position, on the
    // background darkened by 10.
    void DrawFrozenPane(HDC dc, SIZE pane, int32_t scrollX, int32_t scrollY);
    // The background of the report's paper (darker in a frozen pane).
    COLORREF ReportBackground() const;
    void DrawProgressScreen(HDC dc, const SIZE& client);
    // Half the animation's side for the smaller client side m.
    static int32_t GetAnimationHalfSize(int32_t m);
    // The height of the progress texts (0: none are drawn).
    static int32_t GetProgressFontHeight(int32_t m);
    int32_t GetAnimationHalfSize() const;
    int32_t GetProgressFontHeight() const;
    // The bar band (from the current block with `fromCurrentBlock`), or the
    // caption line above it.
    void InvalidateProgressBar(bool captionLine, bool fromCurrentBlock);
    void InvalidateProgressTitle();
    void DrawCellMarker(HDC dc, CellId cell, COLORREF colour);
    void DrawCellLink(HDC dc, CellId a, CellId b, COLORREF colour, int penStyle);
    void DrawInfluencingGroups(HDC dc);
    void DrawDependentGroups(HDC dc);
    // The background a related-cell display gives the cell; false when
    // neither display colours it.
    bool RelatedCellBackground(CellId id, const CCell& cell, COLORREF* colour) const;
    // The 12 frames of the waiting animation (48 x 48), made on first use.
    HBITMAP AnimationFrame(int32_t index);

    bool m_toolActive = false;
    POINT m_toolDragPoint{};  // last point of the tool's rubber band
    RECT m_toolScreenRect{};  // the tool's rectangle on the screen
    RECT m_toolClientRect{};  // the same in client pixels
    bool m_toolRectDrawn = false;
    bool m_printingNow = false;     // a print job of the report runs
    bool m_darkBackground = false;  // a frozen pane is being drawn
    struct AnimationFrames {
        HBITMAP frames[kAnimationFrames] = {};
        ~AnimationFrames();
    };
    AnimationFrames m_animation;

    CG_DECLARE_MESSAGE_MAP()

protected:
    void OnTimer(WPARAM id, LPARAM) override;
    void PostNcDestroy() override;
    void StartAnimation();
    void StopAnimation();
    void InvalidateProgress(bool bar, bool caption);
};

// ---- the generation thread ----

// What the thread routine receives; it owns the record.
struct ReportThreadParam {
    CString code;
    CString parameters;
    CBlankovarView* view = nullptr;
    bool rerun = false;
};

// Runs LoadAndRun for the record's view; an escaping exception marks the
// view failed and ready. A first run then sets the view's finished flag;
// every run signals the view's stop event when it has one. Returns 0.
DWORD ReportGenerationThread(LPVOID parameter);
// Starts the generation thread of a view (the view keeps its handle).
bool StartReportGeneration(CBlankovarView* view, const char* code, const char* parameters);
// -1 until the entry text decided, 0 generation went on, 1 cancelled; 1
// without a view.
int32_t GetGenerationState(const CBlankovarView* view);
// Deletes a view whose run may still be going, on a thread of its own: asks
// the run to stop, waits in 100 ms steps until the generation thread has
// ended and deletes the view (whose destructor calls the owner's
// callback). The returned event (the caller closes it) is set when the
// view is gone; null when no thread could start (the view was then
// deleted at once).
HANDLE DeleteViewWhenStopped(CBlankovarView* view);

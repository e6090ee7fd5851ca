// The computed report window: a grid that computes one report from a
// template on a generation thread of its own. It owns its connection,
// evaluator, error log and copy of the template, so several reports can be
// computed at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/btree.h"
#include "core/value/evalvalue.h"
#include "report/calc_table.h"
#include "report/program_cache.h"
#include "report/related_cells.h"
#include "report/reportview_dialogs.h"
#include "report/row_readers.h"
#include "report/section_run.h"
#include "report/template_model.h"
#include "report/view_records.h"
#include "ui/listview/listview.h"

class CDatabase;
class CErrorLog;
class CEvaluate;
class CCellExtList;
class Picture;
class CRecordset;
class CWaitWindow;
class CBlankovarView;

// The application's side of cell links: opening a linked report by its code
// with a parameter script, and making a new report window for a linked
// query. None installed: links of these kinds report that they cannot open.
using LinkedReportHandler = bool (*)(void* argument, const char* code, const char* parameters);
using ReportWindowFactory = CBlankovarView* (*)(void* argument);
void SetLinkedReportHandler(LinkedReportHandler handler, void* argument);
void SetReportWindowFactory(ReportWindowFactory factory, void* argument);

// Messages between the generation thread, the evaluator and the window.
enum ReportViewMessage : UINT {
    kMsgAnimationStep = 1150,
    kMsgProgressBegin = 1151,
    kMsgProgressStep = 1152,
    kMsgProgressEnd = 1153,
    kMsgWaitText = 1154,
    kMsgWaitStep = 1155,
    kMsgWaitEnd = 1156,
    kMsgReportComputed = 1165,  // WM_COMMAND id posted to the application thread
    kMsgDrawFrozenColumns = 1174,
    kMsgDrawFrozenRows = 1175,
    kMsgFreezeColumns = 1178,
    kMsgFreezeRows = 1179,
};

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
inline constexpr const char* kUntitledDocument = "Без имени";
inline constexpr const char* kParametersSourceLabel = "Параметры отчета";
inline constexpr const char* kStopQuestion = "Прервать формирование отчета?";
inline constexpr const char* kStopTitle = "Формирование отчета";

// "SET NOCOUNT ON SET DATEFIRST 1 SET DATEFORMAT dmy " on servers that have
// session options.
void ApplySessionSettings(CDatabase* database);

class CBlankovarView : public CCListView, public TemplateReadTarget {
public:
    // Section slots per direction: 64 sections and the remainder.
    static constexpr int32_t kSectionSlots = 65;

    // Opens its own connection with the application's connect string (an
    // unopened connection leaves the window usable; loading then fails).
    // Throws the integer 0x8001 when the evaluator cannot be made.
    explicit CBlankovarView(const char* connect);
    ~CBlankovarView() override;

    // ---- a run ----
    // Loads the template of `code` (or keeps it on a rerun) and generates
    // the report; false without a connection or when the header cannot be
    // read. Runs on the generation thread.
    bool LoadAndRun(const char* code, const char* parameters, bool rerun);
    void ResetForRun(bool rerun);
    // Index of the grouping expression (ignoring case), appended when new.
    int32_t InternGroupExpression(const char* text);
    // Fills the grid from the template (the report generation).
    virtual bool Generate();
    // Shows the frame's caption (nothing without a frame).
    virtual void SetReportCaption(const char* text);
    // Asks a running generation to stop (any thread).
    void RequestStop();
    // Ready: no run is active and no generation thread can still touch the
    // grid.
    bool IsReady() const;
    bool IsStopping() const { return m_stopping.load(); }
    int32_t GetGenerationState() const { return m_generationState.load(); }
    // The generation thread of the current run (the window closes it).
    void SetGenerationThread(HANDLE thread);
    HANDLE GetGenerationThread() const { return m_generationThread; }
    bool HasGenerationEnded() const;
    // Waits (up to `ms`, INFINITE for ever) until the generation thread ended.
    bool WaitForGeneration(DWORD ms);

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
    // Sends a message to the window, or handles it at once without one.
    LRESULT Notify(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- keys, tools and status ----
    LRESULT OnKeyDown(WPARAM key, LPARAM flags) override;
    // Esc during a run: asks, and on Yes stops the run.
    void OnEscapeDuringRun();
    // The end of an insertion tool's drag (screen rectangle).
    void FinishToolDrag(int32_t tool, const RECT& screen);
    // "Координаты области (" / "Координаты объекта: (" ... of a document
    // rectangle.
    CString GeometryText(bool object, const RECT& doc) const;

    // ---- generation (generation.cpp, cell_output.cpp, grouping.cpp) ----
    // All instances of one row section (kRemainderSlot: the area below the
    // last one) at document y; the height output.
    int32_t ProcessRowSections(int32_t slot, int32_t y);
    // All instances of one column section inside the current instance of a
    // row section; (width, height) output.
    SIZE ProcessColumnSections(int32_t column, int32_t row, int32_t x, int32_t y, RemovableAreaList& columnAreas,
                               RemovableAreaList& rowAreas, bool cyclicOnly);
    // Opens one instance of a section; false when it must not be output.
    bool BeginSectionInstance(SectionRunState& slot, bool vertical, int32_t x, int32_t y, bool first,
                              SectionRunState* parent);
    // Outputs one template cell; (right, bottom) of the produced cell, or
    // (0, 0) when nothing was output. Throws the stop signal when a stop
    // was asked for.
    POINT OutputCells(SectionRunState& row, SectionRunState& column, int32_t cellIndex, CellId* out,
                      RemovableAreaList& columnAreas, RemovableAreaList& rowAreas);
    // Closes an instance and moves to the next record; true when finished.
    bool RunSectionExitTexts(SectionRunState& slot);
    void UpdateGrouping(SectionRunState& slot);
    int32_t OutputGroupHeaders(SectionRunState& slot, bool first);
    SIZE OutputColumnGroupHeaders(SectionRunState& slot, int32_t row, RemovableAreaList& columnAreas,
                                  RemovableAreaList& rowAreas);
    int32_t OutputSubtotals(SectionRunState& slot, bool done);
    SIZE OutputColumnSubtotals(SectionRunState& slot, int32_t row, bool done, RemovableAreaList& columnAreas,
                               RemovableAreaList& rowAreas);
    void EndRowSection(SectionRunState& slot, bool progressStarted);
    // Copies the template breaks inside the slot's section into the output
    // at the instance's position.
    void InsertTemplateBreaks(SectionRunState& slot, bool vertical, bool remainder);
    // Placement bits 8-9 and 26 of the cells the instance produced.
    void StretchCells(SectionRunState& slot, bool vertical, int32_t size, int32_t extent);
    // The link items of a template cell into the produced cell.
    void OutputLinkItems(const CCell& source, CellId id);

    // ---- report variables and calculations (calculations.cpp) ----
    bool CreateCalcTable();
    void InitVariables();
    void InitVariable(int32_t index);
    void ReinitVariable(const char* name);
    void RunCellCalculations();
    void ResetCalculations();
    bool GetCalcResult(int32_t cellIndex, CEvalValue* out);
    void AccumulateVariable(CalcRow& row);
    void AccumulateNumber(CalcRow& row, double value);
    void AccumulateInteger(CalcRow& row, int64_t value);
    void AccumulateDateTime(CalcRow& row, const CDateTime& value);
    void AccumulateString(CalcRow& row, const char* value);

    // ---- data contexts by name (a blank name: the current context) ----
    CString CurrentContextName() const;
    bool SkipContext(const char* name);
    bool SkipContextBack(const char* name);
    bool IsContextAtEnd(const char* name);
    bool GoTopContext(const char* name);
    int32_t ContextRecordCount(const char* name);

    // ---- generation support ----
    void InitSectionVariables();
    bool SwitchSectionContext(const SectionRunState* previous, const SectionRunState* next);
    // The size (document units, snapped to the grid) a cell needs for its
    // content with a font one point larger; never less than its own size.
    SIZE MeasureCellContent(CellId id);
    SIZE MeasureCellContent(const CCell& cell);

    // ---- page headers and footers (page_bands.cpp) ----
    void BeginPrintPage(const LVPrintBand& band) override;
    void EndPrintPage(const LVPrintBand& band) override;
    // The row sections of `kind` (page header or footer) whose inside flag
    // is the band's, evaluated and painted into the band.
    void DrawPageBand(const LVPrintBand& band, int32_t kind);
    // A template cell of a band section computed into `scratch` at (x, y):
    // (right, bottom), or (0, 0) when it is not output.
    POINT ComputeBandCell(SectionRunState& slot, int32_t cellIndex, CCell& scratch, int32_t x, int32_t y);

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
    // Lays a record set out as a table in this window.
    void FillQueryReport(CRecordset& rows, const char* title, const CString& gridTitle);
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
    CellId MoveCellToPage(CellId id, int32_t page) override;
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

    // ---- TemplateReadTarget ----
    CCListView& Grid() override { return *this; }
    ReportTemplate& Template() override { return m_template; }
    bool IsReportView() const override { return true; }
    bool AddTemplateSection(std::unique_ptr<LVSection> section, bool vertical) override;
    void AddTemplateCell(std::unique_ptr<CCell> cell, const char* value) override;
    void AddLocalFunction(const char* declaration, const char* body, const char* library) override;
    void* GetDataFormat(int32_t n) override { return const_cast<ReportDataFormat*>(m_template.GetDataFormat(n)); }

    // ---- what a window owns ----
    CDatabase* m_database = nullptr;
    CEvaluate* m_evaluator = nullptr;
    CErrorLog* m_errorLog = nullptr;
    ReportTemplate m_template;
    CString m_workingInteractiveText;
    SectionRunState m_rowSlots[kSectionSlots];
    SectionRunState m_columnSlots[kSectionSlots];
    int32_t m_rowSectionCount = 0;
    int32_t m_columnSectionCount = 0;
    std::vector<std::unique_ptr<CCell>> m_templateCells;
    CBTree* m_templateValues = nullptr;
    NamedPtrList m_interactive;
    CString m_templateCode;
    CString m_templateName;
    CString m_appDatabaseName;  // the grid's title after a run
    DWORD m_uiThread = 0;

    // ---- run state ----
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_rerun{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_drawing{true};
    std::atomic<bool> m_failed{false};
    std::atomic<int32_t> m_generationState{-1};
    bool m_timerRunning = false;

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
    CString m_lastError;      // why the last run failed, when it did
    int32_t m_runResult = 0;  // 1 when the entry text cancelled the run

    // ---- generation state ----
    static constexpr int32_t kRemainderSlot = kSectionSlots - 1;
    CalcTable* m_calcTable = nullptr;  // owned; lives from the start to the end of a run
    // The template's page breaks, taken out of the grid's list when a
    // loaded template first runs; the grid's list then holds the output's.
    std::vector<LVPageBreak> m_templateBreaks;
    bool m_templateBreaksTaken = false;
    // Compiled texts of the current run.
    ProgramCache m_programs;
    // The content texts of the template cells, made once per run.
    std::vector<CString> m_templateTexts;
    // The source label of the cells of one row section, made once.
    const LVSection* m_cellLabelSection = nullptr;
    CString m_cellLabel;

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

    // ---- chart and picture cells (chart_cells.cpp, picture_cells.cpp) ----
    // Builds a chart cell's picture with the chart program; the value is
    // the picture (or, when the program could not make one, the reason).
    bool BuildChartCell(CellId id, const CCell& source, const CString& content, CEvalValue* value, const RECT& doc);
    // The picture of a cell whose image is made from its value (before the
    // value goes into the cell); a failure removes the cell's image.
    void ApplyPictureValue(CellId id, CEvalValue* value);
    // Deletes the temporary picture files of the window.
    void DeletePictureFiles();
    // How long a chart program may run (ms).
    DWORD m_chartTimeout = 60000;
    // Turns a file-name or byte-array value into a picture of at most
    // width x height pixels; false (and the value cleared) when none.
    bool HasPictureValue(CEvalValue* value, int32_t width, int32_t height);
    bool BuildPictureFromValue(CEvalValue* value, int32_t width, int32_t height);
    // Draws the picture at that size: 0 failed, 1 a ".bmp" file, 2 bytes.
    int32_t RenderPicture(const Picture& picture, int32_t width, int32_t height, CEvalValue* value);
    // Logs a picture or chart failure to the window's error log.
    void LogPictureError(const char* text);
    // The picture bytes made by this window (never reset).
    int64_t m_pictureBytes = 0;
    // Temporary picture files the window made; deleted with it.
    std::vector<CString> m_pictureFiles;

    // The window's answer to the stop question (a message box).
    virtual int AskStop();
    // Posts the completion command to the application thread; false with
    // the system's error code when that fails.
    virtual bool PostCompletion(DWORD* error);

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

private:
    void FreeTemplateSlots();
    HANDLE m_generationThread = nullptr;
};

// ---- the generation thread ----

// What the thread routine receives; it owns the record.
struct ReportThreadParam {
    CString code;
    CString parameters;
    CBlankovarView* view = nullptr;
};

// Runs LoadAndRun for the record's view; an escaping exception marks the
// view failed and ready. Returns 0.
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

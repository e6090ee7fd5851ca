// The computed report: a grid document that computes one report from a
// template. It owns its connection, evaluator, error log and copy of the
// template, so several reports can be computed at once, each on a thread
// of its own. It needs no window: the report window (CBlankovarView) shows
// it and takes its progress messages; without one a program computes,
// paginates, prints and exports a report on its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/btree.h"
#include "core/value/evalvalue.h"
#include "report/calc_table.h"
#include "report/program_cache.h"
#include "report/row_readers.h"
#include "report/section_run.h"
#include "report/template_model.h"
#include "report/view_records.h"
#include "ui/listview/document.h"

class CDatabase;
class CErrorLog;
class CEvaluate;
class CVariableDict;
class Picture;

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

inline constexpr const char* kUntitledDocument = "Без имени";
inline constexpr const char* kParametersSourceLabel = "Параметры отчета";

// "SET NOCOUNT ON SET DATEFIRST 1 SET DATEFORMAT dmy " on servers that have
// session options: whether the statement ran (true where there is nothing
// to set; false without an open connection).
bool ApplySessionSettings(CDatabase* database);

// What a run tells the window that shows the report. Each operation's own
// body is what a report that no window shows does: nothing.
class ReportRunView {
public:
    virtual ~ReportRunView() = default;
    // A progress or wait message of the run (kMsgProgressBegin ..
    // kMsgWaitEnd, kMsgAnimationStep), sent from the generation thread.
    virtual LRESULT OnRunMessage(UINT, WPARAM, LPARAM) { return 0; }
    // The report's name as the run learns it.
    virtual void SetReportCaption(const char*) {}
    // A first run starts and a run ends (the waiting animation).
    virtual void OnRunStarted() {}
    virtual void OnRunEnded() {}
    // The produced cells go: what the window showed about them goes too.
    virtual void OnRunReset() {}
    // Generation begins: the window stands at the report's top left while
    // cells are made; it ends: the window goes back where it was.
    virtual void OnGenerationBegin() {}
    virtual void OnGenerationEnd() {}
    // The run is over: the application hears of it; false with the system's
    // error code when it could not be told.
    virtual bool PostCompletion(DWORD*) { return true; }
};

class CBlankovarDocument : public CLVDocument, public TemplateReadTarget {
public:
    // Section slots per direction: 64 sections and the remainder.
    static constexpr int32_t kSectionSlots = 65;
    static constexpr int32_t kRemainderSlot = kSectionSlots - 1;

    // Opens its own connection with the application's connect string (an
    // unopened connection leaves the document usable; loading then fails).
    // Throws a fatal CScriptUnwind (F003) when the evaluator cannot be made.
    // The evaluator shares `globals` when given (its own otherwise).
    explicit CBlankovarDocument(const char* connect, CVariableDict* globals = nullptr);
    ~CBlankovarDocument() override;

    // The window that shows the report (null: none).
    void SetRunView(ReportRunView* view) { m_runView = view; }
    ReportRunView& RunView() const;

    // ---- a run ----
    // Loads the template of `code` (or keeps it on a rerun) and generates
    // the report; false without a connection or when the header cannot be
    // read. Runs on the generation thread.
    bool LoadAndRun(const char* code, const char* parameters, bool rerun);
    void ResetForRun(bool rerun);
    // Gives each parameter of the template that the parameter text left
    // undefined its initial value (an empty one when it has none), as the
    // designer's run would have written it.
    void ApplyParameterDefaults();
    // Index of the grouping expression (ignoring case), appended when new.
    int32_t InternGroupExpression(const char* text);
    // Fills the grid from the template (the report generation).
    virtual bool Generate();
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
    // Tells the window a message of the run; without one only the state of
    // the progress display is kept.
    LRESULT Notify(UINT message, WPARAM wParam, LPARAM lParam);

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

    // ---- a record set laid out as a table (cell_links.cpp) ----
    void FillQueryReport(CRecordset& rows, const char* title, const CString& gridTitle);

    // ---- chart and picture cells (chart_cells.cpp, picture_cells.cpp) ----
    // Builds a chart cell's picture with the chart program; the value is
    // the picture (or, when the program could not make one, the reason).
    bool BuildChartCell(CellId id, const CCell& source, const CString& content, CEvalValue* value, const RECT& doc);
    // The picture of a cell whose image is made from its value (before the
    // value goes into the cell); a failure removes the cell's image.
    void ApplyPictureValue(CellId id, CEvalValue* value);
    // Deletes the temporary picture files of the report.
    void DeletePictureFiles();
    // How long a chart program may run (ms).
    DWORD m_chartTimeout = 60000;
    // Turns a file-name or byte-array value into a picture of at most
    // width x height pixels; false (and the value cleared) when none.
    bool HasPictureValue(CEvalValue* value, int32_t width, int32_t height);
    bool BuildPictureFromValue(CEvalValue* value, int32_t width, int32_t height);
    // Draws the picture at that size: 0 failed, 1 a ".bmp" file, 2 bytes.
    int32_t RenderPicture(const Picture& picture, int32_t width, int32_t height, CEvalValue* value);
    // Logs a picture or chart failure to the report's error log.
    void LogPictureError(const char* text);
    // The picture bytes made by this report (never reset).
    int64_t m_pictureBytes = 0;
    // Temporary picture files the report made; deleted with it.
    std::vector<CString> m_pictureFiles;

    // A produced cell that moves to another page keeps its interactive items.
    CellId MoveCellToPage(CellId id, int32_t page) override;
    // The view formats cells through the format's lines.
    void* GetDataFormat(int32_t n) override
    {
        const ReportDataFormat* format = m_template.GetDataFormat(n);
        return format ? const_cast<DataFormatList*>(&format->lines) : nullptr;
    }

    // ---- TemplateReadTarget ----
    CLVDocument& Grid() override { return *this; }
    ReportTemplate& Template() override { return m_template; }
    bool IsReportView() const override { return true; }
    bool AddTemplateSection(std::unique_ptr<LVSection> section, bool vertical) override;
    void AddTemplateCell(std::unique_ptr<CCell> cell, const char* value) override;
    void AddLocalFunction(const char* declaration, const char* body, const char* library) override;

    // ---- what a report owns ----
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

    // ---- run state ----
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_rerun{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_drawing{true};
    std::atomic<bool> m_failed{false};
    std::atomic<int32_t> m_generationState{-1};
    bool m_progressOn = false;  // a progress display was begun and not ended
    CString m_lastError;        // why the last run failed, when it did
    // Cells whose expression failed in the last run (they show the message)
    // and the first such message.
    int32_t m_failedCells = 0;
    CString m_firstCellError;
    int32_t m_runResult = 0;  // 1 when the entry text cancelled the run

    // ---- generation state ----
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

private:
    void FreeTemplateSlots();
    ReportRunView* m_runView = nullptr;
    HANDLE m_generationThread = nullptr;
};

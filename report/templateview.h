// The template view: the designer's window over a report template
// (CTemplateDocument). It paints the template with its section header
// strips, draws new cells and page breaks with the object tools, resizes
// sections by their strips, moves and resizes cells by keys, and tells the
// main frame the coordinates of the selection and what lies under the
// mouse.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "report/template_document.h"
#include "ui/listview/listview.h"

class CEvaluate;
struct SearchItem;
class CGDialog;
class CGOffscreenDC;

class CBlankovarTemplateView : public CCListView, public TemplateStorageView {
public:
    CG_DECLARE_DYNCREATE(CBlankovarTemplateView)

    static constexpr UINT kZoomMessage = 1147;
    static constexpr UINT kCommandEnabledMessage = 1137;
    static constexpr UINT kRulerBandMessage = 1144;
    static constexpr UINT kRulerClearMessage = 1145;
    static constexpr UINT kInsertSectionMessage = 1144;  // to the view
    static constexpr UINT kDeleteSectionMessage = 1146;
    static constexpr UINT kStatusPane = 57654;
    static constexpr UINT kSelectionTool = 40066;
    static constexpr UINT kKeepToolButton = 40073;
    // No strip under a point; a vertical strip's answer carries this bit.
    static constexpr int32_t kNoStrip = -1;
    static constexpr int32_t kVerticalStrip = 0x10000;
    // The cursors by role, loaded by their resource numbers.
    enum CursorRole : int32_t {
        kCursorPageBreak,
        kCursorInsert,
        kCursorVerticalStrip,
        kCursorHorizontalStrip,
        kCursorStylePaste,
        kCursorMove,
        kCursorRoles
    };
    static constexpr int32_t kCursorIds[kCursorRoles] = {168, 30990, 30980, 30981, 30991, 30992};

    explicit CBlankovarTemplateView(CDatabase* database = nullptr);
    ~CBlankovarTemplateView() override;

    CTemplateDocument& TemplateDoc() { return static_cast<CTemplateDocument&>(Doc()); }
    const CTemplateDocument& TemplateDoc() const { return static_cast<const CTemplateDocument&>(Doc()); }

    // The template's storage (CTemplateDocument).
    CString SaveTemplate(const char* name, const char* code) { return TemplateDoc().SaveTemplate(name, code); }
    bool LoadTemplate(const char* code) { return TemplateDoc().LoadTemplate(code); }
    // A template is never saved as a report: says so and writes nothing.
    bool SaveAs(const char* fileName);

    // Editable unless its layout is locked.
    bool IsReadOnly() const override { return IsLayoutLocked(); }

    // ---- commands (templateview.cpp) ----
    // Whether a command is enabled now; the answer to message 1137.
    bool IsCommandEnabledNow(UINT id) const;
    LRESULT IsCommandEnabled(WPARAM id, LPARAM);
    LRESULT SetZoomAndNotify(WPARAM zoom, LPARAM);
    void OnCopy();
    void OnCopyStyle();
    void OnCut();
    void OnPaste();
    void OnDelete();
    void OnUndoCommand();
    void OnRedoCommand();
    void OnSelectAllCommand();
    void OnBringToFront();
    void OnSendToBack();
    void OnPrintAllCommand();
    void OnPrintSelectionCommand();
    void OnPrintDirectCommand();
    void OnPrintPreview();
    void OnPreviewSelection();
    bool OnAlignCommand(UINT id);
    bool OnColorCommand(UINT id);
    void OnFilePrintSetup() override;
    // Prints with the settings stored for the report on this workstation
    // when it keeps them, else with its own orientation, paper and copies.
    void OnFilePrint() override;
    void OnUpdateEnabling(CGCmdUI* state);
    // The idle update needs nothing of the view (answers 1).
    void DoNothing() {}

    // The cell properties of the selected cells and the report settings
    // (templateview_dialogs.cpp): the dialog filled from the template, and
    // on OK its marked values applied with one undo step.
    virtual void EditCellProperties();
    virtual void EditReportSettings();
    // Every cell's rectangle snapped to the grid (cells re-paged when any
    // moved), and every section grown to its cells' extent on the grid.
    void SnapCellsToGrid();
    // Runs a dialog modally; tests play the user here.
    virtual INT_PTR RunDialog(CGDialog& dialog);
    // A question or message box: the button pressed (tests preset it).
    virtual int Ask(const char* text, const char* caption, UINT type);

    // ---- context menus, colour and value (templateview_menus.cpp) ----
    // The cell menu (no cell: none under the point) and, by what lies under
    // the point, the section or page-break menu; the grid view shows it.
    bool ShowCellMenu(CellId id) override;
    bool ShowSectionMenu(int x, int y) override;
    bool ShowPageBreakMenu();
    // "Выбрать произвольный цвет": the colour dialog, then the palette's
    // two buttons say what the colour is for.
    virtual void OnChooseColor();
    // "Ввести значение": the expression window; on OK every selected cell
    // gets the text as its value (one undo step).
    virtual void OnEnterValue();

    // ---- sections and page breaks (templateview_sections.cpp) ----
    // The menu section's properties; a new name is carried into the
    // "linkeds" of the sections of its orientation that named it.
    virtual void EditSectionProperties();
    // "Удалить секцию" (after a question), through message 1146.
    void OnDeleteSection();
    // The marked page breaks' settings: the first value set among them is
    // shown, and every marked break gets the dialog's values.
    virtual void EditPageBreak();
    // "Удалить разрыв страницы" (after a question): every marked break.
    void OnDeletePageBreaks();

    // ---- the template's lists (templateview_lists.cpp) ----
    void OnEditGrouping();
    void OnEditFormats();
    void OnEditSections();
    void OnEditVariables();
    void OnEditOutputConditions();
    void OnEditImages();
    // The cell indexes that refer to a list's entries.
    enum class CellReference { kGrouping, kDataFormat, kOutputCondition };
    // After the 1-based entries `deleted` (in the order the user deleted
    // them) left a list: a cell's index to a deleted entry becomes 0 and
    // the ones after it move down.
    void RenumberCellIndexes(CellReference kind, const std::vector<int32_t>& deleted);

    // ---- find and replace (templateview_find.cpp) ----
    virtual void OnFind();
    virtual void OnFindReplace();
    // The next cell whose shown text matches the find text, wrapping round.
    virtual void FindNext();
    // The next cell (selected ones only with the in-selection choice) whose
    // own text holds the find text gets it replaced.
    virtual void ReplaceNext();
    // Every cell (selected ones only with the in-selection choice) whose
    // shown text holds the find text gets the replaced shown text as its
    // text; the number of cells changed.
    int32_t ReplaceAll();
    // The single steps without the dialog: false when nothing matched (or
    // the find text is empty).
    bool FindNextCell();
    bool ReplaceNextCell();
    // A found cell becomes the focus cell, is scrolled into view and
    // selected (alone unless the selection is kept).
    void ShowFoundCell(CellId id, bool keepSelection);

    // ---- the texts editor and the run (templateview_run.cpp) ----
    // "Редактор текстов отчета": the texts gathered into items, edited, and
    // the changed ones written back (one undo step).
    void OnEditReportTexts();
    // The items of the texts editor, in its order; the targets point into
    // this template.
    std::vector<SearchItem> CollectTextItems();
    // The items of one section (none: the cells outside every section)
    // under `parent`.
    void AddSectionTextItems(std::vector<SearchItem>& items, int32_t section, bool vertical, int32_t parent);
    // Writes the changed texts back and the local functions again; whether
    // anything changed.
    bool ApplyTextItems(const std::vector<SearchItem>& items);
    // "Запустить отчет": saves when asked, builds the parameter script,
    // lets the user edit it and opens the computed report.
    void OnRunReport();
    // Appends to `script` the lines of every parameter it does not mark yet;
    // false (with the evaluator's message in the error log) when an initial
    // value cannot be evaluated.
    bool AddParameterLines(CString& script);
    // Hands the report (its code and parameter script) to the application.
    virtual bool OpenComputedReport(const char* code, const char* parameters);
    // The application's save command on this template's window.
    virtual void SaveThroughApplication();
    // The application's evaluator the initial values are evaluated by (its
    // error log takes their errors); not owned. Null: one of the view's own.
    CEvaluate* m_runEvaluator = nullptr;

    // A message box (recorded, and shown only with a window).
    virtual void ShowMessage(const char* text, const char* caption, UINT icon);
    CString m_lastMessage;

    // ---- status texts and descriptions (templateview.cpp) ----
    // To the main frame with message 866 (pane 57654, or 0 for the cursor
    // text).
    virtual void SendStatusText(const char* text, WPARAM pane = kStatusPane);
    CString GeometryText(const char* head, bool blankBeforeComma, const RECT& doc) const;
    void UpdateSelectionStatus();
    void OnCellSelected(CellId) override;
    void OnCellDeselected(CellId) override;
    void OnCellChanged(CellId) override;
    // The grid's rubber band (view pixels plus the scroll offset), a moved
    // rectangle and a resized cell (client pixels).
    void OnRubberBand(const RECT& band) override;
    void OnDragMoved(const RECT& client) override;
    void OnCellResizing(CellId, const RECT& client) override;
    void SendMoveStatus(const RECT& client);
    // The section bands to the frame for the rulers, whenever the sections
    // of an orientation change.
    void SendSectionBands(bool vertical);
    void OnSectionInserted(bool vertical, int32_t) override;
    void OnSectionDeleted(bool vertical, int32_t) override;
    // Message 1144 (the sections dialog): inserts the section record of
    // lParam (an LVSection) where its kind puts it, a plain section after
    // the one at the index in wParam's high word (-1: before the first);
    // wParam's low word is the vertical flag. The index it took, or -1
    // (no record, or the orientation is full).
    LRESULT OnInsertSectionMessage(WPARAM wParam, LPARAM lParam);
    // Message 1146 (the delete command and the sections dialog): deletes
    // section lParam of the orientation wParam (the next one takes over
    // its extent) with an undo snapshot, then the sections of that
    // orientation linked to it by name; an index outside the count does
    // nothing. Answers 1 when a section was deleted.
    LRESULT OnDeleteSectionMessage(WPARAM vertical, LPARAM index);
    // A ruler message to the frame (band: index, extent, thickness).
    virtual void SendToFrame(UINT message, WPARAM wParam, const int32_t* band);
    CString GetCellDescription(CellId id) const;
    CString GetSectionDescription(bool vertical, int32_t index) const;

    // ---- painting (templateview_paint.cpp) ----
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // Paints into `dc` (client pixels) what lies in `update`.
    void PaintTemplate(HDC dc, const RECT& update);
    int32_t GetSectionStart(bool vertical, int32_t index) const;
    // The client rectangle of a section's header strip; its left (vertical)
    // or top edge.
    int32_t GetSectionStripRect(bool vertical, int32_t index, RECT* out) const;
    void PaintSectionStrips(HDC dc, HRGN painted);
    void DrawSectionStrip(HDC dc, bool vertical, int32_t index, HRGN painted);
    void DrawSectionMarker(HDC dc, bool vertical, const RECT& strip);
    void DrawSectionCaption(HDC dc, bool vertical, int32_t index, const RECT& strip);
    // Border opacity of the rubber band over a background.
    static BYTE RubberBandOpacity(COLORREF background);

    // ---- editing by mouse and keyboard (templateview_input.cpp) ----
    void OnToolCommand(UINT id);
    void ResetInsertTool();
    int32_t HitTestSectionStrip(int x, int y) const;
    void BeginStripDrag(bool vertical, int32_t index, int x, int y);
    void TrackStripDrag(int x, int y);
    bool EndStripDrag();
    void ResizeSectionBy(bool vertical, int32_t index, int32_t delta);
    int32_t GetSectionContentExtent(bool vertical, int32_t index) const;
    // Directions: 0 down, 1 up, 2 left, 3 right.
    void MoveSelectionByKeys(int32_t direction, int32_t steps);
    void ResizeSelectionByKeys(int32_t direction);
    int32_t KeyStep() const;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    LRESULT OnKeyDown(WPARAM key, LPARAM flags) override;
    void OnSysKeyDown(WPARAM key, LPARAM flags) override;
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    void OnSetFocus(HWND previous) override;
    // Coming from another view: the main window's zoom box shows this
    // template's zoom.
    void OnActivateView(BOOL activate, CGView* activated, CGView* deactivated) override;
    int OnCreate(CREATESTRUCTA*) override { return 0; }
    // What OnSetCursor does at a client point (inClient: the hit-test code
    // was the client area); the cursor it chose.
    HCURSOR TrackCursorAt(POINT client, bool inClient);
    // Scrolls by a key: bar, and kinds 0 line up, 1 line down, 5 page
    // down, 6 page up, 7 start, 8 end.
    void ScrollByKey(bool vertical, int32_t kind);
    HCURSOR Cursor(CursorRole role) const { return m_cursors[role]; }

    // ---- the view's own state ----
    UINT m_insertTool = 0;
    bool m_toolActive = false;
    bool m_inserting = false;
    POINT m_toolPoint{};  // last point of the insertion rectangle
    RECT m_toolRect{};    // the insertion rectangle, client pixels
    // The strip being dragged.
    bool m_stripDrag = false;
    bool m_stripVertical = false;
    int32_t m_stripIndex = -1;
    POINT m_stripStart{}, m_stripPoint{};
    RECT m_stripRect{};
    // The section a menu or a double click acted on.
    int32_t m_menuSection = -1;
    bool m_menuSectionVertical = false;
    // The notification operations run only while this is set.
    bool m_notify = true;
    RECT m_selectionRect{};
    CellId m_hoveredCell = kNoCell;
    int32_t m_hoveredSection = -1;  // kVerticalStrip | index for a vertical one
    CString m_findText, m_replaceText, m_runParameters;
    bool m_replaceInSelection = false;
    bool m_textsEditorOpen = false;
    // The status pane's current message id (57654 once the view wrote it).
    UINT m_statusPaneMessage = 0;
    // Set while several sections go at once: the rulers get the bands once
    // at the end.
    bool m_holdSectionBands = false;

    CG_DECLARE_MESSAGE_MAP()

protected:
    // The please-wait box around a save (nothing without a display).
    void ShowSaveWait(bool show) override;
    // Tells the main frame's zoom box the zoom in force.
    void AnnounceZoom(int32_t zoom) override;
    void SuspendRedraw(bool on) override { m_redrawSuspended = on ? 1 : 0; }

private:
    CGWnd* m_wait = nullptr;
    HCURSOR m_cursors[kCursorRoles] = {};
    // The off-screen picture painted and then copied to the window, kept
    // from one paint to the next while the client size and the kind of
    // target (its bits per pixel) stay the same.
    std::unique_ptr<CGOffscreenDC> m_backBuffer;
    SIZE m_backBufferSize{0, 0};
    int m_backBufferBits = 0;
};

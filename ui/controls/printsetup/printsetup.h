// CPrintSetup: the system's print-setup window on a PrintParams record:
// printer, range and page list, copies and collation, orientation, paper,
// margins and scale on a scrolling settings panel at the left, and, when a
// view asked for it, that view's live preview at the right. Every change is
// sent to the view ("PRINTSETUP_INFOMSG", synchronously) so that it
// re-paginates and the preview follows. It keeps the chosen printer's
// DEVNAMES and DEVMODE and, per printer in its selector, a parameter record.
#pragma once

#include "core/text/cstring.h"
#include "ui/controls/printsetup/printsetup_preview.h"
#include "ui/controls/printsetup/psselectors.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/printparams.h"
#include "ui/framework/wnd.h"

#include <memory>
#include <vector>

class CCButton;
class CCTextBox;
class CSpinnerBox;

// Control ids of the window.
enum : UINT {
    IDC_PS_PRINT = 1,
    IDC_PS_CANCEL = 2,
    IDC_PS_COPIES = 3,
    IDC_PS_PAGES = 5,
    IDC_PS_PROPERTIES = 12,
    IDC_PS_NETWORK = 13,
    IDC_PS_SHEETWIDTH = 14,
    IDC_PS_SHEETHEIGHT = 15,
    IDC_PS_MARGINTOP = 16,
    IDC_PS_MARGINLEFT = 17,
    IDC_PS_MARGINBOTTOM = 18,
    IDC_PS_MARGINRIGHT = 19,
    IDC_PS_SCALEBOX = 23,
    IDC_PS_TOFILE = 24,
    IDC_PS_PREVIEWPAGE = 25,
    IDC_PS_PREVIEW = 0xE900,
};

class CPrintSetup : public CGWnd {
public:
    // The property-sheet failure box.
    static constexpr const char* kPropertiesFailed = "Не удалось отобразить страницу свойств принтера.";
    static constexpr const char* kPropertiesCaption = "Свойства принтера.";

    // `owner` is the window whose top-level window is disabled while this
    // one runs (the main window when null).
    explicit CPrintSetup(CGWnd* owner = nullptr, DWORD style = 0);
    ~CPrintSetup() override;

    // PD_RETURNDEFAULT: the default printer's blocks into the record, 1 when
    // that worked and 0 when it did not (E_INVALIDARG when the record
    // already holds a block). Otherwise runs the window: 1 print or save,
    // 2 cancelled or closed, E_FAIL when no printer entry could be taken.
    int DoModal();
    // Fills the printer selector from the printer list (with the network's
    // printers on request); a failed list leaves the selector as it was.
    void LoadPrinters(bool network);
    // Frees the record's device blocks and clears them.
    void FreeDeviceHandles();
    // Sends the current parameters to the owner view (with a preview only).
    void NotifyView();
    // The current parameters into `target`, or into the selected printer's
    // own entry when null. False without a selected entry.
    bool BuildParams(PrintParams* target);

    // The page list of a page text: pieces cut at ',' and ';', "from-to"
    // each; a piece without a from is dropped; from below 1 becomes 1; a
    // missing to is the from; a reversed pair is swapped.
    static std::vector<CGPageRange> ParsePages(const char* text);
    // The page text of a page list: "from-to" or the single page, joined by ",".
    static CString FormatPages(const CGPageRange* ranges, int count);

    // The registered "PRINTSETUP_INFOMSG".
    UINT MessageId() const { return m_messageId; }
    CGWnd* Control(UINT id) const;
    CPSComboBox* Selector(UINT id) const;
    CSpinnerBox* Box(UINT id) const;
    CPrintSetupPreview* Preview() const { return m_preview.get(); }
    int PanelHeight() const { return m_panelHeight; }
    int ScrollOffset() const { return m_scroll; }
    // The label's rectangle in the client area (scroll applied), empty
    // when no such label is shown.
    RECT LabelRect(const char* text) const;
    bool PageRowShown() const { return m_pageRowShown; }
    const CString& PageCountText() const { return m_pageCountText; }

    PrintParams m_params;
    CGView* m_ownerView = nullptr;
    HGLOBAL m_hDevNames = nullptr;
    HGLOBAL m_hDevMode = nullptr;
    CString m_printerName;
    CString m_pageText;
    CString m_caption = "Настройка печати";
    DWORD m_style;
    // The printer selector (made with the window; tests may give one), and
    // one record per selector item.
    CPSComboBox* m_printerSelector = nullptr;
    std::vector<std::unique_ptr<PrintParams>> m_printers;
    int m_paperCode = 9;
    int m_orientation = 1;
    int m_copies = 1;
    int m_collate = 0;
    double m_paperWidthCm = 0, m_paperHeightCm = 0;
    int m_paperWidth = 0, m_paperHeight = 0;  // tenths of a millimetre
    // The custom sheet size kept while a standard paper is chosen.
    int m_customWidth = 0, m_customHeight = 0;
    PSMargins m_margins;      // hundredths of a millimetre, shown
    PSMargins m_userMargins;  // the user's own values
    int m_marginPreset = 1;
    int m_scaleMode = 0;
    int m_scale = 100;
    int m_rangeKind = 0;
    bool m_printToFile = false;
    // Groups.
    bool m_setupMode = false, m_selectionAllowed = false, m_pagesAllowed = false, m_currentAllowed = false,
         m_marginsShown = false, m_scaleShown = false, m_networkShown = false, m_toFileShown = false,
         m_toFileDisabled = false;
    CGImageList m_pictures;

protected:
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    void OnVScroll(UINT code, int pos, HWND bar) override;
    int OnCreate(CREATESTRUCTA* cs) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    struct Placed {
        CGWnd* wnd = nullptr;  // null for a label
        const char* text = nullptr;
        int x = 0, y = 0, w = 0, h = 0;
        bool small = false;  // the preview's page row
    };

    // The DEVMODE of `name` from the driver with the current orientation
    // carried over; null on any failure.
    HGLOBAL MergedDevMode(const char* name);
    int RunWindow();
    void CreatePictures();
    void CreateControls();
    void AddLabel(const char* text, int x, int y, int w, int h);
    template <class T>
    T* Add(std::unique_ptr<T> control, int x, int y, int w, int h);
    CSpinnerBox* AddCentimetreBox(UINT id, int x, int y, int w, bool paper);
    void FillSelectors();
    void LoadBoxes();
    void UpdateScrollBar();
    void Layout();
    void PlacePreview(int cx, int cy);
    void CreatePreview();
    void EndPreview();
    void RefreshPageRow();
    int SelectedPrinter() const;
    PrintParams* SelectedEntry() const;

    // The events.
    void OnPrinterChosen();
    void OnPrinterProperties();
    void OnPaperChosen();
    void OnMarginsChosen();
    void OnScaleModeChosen();
    void OnCopiesChanged();
    void OnSheetSizeChanged(UINT id);
    void OnMarginChanged(UINT id);
    void ApplyToDevMode();
    void ShowMargins();
    void ShowSheetSize(bool shown);

    UINT m_messageId = 0;
    CGWnd* m_anchorWnd = nullptr;
    std::vector<std::unique_ptr<CGWnd>> m_controls;
    std::vector<Placed> m_placed;
    std::unique_ptr<CPrintSetupPreview> m_preview;
    std::unique_ptr<CSpinnerBox> m_pageBox;
    CString m_pageCountText;
    bool m_pageRowShown = false;
    RECT m_pageRow[2]{};  // the labels before and after the page box
    int m_panelHeight = 825;
    int m_scroll = 0;
    bool m_barVisible = false;
    int m_rows[11] = {355, 384, 441, 498, 557, 587, 618, 677, 707, 737, 794};
    bool m_created = false;
};

// Runs the window on `params` (the print-setup seam of the framework): on
// 1 the record takes the chosen printer's blocks as its own.
int RunPrintSetup(PrintParams& params, CGWnd* parent);
// Installs RunPrintSetup as the framework's print setup.
void InstallPrintSetupWindow();

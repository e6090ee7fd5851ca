// CGPreviewDC: draws a printer page on the screen with the calls a view
// prints with. The attribute DC is the printer, the output DC the preview
// window's; every attribute goes to the printer first and is then mirrored
// onto the screen under a mapping that turns printer logical units into
// screen pixels (the zoom ratio times screen over printer resolution).
// Text is laid out with the printer's character widths, so that lines
// break and end on the screen where they do on paper.
#pragma once

#include "ui/framework/dc.h"

#include <string>
#include <vector>

// factor·a·b / (c·d) rounded to the nearest integer (halves away from
// zero); a zero denominator gives INT_MAX, or INT_MIN for a negative
// numerator. Results beyond the int range are clamped.
int MultMultDivDiv(int factor, int a, int b, int c, int d);

class CGPreviewDC : public CGDC {
    CG_DECLARE_DYNCREATE(CGPreviewDC)

public:
    CGPreviewDC();
    // Deletes the screen font.
    ~CGPreviewDC() override;

    void SetAttributeDC(HDC printer) override;
    // Saves the screen DC (ReleaseOutputDC restores that level) and
    // mirrors the printer's mapping, font and attributes onto it.
    void SetOutputDC(HDC screen) override;
    void ReleaseOutputDC() override;
    // The printer's level; the screen DC is saved beside it.
    int SaveDC() override;
    // Restores the printer and, when it was saved with it, the screen.
    BOOL RestoreDC(int level) override;
    HGDIOBJ SelectStockObject(int index) override;
    COLORREF SetBkColor(COLORREF colour) override;
    COLORREF SetTextColor(COLORREF colour) override;
    int SetMapMode(int mode) override;
    POINT SetViewportOrg(int x, int y) override;
    POINT OffsetViewportOrg(int dx, int dy) override;
    SIZE SetViewportExt(int cx, int cy) override;
    SIZE ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) override;
    SIZE SetWindowExt(int cx, int cy) override;
    SIZE ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) override;
    BOOL TextOut(int x, int y, const char* text, int count) override;
    // Without widths the characters are placed in their printer cells.
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                    const int* widths) override;
    SIZE TabbedTextOut(int x, int y, const char* text, int count, int tabCount, const int* tabStops,
                       int tabOrigin) override;
    // Draws on the screen and moves the printer's position to the screen's.
    int DrawText(const char* text, int count, RECT* rect, UINT format) override;
    // The text at (x, y) through TextOut; the brush and procedure are unused.
    BOOL GrayString(HBRUSH brush, BOOL (*outputProc)(HDC, LPARAM, int), LPARAM data, int count, int x, int y, int cx,
                    int cy) override;
    // Only the printer's query escapes reach it; an escape that would draw
    // or send data is swallowed and answers 0.
    int Escape(int escape, int inSize, const char* inData, void* outData) override;
    // Selects a font into the printer and mirrors it on the screen; the
    // printer's previous font, null for a null font.
    virtual HGDIOBJ SelectFont(HFONT font);

    // The zoom ratio of the page being drawn.
    void SetScaleRatio(int numerator, int denominator);
    // Where the printer's device origin lands in the window (screen pixels).
    void SetTopLeftOffset(POINT offset);
    POINT PrinterDPtoScreenDP(POINT point) const;
    // Clips the screen DC to the printer's printable area (a pixel more at
    // each edge) below the top-left offset.
    void ClipToPage();

    int GetScaleNumerator() const { return m_scaleNum; }
    int GetScaleDenominator() const { return m_scaleDen; }
    POINT GetTopLeftOffset() const { return m_topLeft; }
    SIZE GetScreenViewportExt() const { return m_screenViewportExt; }
    SIZE GetPrinterWindowExt() const { return m_printerWindowExt; }
    HFONT GetScreenFont() const { return m_screenFont; }

    // The outcome of laying a text out in the printer's cells.
    struct TextLayout {
        std::string chars;          // what is drawn (tabs dropped)
        std::vector<int> advances;  // one screen advance per drawn character
        int x = 0;                  // where drawing starts
        SIZE extent{0, 0};
        int rightCorrection = 0;
    };
    // Public for tests: the printer-cell layout of `count` bytes at x.
    TextLayout LayoutText(int x, const char* text, int count, bool expandTabs, int tabCount, const int* tabStops,
                          int tabOrigin) const;

private:
    void MirrorMapMode(bool recompute);
    void MirrorViewportOrg();
    void MirrorFont();
    void MirrorAttributes();
    int ScreenDpi(int index) const;

    int m_scaleNum = 1;
    int m_scaleDen = 1;
    int m_savedScreenLevel = 0;
    int m_saveDifference = 0x7FFF;
    POINT m_topLeft{8, 8};
    HFONT m_screenFont = nullptr;   // owned
    HFONT m_printerFont = nullptr;  // not owned
    SIZE m_printerWindowExt{1, 1};
    SIZE m_printerViewportExt{1, 1};
    SIZE m_screenViewportExt{1, 1};
};

// Device-context wrappers. A CGDC holds an output DC, which receives all
// drawing, and an attribute DC, which answers queries and receives every
// attribute setter; for an ordinary DC both are the same handle. The
// preview DC keeps them apart.
#pragma once

#include "core/base/object.h"
#include "platform/gdi/wingdi.h"

class CGDC : public CObject {
    CG_DECLARE_DYNCREATE(CGDC)

public:
    CGDC() = default;
    explicit CGDC(HDC dc) { Attach(dc); }
    // Deletes the output DC unless it was detached.
    ~CGDC() override;
    CGDC(const CGDC&) = delete;
    CGDC& operator=(const CGDC&) = delete;

    virtual void SetAttributeDC(HDC dc) { m_hAttribDC = dc; }
    virtual void SetOutputDC(HDC dc) { m_hDC = dc; }
    virtual void ReleaseAttributeDC() { m_hAttribDC = nullptr; }
    virtual void ReleaseOutputDC() { m_hDC = nullptr; }
    // Saves the attribute DC (its level, 0 without one); -1 when the
    // distinct output DC was saved too, which only RestoreDC(-1) undoes.
    virtual int SaveDC();
    virtual BOOL RestoreDC(int level);
    virtual HGDIOBJ SelectStockObject(int index);
    virtual COLORREF SetBkColor(COLORREF colour);
    virtual COLORREF SetTextColor(COLORREF colour);
    virtual int SetMapMode(int mode);
    virtual POINT SetViewportOrg(int x, int y);
    virtual POINT OffsetViewportOrg(int dx, int dy);
    virtual SIZE SetViewportExt(int cx, int cy);
    virtual SIZE ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    virtual SIZE SetWindowExt(int cx, int cy);
    virtual SIZE ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    virtual int GetClipBox(RECT* rect) const;
    virtual BOOL PtVisible(int x, int y) const;
    virtual BOOL RectVisible(const RECT* rect) const;
    virtual BOOL TextOut(int x, int y, const char* text, int count);
    virtual BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                            const int* widths);
    // The extent: cx the low word, cy the high word of the raw result.
    virtual SIZE TabbedTextOut(int x, int y, const char* text, int count, int tabCount, const int* tabStops,
                               int tabOrigin);
    virtual int DrawText(const char* text, int count, RECT* rect, UINT format);
    // Draws disabled text at (x, y): the output procedure when given, else
    // `data` as a text of `count` bytes (0: up to its zero), in the system
    // gray-text colour. The brush is not used.
    virtual BOOL GrayString(HBRUSH brush, BOOL (*outputProc)(HDC, LPARAM, int), LPARAM data, int count, int x, int y,
                            int cx, int cy);
    // The printer escapes of the output DC (0: not supported).
    virtual int Escape(int escape, int inSize, const char* inData, void* outData);

    // False for a null handle; otherwise both DCs become `dc`.
    BOOL Attach(HDC dc);
    HDC Detach();
    HDC GetSafeHdc() const { return m_hDC; }

    HGDIOBJ SelectObject(HGDIOBJ object);
    int SetBkMode(int mode);
    int SetPolyFillMode(int mode);
    int SetROP2(int rop2);
    int SetStretchBltMode(int mode);
    UINT SetTextAlign(UINT align);
    POINT SetWindowOrg(int x, int y);
    int ExcludeClipRect(const RECT* rect);
    int IntersectClipRect(const RECT* rect);
    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    SIZE GetTextExtent(const char* text) const;
    // Leaves the output DC's background colour at `colour`.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    bool m_bPrinting = false;

private:
    // The two-DC rule: the call on the output DC when it differs, then on
    // the attribute DC; the attribute DC's result when there is one.
    template <class R, class F>
    R Both(R failure, F call);
};

// The client-area and whole-window DC wrappers (released to their window,
// never deleted) come with the window object.

BOOL FillSolidRect(HDC dc, int x, int y, int cx, int cy, COLORREF colour);
void DrawFilledFrame(HDC dc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight, COLORREF fill);
// Both rectangles non-empty: their intersection, true when not empty.
// Otherwise their bounding rectangle, true when they leave no gap between
// them in either direction.
BOOL IntersectOrBoundRect(RECT* out, const RECT* a, const RECT* b);

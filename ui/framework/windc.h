// Device contexts borrowed from a window for the life of the object: the
// client area (CGClientDC) or the whole window with its frame
// (CGWindowDC). They are released to the window, never deleted. A null
// window object gives the screen DC.
#pragma once

#include "ui/framework/dc.h"

class CGWnd;

class CGClientDC : public CGDC {
    CG_DECLARE_DYNAMIC(CGClientDC)

public:
    explicit CGClientDC(CGWnd* wnd);
    ~CGClientDC() override;

    HWND m_hWnd = nullptr;
};

class CGWindowDC : public CGDC {
    CG_DECLARE_DYNAMIC(CGWindowDC)

public:
    explicit CGWindowDC(CGWnd* wnd);
    ~CGWindowDC() override;

    HWND m_hWnd = nullptr;
};

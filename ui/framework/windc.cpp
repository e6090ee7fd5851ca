#include "ui/framework/windc.h"

#include "ui/framework/wnd.h"

CG_IMPLEMENT_DYNAMIC(CGClientDC, CGDC)
CG_IMPLEMENT_DYNAMIC(CGWindowDC, CGDC)

CGClientDC::CGClientDC(CGWnd* wnd) : m_hWnd(CGWnd::SafeHwnd(wnd))
{
    Attach(::GetDC(m_hWnd));
}

CGClientDC::~CGClientDC()
{
    // Released before the base destructor runs, which then has nothing left
    // to delete.
    ::ReleaseDC(m_hWnd, Detach());
}

CGWindowDC::CGWindowDC(CGWnd* wnd) : m_hWnd(CGWnd::SafeHwnd(wnd))
{
    Attach(::GetWindowDC(m_hWnd));
}

CGWindowDC::~CGWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

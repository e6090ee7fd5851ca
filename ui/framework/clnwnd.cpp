/*
 * Supplies a default window class name and sunken border style, leaving the rest to CGView.
 */
#include "ui/framework/clnwnd.h"

#include "ui/framework/wndclass.h"

CG_IMPLEMENT_DYNCREATE(CGClnWnd, CGView)

CGClnWnd::CGClnWnd()
{
    m_borderStyle = 2;  // sunken
}

BOOL CGClnWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = CG_WNDCLASS_WINDOW;
    return CGView::PreCreateWindow(cs);
}

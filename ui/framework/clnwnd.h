// CGClnWnd: a plain view with a sunken border that a frame can use as its
// client window.
#pragma once

#include "ui/framework/view.h"

class CGClnWnd : public CGView {
    CG_DECLARE_DYNCREATE(CGClnWnd)

public:
    CGClnWnd();
    // Class "CGWINDOW" unless set; WS_BORDER becomes WS_EX_CLIENTEDGE.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
};

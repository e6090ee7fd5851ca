// CGPreviewToolBar: the print preview's tool bar. Seven picture buttons,
// in order: first page, previous page, one/two pages, next page, last
// page, close and print; their pictures come from strip 30998 (the seven
// pictures, then the seven disabled ones).
#pragma once

#include "ui/controls/toolbar/toolbar.h"

class CGPreviewToolBar : public CToolBar {
    CG_DECLARE_DYNCREATE(CGPreviewToolBar)

public:
    CGPreviewToolBar();

    // Adds the seven buttons.
    int OnCreate(CREATESTRUCTA* cs) override;

    // The buttons' commands in their order.
    static const UINT kCommands[7];
};

// Draws the fourteen 17 x 17 pictures of strip 30998 into the shared image
// list (once); true when the strip is there.
bool RegisterPreviewPictures();

// Makes preview frames show this tool bar.
void InstallPreviewToolBar();

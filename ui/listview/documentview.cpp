// The answers of a grid document that no view shows (the one that hands a
// file to its program lives with the exports, exports.cpp).
#include "ui/listview/documentview.h"

#include "platform/kernel/msgbox.h"

int LVDocumentView::AskLargeExport()
{
    return IDNO;
}

LVDocumentView& LVDocumentView::Unshown()
{
    static LVDocumentView none;
    return none;
}

// The designer's print preview: printing from it sends the print command
// to the main window and marks the run, and closing it after such a print
// ends a designer that holds no template window (a report run that was
// only to be looked at and printed).
#pragma once

#include "ui/framework/preview.h"

class CBv_PreviewReport : public CGPreviewView {
public:
    // Makes the designer's previews the ones RunPrintPreview shows.
    static void Install();
    static void Uninstall();

    void OnPreviewPrint() override;
    void ClosePreview() override;
};

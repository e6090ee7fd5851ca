// The print-setup window's embedded preview of the view being set up, as
// an interface: the print preview installs the factory that makes it.
// Without a factory the window works without a preview (and, as with a
// preview that fails to open, never sends the view its parameters).
#pragma once

#include "platform/kernel/windef.h"

class CGWnd;
class CGView;

class CPrintSetupPreview {
public:
    virtual ~CPrintSetupPreview() = default;
    // Creates the child window (WS_CHILD | WS_VISIBLE | WS_BORDER, id
    // 0xE900) in `parent` and opens it on `view` with the printer's blocks;
    // false when that fails.
    virtual bool Open(CGWnd* parent, CGView* view, HGLOBAL devNames, HGLOBAL devMode) = 0;
    // Ends the preview and destroys its window.
    virtual void Close() = 0;
    virtual HWND Window() const = 0;
    // What the window hands the view in PrintParams::preview.
    virtual CGView* View() = 0;
    // 0xFFFF or more: the last page is not known.
    virtual unsigned LastPage() const = 0;
    virtual unsigned CurrentPage() const = 0;
    virtual void ShowPage(unsigned page) = 0;
};

using PrintSetupPreviewFactory = CPrintSetupPreview* (*)();
// Installs the factory (null: no preview); answers the one before.
PrintSetupPreviewFactory SetPrintSetupPreviewFactory(PrintSetupPreviewFactory factory);
PrintSetupPreviewFactory GetPrintSetupPreviewFactory();
// Installs the framework's print preview view as the embedded preview.
void InstallPrintSetupPreview();

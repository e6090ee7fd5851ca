// What a grid document tells the view that shows it and asks of it: which
// parts to repaint, changes of its extent, paper and caption, the selection
// and section events, and the questions and messages of printing and the
// exports. Each operation's own body is the answer of a document that no
// view shows: nothing is repainted, nobody is asked (the answers a user
// without prompts gets) and an exported file is handed to its program.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/wingdi.h"
#include "ui/listview/lvtypes.h"

// A notice the view shows while the document works (a wait window, a
// progress bar); it goes when the document lets go of it.
class LVWorkNotice {
public:
    virtual ~LVWorkNotice() = default;
    // A progress bar's step and its text.
    virtual void Step(int32_t, const char*) {}
};

// How long a program shown a file is watched for failing at its start
// (a browser without a display gives up after about two seconds).
constexpr int kViewerStartCheckMs = 3000;

class LVDocumentView {
public:
    virtual ~LVDocumentView() = default;

    // ---- repainting ----
    // Marks a cell's place for repainting; whether it is in sight.
    virtual bool InvalidateCell(CellId) { return false; }
    // The whole client area (with the background when erase).
    virtual void InvalidateClientRect(const RECT*, bool) {}
    virtual void InvalidatePageBreakLine(int32_t) {}
    // Paints what was marked, now.
    virtual void UpdateView() {}
    // Whether the view is on the screen (a redraw can show at once).
    virtual bool IsShown() const { return false; }
    // The document's extent changed: the scroll bars follow it.
    virtual void UpdateScrollBars() {}
    // The paper of the document changed (its sides as the dialog gives them).
    virtual void PaperChanged(int32_t, int32_t) {}
    virtual void SetFrameCaption(const char*) {}
    // The view's client size in pixels, for the zoom that fits its width.
    virtual SIZE ViewClientSize() const { return SIZE{0, 0}; }
    // The scroll position (document units) an undo step keeps and restores.
    virtual POINT ScrollPosition() const { return POINT{0, 0}; }
    virtual void ScrollToPosition(POINT) {}
    // The document was reset: back to its top left (with clearAll, the
    // scroll bars as for a new document).
    virtual void OnDocumentReset(bool) {}

    // ---- events ----
    virtual void OnCellChanged(CellId) {}
    // kNoCell stands for many cells at once (select all, a cleared selection).
    virtual void OnCellSelected(CellId) {}
    virtual void OnCellDeselected(CellId) {}
    virtual void OnSectionInserted(bool, int32_t) {}
    virtual void OnSectionDeleted(bool, int32_t) {}

    // ---- questions and messages ----
    // More than 10,000 cells to export: IDYES for the uniform row layout,
    // IDNO for the exact one, IDCANCEL to stop.
    virtual int AskLargeExport();
    // Printing at a scale other than 100 %: whether to use it.
    virtual bool AskScaledPrint() { return true; }
    // A message of the exports (the document keeps its text as well).
    virtual void ShowExportMessage(const char*, const char*) {}
    // Opens a file in a program for the user, not waiting for it: false
    // when the program could not start or ended at once with an error
    // code. One still running is handed to WatchExternalProgram.
    virtual bool ShowExternalFile(const char* program, const char* path);
    // Watches the program of a shown file through the rest of its start
    // (kViewerStartCheckMs) without holding the caller: ending with an
    // error code then is reported through the document
    // (CLVDocument::ViewerFailed). This body, for a document no window
    // shows, lets the program run unwatched.
    virtual void WatchExternalProgram(int32_t pid);
    // A wait notice while an export prepares, and a progress bar of
    // `total` steps titled `title`; null when none is shown.
    virtual std::unique_ptr<LVWorkNotice> ShowWait(const char*) { return nullptr; }
    virtual std::unique_ptr<LVWorkNotice> ShowProgress(const char*, int32_t) { return nullptr; }
    // "Страница n из m" of a previewed page, for the status line.
    virtual void ShowPreviewStatus(const char*) {}
    // The background of cells without a background colour in an export.
    virtual COLORREF WindowBackground() const { return RGB(255, 255, 255); }

    // The answers of a document that no view shows.
    static LVDocumentView& Unshown();
};

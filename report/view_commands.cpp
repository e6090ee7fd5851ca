/*
 * Turns command ids into actions on a report view and links the view with the application's main
 * window. Layout and palette ids are first mapped to a type or a colour, with a special value for
 * ids that do not belong. The tool bar helpers start from the main frame and give null or false
 * without one; a button's pressed state is kept by its window and reached by messages. The
 * remaining functions choose cursors, exchange printer settings with the application and open the
 * preview.
 */
#include "report/view_commands.h"

#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"
#include "ui/framework/preview.h"
#include "ui/listview/listview.h"

int32_t LayoutCommandType(UINT id)
{
    // The ids do not run in the order of the types (40031 is 5, 40027 is 6), so the type cannot be
    // computed from the id.
    switch (id) {
    case 40023: return 1;  // left edges
    case 40024: return 2;  // right edges
    case 40025: return 3;  // top edges
    case 40026: return 4;  // bottom edges
    case 40031: return 5;  // vertical centres
    case 40027: return 6;  // horizontal centres
    case 40042: return 7;  // same width
    case 40043: return 8;  // same height
    case 40044: return 9;  // same size
    default: return 0;
    }
}

bool RunLayoutCommand(CCListView& view, UINT id)
{
    const int32_t type = LayoutCommandType(id);
    if (type == 0)
        return false;
    // Types 1 to 6 align and 7 to 9 equalise: 40043 gives 8 and so goes to EqualizeSelectedCells.
    // A new type has to respect this split.
    if (type <= 6)
        view.AlignSelectedCells(type);
    else
        view.EqualizeSelectedCells(type);
    return true;
}

COLORREF PaletteColor(UINT id)
{
    static constexpr COLORREF kPalette[16] = {
        RGB(255, 255, 255), RGB(0, 0, 0),   RGB(192, 192, 192), RGB(128, 128, 128),
        RGB(255, 0, 0),     RGB(128, 0, 0), RGB(255, 255, 0),   RGB(128, 128, 0),
        RGB(0, 255, 0),     RGB(0, 128, 0), RGB(0, 255, 255),   RGB(0, 128, 128),
        RGB(0, 0, 255),     RGB(0, 0, 128), RGB(255, 0, 255),   RGB(128, 0, 128),
    };
    // The range covers exactly the 16 entries: 40045 is index 0, white, and 40060 is index 15.
    // Moving either limit means changing the table too.
    if (id >= kFirstPaletteCommand && id <= kLastPaletteCommand)
        return kPalette[id - kFirstPaletteCommand];
    return kNoPaletteColor;
}

namespace {

CGFrame* MainFrame()
{
    // Gives null both when there is no main window and when it is not a CGFrame, so callers test
    // the result.
    return dynamic_cast<CGFrame*>(GetMainWindow());
}

}  // namespace

HWND FindToolButton(UINT id)
{
    CGFrame* frame = MainFrame();
    if (!frame)
        return nullptr;
    for (CControlBar* bar : frame->m_controlBars) {
        auto* tools = dynamic_cast<CToolBar*>(bar);
        if (!tools || !IsLiveObject(tools))
            continue;
        // A control that has no window yet is passed over and the search goes on with the next
        // bar.
        if (CGWnd* control = tools->GetItemControl(static_cast<int>(id)); control && control->m_hWnd)
            return control->m_hWnd;
    }
    return nullptr;
}

bool IsToolButtonPressed(HWND button)
{
    // A null button counts as not pressed, so the result of FindToolButton can be passed straight
    // in.
    return button && SendMessageA(button, kMsgIsButtonPressed, 0, 0) != 0;
}

void SetToolButtonPressed(HWND button, bool pressed)
{
    if (button)
        SendMessageA(button, kMsgSetButtonPressed, pressed ? 1 : 0, 0);
}

bool HasColorPaletteBar()
{
    CGFrame* frame = MainFrame();
    return frame && frame->GetControlBar(kColorPaletteBar) != nullptr;
}

bool ApplyPaletteColor(CCListView& view, COLORREF colour)
{
    CGFrame* frame = MainFrame();
    auto* bar = frame ? dynamic_cast<CToolBar*>(frame->GetControlBar(kColorPaletteBar)) : nullptr;
    if (!bar)
        return false;
    auto pressed = [bar](UINT id) {
        CGWnd* button = bar->GetItemControl(static_cast<int>(id));
        return button && IsToolButtonPressed(button->m_hWnd);
    };
    // The two buttons are tested independently: with both pressed, one colour goes to text and
    // background alike. With neither pressed the cells stay as they are, yet the result is still
    // true because the bar exists.
    if (pressed(kTextColorButton) && colour != kNoPaletteColor)
        view.ColorSelection(12, colour);
    if (pressed(kBackColorButton))
        view.ColorSelection(13, colour);
    return true;
}

HCURSOR ReportCursor(int32_t resource)
{
    if (HCURSOR own = LoadCursorA(nullptr, MAKEINTRESOURCEA(resource)))
        return own;
    switch (resource) {
    case 168: return LoadCursorA(nullptr, IDC_SIZEALL);    // over a page break
    case 30990: return LoadCursorA(nullptr, IDC_CROSS);    // an insertion tool
    case 30980: return LoadCursorA(nullptr, IDC_SIZEWE);   // a vertical section strip
    case 30981: return LoadCursorA(nullptr, IDC_SIZENS);   // a horizontal section strip
    case 30991: return LoadCursorA(nullptr, IDC_UPARROW);  // style paste
    case 175: return LoadCursorA(nullptr, IDC_HAND);       // a cell with links
    // Shares the arrow with numbers not listed here.
    case 30992:                                            // over a cell
    default: return LoadCursorA(nullptr, IDC_ARROW);
    }
}

bool TakeStoredPrintSettings(CCListView& view, CDatabase* database)
{
    auto* app = dynamic_cast<CGWinApp*>(GetCurrentThreadApp());
    if (!app || !view.Doc().m_page.savePrint)
        return false;
    HGLOBAL mode = app->m_hDevMode, names = app->m_hDevNames;
    // The application gives up its handles before the load, so it never holds one that the load
    // has freed. They are handed back below whether or not a row was found, which keeps the
    // application from being left without printer settings.
    app->m_hDevMode = nullptr;
    app->m_hDevNames = nullptr;
    const bool loaded = view.LoadUserPrintSettings(&mode, &names, database);
    // LoadUserPrintSettings replaced (and freed) both handles when it found
    // a row; otherwise they are still the application's.
    app->SetPrinterHandles(names, mode, FALSE);
    return loaded;
}

void OpenReportPreview(CCListView& view, bool selection, const char* title)
{
    // The print scope is set before the preview starts, since RunPrintPreview receives only the
    // view. The whole-report and selection flags are always opposites, and they stay set even when
    // no preview opens.
    view.Doc().m_printAll = selection ? 0 : 1;
    view.Doc().m_pageRange = 0;
    view.Doc().m_printSelection = selection ? 1 : 0;
    CGPreviewView* preview = RunPrintPreview(&view);
    if (!preview)
        return;
    if (CGWnd* frame = preview->GetParentFrame(); frame && frame->m_hWnd)
        SetWindowTextA(frame->m_hWnd, title);
}

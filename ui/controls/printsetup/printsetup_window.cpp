// The print-setup window itself: running it modally, its controls on the
// settings panel with the rows moved up for hidden groups, the painted
// labels and dotted lines, scrolling the panel, the preview with its page
// row, and the keys.
#include "ui/controls/printsetup/printsetup.h"

#include "core/text/conversions.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/muldiv.h"
#include "platform/print/winspool.h"
#include "platform/window/winuser.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/spinner/spinnerbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/printers.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows of the panel from the page row down.
enum Row {
    // The order is part of the layout: the values index m_rows, and CreateControls shifts the run
    // from kCollateRow to kScaleBoxRow in one loop. A new row needs its place in that run and a
    // larger local array there.
    kPageRow,
    kCollateRow,
    kOrientationRow,
    kPaperRow,
    kWidthRow,
    kHeightRow,
    kMarginsRow,
    kLeftRow,
    kTopRow,
    kScaleRow,
    kScaleBoxRow
};

// Gives a font of the wanted point size at the screen's resolution; 9 points at 96 dpi become a
// height of -12, the minus asking for character height rather than cell height. The caller deletes
// the font.
HFONT LabelFont(int points)
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return CreateFontA(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0,
                       "Liberation Sans");
}

// Sets every second pixel, both ends counted in, so 250 to 450 gives 101 dots. Equal y values
// choose the horizontal form; the start must not lie beyond the end, or nothing is drawn.
void DottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    if (y1 == y2)
        for (int x = x1; x <= x2; x += 2)
            SetPixel(dc, x, y1, colour);
    else
        for (int y = y1; y <= y2; y += 2)
            SetPixel(dc, x1, y, colour);
}

}  // namespace

// Disables the top-level window of the anchor, or else the main window, runs the modal loop and
// takes everything down again. Answers the loop's code, where 2 stands for cancelling, or E_FAIL
// when the window could not be created.
int CPrintSetup::RunWindow()
{
    CGWnd* anchor = m_anchorWnd ? m_anchorWnd->GetTopLevelParent() : nullptr;
    if (!anchor)
        anchor = GetMainWindow();
    HWND disabled = anchor ? anchor->m_hWnd : nullptr;
    // Remembered so that a window which was already disabled before the call is left disabled
    // afterwards.
    const bool wasEnabled = disabled && IsWindowEnabled(disabled);
    if (wasEnabled)
        ::EnableWindow(disabled, FALSE);

    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    DWORD style = m_style;
    int width = 0, height = 0;
    if (m_ownerView) {
        // With a view to preview, the window can be resized and takes 80% of the screen, for
        // example 1536 by 864 on 1920 by 1080.
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        width = screenW * 8 / 10;
        height = screenH * 8 / 10;
    } else {
        style = (style & ~WS_THICKFRAME) | WS_DLGFRAME | WS_SYSMENU;
        // Without a view only the panel is needed: the client area is 490 by 540 and the frame is
        // added around it. The height is capped at 80% of the screen, and the scroll bar then
        // reaches the rest.
        RECT r{0, 0, 490, 540};
        AdjustWindowRectEx(&r, style, FALSE, 0);
        width = r.right - r.left;
        height = std::min<int>(r.bottom - r.top, screenH * 8 / 10);
    }
    m_modalResult = 2;
    int result = 2;
    if (CreateEx(0, m_caption, style, CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, 0)) {
        ShowWindow(m_hWnd, SW_SHOWNORMAL);
        UpdateWindow(m_hWnd);
        result = RunModalLoop(0);
        // The window is only hidden here, since its handle is still needed below. It may already
        // be gone if it was destroyed during the loop.
        if (m_hWnd)
            SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    } else {
        result = static_cast<int>(E_FAIL);
    }
    // Read before the owner is enabled, so that activation is handed back only when this window
    // still holds it. The owner must be enabled before it is activated and before this window is
    // destroyed, or the system may bring some other window to the front.
    const bool wasActive = m_hWnd && GetActiveWindow() == m_hWnd;
    if (wasEnabled && IsWindow(disabled)) {
        ::EnableWindow(disabled, TRUE);
        if (wasActive)
            SetActiveWindow(disabled);
    }
    // The preview and the page box are children of this window, so they are released while their
    // parent still exists.
    EndPreview();
    m_pageBox.reset();
    if (m_hWnd)
        DestroyWindow();
    return result;
}

// The order of the steps counts: the paper selector is filled from the printer selector, so
// printers load first, and FillSelectors works out the sheet size that LoadBoxes then shows.
// UpdateScrollBar settles m_scroll before Layout subtracts it.
int CPrintSetup::OnCreate(CREATESTRUCTA* cs)
{
    const int made = CGWnd::OnCreate(cs);
    if (made == -1)
        return -1;
    m_colors.SetColor(0, -16);  // the panel in the button face colour
    CreatePictures();
    CreateControls();
    LoadPrinters(false);
    FillSelectors();
    LoadBoxes();
    AddEmbeddedScrollBar(1, FALSE);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    UpdateScrollBar();
    Layout();
    if (m_ownerView)
        CreatePreview();
    PlacePreview(client.right, client.bottom);
    m_created = true;
    return made;
}

// Ownership goes to m_controls, while m_placed keeps a bare pointer with the position, so the two
// lists must be emptied together. Coordinates are those of the unscrolled panel; Layout takes off
// m_scroll.
template <class T>
T* CPrintSetup::Add(std::unique_ptr<T> control, int x, int y, int w, int h)
{
    T* raw = control.get();
    m_placed.push_back({raw, nullptr, x, y, w, h});
    m_controls.push_back(std::move(control));
    return raw;
}

void CPrintSetup::AddLabel(const char* text, int x, int y, int w, int h)
{
    // The null window marks the entry as a label: Layout passes over it and OnDraw paints it.
    m_placed.push_back({nullptr, text, x, y, w, h});
}

// Makes a box for a length in centimetres that steps by 0.05, half a millimetre. With `paper` set
// it also carries a hint for the time it is empty, which is how ShowSheetSize leaves it for a
// paper of fixed size.
CSpinnerBox* CPrintSetup::AddCentimetreBox(UINT id, int x, int y, int w, bool paper)
{
    auto box = std::make_unique<CSpinnerBox>(this, id, 0u);
    box->SetMaxLength(6);
    box->SetInputMask("K");
    box->SetFormat(kTextBoxNumber, 6, 2, 2);
    box->m_step = 0.05;
    if (paper) {
        box->m_hintText = "не задано";
        box->m_hintWithFocus = false;
    }
    return Add(std::move(box), x, y, w, 24);
}

// Builds the panel from top to bottom. Hidden groups get no controls at all, so later code finds
// them missing through Control() and must allow for null.
void CPrintSetup::CreateControls()
{
    const bool rangeShown = m_selectionAllowed || m_pagesAllowed || m_currentAllowed;
    // The rows from the page row down, moved up for the hidden groups.
    int rows[11] = {};
    // Works on a copy, so m_rows keeps the positions of the full layout.
    for (int r = kPageRow; r <= kScaleBoxRow; ++r)
        rows[r] = m_rows[r];
    // `shift` adds up the heights of the hidden groups. With no range choice allowed it starts at
    // 59; pages are then not allowed either, so it grows to 89 and the rows from kCollateRow down
    // move up by 89, the page row by 59.
    int shift = rangeShown ? 0 : 59;
    rows[kPageRow] -= shift;
    if (!m_pagesAllowed)
        shift += 30;
    for (int r = kCollateRow; r <= kScaleBoxRow; ++r)
        rows[r] -= shift;
    // Only the scale rows lie below the margins, so only they move. The margin rows keep stale
    // positions, which does no harm because no control is made for them.
    if (!m_marginsShown) {
        shift += 119;
        rows[kScaleRow] -= 119;
        rows[kScaleBoxRow] -= 119;
    }
    if (!m_scaleShown)
        shift += 89;
    // The full panel is 825 high. With the range, pages, margins and scale groups hidden it is 825
    // - 59 - 30 - 119 - 89 = 528, which fits the 540 of the window without a preview, so no scroll
    // bar is needed.
    m_panelHeight = 825 - shift;

    m_pictures.SelectStrip(1);
    // `picture` and `second` are indexes into the second strip of the shared picture list, the
    // latter for the checked state. Setup mode swaps the first button's pair from 0 and 1 to 4 and
    // 5 along with its caption.
    auto button = [&](UINT id, const char* caption, int x, int picture, int second) {
        auto b = std::make_unique<CCButton>(this, id);
        b->m_imageList = &m_pictures;
        b->m_pictureWidth = b->m_pictureHeight = 48;
        b->InitPushButton(caption, nullptr, picture);
        b->SetPictureStrip(1);
        b->SetPictureIndex(picture);
        b->SetAlignment(0);  // the picture above the caption
        b->SetCheckedPicture(second);
        return Add(std::move(b), x, 20, 100, 100);
    };
    button(IDC_PS_PRINT, m_setupMode ? "Сохранить" : "Печать", 30, m_setupMode ? 4 : 0, m_setupMode ? 5 : 1);
    button(IDC_PS_CANCEL, "Отмена", 135, 2, 3);
    AddLabel("Печать", 250, 20, 200, 22);
    AddLabel("Копии:", 250, 50, 100, 22);
    auto copies = std::make_unique<CSpinnerBox>(this, IDC_PS_COPIES, 0u);
    copies->m_minimum = 1;
    copies->m_maximum = 100000;
    // Six characters are just enough for the maximum of 100000.
    copies->SetMaxLength(6);
    copies->SetInputMask("K");
    copies->SetAlignment(2);
    Add(std::move(copies), 330, 49, 100, 24);
    AddLabel("Принтер", 30, 140, 430, 22);

    // The box and its drop-down list draw from the same picture list, m_pictures, which therefore
    // has to outlive the controls. Other code finds these selectors again by id.
    auto selector = [&](UINT id, int y) {
        auto s = std::make_unique<CPSComboBox>(this, id, 0u);
        s->m_imageList = &m_pictures;
        s->m_pictureWidth = s->m_pictureHeight = 48;
        s->SetUpSelector(y);
        if (CCListBox* list = s->GetList()) {
            list->m_imageList = &m_pictures;
            list->SetPictureSize(48, 48);
        }
        return Add(std::move(s), 30, y, 420, 52);
    };
    // The one selector kept by pointer, because FillSelectors hands it to FillPaperSelector and
    // skips the paper when it is null.
    m_printerSelector = selector(IDC_PS_PRINTER, 175);
    if (m_toFileShown) {
        auto box = std::make_unique<CCButton>(this, IDC_PS_TOFILE);
        box->InitCheckBox("Печать в файл", nullptr, -2, -3, -4, -5, -1);
        box->SetChecked(m_printToFile ? 1 : 0);
        CCButton* raw = Add(std::move(box), 30, 230, 150, 24);
        if (m_toFileDisabled)
            raw->EnableWindow(FALSE);
    }
    auto link = [&](UINT id, const char* caption, const char* tip, int x, int y) {
        auto l = std::make_unique<CCButton>(this, id);
        l->InitLinkButton(caption, tip);
        Add(std::move(l), x, y, 150, 24);
    };
    link(IDC_PS_PROPERTIES, "Свойства принтера", "Открыть окно свойств принтера.", 300, 230);
    // With the file check box shown, the left place at 230 is taken and this link goes below the
    // properties link, to 300, 260. Otherwise it moves into the check box's place at 30, 230.
    if (m_networkShown)
        link(IDC_PS_NETWORK, "Сетевые принтеры", "Найти сетевые принтеры#и добавить их в список.",
             m_toFileShown ? 300 : 30, m_toFileShown ? 260 : 230);
    AddLabel("Настройка", 30, 265, 430, 22);
    if (rangeShown)
        selector(IDC_PS_RANGE, 300);
    if (m_pagesAllowed) {
        AddLabel("Страницы:", 30, rows[kPageRow], 100, 24);
        auto pages = std::make_unique<CCTextBox>(this, IDC_PS_PAGES, 0u);
        pages->SetInputMask("K");
        pages->m_hintText = "<страницы>";
        pages->SetTipText("Перечислите через запятую номера или#диапазоны страниц, например, 1,3,5-12");
        Add(std::move(pages), 130, rows[kPageRow], 320, 24);
    }
    selector(IDC_PS_COLLATE, rows[kCollateRow]);
    selector(IDC_PS_ORIENTATION, rows[kOrientationRow]);
    selector(IDC_PS_PAPER, rows[kPaperRow]);
    AddLabel("Ширина листа:", 235, rows[kWidthRow], 100, 24);
    AddLabel("Высота листа:", 235, rows[kHeightRow], 100, 24);
    AddCentimetreBox(IDC_PS_SHEETWIDTH, 345, rows[kWidthRow], 75, true);
    AddCentimetreBox(IDC_PS_SHEETHEIGHT, 345, rows[kHeightRow], 75, true);
    AddLabel("см.", 425, rows[kWidthRow], 30, 24);
    AddLabel("см.", 425, rows[kHeightRow], 30, 24);
    if (m_marginsShown) {
        selector(IDC_PS_MARGINS, rows[kMarginsRow]);
        AddLabel("Левое:", 30, rows[kLeftRow], 80, 24);
        AddLabel("Правое:", 235, rows[kLeftRow], 80, 24);
        AddCentimetreBox(IDC_PS_MARGINLEFT, 110, rows[kLeftRow], 85, false);
        AddCentimetreBox(IDC_PS_MARGINRIGHT, 345, rows[kLeftRow], 75, false);
        AddLabel("Верхнее:", 30, rows[kTopRow], 100, 24);
        AddLabel("Нижнее:", 235, rows[kTopRow], 100, 24);
        AddCentimetreBox(IDC_PS_MARGINTOP, 110, rows[kTopRow], 85, false);
        AddCentimetreBox(IDC_PS_MARGINBOTTOM, 345, rows[kTopRow], 75, false);
        // Both margin rows hold two boxes, so each needs the unit painted twice.
        for (int y : {rows[kLeftRow], rows[kTopRow]}) {
            AddLabel("см.", 200, y, 30, 24);
            AddLabel("см.", 425, y, 30, 24);
        }
    }
    if (m_scaleShown) {
        selector(IDC_PS_SCALE, rows[kScaleRow]);
        AddLabel("Масштаб:", 235, rows[kScaleBoxRow], 100, 24);
        AddLabel("%", 425, rows[kScaleBoxRow], 30, 24);
        auto scale = std::make_unique<CSpinnerBox>(this, IDC_PS_SCALEBOX, 0u);
        scale->m_minimum = 10;
        scale->m_maximum = 1000;
        Add(std::move(scale), 345, rows[kScaleBoxRow], 75, 24);
    }
}

// Fills the selectors that exist from the current settings; those of hidden groups come back null
// and are skipped. Filling the paper may also change m_paperCode and the sheet size, so this has
// to run before LoadBoxes.
void CPrintSetup::FillSelectors()
{
    if (CPSComboBox* range = Selector(IDC_PS_RANGE))
        FillRangeSelector(*range, PSRangeChoices{m_selectionAllowed, m_pagesAllowed, m_currentAllowed}, m_rangeKind);
    if (CPSComboBox* collate = Selector(IDC_PS_COLLATE))
        FillCollateSelector(*collate, m_collate != 0);
    if (CPSComboBox* orientation = Selector(IDC_PS_ORIENTATION))
        FillOrientationSelector(*orientation, m_orientation);
    if (CPSComboBox* paper = Selector(IDC_PS_PAPER); paper && m_printerSelector) {
        FillPaperSelector(*paper, *m_printerSelector, m_paperCode);
        // A negative index means that m_paperCode was not found in the list just filled.
        if (paper->GetCurSel() < 0 && m_hDevMode) {
            // A paper the printer does not know: the printer's own.
            m_paperCode = GetDevModeField(m_hDevMode, DM_PAPERSIZE);
            // The paper is selected by its code written as decimal text, so 9 is looked up as "9".
            CString code;
            code.Format("%d", m_paperCode);
            paper->SelectString(code);
        }
        // Code 0 is a sheet size of the user's own, which must not be overwritten from the list.
        // For other codes columns 2 and 3 give width and height in hundredths of a centimetre:
        // 2100 becomes 21.0 cm.
        if (m_paperCode != 0 && paper->GetCurSel() >= 0) {
            m_paperWidth = TextToInt(paper->GetItemText(paper->GetCurSel(), 2));
            m_paperHeight = TextToInt(paper->GetItemText(paper->GetCurSel(), 3));
            m_paperWidthCm = m_paperWidth / 100.0;
            m_paperHeightCm = m_paperHeight / 100.0;
        }
    }
    if (CPSComboBox* margins = Selector(IDC_PS_MARGINS)) {
        FillMarginSelector(*margins, m_marginPreset, m_userMargins);
        ShowMargins();
    }
    if (CPSComboBox* scale = Selector(IDC_PS_SCALE)) {
        FillScaleSelector(*scale, m_scaleMode);
        // The percentage can be typed only in mode 4; in the other modes the box is visible but
        // disabled.
        if (CSpinnerBox* box = Box(IDC_PS_SCALEBOX))
            box->EnableWindow(m_scaleMode == 4);
    }
}

// Copies the settings into the edit boxes. The page box and the scale box may not have been
// created, hence the checks.
void CPrintSetup::LoadBoxes()
{
    if (auto* pages = dynamic_cast<CCTextBox*>(Control(IDC_PS_PAGES)))
        pages->SetText(m_pageText, false);
    if (CSpinnerBox* copies = Box(IDC_PS_COPIES))
        copies->SetIntegerValue(m_copies, false);
    // Figures appear only for code 0; for a listed paper the two boxes are left empty and show
    // their hint.
    ShowSheetSize(m_paperCode == 0);
    if (CSpinnerBox* scale = Box(IDC_PS_SCALEBOX))
        scale->SetIntegerValue(m_scale, false);
}

void CPrintSetup::ShowSheetSize(bool shown)
{
    CSpinnerBox* w = Box(IDC_PS_SHEETWIDTH);
    CSpinnerBox* h = Box(IDC_PS_SHEETHEIGHT);
    if (!w || !h)
        return;
    if (shown) {
        w->SetNumberValue(m_paperWidthCm, true);
        h->SetNumberValue(m_paperHeightCm, true);
    } else {
        w->ClearText(true);
        h->ClearText(true);
    }
}

// Works out m_margins afresh from the preset and the user's margins, then shows the result.
// m_margins is thus a derived value: a change made to it alone is lost at the next call.
void CPrintSetup::ShowMargins()
{
    m_margins = PresetMargins(m_marginPreset, m_userMargins);
    // The ids and the values are matched by index, so both arrays must keep the same order.
    const UINT ids[4] = {IDC_PS_MARGINLEFT, IDC_PS_MARGINRIGHT, IDC_PS_MARGINTOP, IDC_PS_MARGINBOTTOM};
    const int values[4] = {m_margins.left, m_margins.right, m_margins.top, m_margins.bottom};
    for (int i = 0; i < 4; ++i)
        if (CSpinnerBox* box = Box(ids[i])) {
            // Margins are held in thousandths of a centimetre, so 2500 is shown as 2.5.
            box->SetNumberValue(values[i] / 1000.0, true);
            // Preset 0 is the one whose margins can be edited; for the others the boxes only
            // display the values.
            box->EnableWindow(m_marginPreset == 0);
        }
}

// Finds a control by id, or answers null when its group is hidden. The caller gets a borrowed
// pointer.
CGWnd* CPrintSetup::Control(UINT id) const
{
    // The page box belongs to the preview and lives outside m_controls, so the search below would
    // not find it.
    if (id == IDC_PS_PREVIEWPAGE)
        return m_pageBox.get();
    for (const auto& c : m_controls)
        if (static_cast<UINT>(c->m_controlId) == id)
            return c.get();
    return nullptr;
}

// Answers null both for a missing control and for one of another type, so callers need a single
// check.
CPSComboBox* CPrintSetup::Selector(UINT id) const
{
    return dynamic_cast<CPSComboBox*>(Control(id));
}

CSpinnerBox* CPrintSetup::Box(UINT id) const
{
    return dynamic_cast<CSpinnerBox*>(Control(id));
}

// Gives a label's place in client coordinates, scrolling included. Texts that occur more than
// once, such as "см.", answer the first one added; an unknown text gives an empty rectangle.
RECT CPrintSetup::LabelRect(const char* text) const
{
    for (const Placed& p : m_placed)
        if (!p.wnd && p.text && std::strcmp(p.text, text) == 0)
            return RECT{p.x, p.y - m_scroll, p.x + p.w, p.y - m_scroll + p.h};
    return RECT{};
}

void CPrintSetup::UpdateScrollBar()
{
    if (!m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int page = client.bottom - client.top;
    const bool wanted = m_panelHeight > page;
    if (wanted) {
        // The upper limit is the last position the system allows for this range and page: a panel
        // of 825 in a client height of 540 scrolls to 286 at most. Enlarging the window lowers the
        // limit, so the old position is cut to fit.
        m_scroll = std::clamp(m_scroll, 0, std::max(0, m_panelHeight - page + 1));
        SCROLLINFO info{
            sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, m_panelHeight, static_cast<UINT>(page), m_scroll, 0};
        SetScrollInfo(SB_VERT, &info, TRUE);
    } else {
        // Without this a panel scrolled down before the window grew would stay shifted, with no
        // bar to bring it back.
        m_scroll = 0;
    }
    if (wanted != m_barVisible) {
        // Set before the call because showing or hiding the bar changes the client width and can
        // bring OnSize, and so this method, back in at once. The flag then already matches and the
        // bar is not switched again.
        m_barVisible = wanted;
        ShowScrollBar(SB_VERT, wanted);
    }
}

// Moves the child windows to their panel positions less m_scroll, in one batch. Callers update
// m_scroll first.
void CPrintSetup::Layout()
{
    if (!m_hWnd)
        return;
    HDWP batch = BeginDeferWindowPos(static_cast<int>(m_placed.size()));
    // DeferWindowPos may answer a different handle, so the result is carried on to the next call;
    // once it is null the remaining controls are passed over.
    for (const Placed& p : m_placed)
        if (p.wnd && p.wnd->m_hWnd && batch)
            batch = DeferWindowPos(batch, p.wnd->m_hWnd, nullptr, p.x, p.y - m_scroll, p.w, p.h,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (batch)
        EndDeferWindowPos(batch);
    // The labels and dotted lines have no windows to move, so they have to be painted again at the
    // new offset.
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPrintSetup::OnSize(UINT type, int cx, int cy)
{
    CGWnd::OnSize(type, cx, cy);
    // Sizes that arrive while the window is still being created find no controls; OnCreate does
    // this work itself later.
    if (m_placed.empty())
        return;
    UpdateScrollBar();
    Layout();
    PlacePreview(cx, cy);
}

void CPrintSetup::PlacePreview(int cx, int cy)
{
    if (!m_preview)
        return;
    // The preview starts just right of the dotted line at 455 and leaves 20 pixels on the right
    // and 60 below for the page row. A client area of 1500 by 800 gives a preview of 1020 by 710,
    // ending at y 740, with the row at 760.
    if (HWND w = m_preview->Window())
        ::MoveWindow(w, 460, 30, std::max(0, cx - 480), std::max(0, cy - 90), TRUE);
    // Below a width of 700 the page row is hidden. OnDraw reads the same flag, so the painted
    // words vanish together with the box.
    m_pageRowShown = cx >= 700 && m_pageBox;
    if (m_pageBox && m_pageBox->m_hWnd) {
        ::MoveWindow(m_pageBox->m_hWnd, cx / 2 + 180, cy - 40, 100, 24, TRUE);
        ShowWindow(m_pageBox->m_hWnd, m_pageRowShown ? SW_SHOWNA : SW_HIDE);
    }
    // The painted parts on either side of the box: the caption ends where the box begins, and the
    // page count starts 5 pixels after the box's right edge.
    m_pageRow[0] = RECT{cx / 2 + 110, cy - 40, cx / 2 + 180, cy - 16};
    m_pageRow[1] = RECT{cx / 2 + 285, cy - 40, cx / 2 + 355, cy - 16};
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPrintSetup::OnVScroll(UINT code, int pos, HWND)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int page = client.bottom - client.top;
    const int maximum = m_panelHeight;
    int y = m_scroll;
    switch (code) {
    // A line is a thirtieth of the panel, 27 pixels for the full height of 825.
    case SB_LINEUP: y -= m_panelHeight / 30; break;
    case SB_LINEDOWN: y += m_panelHeight / 30; break;
    case SB_PAGEUP: y -= page; break;
    case SB_PAGEDOWN: y += page; break;
    case SB_TOP: y = 0; break;
    // Deliberately too far; the limit below brings it back to the last valid position.
    case SB_BOTTOM: y = maximum; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: y = pos; break;
    // Other codes, such as the end of scrolling, move nothing.
    default: return;
    }
    // The same limit as in UpdateScrollBar. The outer max comes last because the limit is negative
    // when the panel is shorter than the client area, and the answer must then be 0.
    y = std::max(0, std::min(y, maximum - page + 1));
    if (y == m_scroll)
        return;
    m_scroll = y;
    SetScrollPos(SB_VERT, m_scroll, TRUE);
    Layout();
}

// Paints into a memory bitmap and copies it over in one go, so the cleared background is never
// seen on screen. Only labels, lines and the page row's texts are drawn here; the controls paint
// themselves.
void CPrintSetup::OnDraw(CGDC* dc, const RECT& client, const RECT&)
{
    if (!dc || !dc->m_hDC)
        return;
    // At least 1 by 1, so an empty client area still gives a usable bitmap size.
    const int w = std::max<int>(1, client.right - client.left), h = std::max<int>(1, client.bottom - client.top);
    HDC mem = CreateCompatibleDC(dc->m_hDC);
    HBITMAP bitmap = CreateCompatibleBitmap(dc->m_hDC, w, h);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    RECT all{0, 0, w, h};
    FillRect(mem, &all, back);
    DeleteObject(back);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, text);
    HFONT font = LabelFont(9);
    HGDIOBJ oldFont = SelectObject(mem, font);
    for (const Placed& p : m_placed) {
        if (p.wnd || !p.text)
            continue;
        RECT r{p.x, p.y - m_scroll, p.x + p.w, p.y - m_scroll + p.h};
        DrawTextA(mem, p.text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (m_pageRowShown) {
        RECT first = m_pageRow[0], second = m_pageRow[1];
        DrawTextA(mem, "Страница № ", -1, &first, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        DrawTextA(mem, m_pageCountText, -1, &second, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The old font goes back first, as a GDI object must not be deleted while it is selected; the
    // bitmap is treated the same way below.
    SelectObject(mem, oldFont);
    DeleteObject(font);
    // The lines use panel coordinates like the labels and lie 3 pixels under their headings: the
    // one at 20 with height 22 ends at 42, its line is at 45. They must move along if a heading
    // moves.
    DottedLine(mem, 250, 45 - m_scroll, 450, 45 - m_scroll, text);
    DottedLine(mem, 30, 165 - m_scroll, 450, 165 - m_scroll, text);
    DottedLine(mem, 30, 290 - m_scroll, 450, 290 - m_scroll, text);
    DottedLine(mem, 455, 20 - m_scroll, 455, m_panelHeight - m_scroll, text);
    BitBlt(dc->m_hDC, client.left, client.top, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

// Closing only ends the modal loop with the cancel result 2; RunWindow destroys the window
// afterwards. Outside the loop the request is ignored.
void CPrintSetup::OnClose()
{
    if (!(m_stateFlags & CGWF_MODALLOOP))
        return;
    EndPreview();
    EndModalLoop(2);
}

BOOL CPrintSetup::PreTranslateMessage(MSG* msg)
{
    if (CGWnd::PreTranslateMessage(msg))
        return TRUE;
    // Keys are taken only when they go to this window or one of its children; others pass on
    // untouched.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_hWnd &&
        (msg->hwnd == m_hWnd || IsChild(m_hWnd, msg->hwnd))) {
        // Ctrl+Enter acts as a press of the print button by sending its command. The key is
        // swallowed even when there is no such button.
        if (GetKeyState(VK_CONTROL) < 0) {
            if (GetDlgItem(m_hWnd, IDC_PS_PRINT))
                SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PS_PRINT, 0), 0);
            return TRUE;
        }
        // Enter moves on as Tab does.
        if (HWND next = GetNextDlgTabItem(m_hWnd, GetFocus(), FALSE))
            ::SetFocus(next);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_hWnd &&
        (msg->hwnd == m_hWnd || IsChild(m_hWnd, msg->hwnd))) {
        // Esc shuts an open selector first, else the window, as "Отмена".
        auto* selector = dynamic_cast<CCComboBox*>(CGWnd::FromHandle(msg->hwnd));
        // The cast gives null when the focus is in something other than a combo box, and Esc then
        // cancels the window.
        if (selector && selector->IsOpen())
            selector->CloseDropDown();
        else
            SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PS_CANCEL, 0), 0);
        return TRUE;
    }
    return FALSE;
}

// Can be called again to reopen the preview, since the old one is ended first. It leaves m_preview
// null when there is no factory, no view, or the opening fails.
void CPrintSetup::CreatePreview()
{
    EndPreview();
    PrintSetupPreviewFactory factory = GetPrintSetupPreviewFactory();
    if (!factory || !m_ownerView)
        return;
    m_preview.reset(factory());
    if (!m_preview)
        return;
    // The blocks of the selected printer entry come first; the window's own are used when nothing
    // is selected.
    PrintParams* entry = SelectedEntry();
    if (!m_preview->Open(this, m_ownerView, entry ? entry->hDevNames : m_hDevNames,
                         entry ? entry->hDevMode : m_hDevMode)) {
        // The window works on without a preview.
        m_preview->Close();
        m_preview.reset();
        return;
    }
    // EndPreview leaves the page box alone, so a reopened preview finds it here and uses it again.
    if (!m_pageBox) {
        m_pageBox = std::make_unique<CSpinnerBox>(this, IDC_PS_PREVIEWPAGE, 0u);
        m_pageBox->SetMaxLength(6);
        m_pageBox->SetInputMask("K");
        m_pageBox->m_minimum = 1;
        m_pageBox->SetIntegerValue(1, false);
    }
    RefreshPageRow();
}

// Does nothing when no preview is open, so OnClose and RunWindow can both call it in the same run.
void CPrintSetup::EndPreview()
{
    if (!m_preview)
        return;
    m_preview->Close();
    m_preview.reset();
}

// Brings the page box and the count beside it in line with the preview. A last page of 12 gives
// "из 12" and a maximum of 12; an unknown one leaves the text empty.
void CPrintSetup::RefreshPageRow()
{
    if (!m_preview || !m_pageBox)
        return;
    const unsigned last = m_preview->LastPage();
    if (last >= 0xFFFF) {
        m_pageCountText.Empty();
        m_pageBox->m_maximum = 0;
    } else {
        m_pageCountText.Format("из %u", last);
        m_pageBox->m_maximum = last;
    }
    m_pageBox->SetIntegerValue(static_cast<int>(m_preview->CurrentPage()), true);
    m_pageBox->SelectAll(true);
    // The count is painted by OnDraw, not held in a control, so it changes only with a repaint.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

/*
 * Builds the preview's tool bar with pictures drawn in memory. InstallPreviewToolBar hands the
 * framework a factory function, which creates the bar and docks it in the frame; OnCreate then
 * registers the picture strip and adds the buttons. The order of kCommands ties the parts
 * together: button i shows picture i, or i + 7 when disabled, so the commands, the cases of
 * DrawPicture and the strip must change together.
 */
#include "ui/controls/toolbar/previewbar.h"

#include "ui/controls/button/button.h"
#include "ui/framework/frame.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/preview.h"

#include <cstring>
#include <vector>

CG_IMPLEMENT_DYNCREATE(CGPreviewToolBar, CToolBar)

const UINT CGPreviewToolBar::kCommands[7] = {CG_ID_PREVIEW_FIRST, CG_ID_PREVIEW_PREV, CG_ID_PREVIEW_NUMPAGE,
                                             CG_ID_PREVIEW_NEXT,  CG_ID_PREVIEW_LAST, CG_ID_PREVIEW_CLOSE,
                                             CG_ID_PREVIEW_PRINT};

namespace {

constexpr int kCell = 17;
constexpr int kPictures = 14;
constexpr uint32_t kKey = 0xFFFF00FFu;  // the transparent colour (bottom-left pixel)

// A 17 x 17 picture drawn top-down.
struct Cell {
    uint32_t px[kCell][kCell];
    uint32_t ink;
    void Clear()
    {
        for (auto& row : px)
            for (auto& p : row)
                p = kKey;
    }
    // Points outside the cell are dropped, so a shape that overruns its edge cannot write outside
    // px.
    void Dot(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < kCell && y < kCell)
            px[y][x] = ink;
    }
    void Bar(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Dot(x, y);
    }
    // A solid triangle pointing left (dir -1) or right (dir 1) with its
    // base at x and tip at x + dir * 5.
    void Triangle(int x, int dir)
    {
        // Column i reaches 5 - i pixels above and below row 8: rows 3 to 13 at the base, row 8
        // alone at the tip.
        for (int i = 0; i <= 5; ++i)
            Bar(x + dir * i, 8 - (5 - i), x + dir * i, 8 + (5 - i));
    }
    void Frame(int x0, int y0, int x1, int y1)
    {
        Bar(x0, y0, x1, y0);
        Bar(x0, y1, x1, y1);
        Bar(x0, y0, x0, y1);
        Bar(x1, y0, x1, y1);
    }
};

// No shape here touches row 16, so the bottom-left pixel of the strip keeps the transparent
// colour. A new picture must leave it free as well.
void DrawPicture(Cell& c, int index)
{
    c.Clear();
    switch (index) {
    case 0:  // first page
        c.Bar(3, 3, 4, 13);
        c.Triangle(11, -1);
        break;
    case 1: c.Triangle(11, -1); break;  // previous page
    case 2:                             // one / two pages
        c.Frame(1, 3, 7, 13);
        c.Frame(9, 3, 15, 13);
        break;
    case 3: c.Triangle(5, 1); break;  // next page
    case 4:                           // last page
        c.Triangle(5, 1);
        c.Bar(12, 3, 13, 13);
        break;
    case 5:  // close
        for (int i = 3; i <= 13; ++i) {
            // Two strokes, each two pixels wide, cross in the middle: row 3 fills columns 3-4 and
            // 12-13, row 8 fills 8-9 and 7-8.
            c.Bar(i, i, i + 1, i);
            c.Bar(16 - i - 1, i, 16 - i, i);
        }
        break;
    default:  // print: a printer with a sheet
        c.Frame(4, 1, 12, 6);
        c.Bar(1, 6, 15, 12);
        c.Frame(4, 10, 12, 15);
        // The sheet's inside is written directly because Bar knows only the ink. It comes last,
        // since the printer's body has already covered rows 11 and 12 of it.
        for (int y = 11; y <= 14; ++y)
            for (int x = 5; x <= 11; ++x)
                c.px[y][x] = 0xFFFFFFFFu;
        break;
    }
}

// Gives null when the window is not a CGFrame or the bar's window cannot be made; in the second
// case the bar is deleted here.
CGWnd* MakePreviewToolBar(CGWnd* frameWnd)
{
    auto* frame = dynamic_cast<CGFrame*>(frameWnd);
    if (!frame)
        return nullptr;
    frame->LayoutDockBars();
    auto* bar = new CGPreviewToolBar;
    if (!bar->Create("", frame, CG_ID_VIEW_TOOLBAR)) {
        delete bar;
        return nullptr;
    }
    frame->DockControlBar(bar, frame->GetDockBar(0));
    return bar;
}

}  // namespace

bool RegisterPreviewPictures()
{
    CGImageList* images = GetSharedImageList();
    if (images->FindStrip(CG_IDB_PREVIEW_STRIP) >= 0)
        return true;
    const int width = kCell * kPictures;
    // Header and pixels share one block. The strip is 14 * 17 = 238 pixels wide, and rows of
    // 32-bit pixels need no padding.
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(width) * kCell * 4);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    // A negative height marks the rows as top-down, which matches the row order of Cell.
    header.biHeight = -kCell;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    std::memcpy(dib.data(), &header, sizeof header);
    auto* pixels = reinterpret_cast<uint32_t*>(dib.data() + sizeof header);
    Cell cell{};
    for (int i = 0; i < kPictures; ++i) {
        // Black pictures, then the same in gray for the disabled state.
        cell.ink = i < 7 ? 0xFF000000u : 0xFF808080u;
        // Picture 9, for instance, is shape 2 again in gray.
        DrawPicture(cell, i % 7);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x)
                pixels[static_cast<size_t>(y) * width + i * kCell + x] = cell.px[y][x];
    }
    if (!images->LoadBitmapFile(dib.data(), dib.size(), CG_IDB_PREVIEW_STRIP, 0, 0, false, nullptr))
        return false;
    images->SetCellWidth(kCell, CG_IDB_PREVIEW_STRIP);
    images->SetCellHeight(kCell, CG_IDB_PREVIEW_STRIP);
    return true;
}

CGPreviewToolBar::CGPreviewToolBar()
{
    m_buttonWidth = 24;
    m_buttonHeight = 24;
}

int CGPreviewToolBar::OnCreate(CREATESTRUCTA* cs)
{
    const int result = CToolBar::OnCreate(cs);
    if (result == -1)
        return result;
    // The result is not checked: the bar gets its buttons even if the strip could not be made.
    RegisterPreviewPictures();
    for (int i = 0; i < 7; ++i) {
        InsertControl(kButton, static_cast<int>(kCommands[i]), m_buttonWidth, m_buttonHeight, 0, 1);
        // The lookup gives null when the button's window was not created; that button is passed
        // over and the rest are still added.
        if (auto* button = dynamic_cast<CCButton*>(GetItemControl(static_cast<int>(kCommands[i])))) {
            button->SetPictureStrip(CG_IDB_PREVIEW_STRIP);
            button->SetPictureIndex(i);
            button->SetDisabledPicture(i + 7);
        }
    }
    return result;
}

void InstallPreviewToolBar()
{
    SetPreviewToolBarFactory(&MakePreviewToolBar);
}

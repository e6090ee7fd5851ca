// The print preview's tool bar: seven picture buttons in their order with
// the preview's commands, on strip 30998 (fourteen 17 x 17 pictures, the
// disabled ones seven further on).
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/toolbar/previewbar.h"
#include "ui/framework/frame.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/preview.h"

namespace {

class PreviewToolBarTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        // The bar needs its frame as parent, so the frame's window is created and its dock bars
        // laid out before the bar is made.
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateEx(0, "preview", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, 0));
        frame->LayoutDockBars();
        bar = new CGPreviewToolBar;
        ASSERT_TRUE(bar->Create("", frame, CG_ID_VIEW_TOOLBAR));
    }
    void TearDown() override
    {
        // IsLiveObject is asked first, so that m_hWnd is read only from a frame that still exists.
        // The test deletes neither object itself; it only destroys the frame's window, and does so
        // before the base class tears down.
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    CGFrame* frame = nullptr;
    CGPreviewToolBar* bar = nullptr;
};

TEST_F(PreviewToolBarTest, SevenButtonsOnTheStripInOrder)
{
    // Command ids from left to right. The same index also picks the picture, so moving a button
    // means moving its pictures on the strip too.
    const UINT order[] = {0xE307, 0xE303, 0xE301, 0xE302, 0xE308, 0xE300, 0xE304};
    ASSERT_EQ(bar->GetItemCount(), 7);
    EXPECT_EQ(bar->m_buttonWidth, 24);
    EXPECT_EQ(bar->m_buttonHeight, 24);
    for (int i = 0; i < 7; ++i) {
        const CToolBar::Item& item = bar->GetItem(i);
        EXPECT_EQ(static_cast<UINT>(item.id), order[i]);
        EXPECT_EQ(item.kind, CToolBar::kButton);
        auto* button = dynamic_cast<CCButton*>(item.control);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->m_pictureStrip, 30998);
        EXPECT_EQ(button->m_normalPicture, i);
        // Indices 0 to 6 are the normal pictures and 7 to 13 the disabled ones, which together use
        // all 14 images of the strip.
        EXPECT_EQ(button->m_disabledPicture, i + 7);
    }
    CGImageList* images = GetSharedImageList();
    const int strip = images->FindStrip(30998);
    // FindStrip returns an index for GetStrip, negative when the strip is not found, hence the
    // assertion before it is used. The cell sizes are asked by the strip's number instead.
    ASSERT_GE(strip, 0);
    EXPECT_EQ(images->GetCellWidth(30998), 17);
    EXPECT_EQ(images->GetCellHeight(30998), 17);
    EXPECT_EQ(images->GetStrip(strip)->imageCount, 14);
}

TEST_F(PreviewToolBarTest, DisabledPicturesAreDrawnGray)
{
    // A picture's ink is black, its disabled twin's gray, and the key
    // colour stays transparent.
    HDC screen = CreateScreenDC();
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with dc: a new memory DC holds a monochrome bitmap, and
    // a bitmap compatible with that would lose the gray.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 40, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CGImageList* images = GetSharedImageList();
    // Picture 3 goes to x 0 and its twin 3 + 7 = 10 to x 20; at 17 pixels wide they do not
    // overlap.
    ASSERT_TRUE(images->DrawImage(3, dc, 0, 0, nullptr, true, 30998, -2, false, 0));    // next page
    ASSERT_TRUE(images->DrawImage(10, dc, 20, 0, nullptr, true, 30998, -2, false, 0));  // its disabled twin
    EXPECT_EQ(GetPixel(dc, 7, 8), RGB(0, 0, 0));
    // The same point of the cell as above, 20 + 7 = 27 across, so the two colours are compared on
    // the same stroke.
    EXPECT_EQ(GetPixel(dc, 27, 8), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(screen);
}

}  // namespace

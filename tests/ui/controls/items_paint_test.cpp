// Painting of the windowless items, probed pixel by pixel on the headless
// picture: the group box's etched lines around its caption, the picture's
// stretch modes, alignments, borders and inactive picture, and a
// transparent label above layer 0 letting a picture beneath show through.
#include <vector>

#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"
#include "ui/framework/dc.h"

#include "tests/ui/framework/wnd_fixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(120, 0, 0);
constexpr COLORREF kLight = RGB(0, 120, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr int kStrip = 700;

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP of two 10 x 10 cells: red, then blue; the bottom-left
// pixel white.
std::vector<uint8_t> TwoCells()
{
    const int width = 20, height = 10, row = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> f = {'B', 'M'};
    Put(f, static_cast<uint32_t>(54 + row * height), 4), Put(f, 0, 4), Put(f, 54, 4);
    Put(f, 40, 4), Put(f, width, 4), Put(f, height, 4), Put(f, 1, 2), Put(f, 24, 2);
    for (int i = 0; i < 6; ++i)
        Put(f, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            Put(f, x == 0 && y == 0 ? 0xFFFFFF : x < 10 ? 0xFF0000 : 0x0000FF, 3);
        for (int pad = width * 3; pad < row; ++pad)
            f.push_back(0);
    }
    return f;
}

class ItemsPaint : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, 0));
        DrainQueue();
        ValidateRect(owner.m_hWnd, nullptr);
        const std::vector<uint8_t> bmp = TwoCells();
        ASSERT_TRUE(images.LoadBitmapFile(bmp.data(), bmp.size(), kStrip, CLR_INVALID, 0, false, nullptr));
        ASSERT_TRUE(images.SetCellWidth(10, kStrip));
        dc = GetDC(owner.m_hWnd);
        Clear();
    }
    void TearDown() override
    {
        ReleaseDC(owner.m_hWnd, dc);
        FrameworkWindowTest::TearDown();
    }
    void Clear() { FillSolidRect(dc, 0, 0, 300, 200, kWhite); }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }

    // A picture at (20, 20), 40 x 30, red active and blue inactive cells,
    // white keyed, its background white.
    void Picture(CImageCtrl* image)
    {
        image->m_x = 20, image->m_y = 20, image->m_width = 40, image->m_height = 30;
        image->m_images = &images;
        image->m_settings[0] = kStrip;
        image->m_settings[1] = 0;
        image->m_settings[2] = 1;
        image->m_colour = -1;
        image->m_colors.SetColor(1, static_cast<CGColorValue>(kWhite));
        image->m_colors.SetColor(5, static_cast<CGColorValue>(kShadow));
        image->m_colors.SetColor(6, static_cast<CGColorValue>(kLight));
    }

    CGWnd owner;
    CGImageList images;
    HDC dc = nullptr;
};

}  // namespace

TEST_F(ItemsPaint, GroupBoxLinesBreakForTheCaption)
{
    CGroupBox box("Группа", RECT{10, 10, 110, 80}, &owner);
    box.m_colors.SetColor(5, static_cast<CGColorValue>(kShadow));
    box.m_colors.SetColor(6, static_cast<CGColorValue>(kLight));
    box.Draw(dc);
    const RECT caption = box.CaptionRect(dc);
    ASSERT_GT(caption.bottom - caption.top, 4);
    EXPECT_EQ(caption.left, 18);
    const int m = (caption.bottom - caption.top + 2) / 2;
    EXPECT_EQ(At(12, 10 + m), kShadow);
    EXPECT_EQ(At(12, 10 + m + 1), kLight);
    EXPECT_EQ(At(caption.right + 3, 10 + m), kShadow);
    EXPECT_NE(At((caption.left + caption.right) / 2 + 1, 10 + m), kShadow) << "the caption breaks the line";
    EXPECT_EQ(At(10, 50), kShadow);  // left: shadow outside, light inside
    EXPECT_EQ(At(11, 50), kLight);
    EXPECT_EQ(At(50, 78), kShadow);  // bottom at top + height - 2 and - 1
    EXPECT_EQ(At(50, 79), kLight);
    EXPECT_EQ(At(108, 50), kShadow);  // right at left + width - 2 and - 1
    EXPECT_EQ(At(109, 50), kLight);
    EXPECT_EQ(At(50, 50), kWhite);

    // Without a caption the top line runs whole, at m = 1; right-aligned
    // captions stand eight pixels in from the right.
    Clear();
    CGroupBox plain("", RECT{10, 10, 110, 80}, &owner);
    plain.m_colors.SetColor(5, static_cast<CGColorValue>(kShadow));
    plain.Draw(dc);
    EXPECT_EQ(At(60, 11), kShadow);
    box.m_alignment = 2;
    EXPECT_EQ(box.CaptionRect(dc).right, 102);
    // A flat box under 3 pixels high keeps only its top line.
    Clear();
    CGroupBox low("", RECT{10, 10, 110, 12}, &owner);
    low.m_colors.SetColor(5, static_cast<CGColorValue>(kShadow));
    low.Draw(dc);
    EXPECT_EQ(At(60, 11), kShadow);
    EXPECT_EQ(At(60, 10), kWhite) << "no bottom edge";
}

TEST_F(ItemsPaint, PictureStretchModesAndAlignments)
{
    struct Case {
        int stretch, alignment;
        POINT red[2];
        POINT white[2];
    };
    const Case cases[] = {
        {0, 0, {{40, 35}, {36, 31}}, {{22, 22}, {57, 47}}},  // clipped, centred
        {0, 8, {{55, 45}, {51, 41}}, {{22, 22}, {40, 35}}},  // bottom right
        {0, 5, {{21, 21}, {28, 28}}, {{40, 35}, {57, 47}}},  // top left
        {0, 1, {{21, 35}, {28, 31}}, {{21, 22}, {40, 35}}},  // left, centred down
        {1, 0, {{21, 21}, {48, 48}}, {{55, 22}, {58, 40}}},  // isometric: 30 x 30
        {2, 0, {{21, 21}, {58, 48}}, {{0, 0}, {0, 0}}},      // stretched over all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stretch " << c.stretch << " alignment " << c.alignment);
        Clear();
        CImageCtrl image;
        Picture(&image);
        image.m_setting1 = c.stretch;
        image.m_value = c.alignment;
        image.Draw(dc, kWhite);
        for (const POINT& p : c.red)
            EXPECT_EQ(At(p.x, p.y), kRed) << p.x << "," << p.y;
        for (const POINT& p : c.white)
            EXPECT_EQ(At(p.x, p.y), kWhite) << p.x << "," << p.y;
        EXPECT_EQ(At(61, 35), kWhite) << "nothing outside the rectangle";
    }
    // Asked for the alpha channel, a bitmap without one is keyed by its
    // bottom-left pixel: the red picture shows.
    CImageCtrl alpha;
    Picture(&alpha);
    alpha.m_colour = -3;
    Clear();
    alpha.Draw(dc, kWhite);
    EXPECT_EQ(At(40, 35), kRed);
    // Auto size takes the picture's size.
    CImageCtrl sized;
    Picture(&sized);
    sized.m_state[0] = true;
    Clear();
    sized.Draw(dc, kWhite);
    EXPECT_EQ(sized.m_width, 10);
    EXPECT_EQ(sized.m_height, 10);
}

TEST_F(ItemsPaint, DisabledPicturesAndBorders)
{
    CImageCtrl image;
    Picture(&image);
    image.m_state[1] = false;  // disabled: the inactive (blue) picture
    image.Draw(dc, kWhite);
    EXPECT_EQ(At(40, 35), kBlue);
    image.m_settings[2] = -1;  // no inactive picture: nothing shows
    Clear();
    image.Draw(dc, kWhite);
    EXPECT_EQ(At(40, 35), kWhite);
    image.m_settings[2] = -2;  // below -1: the active one
    image.Draw(dc, kWhite);
    EXPECT_EQ(At(40, 35), kRed);
    image.m_state[1] = true;
    image.m_settings[2] = -1;
    Clear();
    image.Draw(dc, kWhite);
    EXPECT_EQ(At(40, 35), kRed) << "enabled, it shows its active picture";

    struct Border {
        int style;
        COLORREF topLeft, bottomRight, inner;
    };
    const Border borders[] = {
        {1, kLight, kShadow, kWhite},   // raised
        {2, kShadow, kLight, kWhite},   // sunken
        {3, kShadow, kShadow, kWhite},  // flat
        {6, kShadow, kShadow, kLight},  // 3D shape: light one pixel inside
    };
    image.m_settings[1] = -1;
    for (const Border& b : borders) {
        SCOPED_TRACE(b.style);
        Clear();
        image.m_setting2 = b.style;
        image.Draw(dc, kWhite);
        EXPECT_EQ(At(20, 35), b.topLeft);
        EXPECT_EQ(At(40, 20), b.topLeft);
        EXPECT_EQ(At(59, 35), b.bottomRight);
        EXPECT_EQ(At(40, 49), b.bottomRight);
        EXPECT_EQ(At(21, 35), b.inner);
    }
}

TEST_F(ItemsPaint, TransparentLabelAboveLayerZeroShowsThePictureBeneath)
{
    CImageCtrl image;
    Picture(&image);
    image.m_setting1 = 2;
    image.Draw(dc, kWhite);
    CStatic label("а", 20, 20, false, 5, 40, 30, nullptr, &owner);
    label.m_colors.SetColor(2, static_cast<CGColorValue>(kBlue));
    label.m_layer = 1;
    ASSERT_TRUE(label.IsOverlay());
    label.Paint(dc, kWhite);
    EXPECT_EQ(At(55, 45), kRed) << "the picture shows through the label";
    int text = 0;
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 35; ++x)
            text += At(x, y) != kRed;
    EXPECT_GT(text, 0);
    // On layer 0 the label starts from the background colour.
    label.m_layer = 0;
    label.Paint(dc, kWhite);
    EXPECT_EQ(At(55, 45), kWhite);
    // An opaque label uses its own background.
    label.m_transparent = false;
    label.m_colors.SetColor(1, static_cast<CGColorValue>(kLight));
    label.Paint(dc, kWhite);
    EXPECT_EQ(At(55, 45), kLight);
    EXPECT_EQ(At(61, 45), kWhite) << "the label paints inside its rectangle only";
}

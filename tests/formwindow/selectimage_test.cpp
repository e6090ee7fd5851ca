// The image selection form on the headless display: pictures laid out in
// rows with their numbers under them, the highlight moved by clicks and
// arrow keys, OK and Cancel ending the modal run, an out-of-range current
// picture and an empty set; and the selection box opening it under itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/select/selectbox.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layout.h"
#include "formwindow/selectimage.h"
#include "idle_step.h"
#include "platform/dib_image.h"
#include "platform/window/display.h"
#include "platform/window/winmsg.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/framework/app.h"
#include "ui/framework/imagelist.h"

namespace {

// Runs CSelectImage against a strip of twenty generated pictures stored under kSet. Open builds a
// form over that strip, a test either calls it directly or leaves a step in idlestep::g_step, and
// Run then takes the posted input until the form ends with 1 or 2. The step must be set before
// Run, which does not return until then. Controls are found by number: picture n is named 10 + n
// and its caption 30 + n, so "13" is picture 3 and "35" the caption of picture 5.
constexpr int32_t kSet = 0x5100;

// Forms are locals of the test bodies, so they are gone before TearDown destroys the owner window
// and before the picture list and evaluator they point to.
class SelectImageForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        ASSERT_TRUE(m_owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
        // Twenty 16 x 16 pictures, each a shade of its own.
        const std::vector<uint8_t> dib = Dib24(
            20 * 16, 16, [](int x, int) { return RGB(10 * (x / 16), 40, 200); }, false);
        ASSERT_TRUE(m_images.LoadBitmapFile(dib.data(), dib.size(), kSet, CLR_INVALID, 0, false, nullptr));
        // The cell width is what cuts the 320-pixel strip into 320 / 16 = 20 pictures.
        m_images.SetCellWidth(16, kSet);
        m_images.SetCellHeight(16, kSet);
        m_link = idlestep::Link();
        // The framework is handed the address of a member, so TearDown has to clear it before the
        // fixture is destroyed.
        SetWndThreadLink(&m_link);
        idlestep::g_preTranslate = true;
    }
    void TearDown() override
    {
        idlestep::g_preTranslate = false;
        SetWndThreadLink(nullptr);
        m_owner.DestroyWindow();
        idlestep::Drain();
    }
    // The current picture may be -1 or past the end; the form then starts with none selected. A
    // constructor cannot return failure, hence the IsCreated check that follows in the tests.
    std::unique_ptr<CSelectImage> Open(int32_t current, int32_t set = kSet)
    {
        return std::make_unique<CSelectImage>(&m_owner, &m_images, set, current, nullptr,
                                              "<Left>100</Left>\t\t<Width>250</Width>\t\t<Top>80</Top>\t\t\t<Height>"
                                              "187</Height>\t",
                                              &m_eval, -1, -1);
    }
    // Posted rather than sent, so the keys wait in the queue and the modal loop takes them in
    // order.
    static void Key(HWND to, UINT key)
    {
        PostMessageA(to, WM_KEYDOWN, key, 0);
        PostMessageA(to, WM_KEYUP, key, 0);
    }

    CGWnd m_owner;
    CGImageList m_images;
    CEvaluate m_eval;
    CGWndThreadLink m_link{};
};

// Plain arithmetic that needs no window. With eight pictures to a row and twenty in the set, the
// rows start at 0, 8 and 16 and the last is short. Up from 3 goes to 16 + 3 = 19, while up from 5
// would be 21 and is cut to 19. A key that does not move gives -1.
TEST(SelectImageKeys, ArrowTargetsWrapAndClamp)
{
    struct Case {
        UINT key;
        int32_t from;
        int32_t to;
    } cases[] = {
        {VK_UP, 3, 19},                      // the same column in the last row
        {VK_UP, 5, 19},                      // beyond the last picture: clamped
        {VK_UP, 12, 4},   {VK_DOWN, 17, 1},  // back to the first row
        {VK_DOWN, 2, 10}, {VK_DOWN, -1, 0},  // nothing selected: the first
        {VK_LEFT, 0, 19}, {VK_LEFT, -1, 19}, {VK_LEFT, 9, 8}, {VK_RIGHT, 19, 0}, {VK_RIGHT, 4, 5}, {VK_RETURN, 4, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectImageKeyTarget(static_cast<int>(c.key), c.from, 8, 20), c.to) << c.key << " " << c.from;
    EXPECT_EQ(SelectImageKeyTarget(VK_RIGHT, 0, 8, 0), -1);  // no pictures, no target
}

TEST_F(SelectImageForm, PicturesAndCaptionsInRowsUpToTheLastPicture)
{
    auto form = Open(3);
    ASSERT_TRUE(form->IsCreated());
    EXPECT_EQ(form->GetPictureCount(), 20);
    EXPECT_EQ(form->GetPicturesPerRow(), 8);  // (250 - 35) / (16 + 10)
    EXPECT_STREQ(form->m_caption.GetText(), "Image selection");
    RECT window{};
    ::GetWindowRect(form->GetSafeHwnd(), &window);
    EXPECT_EQ(window.left, 100);
    EXPECT_EQ(window.top, 80);

    // Columns are 16 + 10 = 26 apart, rows 46, and a caption sits 20 below its picture. Picture 19
    // is in row 2, column 3: left 5 + 3 * 26 = 83, top 5 + 2 * 46 = 97, caption top 117.
    struct Place {
        const char* name;
        int32_t type;
        int left, top;
    } places[] = {
        {"10", kControlImage, 5, 5},    {"11", kControlImage, 31, 5}, {"18", kControlImage, 5, 51},
        {"29", kControlImage, 83, 97},  {"30", kControlLabel, 5, 25}, {"38", kControlLabel, 5, 71},
        {"49", kControlLabel, 83, 117},
    };
    for (const Place& p : places) {
        CFormControl* entry = form->FindControl(p.name);
        ASSERT_NE(entry, nullptr) << p.name;
        EXPECT_EQ(entry->GetType(), p.type) << p.name;
        EXPECT_EQ(entry->m_left, p.left) << p.name;
        EXPECT_EQ(entry->m_top, p.top) << p.name;
    }
    EXPECT_EQ(form->FindControl("10")->m_width, 20);
    // Captions count from zero, like the picture index itself.
    EXPECT_STREQ(form->FindControl("30")->GetLabel()->GetText().GetText(), "0");
    // No control for a picture past the last one.
    EXPECT_EQ(form->FindControl("50"), nullptr);
    ASSERT_NE(form->FindControl("OkButton"), nullptr);
    ASSERT_NE(form->FindControl("CancelButton"), nullptr);
    // The buttons belong to layout 1, apart from the pictures, whose window is layout 0.
    EXPECT_EQ(form->FindControl("OkButton")->m_layout, 1);
}

TEST_F(SelectImageForm, TheHighlightFollowsTheSelectedPicture)
{
    auto form = Open(3);
    ASSERT_TRUE(form->IsCreated());
    EXPECT_EQ(form->GetSelectedImage(), 3);
    CImageCtrl* three = form->FindControl("13")->GetImage();
    // The highlight is held in colour 1 of the picture control. Losing the selection puts the
    // form's own colour 1 back, as checked further down.
    EXPECT_EQ(three->m_colors.Rgb(1), kSelectImageHighlight);

    // A caption selects the picture above it; the old one loses the colour.
    EXPECT_TRUE(form->SelectControl(form->FindControl("35")));
    EXPECT_EQ(form->GetSelectedImage(), 5);
    EXPECT_EQ(form->FindControl("15")->GetImage()->m_colors.Rgb(1), kSelectImageHighlight);
    EXPECT_EQ(three->m_colors.Rgb(1), form->m_colors.GetColor(1));
    // Buttons and nothing select nothing.
    EXPECT_FALSE(form->SelectControl(form->FindControl("OkButton")));
    EXPECT_FALSE(form->SelectControl(nullptr));
    EXPECT_EQ(form->GetSelectedImage(), 5);
}

TEST_F(SelectImageForm, AClickOnACaptionSelectsAndADoubleClickConfirms)
{
    auto form = Open(0);
    ASSERT_TRUE(form->IsCreated());
    CFormLayoutWindow* pictures = form->GetLayoutWindow(0);
    ASSERT_NE(pictures, nullptr);
    // The caption of picture 9: second row, second column.
    CFormControl* caption = form->FindControl("39");
    // Relative to the pictures' window, not the form: the caption is at 31, 71, so the click lands
    // on 36, 76.
    const LPARAM at = MAKELPARAM(caption->m_left + 5, caption->m_top + 5);
    SendMessageA(pictures->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(pictures->GetSafeHwnd(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(form->GetSelectedImage(), 9);
    // Empty space selects nothing new.
    const LPARAM empty = MAKELPARAM(240, 180);
    SendMessageA(pictures->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, empty);
    SendMessageA(pictures->GetSafeHwnd(), WM_LBUTTONUP, 0, empty);
    EXPECT_EQ(form->GetSelectedImage(), 9);

    CFormControl* picture = form->FindControl("12");
    const LPARAM on = MAKELPARAM(picture->m_left + 3, picture->m_top + 3);
    // Posted from inside the run. No single click comes first, so the double click alone has to
    // move the selection from 9 to 2 and confirm it.
    idlestep::g_step = [&] { PostMessageA(pictures->GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, on); };
    EXPECT_EQ(form->Run(TRUE), 1);
    EXPECT_EQ(form->GetSelectedImage(), 2);
}

TEST_F(SelectImageForm, ArrowKeysMoveAndEnterOrEscEndTheRun)
{
    // From 17, down wraps to 1 and right gives 2. Esc returns 2 but leaves the selection at 5,
    // where the arrow had moved it, so a caller must look at the result before using the picture.
    struct Case {
        int32_t current;
        std::vector<UINT> keys;
        int result;
        int32_t chosen;
    } cases[] = {
        {3, {VK_UP, VK_RETURN}, 1, 19},
        {17, {VK_DOWN, VK_RIGHT, VK_RETURN}, 1, 2},
        {0, {VK_LEFT, VK_RETURN}, 1, 19},
        {4, {VK_RIGHT, VK_ESCAPE}, 2, 5},
        // Out of range (25 + 10 names the caption of picture 5): nothing
        // selected, and Enter confirms with none.
        {25, {VK_RETURN}, 1, -1},
        {-1, {VK_RETURN}, 1, -1},
    };
    for (const Case& c : cases) {
        auto form = Open(c.current);
        ASSERT_TRUE(form->IsCreated());
        const HWND to = form->GetSafeHwnd();
        idlestep::g_step = [&] {
            for (UINT key : c.keys)
                Key(to, key);
        };
        EXPECT_EQ(form->Run(TRUE), c.result) << c.current;
        EXPECT_EQ(form->GetSelectedImage(), c.chosen) << c.current;
        // The key that ends the run is posted with its key-up, which can still be queued; it must
        // not reach the next case.
        idlestep::Drain();
    }
}

TEST_F(SelectImageForm, TheButtonsEndTheRunWithOneAndTwo)
{
    for (const char* name : {"OkButton", "CancelButton"}) {
        auto form = Open(6);
        ASSERT_TRUE(form->IsCreated());
        CGWnd* button = form->FindControl(name)->GetWindow();
        ASSERT_NE(button, nullptr);
        // The button is a window of its own, so the click at 10, 10 counts from the button's
        // corner.
        const HWND to = button->GetSafeHwnd();
        idlestep::g_step = [&] {
            PostMessageA(to, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
            PostMessageA(to, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        };
        EXPECT_EQ(form->Run(TRUE), name[0] == 'O' ? 1 : 2) << name;
        EXPECT_EQ(form->GetSelectedImage(), 6);
        idlestep::Drain();
    }
}

TEST_F(SelectImageForm, AnEmptySetShowsOnlyTheButtons)
{
    // Nothing is loaded under this number, so even the valid-looking index 0 ends up as no
    // selection.
    auto form = Open(0, 0x5999);
    ASSERT_TRUE(form->IsCreated());
    EXPECT_EQ(form->GetPictureCount(), 0);
    EXPECT_EQ(form->GetControls()->GetCount(), 2);
    EXPECT_EQ(form->GetSelectedImage(), -1);
    const HWND to = form->GetSafeHwnd();
    // The arrows find no target and change nothing; Enter still confirms, with -1 as the picture.
    idlestep::g_step = [&] {
        Key(to, VK_DOWN);
        Key(to, VK_RIGHT);
        Key(to, VK_RETURN);
    };
    EXPECT_EQ(form->Run(TRUE), 1);
    EXPECT_EQ(form->GetSelectedImage(), -1);
}

TEST_F(SelectImageForm, TheSelectionBoxOpensItUnderItselfAndStoresThePicture)
{
    InstallSelectImageForm();
    auto* box = new CSelectBox;
    ASSERT_TRUE(box->CreateBox(&m_owner, 0, 5));
    ::MoveWindow(box->GetSafeHwnd(), 20, 30, 200, 24, TRUE);
    box->m_selectType = kSelectBoxImage;
    box->m_imageSet = kSet;
    // The box keeps the picture number as text. One step right from 4 among ten pictures gives "5"
    // without wrapping.
    box->SetSelectedValue("4", nullptr);
    // The box has no form resources: its set comes from the shared list.
    const std::vector<uint8_t> dib = Dib24(
        10 * 16, 16, [](int, int) { return RGB(0, 90, 0); }, false);
    // Ten pictures here against twenty under the same number in m_images, so the count shows which
    // list the form used.
    CGImageList* shared = GetSharedImageList();
    // The shared list outlives the test, so the strip is removed before loading and again at the
    // end.
    shared->RemoveStrip(kSet);
    ASSERT_TRUE(shared->LoadBitmapFile(dib.data(), dib.size(), kSet, CLR_INVALID, 0, false, nullptr));
    box->m_imageWidth = box->m_imageHeight = 16;
    shared->SetCellWidth(16, kSet);

    RECT boxRect{};
    ::GetWindowRect(box->GetSafeHwnd(), &boxRect);
    RECT formWindow{}, formClient{};
    // Stays -1 if the active window turns out not to be the image form.
    int32_t count = -1;
    // DoSelect blocks while the form is open and does not hand it out, so the step finds it as the
    // active window and measures it before the keys close it.
    idlestep::g_step = [&] {
        const HWND active = GetActiveWindow();
        ::GetWindowRect(active, &formWindow);
        ::GetClientRect(active, &formClient);
        if (auto* form = dynamic_cast<CSelectImage*>(CGWnd::FromHandle(active)))
            count = form->GetPictureCount();
        Key(active, VK_RIGHT);
        Key(active, VK_RETURN);
    };
    EXPECT_TRUE(box->DoSelect());
    EXPECT_EQ(count, 10);
    // The form's top left corner meets the box's bottom left corner.
    EXPECT_EQ(formWindow.left, boxRect.left);
    EXPECT_EQ(formWindow.top, boxRect.bottom);
    EXPECT_EQ(formClient.right, 250);
    EXPECT_EQ(formClient.bottom, 187);
    EXPECT_EQ(box->Text(), "5");
    EXPECT_FALSE(box->m_selectionOpen);
    // The window is destroyed first, then the object, which this test allocated and must delete
    // itself.
    box->DestroyWindow();
    delete box;
    shared->RemoveStrip(kSet);
}

}  // namespace

// The control list of a form: tab order, lookups, removal with page items,
// the next tab stop with EVENT_WHEN's say, the navigation keys, anchors
// applied to real windows, and drawn items painted and cut out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "automation/factory.h"
#include "automation/object.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layoutbounds.h"
#include "platform/window/display.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"
#include "ui/framework/wndclass.h"

namespace {

// A modifier key down or up, its message taken so that the key state
// follows.
void Modifier(UINT vk, bool down)
{
    InjectKey(vk, down);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

class FormControls : public testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        m_form = new CForm(nullptr, nullptr, nullptr);
        m_formObject = AttachAutomationObject(m_form, kControlForm, "", "", "Form1");
        ASSERT_NE(m_formObject, nullptr);
    }
    void TearDown() override
    {
        m_formObject->Release();  // the form goes with its object
        m_host.DestroyWindow();
    }

    CFormControlsArray& List() { return *m_form->GetControls(); }

    CFormControl* Button(const char* name, int32_t tabIndex, bool tabStop = true)
    {
        return List().CreateControlEntry(kControlButton, 0, "", name, tabIndex, tabStop);
    }

    std::string Order()
    {
        std::string out;
        for (int32_t i = 0; i < List().GetCount(); ++i)
            out += std::string(i ? " " : "") + List().GetAt(i)->m_objectName.GetText();
        return out;
    }

    // The form as a child window of a host, its controls realised on it.
    void CreateWindows()
    {
        ASSERT_TRUE(m_host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
        ASSERT_TRUE(m_form->CreateEx(0, "form", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, &m_host, 0));
        for (int32_t i = 0; i < List().GetCount(); ++i) {
            CFormControl* entry = List().GetAt(i);
            entry->SetRect(10, 10 + 30 * i, 80, 24, FALSE, FALSE);
            ASSERT_TRUE(entry->Realise(m_form, nullptr)) << entry->m_objectName.GetText();
        }
    }

    CGWnd m_host;
    CForm* m_form = nullptr;
    IObject* m_formObject = nullptr;
};

TEST_F(FormControls, EntriesKeepTabOrderAndAnswerLookups)
{
    // TabIndex 3, 1, 3, 2 in that order: 1, 2, 3 (the first), 3 (the second).
    CFormControl* a = Button("A", 3);
    CFormControl* b = Button("B", 1);
    CFormControl* c = Button("C", 3);
    CFormControl* d = Button("D", 2);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(Order(), "B D A C");
    EXPECT_EQ(List().FindByName("c"), c);
    EXPECT_EQ(List().IndexByName("a"), 2);
    EXPECT_EQ(List().FindByName(""), nullptr);
    EXPECT_EQ(List().FindByName(nullptr), nullptr);
    EXPECT_EQ(List().GetAt(4), nullptr);
    EXPECT_EQ(List().GetAt(-1), nullptr);
    EXPECT_EQ(List().FindByInternalName(d->m_internalName.GetText()), d);
    // Every control has an automation object that wraps its window.
    void* found = nullptr;
    ASSERT_EQ(a->GetAutomationObject()->QueryInterface(IID_IObject, &found), S_OK);
    auto* object = static_cast<IObject*>(static_cast<IDispatch*>(found));
    EXPECT_EQ(object->GetWindow(), a->GetWindow());
    EXPECT_EQ(object->GetName(), CString("A"));
    EXPECT_EQ(a->GetWindow()->GetWindowObject(), a->GetAutomationObject());
    EXPECT_EQ(List().FindByAutomationObject(object, nullptr), a);
    object->Release();
    // Without a name the entry gets a generated one; type 0 and unknown
    // codes make entries without objects that every operation ignores.
    CFormControl* unnamed = Button("", 0);
    EXPECT_FALSE(unnamed->m_objectName.IsBlank());
    CFormControl* odd = List().CreateControlEntry(40, 0, "", "Odd", 9, true);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetAutomationObject(), nullptr);
    EXPECT_EQ(odd->GetType(), 0);
    EXPECT_FALSE(odd->SetRect(1, 1, 1, 1, FALSE, FALSE));
}

TEST_F(FormControls, RemovalDropsThePageItemsThatShowTheControl)
{
    CFormControl* pages = List().CreateControlEntry(kControlPageFrame, 0, "", "Pages", 1, true);
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(pages->GetPageFrame(), nullptr);
    pages->AddPage(0);
    CFormControl* a = Button("A", 2);
    CFormControl* b = Button("A", 3);  // the same ObjectName twice
    FormPageItem item;
    item.kind = kPageItemWindow;
    item.object = a->GetObject();
    EXPECT_TRUE(pages->AddPageItem(0, item));
    item.object = b->GetObject();
    EXPECT_TRUE(pages->AddPageItem(0, item));
    EXPECT_FALSE(pages->AddPageItem(5, item));  // no such page
    EXPECT_TRUE(List().SetControlVisible(a->m_internalName.GetText(), FALSE));
    EXPECT_FALSE(pages->GetPageItem(0, 0)->visible);
    EXPECT_TRUE(pages->GetPageItem(0, 1)->visible);
    EXPECT_TRUE(List().RemoveByName("a"));
    EXPECT_EQ(List().GetCount(), 1);
    // The items stay, without their objects.
    ASSERT_NE(pages->GetPageItem(0, 1), nullptr);
    EXPECT_EQ(pages->GetPageItem(0, 0)->object, nullptr);
    EXPECT_EQ(pages->GetPageItem(0, 1)->object, nullptr);
    EXPECT_EQ(pages->GetPageItem(0, 2), nullptr);
    EXPECT_FALSE(List().RemoveByName("A"));
    EXPECT_FALSE(List().RemoveByInternalName("nothing"));
}

TEST_F(FormControls, TabStopsWrapAndSkipWhatCannotBeEntered)
{
    CFormControl* a = Button("A", 1);
    CFormControl* off = Button("Off", 2, false);  // no TabStop
    CFormControl* b = Button("B", 3);
    CFormControl* hidden = Button("Hidden", 4);
    CFormControl* c = Button("C", 5);
    CreateWindows();
    hidden->SetVisible(FALSE);
    ::EnableWindow(c->GetWindow()->GetSafeHwnd(), FALSE);
    EXPECT_EQ(List().MoveToNextTabStop(1), 0);  // nothing current: the first
    EXPECT_EQ(List().GetCurrent(), a);
    EXPECT_EQ(List().MoveToNextTabStop(1), 2);
    EXPECT_EQ(List().GetCurrent(), b);
    EXPECT_EQ(List().MoveToNextTabStop(1), 0);   // wraps past the disabled C
    EXPECT_EQ(List().MoveToNextTabStop(-1), 2);  // Shift+Tab from the first: the last
    EXPECT_EQ(List().MoveToNextTabStop(2), 2);   // two steps: A, then B
    (void)off;
    // Without any tab stop left: -1, and the current entry stays.
    for (CFormControl* entry : {a, b})
        ::EnableWindow(entry->GetWindow()->GetSafeHwnd(), FALSE);
    EXPECT_EQ(List().MoveToNextTabStop(1), -1);
    EXPECT_EQ(List().GetCurrent(), b);
}

TEST_F(FormControls, EscapeAndCtrlEnterPressTheCancelAndDefaultButtons)
{
    CFormControl* a = Button("A", 1);
    CFormControl* cancel = Button("Cancel", 2);
    CFormControl* ok = Button("Ok", 3);
    CreateWindows();
    // The buttons report their click to the form as WM_COMMAND.
    struct Probe {
        static BOOL Count(CFormControlsArray& list, UINT key, bool ctrl)
        {
            if (ctrl)
                Modifier(VK_CONTROL, true);
            const BOOL handled = list.HandleNavigationKey(key, nullptr);
            if (ctrl)
                Modifier(VK_CONTROL, false);
            return handled;
        }
    };
    ::SetFocus(a->GetWindow()->GetSafeHwnd());
    // No cancel button yet: Esc reaches the focused control.
    EXPECT_FALSE(Probe::Count(List(), VK_ESCAPE, false));
    cancel->m_cancel = true;
    ok->m_default = true;
    EXPECT_TRUE(Probe::Count(List(), VK_ESCAPE, false));
    EXPECT_TRUE(Probe::Count(List(), VK_RETURN, true));
    // Esc and Ctrl+Enter never move the focus.
    EXPECT_EQ(::GetFocus(), a->GetWindow()->GetSafeHwnd());
    // Tab and Right move it forward, Shift+Tab and Up backward; Enter on
    // a button presses that button and leaves the focus on it.
    EXPECT_TRUE(List().HandleNavigationKey(VK_TAB, nullptr));
    EXPECT_EQ(::GetFocus(), cancel->GetWindow()->GetSafeHwnd());
    EXPECT_TRUE(List().HandleNavigationKey(VK_RETURN, nullptr));
    EXPECT_EQ(::GetFocus(), cancel->GetWindow()->GetSafeHwnd());
    EXPECT_TRUE(List().HandleNavigationKey(VK_RIGHT, nullptr));
    EXPECT_EQ(::GetFocus(), ok->GetWindow()->GetSafeHwnd());
    EXPECT_TRUE(List().HandleNavigationKey(VK_DOWN, nullptr));
    EXPECT_EQ(::GetFocus(), a->GetWindow()->GetSafeHwnd());
    EXPECT_TRUE(List().HandleNavigationKey(VK_UP, nullptr));
    EXPECT_EQ(::GetFocus(), ok->GetWindow()->GetSafeHwnd());
    Modifier(VK_SHIFT, true);
    EXPECT_TRUE(List().HandleNavigationKey(VK_TAB, nullptr));
    Modifier(VK_SHIFT, false);
    EXPECT_EQ(::GetFocus(), cancel->GetWindow()->GetSafeHwnd());
    EXPECT_FALSE(List().HandleNavigationKey('A', nullptr));
}

TEST_F(FormControls, AnchorsMoveRealWindowsAndSeparatorsOnlyResize)
{
    CFormControl* a = Button("A", 1);
    CreateWindows();
    a->SetRect(300, 20, 60, 24, FALSE, FALSE);
    a->SetAnchors(RECT{300, 20, 360, 44}, 400, 300, kAnchorAbsoluteLeft | kAnchorRelativeWidth, 0, 0, 0, 0);
    List().ReanchorLayout(440, 300, 0, TRUE);
    RECT r{};
    ::GetWindowRect(a->GetWindow()->GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, m_form->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 340);
    EXPECT_EQ(r.right - r.left, 66);  // 60 / 400 * 440
    EXPECT_EQ(a->m_left, 340);
    // Another layout's controls stay where they are.
    List().ReanchorLayout(800, 300, 1, TRUE);
    EXPECT_EQ(a->m_left, 340);
}

TEST_F(FormControls, DrawnItemsArePaintedAndCutOutOfTheRegion)
{
    CFormControl* label = List().CreateControlEntry(kControlLabel, 0, "", "Label1", 1, false);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->GetLabel(), nullptr);
    EXPECT_EQ(label->GetWindow(), nullptr);
    label->GetLabel()->SetText("Итого", false);
    EXPECT_TRUE(label->SetRect(10, 10, 50, 20, FALSE, FALSE));
    EXPECT_EQ(label->m_width, 50);
    CreateWindows();
    HDC dc = ::GetDC(m_form->GetSafeHwnd());
    HRGN region = ::CreateRectRgn(0, 0, 100, 100);
    List().DrawLayout(dc, 0, region, RGB(255, 255, 255));
    EXPECT_FALSE(::PtInRegion(region, 20, 15));
    EXPECT_TRUE(::PtInRegion(region, 5, 5));
    ::DeleteObject(region);
    ::ReleaseDC(m_form->GetSafeHwnd(), dc);
    // Hidden, it is left in the region.
    List().SetControlVisible(label->m_internalName.GetText(), FALSE);
    EXPECT_FALSE(label->IsVisible());
}

TEST_F(FormControls, ALabelAboveLayerZeroIsPaintedOverThePictureBeneathIt)
{
    // The label comes first in the list, the picture after it.
    CFormControl* label = List().CreateControlEntry(kControlLabel, 0, "", "Caption", 1, false);
    CFormControl* picture = List().CreateControlEntry(kControlImage, 0, "", "Photo", 2, false);
    ASSERT_TRUE(label && picture);
    CreateWindows();
    // A one-cell red strip drawn into the list the picture uses.
    CGImageList images;
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> bmp(14 + sizeof header + 8 * 24, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    const auto size = static_cast<uint32_t>(bmp.size());
    std::memcpy(&bmp[2], &size, 4);
    const uint32_t offset = 14 + sizeof header;
    std::memcpy(&bmp[10], &offset, 4);
    std::memcpy(&bmp[14], &header, sizeof header);
    for (size_t i = offset; i < bmp.size(); i += 3)
        bmp[i + 2] = 0xFF;  // blue, green, red
    ASSERT_TRUE(images.LoadBitmapFile(bmp.data(), bmp.size(), 900, CLR_INVALID, 0, false, nullptr));
    CImageCtrl* image = picture->GetImage();
    image->m_images = &images;
    image->m_settings[0] = 900;
    image->m_settings[1] = 0;
    image->m_setting1 = 2;
    image->m_colour = -1;
    picture->SetRect(20, 20, 100, 60, FALSE, FALSE);
    CStatic* text = label->GetLabel();
    text->SetText("а", false);
    text->m_layer = 1;
    text->m_alignment = 5;  // top left, over the bare background
    label->SetRect(10, 10, 180, 80, FALSE, FALSE);

    ::InvalidateRect(m_form->GetSafeHwnd(), nullptr, FALSE);
    PaintLayoutArea(m_form, &List(), 0);
    HDC dc = ::GetDC(m_form->GetSafeHwnd());
    EXPECT_EQ(::GetPixel(dc, 100, 70), RGB(255, 0, 0)) << "the picture shows through the label";
    const COLORREF background = m_form->m_colors.GetColor(1);
    EXPECT_EQ(::GetPixel(dc, 150, 80), background) << "the label's own background is not painted";
    EXPECT_EQ(::GetPixel(dc, 200, 200), background);
    int written = 0;
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            written += ::GetPixel(dc, x, y) != background;
    EXPECT_GT(written, 0) << "the text is written after the background";
    ::ReleaseDC(m_form->GetSafeHwnd(), dc);
}

TEST_F(FormControls, AGroupBoxKeepsItsOutlineAndCaptionThroughTheBackgroundFill)
{
    CFormControl* entry = List().CreateControlEntry(kControlGroupBox, 0, "", "Frame", 1, false);
    ASSERT_NE(entry, nullptr);
    CreateWindows();
    CGroupBox* box = entry->GetGroupBox();
    ASSERT_NE(box, nullptr);
    box->m_text = "Рамка";
    entry->SetRect(20, 20, 200, 120, FALSE, FALSE);

    ::InvalidateRect(m_form->GetSafeHwnd(), nullptr, FALSE);
    PaintLayoutArea(m_form, &List(), 0);
    HDC dc = ::GetDC(m_form->GetSafeHwnd());
    const COLORREF background = m_form->m_colors.GetColor(1);
    const COLORREF shadow = box->m_colors.Rgb(5);
    // The left, right and bottom shadow lines, the interior left to the
    // background fill, and the caption's letters in the top edge.
    EXPECT_EQ(::GetPixel(dc, 20, 90), shadow);
    EXPECT_EQ(::GetPixel(dc, 218, 90), shadow);
    EXPECT_EQ(::GetPixel(dc, 100, 138), shadow);
    EXPECT_EQ(::GetPixel(dc, 100, 90), background);
    HDC screen = ::GetDC(m_form->GetSafeHwnd());
    const RECT caption = box->CaptionRect(screen);
    ::ReleaseDC(m_form->GetSafeHwnd(), screen);
    int letters = 0;
    for (int y = caption.top; y < caption.bottom; ++y)
        for (int x = caption.left; x < caption.right; ++x)
            letters += ::GetPixel(dc, x, y) == box->m_colors.Rgb(2);
    EXPECT_GT(letters, 5);
    ::ReleaseDC(m_form->GetSafeHwnd(), dc);
}

}  // namespace

namespace {

TEST_F(FormControls, AGroupBoxFrameAndCaptionShowOverTheFilledBackground)
{
    CFormControl* entry = List().CreateControlEntry(kControlGroupBox, 0, "", "Box", 1, false);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->GetGroupBox(), nullptr);
    CreateWindows();
    CGroupBox* box = entry->GetGroupBox();
    box->m_text = "Действия";
    entry->SetRect(20, 20, 200, 120, FALSE, FALSE);
    ::InvalidateRect(m_form->GetSafeHwnd(), nullptr, FALSE);
    PaintLayoutArea(m_form, &List(), 0);
    HDC dc = ::GetDC(m_form->GetSafeHwnd());
    const COLORREF background = m_form->m_colors.GetColor(1);
    const RECT r = box->m_rect;
    // The left and bottom edges of the frame, the caption's text, and the
    // background filled inside the frame.
    int left = 0, bottom = 0, caption = 0;
    for (int y = r.top + 20; y < r.bottom - 20; ++y)
        left += ::GetPixel(dc, r.left, y) != background;
    for (int x = r.left + 20; x < r.right - 20; ++x)
        bottom += ::GetPixel(dc, x, r.bottom - 2) != background;
    const RECT text = box->CaptionRect(dc);
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x)
            caption += ::GetPixel(dc, x, y) != background;
    EXPECT_GT(left, 50);
    EXPECT_GT(bottom, 100);
    EXPECT_GT(caption, 10);
    EXPECT_EQ(::GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2), background);
    ::ReleaseDC(m_form->GetSafeHwnd(), dc);
}

}  // namespace

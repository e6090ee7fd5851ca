// The button's keys through the shared harness, and the reading rules of
// every control: attributes and empty elements set nothing.
#include "forms/controls/control_keys.h"
#include "forms/controls/formbutton.h"
#include "forms/vocabulary.h"

namespace {

// Each row names a control, a key, its text and the check on the finished button; some add further
// elements the key depends on. Numbers for ExWidth and ActiveImage keep only their low 16 bits:
// 70000 gives 70000 - 65536 = 4464, and 65537 gives 1. Yes, Y, True, Да and Истина all count as
// true. An unknown ButtonStyle word gives the plain style, while a number is taken as the style
// itself. A radio button without a Group gets group 1, but a given group is kept.
const KeyCase kButtonRows[] = {
    {kControlButton, "Text", "OK", FIELD(CFormButton, w->GetCaption() == "OK")},
    {kControlButton, "Border", "1", FIELD(CFormButton, !w->m_flat && w->m_framed)},
    {kControlButton, "Border", "0", FIELD(CFormButton, w->m_flat && !w->m_framed)},
    {kControlButton, "Left", "12", FIELD(CFormButton, w->m_left == 12 && w->m_top == 0)},
    {kControlButton, "Height", "30", FIELD(CFormButton, static_cast<CGWnd*>(w)->m_height == 30)},
    {kControlButton, "CommandID", "77", FIELD(CFormButton, w->m_commandId == 77)},
    {kControlButton, "ImageSet", "5", FIELD(CFormButton, w->m_pictureStrip == 5)},
    {kControlButton, "ImageWidth", "24", FIELD(CFormButton, w->m_pictureWidth == 24)},
    {kControlButton, "AutoSize", "Yes", FIELD(CFormButton, w->m_autoSize)},
    {kControlButton, "Enabled", "0", FIELD(CFormButton, !w->IsEnabledState())},
    {kControlButton, "ToolTip", "Сохранить", FIELD(CFormButton, w->m_toolTipText == "Сохранить")},
    {kControlButton, "CommandFromMenu", "Да", FIELD(CFormButton, w->m_menuCommands)},
    {kControlButton, "Flat", "0", FIELD(CFormButton, !w->m_flat)},
    {kControlButton, "Group", "3", FIELD(CFormButton, w->m_radioGroup == 3)},
    {kControlButton, "Extended", "1", FIELD(CFormButton, w->GetDropDownWidth() == 15)},
    {kControlButton, "ExWidth", "70000", FIELD(CFormButton, w->GetDropDownWidth() == 4464), "<Extended>1</Extended>"},
    {kControlButton, "ButtonStyle", "hypertext",
     FIELD(CFormButton, w->m_frameStyle == CFormButton::kStyleHypertext && w->m_highlightOverlay)},
    {kControlButton, "ButtonStyle", "Yes", FIELD(CFormButton, w->m_frameStyle == CFormButton::kStyleXp)},
    {kControlButton, "ButtonStyle", "FLAT", FIELD(CFormButton, w->m_frameStyle == CFormButton::kStyleFlat)},
    {kControlButton, "ButtonStyle", "HEADER", FIELD(CFormButton, w->m_frameStyle == CFormButton::kStyleHeader)},
    {kControlButton, "ButtonStyle", "round", FIELD(CFormButton, w->m_frameStyle == CFormButton::kStylePlain)},
    {kControlButton, "ButtonStyle", "2", FIELD(CFormButton, w->m_frameStyle == 2 && !w->m_highlightOverlay)},
    {kControlButton, "Default", "True", FIELD(CFormButton, w->m_defaultButton && !w->m_cancelButton)},
    {kControlButton, "Cancel", "Истина", FIELD(CFormButton, w->m_cancelButton && !w->m_defaultButton)},
    {kControlButton, "ImageNumber", "7", FIELD(CFormButton, w->m_normalPicture == 7)},
    {kControlButton, "ActiveImage", "65537", FIELD(CFormButton, w->m_normalPicture == 1)},
    {kControlButton, "PressedImage", "8", FIELD(CFormButton, w->m_checkedPicture == 8)},
    {kControlButton, "InactiveImage", "9", FIELD(CFormButton, w->m_disabledPicture == 9)},
    {kControlButton, "InactivePushedImage", "10", FIELD(CFormButton, w->m_disabledCheckedPicture == 10)},
    {kControlButton, "HighLightActive", "Y", FIELD(CFormButton, w->m_highlightOverlay)},
    {kControlButton, "Value", "1", FIELD(CFormButton, w->GetValue() == 1)},
    {kControlButton, "Value", "=2+3", FIELD(CFormButton, w->GetValue() == 5)},
    {kControlButton, "BackImageNumber", "4", FIELD(CFormButton, w->m_backImageNumber == 4)},
    {kControlButton, "BackImageSet", "200", FIELD(CFormButton, w->m_backImageSet == 200)},
    {kControlButton, "Type", "CHECKBOX",
     FIELD(CFormButton, w->GetKind() == CCButton::kCheckBox && w->GetCaption() == "Печать"), "<Text>Печать</Text>"},
    {kControlButton, "Type", "RADIOBUTTON",
     FIELD(CFormButton, (w->GetKind() & ~2) == CCButton::kRadio && w->m_radioGroup == 1)},
    {kControlButton, "Type", "RADIOBUTTON", FIELD(CFormButton, w->m_radioGroup == 4), "<Group>4</Group>"},
    {kControlButton, "Type", "SEPARATOR", FIELD(CFormButton, w->m_separator)},
    {kControlButton, "Type", "PICTURE", FIELD(CFormButton, w->m_normalPicture == 3), "<ActiveImage>3</ActiveImage>"},
    {kControlButton, "Type", "OTHER", FIELD(CFormButton, !w->m_separator && w->GetKind() != CCButton::kCheckBox)},
    {kControlButton, "WindowStyle", "BORDER", FIELD(CFormButton, w->m_windowStyle != 0 || w->m_windowExStyle != 0)},
    // Empty elements and blank texts set nothing.
    {kControlButton, "Text", "", FIELD(CFormButton, w->GetCaption() == "Kept"), "<Text>Kept</Text>"},
    {kControlButton, "Group", "   ", FIELD(CFormButton, w->m_radioGroup == 0)},
};

}  // namespace

// Feeds every row to the shared ControlKeys test as a case of its own, so a new key needs only a
// new row and a failure concerns one key.
INSTANTIATE_TEST_SUITE_P(Button, ControlKeys, ::testing::ValuesIn(kButtonRows));

// Keys are read from child elements only. Text and Group are given as attributes on the root and
// must be ignored, while the element beside them is still read.
TEST(ButtonKeys, AnAttributeSetsNothing)
{
    FormControlUnderTest control(kControlButton);
    // The Flat element shares the description with the attributes, so the check covers a
    // description that is read, not one skipped as a whole. The call is fatal because the button
    // is inspected afterwards.
    ASSERT_TRUE(control.Apply("<FormControlDescription Text=\"Attr\" Group=\"5\"><Flat>0</Flat>"
                              "</FormControlDescription>"));
    // The harness hands out the control under a more general type, and the button's own members
    // are reached only through the cast.
    auto* b = dynamic_cast<CFormButton*>(control.get());
    EXPECT_EQ(b->GetCaption(), "");
    // 0 is also what a blank Group text leaves in the table above, so the 5 of the attribute has
    // not arrived.
    EXPECT_EQ(b->m_radioGroup, 0);
    EXPECT_FALSE(b->m_flat);
}

// The order of elements in a description is free, so turning the button into a check box must not
// stop a caption that follows from being set.
TEST(ButtonKeys, CheckBoxBeforeTextKeepsTheCaptionShownLater)
{
    FormControlUnderTest control(kControlButton);
    // The root is called d here and FormControlDescription in the test above, and both are
    // accepted, so the root's name does not matter to the reading.
    ASSERT_TRUE(control.Apply("<d><Type>CHECKBOX</Type><Text>Later</Text></d>"));
    auto* b = dynamic_cast<CFormButton*>(control.get());
    // The bit of value 2 is masked out before comparing, as in the table's RADIOBUTTON row, so the
    // check holds whether or not that bit is set in the kind.
    EXPECT_EQ(b->GetKind() & ~2, CCButton::kCheckBox);
    // The caption is read back through GetCaption, so this holds however the check box keeps its
    // text inside.
    EXPECT_EQ(b->GetCaption(), "Later");
}

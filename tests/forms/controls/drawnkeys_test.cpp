// The description keys of labels, group boxes and images.
#include <gtest/gtest.h>

#include "forms/controls/drawnkeys.h"
#include "forms/vocabulary.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"

namespace {

// Sends one key straight to the item, with no description reader around it. The record is new on
// each call, so whatever one key leaves for the next must sit in the item itself. The default end
// of 1 stands for a finished element.
bool Key(CObject* item, int32_t type, const char* key, const char* value, int end = 1)
{
    DescriptionRecord record;
    return ApplyDrawnObjectKey(item, type, &record, key, value, end, true);
}

}  // namespace

TEST(DrawnKeys, LabelKeys)
{
    CStatic label;
    EXPECT_TRUE(Key(&label, kControlLabel, "Text", "Итого"));
    EXPECT_TRUE(Key(&label, kControlLabel, "Left", "12"));
    EXPECT_TRUE(Key(&label, kControlLabel, "Alignment", "RIGHTBOTTOM"));
    EXPECT_TRUE(Key(&label, kControlLabel, "MinWidth", "50"));
    EXPECT_TRUE(Key(&label, kControlLabel, "Layer", "1"));
    EXPECT_TRUE(Key(&label, kControlLabel, "MarginLeft", "4"));
    EXPECT_TRUE(Key(&label, kControlLabel, "MarginBottom", "2"));
    EXPECT_TRUE(Key(&label, kControlLabel, "Enabled", "Нет"));
    EXPECT_TRUE(Key(&label, kControlLabel, "FontBold", "1"));
    EXPECT_EQ(label.GetText(), "Итого");
    EXPECT_EQ(label.m_left, 12);
    // The word RIGHTBOTTOM is stored as the number 8.
    EXPECT_EQ(label.m_alignment, 8);
    EXPECT_EQ(label.m_limits[4], 50);
    EXPECT_EQ(label.m_layer, 1);
    EXPECT_EQ(label.m_offsetLeft, 4);
    EXPECT_EQ(label.m_offsetBottom, 2);
    EXPECT_FALSE(label.m_enabled);
    // Attributes, starts and blank values set nothing.
    EXPECT_FALSE(Key(&label, kControlLabel, "Text", "Другое", 0));
    EXPECT_FALSE(Key(&label, kControlLabel, "Text", "  "));
    EXPECT_EQ(label.GetText(), "Итого");
    // No Width key is sent in this test; after AutoSize the label must still be wider than 4, the
    // left margin set above.
    EXPECT_TRUE(Key(&label, kControlLabel, "AutoSize", "Да"));
    EXPECT_TRUE(label.m_autoSize);
    EXPECT_GT(label.m_width, 4);
}

TEST(DrawnKeys, AGroupBoxKeepsItsCaptionAgainstText)
{
    CGroupBox box("Адрес", RECT{0, 0, 100, 50}, nullptr);
    // The result is left unchecked here; what counts is that the caption given to the constructor
    // survives.
    Key(&box, kControlGroupBox, "Text", "Другое");
    EXPECT_EQ(box.m_text, "Адрес");
    EXPECT_TRUE(Key(&box, kControlGroupBox, "Top", "20"));
    EXPECT_TRUE(Key(&box, kControlGroupBox, "Height", "80"));
    EXPECT_EQ(box.m_rect.top, 20);
    // Height is applied from the current top, so the order matters: Top 20 and then Height 80 put
    // the bottom at 20 + 80 = 100.
    EXPECT_EQ(box.m_rect.bottom, 100);
    EXPECT_TRUE(Key(&box, kControlGroupBox, "FontUnderline", "1"));
    EXPECT_TRUE(box.m_font.m_logFont.lfUnderline);
    EXPECT_TRUE(Key(&box, kControlGroupBox, "Alignment", "2"));
    EXPECT_EQ(box.m_alignment, 2);
    EXPECT_TRUE(Key(&box, kControlGroupBox, "Transparent", "0"));
    EXPECT_FALSE(box.m_transparent);
}

TEST(DrawnKeys, ImageStretchWordsAndPictures)
{
    CImageCtrl image;
    struct Case {
        const char* value;
        // The whole word decides, not its first letter: clip gives 0 but circle gives 2, and
        // ISOMETRIC gives 1 but idle gives 2. Every value is taken, known or not.
        int32_t expected;
    } cases[] = {{"clip", 0},   {"ISOMETRIC", 1}, {"Stretch", 2}, {"circle", 2}, {"0", 0},
                 {"square", 0}, {"2", 2},         {"idle", 2},    {"x", 0}};
    // One image serves all the cases, so each value must overwrite the last. The x after idle
    // shows this: the field goes from 2 back to 0 instead of keeping its old value.
    for (const Case& c : cases) {
        EXPECT_TRUE(Key(&image, kControlImage, "Stretch", c.value));
        EXPECT_EQ(image.m_setting1, c.expected) << c.value;
    }
    EXPECT_TRUE(Key(&image, kControlImage, "ActiveImage", "3"));
    EXPECT_TRUE(Key(&image, kControlImage, "InactiveImage", "-1"));
    EXPECT_TRUE(Key(&image, kControlImage, "BorderStyle", "SUNKEN"));
    EXPECT_TRUE(Key(&image, kControlImage, "TransparentColor", "WHITE"));
    EXPECT_EQ(image.m_settings[1], 3);
    // A negative picture number is stored as given, in the slot after the active picture's.
    EXPECT_EQ(image.m_settings[2], -1);
    EXPECT_EQ(image.m_setting2, 2);
    EXPECT_EQ(image.m_colour, -1);
}

// Buttons and combo boxes of forms take their picture strips from the
// library: a button of the default set 131 finds the library's 226 cells,
// not the dialogs' own strip of that id.
#include <gtest/gtest.h>

#include "forms/controls/formbutton.h"
#include "forms/controls/formcombobox.h"
#include "forms/libraryres.h"
#include "ui/framework/imagelist.h"

TEST(FormPictureStrips, ButtonsAndComboBoxesUseTheLibrarysStrips)
{
    CFormButton button;
    EXPECT_EQ(button.m_pictureStrip, 131);
    EXPECT_EQ(button.m_pictureModule, LibraryModuleHandle());
    CGImageList images;
    button.m_imageList = &images;
    button.SetPictureStrip(131);
    ASSERT_GE(images.FindStrip(131), 0);
    EXPECT_EQ(images.GetStrip(images.FindStrip(131))->imageCount, 226);
    button.SetPictureStrip(200);
    EXPECT_EQ(images.GetStrip(images.FindStrip(200))->imageCount, 164);
    button.m_imageList = nullptr;

    CFormComboBox box;
    EXPECT_EQ(box.m_pictureModule, LibraryModuleHandle());
}

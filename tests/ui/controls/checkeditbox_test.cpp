// The edit box check dialog's sample text and layout, and the clear failure
// of running it before dialogs exist.
#include "ui/controls/checkedit/checkeditbox.h"

#include <gtest/gtest.h>

#include <string>

TEST(CheckEditBoxTest, SampleLayoutAndTheMissingDialog)
{
    const std::string text = CheckEditSampleText().GetText();
    EXPECT_EQ(text.rfind("1. Hello World!!!\r\n2. ", 0), 0u);
    EXPECT_NE(text.find("\r\n28. Hello World!!!"), std::string::npos);
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 28u);
    EXPECT_NE(text.find("8. Hello World!!! Hello World!!!"), std::string::npos);

    const CheckEditLayout l = LayOutCheckEdit(500, 300, SIZE{80, 24}, SIZE{90, 26});
    EXPECT_EQ(l.cancel.right, 490);
    EXPECT_EQ(l.cancel.bottom, 295);
    EXPECT_EQ(l.ok.right, l.cancel.left - 5);
    EXPECT_EQ(l.ok.bottom, 295);
    EXPECT_EQ(l.edit.left, 4);
    EXPECT_EQ(l.edit.right, 496);
    EXPECT_EQ(l.edit.bottom - l.edit.top, 300 - 26 - 20);

    CString error;
    EXPECT_EQ(RunCheckEditBox(nullptr, &error), -1);
    EXPECT_FALSE(error.IsEmpty());
}

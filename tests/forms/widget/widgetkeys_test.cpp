// The panel's description keys through the description reader: contexts,
// the common keys by context, the panel keys, a Font inside a Cell, a cell
// that cannot be added, unknown keys and a text that does not parse.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/kernel/trynew.h"
#include "widget_testing.h"

namespace {

// Feeds small XML descriptions to a fresh panel and checks which fields of the panel and its cells
// they set. Most cases are table rows: the loop applies the row's description, then hands the
// panel to the row's check. The other two tests cover a cell that cannot be allocated, by sending
// the reader's calls by hand, and a malformed text. Throughout, the same key can mean different
// things at panel level and inside a cell, so the checks look at both the target and the place
// that must stay untouched.
struct Case {
    const char* name;
    const char* description;
    // A std::function rather than a plain function pointer, because the font case captures a
    // value. An ASSERT that fails inside a check leaves only that lambda, so the remaining rows
    // still run.
    std::function<void(CWidgetCtrl&)> check;
};

TEST(WidgetKeys, TableOfDescriptions)
{
    // The caption font of an untouched panel, copied out before the temporary goes away. The font
    // case compares against it, so the test does not depend on which default font the panel picks.
    const LOGFONTA plain = CWidgetCtrl().m_captionFont.m_logFont;
    const Case cases[] = {
        {"panel keys",
         "<W><Caption>Итоги дня</Caption><CaptionHeight>22</CaptionHeight><CaptionStyle>1</CaptionStyle>"
         "<Interval>3000</Interval><Dockable>N</Dockable><Closeable>Нет</Closeable><InfoWindow>Да</InfoWindow>"
         "<BorderCX>4</BorderCX><BorderCY>5</BorderCY><AutoSize>T</AutoSize></W>",
         [](CWidgetCtrl& w) {
             EXPECT_EQ(std::string(w.m_captionText.GetText()), "Итоги дня");
             EXPECT_EQ(w.m_captionHeight, 22);
             EXPECT_EQ(w.m_captionStyle, 1);
             EXPECT_EQ(w.m_interval, 3000);
             // Flags are read from several spellings: N and Нет give false here, Да and T give
             // true.
             EXPECT_FALSE(w.m_dockable);
             EXPECT_FALSE(w.m_closeable);
             EXPECT_TRUE(w.m_infoWindow);
             EXPECT_EQ(w.m_borderCX, 4);
             // Read through the current border, not the stored one, so the key has to reach the
             // value in use as well.
             EXPECT_EQ(w.m_curBorderCY, 5);
             EXPECT_TRUE(w.m_autoSize);
             EXPECT_EQ(w.GetCellCount(), 0);
         }},
        {"panel colours",
         "<W><ShadowColor>RGB(1,2,3)</ShadowColor><SelBkColor>RGB(4,5,6)</SelBkColor>"
         "<CellBackColor>RGB(7,8,9)</CellBackColor><CellForeColor>RGB(10,11,12)</CellForeColor>"
         "<BackColor>RGB(20,21,22)</BackColor><ForeColor>RGB(30,31,32)</ForeColor></W>",
         [](CWidgetCtrl& w) {
             // Shadow and selection colours land in numbered slots of the panel's colour table, as
             // do BackColor and ForeColor in slots 1 and 2. The two Cell colours go to fields of
             // their own instead.
             EXPECT_EQ(w.m_colors.GetColor(5), RGB(1, 2, 3));
             EXPECT_EQ(w.m_colors.GetColor(7), RGB(4, 5, 6));
             EXPECT_EQ(w.m_cellBackColor, static_cast<int32_t>(RGB(7, 8, 9)));
             EXPECT_EQ(w.m_cellForeColor, static_cast<int32_t>(RGB(10, 11, 12)));
             EXPECT_EQ(w.m_colors.GetColor(1), RGB(20, 21, 22));
             EXPECT_EQ(w.m_colors.GetColor(2), RGB(30, 31, 32));
         }},
        {"cells",
         "<W><Cell><Expression>=1+1</Expression><Command>x = 1</Command><CommandID>5</CommandID>"
         "<Interval>4</Interval><ForeColor>RGB(1,0,0)</ForeColor><BackColor>RGB(0,1,0)</BackColor>"
         "<ToolTip>tip</ToolTip><Visible>N</Visible><Enabled>N</Enabled><ImageNumber>3</ImageNumber></Cell>"
         "<Cell><Type>SEPARATOR</Type></Cell><Cell><CellType>BARCODE</CellType><CellInterval>9</CellInterval></Cell>"
         "<Cell><Type>TEXT</Type></Cell><Cell><Type>2</Type></Cell></W>",
         [](CWidgetCtrl& w) {
             // An ASSERT, since the lines below dereference cells 0 to 4 and must not run with
             // fewer.
             ASSERT_EQ(w.GetCellCount(), 5);
             CWidgetCell* c = w.GetCell(0);
             EXPECT_EQ(std::string(c->m_expression.GetText()), "=1+1");
             EXPECT_EQ(std::string(c->m_command.GetText()), "x = 1");
             EXPECT_EQ(c->m_commandId, 5);
             EXPECT_EQ(c->m_interval, 4);
             EXPECT_EQ(c->m_style.foreColor, static_cast<int32_t>(RGB(1, 0, 0)));
             EXPECT_EQ(c->m_style.backColor, static_cast<int32_t>(RGB(0, 1, 0)));
             EXPECT_STREQ(c->m_style.GetToolTip(), "tip");
             EXPECT_FALSE(c->m_visible);
             EXPECT_FALSE(c->m_enabled);
             EXPECT_EQ(c->m_style.image, 3);
             // The text was computed when the description was read.
             EXPECT_STREQ(c->GetTextValue(), "=1+1");  // no evaluator here
             EXPECT_EQ(w.GetCell(1)->GetContentKind(), kWidgetCellSeparator);
             EXPECT_EQ(w.GetCell(2)->GetContentKind(), kWidgetCellBarcode);
             // CellInterval fills the same field that Interval filled for cell 0, just as CellType
             // stands in for Type.
             EXPECT_EQ(w.GetCell(2)->m_interval, 9);
             // A stored TEXT means text (it used to count as the number 1).
             EXPECT_EQ(w.GetCell(3)->GetContentKind(), kWidgetCellText);
             // The type may also be given as a number: 2 selects the chart.
             EXPECT_EQ(w.GetCell(4)->GetContentKind(), kWidgetCellChart);
             // The panel kept its own colours.
             EXPECT_EQ(w.m_colors.GetColor(2), RGB(0, 0, 0));
             // Closing the last cell has to bring the context back to 0, the panel level.
             EXPECT_EQ(w.GetDescriptionContext(), 0);
         }},
        {"a font inside a cell changes that cell only",
         "<W><Cell><Font><FontName>DejaVu Serif</FontName><FontBold>1</FontBold><FontSize>12</FontSize></Font>"
         "<Expression>after the font</Expression></Cell><Cell/></W>",
         [plain](CWidgetCtrl& w) {
             ASSERT_EQ(w.GetCellCount(), 2);
             EXPECT_STREQ(w.GetCell(0)->m_style.font.lfFaceName, "DejaVu Serif");
             EXPECT_EQ(w.GetCell(0)->m_style.font.lfWeight, 700);
             // A negative lfHeight asks for a character height rather than a cell height; the size
             // 12 becomes 20 units here.
             EXPECT_EQ(w.GetCell(0)->m_style.font.lfHeight, -20);
             // Expression follows the closed Font, so leaving the font must return to the
             // enclosing cell. Falling back to panel level would drop this key.
             EXPECT_EQ(std::string(w.GetCell(0)->m_expression.GetText()), "after the font");
             EXPECT_STRNE(w.GetCell(1)->m_style.font.lfFaceName, "DejaVu Serif");
             EXPECT_STREQ(w.m_captionFont.m_logFont.lfFaceName, plain.lfFaceName);
             EXPECT_EQ(w.m_captionFont.m_logFont.lfWeight, plain.lfWeight);
         }},
        {"a font at panel level is the caption's",
         "<W><Font><FontName>DejaVu "
         "Serif</FontName><FontItalic>1</FontItalic></Font><Image><ImageNumber>4</ImageNumber>"
         "<ImageSet>2</ImageSet><Transparent>0</Transparent></Image></W>",
         [](CWidgetCtrl& w) {
             EXPECT_STREQ(w.m_captionFont.m_logFont.lfFaceName, "DejaVu Serif");
             EXPECT_EQ(w.m_captionFont.m_logFont.lfItalic, 1);
             // Outside a cell, the Image keys set the panel's defaults rather than the image of a
             // particular cell.
             EXPECT_EQ(w.m_imageDefault, 4);
             EXPECT_EQ(w.m_imageSetDefault, 2);
             EXPECT_EQ(w.m_transparentDefault, 0);
         }},
        {"cell keys outside a cell and panel keys inside one are ignored",
         "<W><Expression>=1</Expression><Command>x</Command><Cell><Caption>inner</Caption><Interval>3</Interval>"
         "</Cell><NoSuchKey>1</NoSuchKey><Caption></Caption></W>",
         [](CWidgetCtrl& w) {
             ASSERT_EQ(w.GetCellCount(), 1);
             EXPECT_TRUE(w.m_captionText.IsEmpty());
             // Interval is valid at both levels, and the context decides: inside the cell it sets
             // the cell's 3 and leaves the panel's interval at 0.
             EXPECT_EQ(w.GetCell(0)->m_interval, 3);
             EXPECT_EQ(w.m_interval, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each row, so that colours, cells or fonts from one description cannot
        // satisfy the next check.
        CWidgetCtrl w;
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") + c.description;
        EXPECT_TRUE(w.ApplyDescription(text.c_str(), 0));
        c.check(w);
    }
}

TEST(WidgetKeys, ACellThatCannotBeAddedLeavesTheKeysAtPanelLevel)
{
    CWidgetCtrl w;
    ASSERT_TRUE(w.BeginDescription(0));
    // These calls imitate the reader: 0 in the sixth argument opens an element, 1 delivers its
    // text and closes it.
    w.SetProperty(nullptr, nullptr, 0, "W", "", 0, nullptr);
    // Armed just before the cell opens and switched off right after, so the failure hits the cell
    // and not a later allocation by the panel or the test framework.
    FailNthAllocation(0);
    w.SetProperty(nullptr, nullptr, 0, "Cell", "", 0, nullptr);
    FailNthAllocation(-1);
    EXPECT_EQ(w.GetCellCount(), 0);
    EXPECT_EQ(w.GetDescriptionContext(), 0);
    // With no cell open, the context is still the panel's, so this text becomes the panel caption.
    // Expression on the next line is a cell key and has no effect there.
    w.SetProperty(nullptr, nullptr, 0, "Caption", "from the cell", 1, nullptr);
    w.SetProperty(nullptr, nullptr, 0, "Expression", "=1", 1, nullptr);
    // The end of a cell that never came into being must be harmless: EndDescription still succeeds
    // and no cell appears.
    w.SetProperty(nullptr, nullptr, 0, "Cell", "", 1, nullptr);
    ASSERT_TRUE(w.EndDescription(0));
    EXPECT_EQ(std::string(w.m_captionText.GetText()), "from the cell");
    EXPECT_EQ(w.GetCellCount(), 0);
}

TEST(WidgetKeys, ATextThatDoesNotParseReturnsFalse)
{
    CWidgetCtrl w;
    // Cell is still open when W closes, which is the parse error. Caption was applied as soon as
    // it was read, and the failure does not roll it back.
    EXPECT_FALSE(w.ApplyDescription("<W><Caption>A</Caption><Cell></W>", 0));
    // What was read before stays; nothing further happens.
    EXPECT_EQ(std::string(w.m_captionText.GetText()), "A");
    // The same panel takes a new description after the failure. Had the unfinished cell's context
    // survived, Caption would be ignored as a panel key inside a cell and the text would stay A.
    EXPECT_TRUE(w.ApplyDescription("<W><Caption>B</Caption></W>", 0));
    EXPECT_EQ(std::string(w.m_captionText.GetText()), "B");
}

}  // namespace

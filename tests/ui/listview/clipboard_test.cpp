// Clipboard forms of the grid: the private cell block byte for byte, plain
// text, "HTML Format", pasting through the clipboard, and foreign blocks
// that must be refused without reading past them.
#include <gtest/gtest.h>

#include <cstring>

#include "fakeview.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/winuser.h"

namespace {

// Checks the clipboard forms of a cell selection in both directions. One side fills a FakeView,
// builds the private block, the text or the HTML and compares bytes and offsets; the other feeds
// blocks to PasteCellBlock or Paste and inspects the cells that result. OneCellBlock composes
// blocks by hand with Put32, so a test can damage a single field, while Get32 reads fields of a
// built block at any offset, aligned or not. Pasted cells are found through the selection, as
// pasting selects them.
uint32_t Get32(const std::string& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void Put32(std::string& b, uint32_t v)
{
    b.append(reinterpret_cast<const char*>(&v), 4);
}

// A block with no fonts or colours and one cell record.
std::string OneCellBlock(uint32_t format, uint32_t colorsA, uint32_t flags, const char* text, uint8_t type = 2)
{
    // Three counts come first: fonts, colours and cells. The record is a type byte, zero-ended
    // text and eight words: format, two colour words, flags, left, top, width and height packed in
    // one word, and the number of link items. With the text "x" that is 12 + 3 + 32 = 47 bytes.
    std::string b;
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 1);
    b += static_cast<char>(type);
    b += text;
    b += '\0';
    for (uint32_t w : {format, colorsA, 0xFF000000u, flags, 100u, 200u, (300u << 16) | 400u, 0u})
        Put32(b, w);
    return b;
}

// Gives the whole memory block, including the ending zero and any padding after it, so callers
// compare through c_str() or search in it. Empty when the clipboard cannot be opened or lacks the
// format.
std::string ClipboardText(UINT format)
{
    std::string out;
    if (!OpenClipboard(nullptr))
        return out;
    if (HANDLE h = GetClipboardData(format)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        out.assign(p, GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

}  // namespace

TEST(ListViewClipboard, CellBlockByteForByte)
{
    FakeView v;
    for (int i = 0; i < 3; ++i) {
        const CellId id = v.Add(0, i * 500 + 1000, 100, i * 500 + 1100);
        CGFontInfo font;
        font.Set("Arial", 10 + i, false, false, false, false, -1);
        v.SetCellFont(id, font);
    }
    // Never selected; it is there to add a second colour beside black. The block carries the
    // document's full font and colour tables, even though the copied cell uses none of these
    // entries.
    const CellId dummy = v.Add(5000, 5000, 5100, 5100);
    v.SetCellColor(dummy, 4, RGB(10, 20, 30));
    ASSERT_EQ(v.Doc().m_fontCount, 4);
    ASSERT_EQ(v.Doc().m_colorCount, 2);
    const CellId id = v.Add(200, 300, 1200, 800);
    v.SetCellIntValue(id, 42, false);
    v.SelectCell(id, false, true);
    size_t blockSize = 0;
    const std::string b = v.BuildCellClipBlock(&blockSize);
    // 12 bytes of counts, 4 fonts of 68, 2 colours of 4, and a record of 1 + 3 + 32 make 328.
    ASSERT_EQ(b.size(), 328u);
    EXPECT_EQ(blockSize, 333u);
    EXPECT_EQ(Get32(b, 0), 4u);
    EXPECT_EQ(Get32(b, 4), 2u);
    EXPECT_EQ(Get32(b, 8), 1u);
    // Skips the counts and font 0; the face name starts 28 bytes into a font entry and the point
    // size follows at 60.
    EXPECT_EQ(std::string(b.data() + 12 + 68 + 28, 5), "Arial");  // face of font 1
    EXPECT_EQ(Get32(b, 12 + 68 + 60), 10u);                       // its point size
    EXPECT_EQ(Get32(b, 12 + 272), 0u);                            // black
    EXPECT_EQ(Get32(b, 12 + 276), static_cast<uint32_t>(RGB(10, 20, 30)));
    const size_t cell = 12 + 272 + 8;
    // Type 1 is an integer, and its value travels as text: 42 and a zero, which puts the first
    // word at cell + 4.
    EXPECT_EQ(b[cell], 1);
    EXPECT_EQ(std::string(b.data() + cell + 1, 3), std::string("42\0", 3));
    // The cell is selected while the block is built, yet the copy must not carry that state along.
    EXPECT_EQ(Get32(b, cell + 4) & 1u, 0u);  // the selection bit is cleared
    EXPECT_EQ(Get32(b, cell + 20), 200u);
    EXPECT_EQ(Get32(b, cell + 24), 300u);
    EXPECT_EQ(Get32(b, cell + 28), (1000u << 16) | 500u);
    EXPECT_EQ(Get32(b, cell + 32), 0u);
}

// The text of a selection is its rows, the cells of a row tab-separated:
// no lines for the document above it or for the space between its rows.
TEST(ListViewClipboard, PlainTextIsTheSelectedRowsOnly)
{
    FakeView v;
    const CellId a = v.Add(0, 5000, 1000, 5100), b = v.Add(1000, 5000, 2000, 5100), c = v.Add(2000, 5000, 3000, 5100);
    const CellId d = v.Add(0, 5400, 1000, 5500), e = v.Add(1000, 5400, 2000, 5500);
    v.SetCellText(a, "один\r\nдва", false);
    v.SetCellText(c, "три", false);
    v.SetCellText(d, "4", false);
    v.SetCellText(e, "5", false);
    for (CellId id : {a, b, c, d, e})
        v.SelectCell(id, false, true);
    // The carriage return and the line feed inside a cell each become a space, hence two. The
    // empty cell b keeps its place between two tabs, so the columns stay aligned.
    EXPECT_EQ(v.BuildClipboardText(), "один  два\t\tтри\r\n4\t5\r\n");
}

TEST(ListViewClipboard, HtmlFormatHeaderOffsets)
{
    const std::string fragment = "<table><tr><td>Итого</td></tr></table>";
    const std::string text = MakeClipboardHtml(fragment);
    EXPECT_EQ(text.rfind("Version:1.0\nStartHTML:0000000101\nEndHTML:", 0), 0u);
    // Adding 14 skips the label itself, and the offset that follows is ten digits wide. The other
    // two labels are 12 and 8 characters long.
    const size_t f = std::stoul(text.substr(text.find("StartFragment:") + 14, 10));
    const size_t g = std::stoul(text.substr(text.find("EndFragment:") + 12, 10));
    const size_t e = std::stoul(text.substr(text.find("EndHTML:") + 8, 10));
    // Offsets count bytes of the UTF-8 text, where a Cyrillic letter takes two, so the fragment is
    // converted before comparing.
    EXPECT_EQ(text.substr(f, g - f), Cp1251ToUtf8(fragment));
    EXPECT_EQ(e, text.size());
    EXPECT_EQ(text.substr(101, 7), "<html x");
    EXPECT_NE(text.find("<meta name=Generator content=\"Blankovar 2\">\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 35), "<!--EndFragment -->\n</BODY>\n</HTML>");
}

TEST(ListViewClipboard, CopyAndPasteThroughTheClipboard)
{
    FakeView source;
    const CellId a = source.Add(1000, 1000, 2000, 1500), b = source.Add(2000, 1000, 3000, 1500);
    source.SetCellText(a, "текст", false);
    source.SetCellDoubleValue(b, 2.5, false);
    source.SetCellColor(b, 4, RGB(1, 2, 3));
    CGFontInfo font;
    font.Set("Arial", 14, true, false, false, false, -1);
    source.SetCellFont(a, font);
    source.GetCell(a)->AddExtItem(2, "first", "second", "third", "fourth");
    source.SelectCell(a, false, true);
    source.SelectCell(b, false, true);
    ASSERT_TRUE(source.CopyToClipboard());
    // The clipboard copy may be longer than the text, so c_str() cuts it at its first zero.
    EXPECT_EQ(ClipboardText(CF_TEXT).c_str(), source.BuildClipboardText());
    const std::string html = ClipboardText(RegisterClipboardFormatA("HTML Format"));
    EXPECT_NE(html.find(Cp1251ToUtf8("x:str=\"текст\"")), std::string::npos) << html;

    FakeView target;
    // With no grid step the paste is neither shifted nor snapped, which allows exact positions
    // below.
    target.Doc().m_gridStep = 0;
    ASSERT_TRUE(target.Paste());
    ASSERT_EQ(target.GetSelectionCount(), 2);
    const CellId pa = target.GetSelected(0), pb = target.GetSelected(1);
    EXPECT_EQ(target.Rect(pa).left, 1000);  // no grid: exactly where it was
    EXPECT_STREQ(static_cast<const char*>(target.GetCellValueNode(pa)->data), "текст");
    EXPECT_EQ(target.GetCellValueNode(pb)->type, CBTreeNode::kDouble);
    // Looked up through the target's own table, since the index a colour gets there need not match
    // the source's.
    EXPECT_EQ(target.Doc().m_colors[target.GetCell(pb)->GetColorIndex(4)].color, RGB(1, 2, 3));
    EXPECT_EQ(target.GetCell(pa)->GetColorIndex(4), 255);  // no background: none pasted
    EXPECT_EQ(target.Doc().m_fonts[target.GetCellFontIndex(pa)].font->m_points, 14);
    const CCellExtItem* item = target.GetCell(pa)->GetExtItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, 2);
    EXPECT_EQ(std::string(item->text[0]), "first");
    EXPECT_EQ(std::string(item->text[3]), "fourth");

    FakeView snapped;  // with a grid step: 10 pixels on, snapped
    ASSERT_TRUE(snapped.Paste());
    // MulDiv rounds to the nearest whole number: 10 * 2540 / 120 is 211.67, so 212 is added and
    // 1212 is then snapped.
    EXPECT_EQ(snapped.Rect(snapped.GetSelected(0)).left, snapped.SnapToGrid(1000 + MulDiv(10, 2540, 120)));
}

TEST(ListViewClipboard, PasteTypes)
{
    FakeView v;
    v.Doc().m_gridStep = 0;
    // Two equal temporary blocks supply the pointer and the size; both live until the whole
    // statement ends, so the pointer stays valid during the call.
    EXPECT_EQ(v.PasteCellBlock(reinterpret_cast<const uint8_t*>(OneCellBlock(0, 0xFFFFFFFF, 0, "Истина", 5).data()),
                               OneCellBlock(0, 0xFFFFFFFF, 0, "Истина", 5).size(), 0, 0),
              1);
    const CellId logical = v.GetSelected(0);
    // Type 5 is a logical value: its word for true is stored as the integer 1.
    EXPECT_EQ(*static_cast<const int32_t*>(v.GetCellValueNode(logical)->data), 1);
    // Type 6 carries a date, which arrives as a text value. The earlier pasted cell stays
    // selected, so this one is entry 1 of the selection.
    const std::string date = OneCellBlock(0, 0xFFFFFFFF, 0, "01.03.1900", 6);
    EXPECT_EQ(v.PasteCellBlock(reinterpret_cast<const uint8_t*>(date.data()), date.size(), 0, 0), 1);
    EXPECT_EQ(v.GetCellValueNode(v.GetSelected(1))->type, CBTreeNode::kText);
}

TEST(ListViewClipboard, ForeignBlocksAreChecked)
{
    const std::string good = OneCellBlock(0, 0xFFFFFFFF, 0, "x");
    std::string badCounts = good;
    badCounts[0] = 65;  // 65 fonts: more than a grid can hold
    std::string hugeCount = good;
    // The highest byte of the little-endian font count, which makes it 0x7F000000.
    hugeCount[3] = 0x7F;                            // F far beyond the block
    // 12 bytes of counts, the type byte and the letter: the cut falls just before the ending zero.
    std::string unterminated = good.substr(0, 14);  // text without its zero
    // Removes the link count and half of the word holding width and height.
    std::string cutRecord = good.substr(0, good.size() - 6);
    std::string linksPast = good;
    linksPast[linksPast.size() - 4] = 3;  // three link items that are not there
    std::string manyCells = good;
    manyCells[8] = 100;  // N = 100 with one record present
    // A bad header or table gives -1 and nothing is pasted. Otherwise the answer is the number of
    // whole records read before the first broken one, so a count of 100 with one record gives 1.
    const struct {
        const char* name;
        std::string block;
        int32_t pasted;
    } cases[] = {
        {"short header", std::string("\1\0\0", 3), -1},
        {"fonts beyond limit", badCounts, -1},
        {"fonts beyond block", hugeCount, -1},
        {"unterminated text", unterminated, 0},
        {"cut record", cutRecord, 0},
        {"link items past end", linksPast, 0},
        {"more cells than records", manyCells, 1},
        {"good", good, 1},
    };
    for (const auto& c : cases) {
        FakeView v;
        // Copy into an exact-size heap block so that a read past it is seen
        // by the sanitizers.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.block.size()]);
        std::memcpy(exact.get(), c.block.data(), c.block.size());
        EXPECT_EQ(v.PasteCellBlock(exact.get(), c.block.size(), 0, 0), c.pasted) << c.name;
    }
    // Indexes outside the block's tables: font 0 and no colour; the stored
    // link-list flag is not trusted.
    const std::string indexes = OneCellBlock(9u << 1, 0x00070605u, CCell::kFlagExtList, "y");
    FakeView v;
    ASSERT_EQ(v.PasteCellBlock(reinterpret_cast<const uint8_t*>(indexes.data()), indexes.size(), 0, 0), 1);
    const CCell* cell = v.GetCell(v.GetSelected(0));
    EXPECT_EQ(cell->GetFontIndex(), 0);
    for (int slot : {0, 4, 5})
        EXPECT_EQ(cell->GetColorIndex(slot), 255) << slot;
    // The list must come from the items actually read, and here there are none.
    EXPECT_EQ(cell->GetExtList(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(cell->GetContent()->data), "y");
}

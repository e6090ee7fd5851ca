// Markup of cell texts and their layout: runs and their attributes,
// wrapping, alignment, justified lines, tab stops, the picture's place
// and the size a cell needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell_fixture.h"
#include "ui/controls/cells/celltext.h"

namespace {

// Lays out one text for a test and keeps the resulting runs to be checked by index. The
// constructor selects the fixture's font into a canvas of its own and stores the outcome of
// CellLayoutText in ok, runs, widest and total. The font stays selected until destruction, so
// Width measures with the same font as the layout.
struct Layout {
    Layout(PaintFixture& f, const std::string& text, CellTextRect r, int32_t alignment, RECT picture = RECT{})
        : canvas(400, 200),
          rect(r)
    {
        font = CreateFontIndirectA(&f.font.m_logFont);
        old = SelectObject(canvas.dc, font);
        ok = CellLayoutText(canvas.dc, &rect, &picture, text.c_str(), &f.info, alignment, &runs, &widest, &total);
    }
    // The old font goes back into the DC before DeleteObject, because a font must not be deleted
    // while it is selected. The canvas is a member, so its DC outlives this body.
    ~Layout()
    {
        FreeCellTextRuns(&runs);
        SelectObject(canvas.dc, old);
        DeleteObject(font);
    }
    // There is no bounds check: a test must know runs.count before it indexes.
    const CCellTextRun& operator[](int i) const { return *runs.runs[i]; }
    std::string Text(int i) const { return std::string(runs.runs[i]->text, runs.runs[i]->length); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < runs.count; ++i)
            out.push_back(Text(i));
        return out;
    }
    // Trailing blanks count here, as they do in a run that keeps the blanks after its word.
    int Width(const std::string& text) const
    {
        SIZE s{};
        GetTextExtentPoint32A(canvas.dc, text.c_str(), static_cast<int>(text.size()), &s);
        return s.cx;
    }
    Canvas canvas;
    CellTextRect rect;
    HFONT font;
    HGDIOBJ old;
    CCellTextRuns runs;
    int32_t widest = 0, total = 0;
    bool ok = false;
};

// Takes a width and a height, not a right and bottom edge.
CellTextRect Rect(int l, int t, int w, int h)
{
    return CellTextRect{l, t, w, h};
}

}  // namespace

// Both readers take the address of the text pointer and move it past what they used. A number eats
// the comma after it but leaves a closing bracket for the caller, and it keeps only the low byte:
// 300 - 256 = 44.
TEST(CellMarkup, NumbersAndTags)
{
    struct NumberCase {
        const char* text;
        int32_t value;
        const char* rest;
    } numbers[] = {
        {"  12 , x", 12, " x"}, {"300)", 44, ")"}, {"0x14)", 20, ")"}, {"0XfF", 255, ""}, {"1a", 27, ""}, {")", 0, ")"},
    };
    for (const NumberCase& c : numbers) {
        const char* p = c.text;
        EXPECT_EQ(CellMarkupReadNumber(&p), c.value) << c.text;
        EXPECT_STREQ(p, c.rest) << c.text;
    }

    CellMarkupTag tag;
    // Blanks are allowed between arguments and before the closing mark; the pointer ends just
    // behind the brace.
    const char* p = "{\\forecolor(255, 0,0) \\}rest";
    EXPECT_EQ(CellMarkupReadTag(&p, &tag), kTagForeColor);
    EXPECT_EQ(tag.colour, RGB(255, 0, 0));
    EXPECT_STREQ(p, "rest");
    p = "{\\backcolor(1,2,3)\\}";
    EXPECT_EQ(CellMarkupReadTag(&p, &tag), kTagBackColor);
    EXPECT_EQ(tag.colour, RGB(1, 2, 3));
    p = "{\\font( 'Times New Roman' ,12,1,0,1,1,9)\\}x";
    EXPECT_EQ(CellMarkupReadTag(&p, &tag), kTagFont);
    EXPECT_STREQ(tag.fontName, "Times New Roman");
    EXPECT_EQ(tag.size, 12);
    EXPECT_EQ(tag.bold, 1);
    EXPECT_EQ(tag.italic, 0);
    EXPECT_EQ(tag.strikeOut, 1);
    EXPECT_STREQ(p, "x");
    // Arguments left out come back as -1, which keeps them apart from an explicit 0.
    p = "{\\font(Arial)\\}";
    EXPECT_EQ(CellMarkupReadTag(&p, &tag), kTagFont);
    EXPECT_EQ(tag.size, -1);
    EXPECT_EQ(tag.bold, -1);
    p = "{\\tabsize(7)\\}";
    EXPECT_EQ(CellMarkupReadTag(&p, &tag), kTagTabSize);
    EXPECT_EQ(tag.tabWidth, 7);
    // An unknown name, a capital letter, missing backslashes or a lone brace make no tag.
    for (const char* notTag : {"{\\colour(1,2,3)\\}", "{\\Forecolor(1,2,3)\\}", "{forecolor(1,2,3)}", "{"}) {
        p = notTag;
        EXPECT_EQ(CellMarkupReadTag(&p, &tag), kTagNone) << notTag;
        // Compares addresses, not characters: the pointer must not have moved, so the caller can
        // take the brace as plain text.
        EXPECT_EQ(p, notTag);
    }
}

// A tag closes the run before it, even an empty one, and its own characters appear in no run. That
// is why a text that starts with a tag has an empty run at index 0 and its first word at index 1.
TEST(CellMarkup, RunsCarryTheirAttributes)
{
    PaintFixture f;
    {
        Layout l(f, "A{\\forecolor(255,0,0)\\}B", Rect(0, 0, 300, 50), 5);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.Texts(), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(l[0].textColor, RGB(0, 0, 0));
        EXPECT_EQ(l[1].textColor, RGB(255, 0, 0));
    }
    {
        Layout l(f, "{\\forecolor(300,0,0)\\}B", Rect(0, 0, 300, 50), 5);
        EXPECT_EQ(l.Texts(), (std::vector<std::string>{"", "B"}));
        EXPECT_EQ(l[1].textColor, RGB(44, 0, 0));
    }
    {
        Layout l(f, "{\\font(Courier New)\\}x {\\font(,14)\\}y {\\font(Arial,0,1)\\}z", Rect(0, 0, 300, 50), 5);
        // Three words plus the empty run that each tag closes: "", "x ", "", "y ", "", "z". Run 4
        // is the empty one before the last tag, so it still shows Courier New at size 14.
        ASSERT_EQ(l.runs.count, 6);
        EXPECT_STREQ(l[1].fontName, "Courier New");
        EXPECT_TRUE(l[1].fontChanged);
        EXPECT_FALSE(l[2].fontChanged);
        EXPECT_STREQ(l[4].fontName, "Courier New");  // an empty name keeps the face
        EXPECT_EQ(l[4].fontSize, 14);
        EXPECT_EQ(l[5].fontSize, 14);  // a size of 0 keeps the size
        EXPECT_TRUE(l[5].bold);
        EXPECT_GT(l[4].height, l[1].height);
    }
    {
        Layout l(f, "{\\tabsize(0x14)\\}\tx {\\colour(1,2,3)\\}", Rect(0, 0, 300, 50), 5);
        // A tab is a run of its own, and the unknown tag stays in the text as a word.
        EXPECT_EQ(l.Texts(), (std::vector<std::string>{"", "\t", "x ", "{\\colour(1,2,3)\\}"}));
        EXPECT_EQ(l[1].tabWidth, 20);
    }
    {
        // Blanks and line feeds stay with their word; a carriage return
        // ends the line and is dropped with the line feed after it.
        Layout l(f, "one \x0B two\r\n\r\nthree", Rect(0, 0, 300, 90), 5);
        EXPECT_EQ(l.Texts(), (std::vector<std::string>{"one \x0B ", "two", "", "three"}));
        EXPECT_TRUE(l[1].lineBreakAfter);
        EXPECT_TRUE(l[2].lineBreakAfter);
        EXPECT_EQ(l[3].line, 2);
        EXPECT_EQ(l.total, 3 * l[3].height);
    }
}

TEST(CellLayout, WrappingAndAlignment)
{
    PaintFixture f;
    {
        // A word wider than the cell that starts a line sits alone on it and
        // is not counted in the widest line; the next word starts the next.
        Layout probe(f, "", Rect(0, 0, 1, 1), 5);
        // An empty layout serves only to measure words. The cell is then made 5 units narrower
        // than the long word with its blank, so that word cannot share a line.
        const int wide = probe.Width("Wwwwwwwwwwwwww "), word = probe.Width("ab ");
        Layout l(f, "Wwwwwwwwwwwwww ab cd", Rect(0, 0, wide - 5, 100), 5);
        ASSERT_EQ(l.runs.count, 3);
        EXPECT_EQ(l[0].line, 0);
        EXPECT_EQ(l[1].line, 1);
        EXPECT_EQ(l[2].line, 1);
        EXPECT_EQ(l.widest, word + probe.Width("cd"));
        EXPECT_EQ(l.total, 2 * l[0].height);
        // After another word it moves to the next line.
        Layout after(f, "ab Wwwwwwwwwwwwww cd", Rect(0, 0, wide - 5, 100), 5);
        EXPECT_EQ(after[1].line, 1);
        EXPECT_EQ(after[2].line, 2);
    }
    {
        // Right alignment: 2 units from the right edge; centred vertically.
        Layout l(f, "abc", Rect(10, 20, 200, 60), 2);
        // With a left edge of 10 and a width of 200 the right edge is 210, so the run ends at 208.
        EXPECT_EQ(l[0].x, 10 + 200 - l[0].width - 2);
        EXPECT_EQ(l[0].y, 20 + (60 - l[0].height) / 2);
        Layout centre(f, "abc", Rect(10, 20, 200, 60), 4);  // bottom centre
        EXPECT_EQ(centre[0].x, 10 + (200 - centre[0].width) / 2);
        EXPECT_EQ(centre[0].y, 20 + 60 - centre[0].height);
    }
    {
        // Justified: the words spread so the last ends at the right edge.
        Layout l(f, "one two three", Rect(5, 0, 300, 40), 10);
        ASSERT_EQ(l.runs.count, 3);
        EXPECT_EQ(l[0].x, 5);
        EXPECT_NEAR(l[2].x + l[2].width, 305, 2);
        // The width of a run includes its trailing blank, so a gap beyond it is space added by
        // justifying.
        EXPECT_GT(l[1].x, l[0].x + l[0].width);
        // A line that ends with a carriage return stays left-aligned.
        Layout broken(f, "one two\r\nthree four", Rect(5, 0, 300, 40), 10);
        EXPECT_EQ(broken[1].x, 5 + broken[0].width);
        // The last line of the text has no carriage return and is spread too.
        EXPECT_NEAR(broken[3].x + broken[3].width, 305, 2);
    }
}

// Stops lie at multiples of the tab width from device x = 0, not from the cell's left edge. From x
// = 15 the first stop is 40, so that tab is 25 units wide.
TEST(CellLayout, TabStopsCountFromTheDeviceOrigin)
{
    PaintFixture f;
    {
        Layout l(f, "\tX", Rect(15, 0, 300, 40), 5);
        EXPECT_EQ(l[0].width, 40 - 15);
        EXPECT_EQ(l[1].x, 40);
        Layout two(f, "ab\t\tX", Rect(15, 0, 300, 40), 5);
        EXPECT_EQ(two[2].x, 80);  // the second stop after x = 15 + width("ab")
    }
    {
        // A tab width of 0 gives tabs of no width (never a modulo by 0).
        Layout l(f, "{\\tabsize(0)\\}\t\tX", Rect(15, 0, 300, 40), 5);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l[1].width, 0);
        // Run 0 is the empty one before the tag, so run 2 is the second tab, still at the left
        // edge.
        EXPECT_EQ(l[2].x, 15);
    }
}

// A picture 20 wide and 10 high takes 24 units across or 12 down, which leaves 100 - 24 = 76 or 50
// - 12 = 38 for the text. Codes 1, 5 and 11 also move the text 24 to the right, codes 0 and 3 move
// it 12 down, and code 32 leaves the rectangle whole.
TEST(CellLayout, ThePictureTakesItsPlace)
{
    const RECT picture{0, 0, 20, 10};  // relative to the cell
    struct Case {
        int32_t alignment;
        CellTextRect expected;
    } cases[] = {
        {0, {0, 12, 100, 38}}, {3, {0, 12, 100, 38}}, {4, {0, 0, 100, 38}}, {2, {0, 0, 76, 50}},
        {8, {0, 0, 76, 50}},   {5, {24, 0, 76, 38}},  {7, {0, 0, 76, 38}},  {1, {24, 0, 76, 50}},
        {11, {24, 0, 76, 50}}, {32, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        // ShrinkForImage changes the rectangle in place, so each case starts with a fresh one.
        CellTextRect r{0, 0, 100, 50};
        CCell::ShrinkForImage(&r, &picture, c.alignment);
        EXPECT_EQ(r.left, c.expected.left) << c.alignment;
        EXPECT_EQ(r.top, c.expected.top) << c.alignment;
        EXPECT_EQ(r.width, c.expected.width) << c.alignment;
        EXPECT_EQ(r.height, c.expected.height) << c.alignment;
    }
    CellTextRect r{0, 0, 100, 50};
    // No width but a height of 25: such a picture takes no room, though code 1 would otherwise
    // narrow the text.
    const RECT empty{5, 5, 5, 30};
    CCell::ShrinkForImage(&r, &empty, 1);
    EXPECT_EQ(r.width, 100);
}

TEST(CellLayout, MeasureAndCalcSize)
{
    PaintFixture f;
    Canvas canvas(10, 10);
    TextValue value("alpha beta");
    CCell cell;
    cell.SetAlignment(1);
    f.At(0, 0, 300, 40);
    EXPECT_EQ(cell.MeasureText(canvas.dc, nullptr, nullptr, &f.info).cx, 0);  // no text
    cell.SetContent(&value.node);
    const RECT rect{0, 0, 300, 40};
    const SIZE measured = cell.MeasureText(canvas.dc, &rect, nullptr, &f.info);
    // Lower bounds only, since the exact size depends on the font.
    EXPECT_GT(measured.cx, 30);
    EXPECT_GT(measured.cy, 8);
    EXPECT_EQ(cell.CalcSize(canvas.dc, &f.info).cx, measured.cx);
    // A separator asks for the full width of the paint info and a fixed height of 9; a barcode
    // takes the height of 40 set by At.
    cell.SetContentKind(kCellSeparator);
    EXPECT_EQ(cell.CalcSize(canvas.dc, &f.info).cy, 9);
    EXPECT_EQ(cell.CalcSize(canvas.dc, &f.info).cx, 300);
    cell.SetContentKind(kCellBarcode);
    EXPECT_EQ(cell.CalcSize(canvas.dc, &f.info).cy, 40);
    // The text value is still set, yet this kind asks for no width.
    cell.SetContentKind(5);
    EXPECT_EQ(cell.CalcSize(canvas.dc, &f.info).cx, 0);
}

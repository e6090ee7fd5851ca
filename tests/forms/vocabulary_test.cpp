// The words of form descriptions, table by table; the keys every control
// understands; the automation texts and the cell style record.
#include "forms/vocabulary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/automationtext.h"
#include "forms/cellstyle.h"

namespace {

// Checks the lookups that turn words of a form description into numbers, and the small records
// those numbers end up in. Most cases sit in tables of input and expected result, so a new word
// needs one more row. The word parsers are tried alone first; ParseCommonControlProperty is then
// checked twice, once for the code it reports per key and once for the field it fills in a
// DescriptionRecord. The last two tests stand apart: error texts with BSTR conversion, and
// CellStyle with the tooltip text it owns.
TEST(FormsWords, ControlTypesWholeWordsAnyCase)
{
    const struct {
        const char* word;
        int32_t code;
    } kCases[] = {
        {"BUTTON", 1},     {"textbox", 2},  {"ListBox", 3},      {"combobox", 4},       {"LABEL", 5}, {"static", 5},
        {"GroupBox", 6},   {"shape", 6},    {"TreeView", 7},     {"PageFrame", 8},      {"tab", 8},   {"Grid", 9},
        {"SciLexer", 10},  {"widget", 11},  {"Image", 12},       {"FormSeparator", 13}, {"form", 14}, {"EditBox", 15},
        {"SelectBox", 16}, {"Spinner", 17}, {"ProgressBar", 18}, {" grid ", 9}};
    for (const auto& c : kCases) {
        int32_t code = -1;
        EXPECT_TRUE(ControlTypeFromName(c.word, &code)) << c.word;
        EXPECT_EQ(code, c.code) << c.word;
    }
    for (const char* bad : {"GRIDS", "BUTTONX", "", "GR", "TEXT BOX"}) {
        int32_t code = 77;
        EXPECT_FALSE(ControlTypeFromName(bad, &code)) << bad;
        EXPECT_EQ(code, 77);
    }
    EXPECT_FALSE(ControlTypeFromName(nullptr, nullptr));
}

// Each known name adds its bits to the result: fixed_left gives 0x2 and relative_width 0x10,
// together 0x12. The separator may be a comma, bar, blank or semicolon. The text "5" is taken as
// the bits themselves, while "0 fixed_left" still gives 0x2, so a leading zero does not end the
// search for names. Part matches such as FIXED_LEFTX add nothing.
TEST(FormsWords, AnchorsWithAndWithoutUnderscoreOrAsNumber)
{
    const struct {
        const char* text;
        uint32_t bits;
    } kCases[] = {
        {"fixed_left, relative_width", 0x12},
        {"FIXEDWIDTH", 0x1},
        {"ABSOLUTE_WIDTH|AbsoluteLeft", 0xC},
        {"FIXED_HEIGHT FIXEDTOP", 0xC0},
        {"absolute_height;absolutetop", 0x300},
        {"RELATIVE_HEIGHT, RELATIVETOP, relative_left", 0xC20},
        {"5", 5},
        {"0 fixed_left", 0x2},
        {"FIXED_LEFTX", 0},
        {"", 0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(AnchorFromNames(c.text), c.bits) << c.text;
}

// An unknown or empty word gives 0, the same code as CenterCenter, so a caller cannot tell a
// typing error from a centred cell. LEFTX gives 0 and not 1, which shows that a known beginning is
// not enough.
TEST(FormsWords, AlignmentWordsWithTheCentreSpellings)
{
    const struct {
        const char* word;
        int32_t code;
    } kCases[] = {{"CenterCenter", 0}, {"CENTRECENTRE", 0},
                  {"Left", 1},         {"LeftCentre", 1},
                  {"LEFTCENTER", 1},   {"right", 2},
                  {"RightCentre", 2},  {"CenterTop", 3},
                  {"CentreTop", 3},    {"CENTERBOTTOM", 4},
                  {"LeftTop", 5},      {"LeftBottom", 6},
                  {"RightTop", 7},     {"RightBottom", 8},
                  {"WidthTop", 9},     {"WidthCentre", 10},
                  {"WidthBottom", 11}, {"TOP", 4},
                  {"Bottom", 8},       {"LEFTX", 0},
                  {"nowhere", 0},      {"", 0}};
    for (const auto& c : kCases)
        EXPECT_EQ(AlignmentFromName(c.word), c.code) << c.word;
}

TEST(FormsWords, SourceKinds)
{
    // Kinds are bits and can be joined: two words here give 0xC, two others 0x82. As with the
    // anchors, a longer word such as LISTS matches nothing and leaves 0.
    EXPECT_EQ(SourceTypeFromName("QUERY,EDIT"), 0xCu);
    EXPECT_EQ(SourceTypeFromName("tree"), 0x10u);
    EXPECT_EQ(SourceTypeFromName("SPR Dictionary"), 0x1u);
    EXPECT_EQ(SourceTypeFromName("LIST;EVALUATE"), 0x82u);
    EXPECT_EQ(SourceTypeFromName("LISTS"), 0u);
}

// Words are applied from left to right, and some clear what an earlier one set. BORDER DLGFRAME
// leaves only 0x400000 and DLGFRAME BORDER only 0x800000, whereas CAPTION carries both bits.
// POPUPWINDOW after CHILD DLGFRAME drops both earlier bits and leaves 0x80880000. Unknown words
// are skipped without stopping the rest, and one list may feed both the style and the extended
// style.
TEST(FormsWords, WindowStyleWordsInOrder)
{
    const struct {
        const char* text;
        uint32_t style;
        uint32_t exStyle;
    } kCases[] = {
        {"CHILD, VISIBLE, TABSTOP", 0x50010000, 0},
        {"childwindow clipchildren clipsiblings", 0x46000000, 0},
        {"CAPTION SYSMENU", 0xC80000, 0},
        {"BORDER DLGFRAME", 0x400000, 0},
        {"DLGFRAME BORDER", 0x800000, 0},
        {"DISABLED GROUP HSCROLL VSCROLL", 0x08320000, 0},
        {"ICONIC MAXIMIZE", 0x21000000, 0},
        {"MINIMIZE MAXIMIZEBOX MINIMIZEBOX", 0x20030000, 0},
        {"OVERLAPPED TILED", 0, 0},
        {"OVERLAPPEDWINDOW", 0xCF0000, 0},
        {"TILEDWINDOW", 0xCF0000, 0},
        {"SIZEBOX", 0x40000, 0},
        {"THICKFRAME", 0x40000, 0},
        {"CHILD POPUP", 0x80000000, 0},
        {"CHILD DLGFRAME POPUPWINDOW", 0x80880000, 0},
        {"TOPMOST|TOOLWINDOW", 0, 0x88},
        {"ACCEPTFILES APPWINDOW CLIENTEDGE CONTEXTHELP", 0, 0x40610},
        {"CONTROLPARENT DLGMODALFRAME LEFT LTRREADING RIGHTSCROLLBAR", 0, 0x10001},
        {"LEFTSCROLLBAR MDICHILD NOPARENTNOTIFY", 0, 0x4044},
        {"PALETTEWINDOW RIGHT RTLREADING STATICEDGE", 0, 0x23188},
        {"TRANSPARENT WINDOWEDGE LAYERED", 0, 0x80120},
        {"VISIBLE, nonsense, STATICEDGE", 0x10000000, 0x20000},
    };
    for (const auto& c : kCases) {
        // Both outputs start at zero because the parser changes the style it is handed and does
        // not begin from an empty one.
        uint32_t style = 0;
        uint32_t ex = 0;
        ParseWindowStyleNames(c.text, &style, &ex, false);
        EXPECT_EQ(style, c.style) << c.text;
        EXPECT_EQ(ex, c.exStyle) << c.text;
    }
    // POPUP on a child style clears the child bit.
    uint32_t style = 0x50010000;
    uint32_t ex = 0;
    ParseWindowStyleNames("POPUP", &style, &ex, false);
    // 0x50010000 loses the child bit 0x40000000 and gains the popup bit 0x80000000; visible and
    // tabstop stay, which gives 0x90010000.
    EXPECT_EQ(style, 0x90010000u);
    // A number replaces the style, or the extended style when asked.
    ParseWindowStyleNames(" -2147483648", &style, &ex, false);
    // The signed number has the bit pattern 0x80000000. It replaces the whole style, so the
    // visible and tabstop bits left by the previous call are gone. The blank in front does no
    // harm.
    EXPECT_EQ(style, 0x80000000u);
    // With the last argument true the number goes to the extended style, and the style keeps the
    // value from the call before.
    ParseWindowStyleNames("136", &style, &ex, true);
    EXPECT_EQ(ex, 136u);
    EXPECT_EQ(style, 0x80000000u);
}

// Numbers and yes-words share one conversion. Leading digits count and the tail is dropped, so
// "12abc" is 12; the English and Russian words for yes and true give 1, in the spellings tried
// here, and "no" gives 0.
TEST(FormsWords, DescriptionValues)
{
    EXPECT_EQ(DescriptionInt("12abc"), 12);
    EXPECT_EQ(DescriptionInt("true"), 1);
    EXPECT_EQ(DescriptionInt("Да"), 1);
    EXPECT_EQ(DescriptionInt("истина"), 1);
    EXPECT_EQ(DescriptionInt("yes"), 1);
    EXPECT_EQ(DescriptionInt("no"), 0);
    EXPECT_EQ(DescriptionInt("-3"), -3);
    // Two is true as well: the number is tested against zero, not against one.
    EXPECT_TRUE(DescriptionBool("2"));
    EXPECT_TRUE(DescriptionBool("Yes"));
    EXPECT_FALSE(DescriptionBool("0"));
    EXPECT_FALSE(DescriptionBool("false"));
    EXPECT_FALSE(DescriptionBool("нет"));
}

// The code tells the caller which property was recognised, so these numbers must stay fixed for
// whoever switches on them. The last row repeats Left in small letters to show that case does not
// matter.
TEST(FormsKeys, EveryCommonKeyWithItsCode)
{
    const struct {
        const char* key;
        const char* value;
        int32_t code;
    } kCases[] = {
        {"Layout", "2", 35},
        {"Left", "10", 1},
        {"Width", "20", 2},
        {"Top", "30", 3},
        {"Height", "40", 4},
        {"Border", "yes", 5},
        {"BorderStyle", "sunken", 6},
        {"Alignment", "TOP", 7},
        {"ForeColor", "255", 8},
        {"BackColor", "RGB(1,2,3)", 9},
        {"DisabledForeColor", "X10", 41},
        {"DisabledBackColor", "7", 42},
        {"TransparentColor", "alpha", 10},
        {"Transparent", "1", 11},
        {"ToolTip", "tip", 12},
        {"FontName", "Arial", 13},
        {"FontSize", "9", 14},
        {"FontBold", "1", 15},
        {"FontItalic", "1", 16},
        {"FontUnderline", "1", 39},
        {"FontStrikeout", "1", 40},
        {"FontCharSet", "204", 17},
        {"ReadOnly", "T", 18},
        {"HideSelection", "1", 19},
        {"ImageSet", "3", 20},
        {"ImageWidth", "24", 22},
        {"ImageHeight", "24", 23},
        {"Mark", "2", 24},
        {"SourceType", "QUERY", 25},
        {"BranchList", "T01", 26},
        {"Source", "select 1", 27},
        {"SourceResult", "r", 28},
        {"SourceXML", "<x/>", 29},
        {"IntegralHeight", "1", 30},
        {"Visible", "Да", 31},
        {"Enabled", "1", 32},
        {"AutoSize", "1", 33},
        {"Text", "hello", 34},
        {"CommandID", "501", 36},
        {"ShowMenuOnCursor", "1", 37},
        {"AllowDragAndDrop", "1", 38},
        {"left", "5", 1},
    };
    for (const auto& c : kCases) {
        // A new record for each key keeps the values of earlier rows from influencing the next.
        DescriptionRecord r;
        int32_t code = 0;
        EXPECT_TRUE(ParseCommonControlProperty(c.key, c.value, &r, &code, true)) << c.key;
        EXPECT_EQ(code, c.code) << c.key;
    }
    DescriptionRecord r;
    int32_t code = -7;
    EXPECT_FALSE(ParseCommonControlProperty("Caption", "x", &r, &code, true));
    EXPECT_FALSE(ParseCommonControlProperty("Left", "  ", &r, &code, true));
    EXPECT_FALSE(ParseCommonControlProperty("", "1", &r, &code, true));
    // Three refusals in a row, for an unknown key, a blank value and an empty key, all left the
    // code at -7. A caller must look at the returned bool before using the code.
    EXPECT_EQ(code, -7);
}

// One record takes all the values in turn, so each check also shows that a later value replaces
// the earlier one.
TEST(FormsKeys, ValuesLandInTheRecord)
{
    DescriptionRecord r;
    int32_t code = 0;
    auto put = [&](const char* key, const char* value) {
        return ParseCommonControlProperty(key, value, &r, &code, true);
    };
    // Alignment takes a code or a word: "3" is stored as 3, and the words go through the same
    // codes as AlignmentFromName.
    put("Alignment", "3");
    EXPECT_EQ(r.alignment, 3);
    put("Alignment", "LeftCentre");
    EXPECT_EQ(r.alignment, 1);
    put("Alignment", "TOP");
    EXPECT_EQ(r.alignment, 4);
    // Border styles are words only.
    const struct {
        const char* word;
        int32_t style;
    } kBorders[] = {{"FLAT", 3}, {"raised", 1}, {"Sunken", 2}, {"3DSHAPE", 6}, {"NONE", 0}, {"2", 0}};
    // The digit "2" gives 0 although 2 is the code of Sunken, because only the words are looked
    // up.
    for (const auto& b : kBorders) {
        put("BorderStyle", b.word);
        EXPECT_EQ(r.borderStyle, b.style) << b.word;
    }
    // One key writes two fields that must stay opposites: border and noBorder change together for
    // both answers.
    put("Border", "0");
    EXPECT_FALSE(r.border);
    EXPECT_TRUE(r.noBorder);
    put("Border", "Да");
    EXPECT_TRUE(r.border);
    EXPECT_FALSE(r.noBorder);
    put("SourceType", "QUERY, EDIT");
    EXPECT_EQ(r.sourceType, 0xCu);
    // Decimal 12 is the same mask as QUERY and EDIT together, 0xC. TREE afterwards gives 0x10 and
    // not 0x1C, so a new value replaces the mask and is not added to it.
    put("SourceType", "12");
    EXPECT_EQ(r.sourceType, 12u);
    put("SourceType", "TREE");
    EXPECT_EQ(r.sourceType, 0x10u);
    // The three words map to negative numbers, which keeps them apart from real colours such as
    // 255. DEFAULT gives -2, the value a new CellStyle starts with.
    for (const auto& [word, value] : {std::pair{"DEFAULT", -2}, {"Alpha", -3}, {"white", -1}, {"255", 255}}) {
        put("TransparentColor", word);
        EXPECT_EQ(r.transparentColor, value) << word;
    }
    put("ForeColor", "RGB(1,2,3)");
    // Red sits in the lowest byte, as in a COLORREF: 1 + 2 * 0x100 + 3 * 0x10000 = 0x030201.
    EXPECT_EQ(r.foreColor, 0x030201u);
    put("FontName", "Times New Roman");
    EXPECT_EQ(std::string(r.fontName.GetText()), "Times New Roman");
    put("Visible", "истина");
    EXPECT_TRUE(r.visible);
    put("FontBold", "true");
    EXPECT_EQ(r.fontBold, 1);
    // Without metadata a "@" text stays as it is.
    put("Text", "@Greeting");
    EXPECT_EQ(std::string(r.text.GetText()), "@Greeting");
}

// HresultToText hands the code through as its return value and also stores it with a text. The
// codes in the table have fixed texts that win over the caller's own; other codes fall back to the
// caller's text, or to a general message when that is blank.
TEST(FormsAutomationText, ResultCodesAndStrings)
{
    const struct {
        HRESULT hr;
        const char* text;
    } kCases[] = {
        {S_OK, "Нет ошибок."},
        {DISP_E_EXCEPTION, "Исключение."},
        {OLE_E_BLANK, "Объект не был корректно инициализирован."},
        {MakeHResult(0x8004000Fu), "Неверный дескриптор окна."},
        {E_OUTOFMEMORY, "Недостаточно памяти для завершения операции."},
        {E_INVALIDARG, "Ошибка в параметрах."},
    };
    for (const auto& c : kCases) {
        // The outputs start with values that no case expects, so a call that forgot to write them
        // would fail here.
        HRESULT code = 1;
        CString text("before");
        EXPECT_EQ(HresultToText(c.hr, "own", &code, &text), c.hr);
        EXPECT_EQ(code, c.hr);
        EXPECT_EQ(std::string(text.GetText()), c.text);
    }
    HRESULT code = 0;
    CString text;
    HresultToText(E_FAIL, "Своё описание", &code, &text);
    EXPECT_EQ(std::string(text.GetText()), "Своё описание");
    EXPECT_EQ(code, E_FAIL);
    HresultToText(DISP_E_MEMBERNOTFOUND, "  ", &code, &text);
    // rfind with position 0 asks whether the text begins with the prefix. Only the beginning is
    // compared, so what follows it may vary.
    EXPECT_EQ(std::string(text.GetText()).rfind("Сообщение об ошибке: ", 0), 0u) << text.GetText();

    BSTR bstr = nullptr;
    // The caller owns the BSTR and frees it with SysFreeString. Its length counts UTF-16 units, so
    // the six Cyrillic letters give 6 whatever their size in the source text.
    EXPECT_EQ(AnsiToBstr(&bstr, "Привет"), S_OK);
    EXPECT_EQ(AnsiFromBSTR(bstr), "Привет");
    EXPECT_EQ(SysStringLen(bstr), 6u);
    SysFreeString(bstr);
    // A null source is not an error: it yields an allocated empty BSTR, which still has to be
    // freed. Only a missing output pointer is refused.
    EXPECT_EQ(AnsiToBstr(&bstr, nullptr), S_OK);
    ASSERT_NE(bstr, nullptr);
    EXPECT_EQ(SysStringLen(bstr), 0u);
    SysFreeString(bstr);
    EXPECT_EQ(AnsiToBstr(nullptr, "x"), E_POINTER);

    // The pointer starts as a non-null dummy to prove that the failing call sets it to null; it
    // must not be used as an object.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(GetFormsTypeInfo(&info, IID_IDispatch), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(GetFormsTypeInfo(nullptr, IID_IDispatch), E_INVALIDARG);
}

// A style owns a copy of its tooltip, and copying or assigning the style must copy the text too.
// The other fields start from defaults that mark most of them as not chosen.
TEST(FormsCellStyle, DefaultsCopiesAndTooltip)
{
    CellStyle style;
    EXPECT_EQ(style.alignment, 1);
    EXPECT_EQ(style.imageAlignment, 1);
    EXPECT_EQ(style.cellType, 0);
    for (uint8_t width : style.borders)
        EXPECT_EQ(width, 0);
    // These fields start at -1 because 0 would already be a usable index, or the colour black.
    for (int32_t colour : {style.image, style.imageSet, style.foreColor, style.backColor, style.borderColors[0],
                           style.borderColors[1], style.borderColors[2], style.borderColors[3]})
        EXPECT_EQ(colour, -1);
    EXPECT_EQ(style.transparentColor, -2);
    EXPECT_EQ(style.transparent, 255);
    EXPECT_EQ(style.GetToolTip(), nullptr);
    EXPECT_NE(style.font.lfFaceName[0], '\0');
    EXPECT_NE(style.font.lfHeight, 0);

    ASSERT_TRUE(style.SetToolTip("подсказка"));
    style.imageSet = 4;
    CellStyle copy;
    // The target already holds a text, so the assignment has to replace it and not merely fill an
    // empty field.
    copy.SetToolTip("old");
    copy = style;
    EXPECT_EQ(copy.imageSet, 4);
    ASSERT_NE(copy.GetToolTip(), nullptr);
    // Different addresses with equal text show a real copy. With a shared pointer, changing or
    // destroying one style would break the other.
    EXPECT_NE(copy.GetToolTip(), style.GetToolTip());
    EXPECT_STREQ(copy.GetToolTip(), "подсказка");
    CellStyle third(copy);
    EXPECT_STREQ(third.GetToolTip(), "подсказка");
    // Null removes the tooltip and still counts as success. The copy made earlier keeps its text,
    // as the last check shows.
    ASSERT_TRUE(third.SetToolTip(nullptr));
    EXPECT_EQ(third.GetToolTip(), nullptr);
    // Assigning a style to itself must not release the tooltip before it has been read.
    copy = copy;
    EXPECT_STREQ(copy.GetToolTip(), "подсказка");
}

}  // namespace

// The expression language's lexer: golden styles of the language and of
// embedded SQL, colouring restarted at any line gives what one pass gives,
// and fold levels.
#include "tests/ui/editor/lexer_fixture.h"

#include "ui/editor/lexer.h"
#include "ui/editor/scimsg.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(TavroLexer, GoldenStyles)
{
    const struct {
        const char* text;
        const char* runs;
    } cases[] = {
        // Words are lower-cased before the lookup: ЕСЛИ is a statement.
        {"ЕСЛИ x > 1", "ЕСЛИ:9| :0|x:7| :0|>:6| :0|1:3"},
        {"abs(a, 'it''s')", "abs:11|(:6|a:7|,:6| :0|'it''s':4|):6"},
        {"\"q\" и x", "\"q\":5| :0|и:6| :0|x:7"},
        {"d = {15.03.2024};", "d:7| :0|=:6| {15.03.2024}:10|;:0"},
        // Letters between braces are a word; the braces stay default text.
        {"{abcdefghij}", "{:0|abcdefghij:7|}:0"},
        {"/* a */ x", "/* a */:1| :0|x:7"},
        {"/*/ x", "/*/ x:1"},
        {"// note\r\nx", "// note\r:2|\n:0|x:7"},
        {"1.2.3 .5", "1.2.3:3| .:0|5:3"},
        {"__sql x = 1", "__sql x = 1:12"},
        {"__sql { SELECT a FROM t WHERE @v = [[x+1]] }",
         "__sql :12|{ :20|SELECT:26| :20|a:27| :20|FROM:26| :20|t:27| :20|WHERE:26| :20|@v:28| :20|=:25| "
         ":20|[[x+1]]:40| :20|}:0"},
        {"sqlaggregate{ '[[s]]' /* c */ @@version }",
         "sqlaggregate:12|{ :20|':24|[[s]]:41|':24| :20|/* c */:21| :20|@@version:28| :20|}:0"},
        {"__sql { select 1 } x", "__sql :12|{ :20|select:26| :20|1:23| :20|} :0|x:7"},
    };
    for (const auto& c : cases) {
        LexedText lexed(c.text);
        lexed.ColourAll();
        EXPECT_EQ(lexed.Runs(), c.runs) << c.text;
    }
}

// Colouring restarted at line starts, from the style before the line, as
// the editor does after an edit, ends the same as one pass.
TEST(TavroLexer, RestartedRangesMatchOnePass)
{
    const std::string script = "x = 1; // line\r\n"
                               "/* block\n"
                               "  still */ если (a > 2) {\n"
                               "  s = 'one\n"
                               "two' + \"q\"\"q\";\n"
                               "}\r"
                               "__sql {\n"
                               "  SELECT a, @b FROM t /* sql\n"
                               "  comment */ WHERE c = '[[ x ]]\n"
                               "' AND d = [[y\n"
                               "]] }\n"
                               "d = {01.02.2024 10:11:12} + abs(x)\n"
                               "__sql no brace\n"
                               "still twelve {\n"
                               "}\n";
    LexedText whole(script);
    whole.ColourAll();
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        LexedText pieces(script);
        // Fill the styles with rubbish first: every range must set its own.
        pieces.doc.SetStyleRange(0, pieces.doc.Length() - 1, 63);
        int line = 0;
        while (line < pieces.doc.LineCount()) {
            int next = line + 1 + static_cast<int>(random() % 4);
            int start = pieces.doc.LineStart(line);
            int end = pieces.doc.LineStart(next);
            if (end > start)
                pieces.Colour(start, end);
            line = next;
        }
        ASSERT_EQ(pieces.Styles(), whole.Styles()) << "round " << round;
    }
}

TEST(TavroLexer, FoldLevels)
{
    LexedText lexed("if x\n"
                    "{\n"
                    "  y\n"
                    "}\n"
                    "// one\n"
                    "// two\n"
                    "z //{\n"
                    "w //}\n");
    lexed.ColourAll();
    lexed.Fold();
    auto level = [&](int line) { return lexed.doc.GetLevel(line); };
    // A line "{" makes the line above the header.
    EXPECT_EQ(level(0), 0x400 | (0x401 << 16) | 0x3000);
    EXPECT_EQ(level(1) & 0xFFFF, 0x401);
    EXPECT_EQ(level(2), 0x401 | (0x401 << 16));
    EXPECT_EQ(level(3), 0x401 | (0x400 << 16));
    // A run of line comments folds under its first line.
    EXPECT_EQ(level(4), 0x400 | (0x401 << 16) | SC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(level(5), 0x401 | (0x401 << 16));
    // The first line after the run goes back; "//{" and "//}" are markers.
    EXPECT_EQ(level(6), 0x400 | (0x401 << 16) | SC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(level(7), 0x401 | (0x400 << 16));
    // The empty last line.
    EXPECT_EQ(level(8), 0x400 | (0x400 << 16) | SC_FOLDLEVELWHITEFLAG);
}

TEST(TavroLexer, BracesInStringsCommentsAndDatesDoNotFold)
{
    LexedText lexed("a = '{' // {\n/* { */ d = {15.03.2024}\nb\n");
    lexed.ColourAll();
    lexed.Fold();
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(lexed.doc.GetLevel(line) & 0x0FFF, 0x400) << line;
    EXPECT_FALSE(lexed.doc.GetLevel(0) & SC_FOLDLEVELHEADERFLAG);
}

TEST(TavroLexer, Registration)
{
    const LexerModule* lexer = FindLexerModule(55);
    ASSERT_NE(lexer, nullptr);
    EXPECT_STREQ(lexer->name, "tavro");
    EXPECT_EQ(FindLexerModuleByName("tavro"), lexer);
    const char* expected[] = {"Команды", "Понятия", "Константы", "Функции", "Операторы"};
    for (int n = 0; n < 5; ++n)
        EXPECT_STREQ(lexer->wordListDescriptions[n], expected[n]);
    EXPECT_EQ(lexer->wordListDescriptions[5], nullptr);
}

}  // namespace

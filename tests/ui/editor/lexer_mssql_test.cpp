// The T-SQL lexer: colours by its word lists, restarts inside open
// comments, strings and quoted names, folds BEGIN/END, CASE/END and comments.
#include "lexer_fixture.h"
#include "ui/editor/lexer_mssql.h"
#include "ui/editor/scimsg.h"

#include <gtest/gtest.h>

namespace {

struct SqlText {
    CEditDocument doc;
    std::map<std::string, std::string> props{{"fold", "1"}, {"fold.comment", "1"}, {"fold.compact", "0"}};
    CWordList words[kKeywordListCount];
    // Points into words of the same object, so a copied SqlText would still refer to the
    // original's lists.
    const CWordList* lists[kKeywordListCount];

    explicit SqlText(const std::string& text)
    {
        doc.InsertText(0, text.data(), static_cast<int>(text.size()));
        // The position of a list is its meaning to the lexer: a word from lists 0 to 5 gets style
        // 9 plus the list number, so "convert" in list 4 gets 13. The operator words in list 6
        // share style 5 with punctuation, and words in no list get 6.
        const char* kLists[] = {"select from where begin end case when then declare set if else insert into values",
                                "int varchar datetime",
                                "sysobjects",
                                "@@error @@rowcount",
                                "convert getdate isnull",
                                "sp_who",
                                "and or not like in"};
        for (int n = 0; n < kKeywordListCount; ++n) {
            // Slots past the seventh are set to empty lists, so every pointer handed to the lexer
            // is valid.
            words[n].Set(n < 7 ? kLists[n] : "");
            lists[n] = &words[n];
        }
    }
    // Colours [start, end). The state is taken from the style of the character before start, so
    // the text up to there must already be coloured; at 0 it begins with style 0.
    void Colour(int start, int end)
    {
        CLexAccessor styler(doc, props);
        ColouriseMsSql(start, end - start, start > 0 ? doc.StyleAt(start - 1) : 0, lists, styler);
    }
    void ColourAll() { Colour(0, doc.Length()); }
    void Fold()
    {
        CLexAccessor styler(doc, props);
        FoldMsSql(0, doc.Length(), 0, lists, styler);
    }
};

TEST(MsSqlLexer, GoldenStyles)
{
    struct Case {
        const char* text;
        const char* runs;
    };
    const Case cases[] = {
        {"SELECT name FROM sysobjects WHERE id=0x1F",
         "SELECT:9| :0|name:6| :0|FROM:9| :0|sysobjects:11| :0|WHERE:9| :0|id:6|=:5|0x1F:3"},
        {"set @n = @@ROWCOUNT + 1.5", "set:9| :0|@n:7| :0|=:5| :0|@@ROWCOUNT:12| :0|+:5| :0|1.5:3"},
        {"x = 'it''s' -- note\ny", "x:6| :0|=:5| :0|'it''s':4| :0|-- note\n:2|y:6"},
        {"[Order Id] \"col\" /* a\nb */ convert(int, x)",
         "[Order Id]:8| :0|\"col\":8| :0|/* a\nb */:1| :0|convert:13|(:5|int:10|,:5| :0|x:6|):5"},
        {"exec sp_who where a like 'b%' and not c", "exec:6| :0|sp_who:14| :0|where:9| :0|a:6| :0|like:5| :0|'b%':4| "
                                                    ":0|and:5| :0|not:5| :0|c:6"},
        {"'open", "'open:4"},
    };
    for (const Case& c : cases) {
        SqlText sql(c.text);
        sql.ColourAll();
        EXPECT_EQ(StyleRuns(sql.doc), c.runs) << c.text;
    }
}

TEST(MsSqlLexer, RestartedRangesMatchOnePass)
{
    // The line feeds fall inside a comment, a string, a bracketed name and after a line comment,
    // so the later pieces start from styles 1, 4, 8 and 2.
    const std::string text = "/* one\ntwo */ SELECT 'a\nb' FROM [t\nu] -- c\nWHERE @x = 12\n";
    SqlText whole(text);
    whole.ColourAll();
    // Colour line by line, as the editor does after an edit.
    SqlText pieces(text);
    int start = 0;
    while (start < pieces.doc.Length()) {
        int end = start;
        while (end < pieces.doc.Length() && pieces.doc.CharAt(end) != '\n')
            ++end;
        // The line feed belongs to the piece it ends, and stepping over it also makes each round
        // advance.
        end = end < pieces.doc.Length() ? end + 1 : end;
        pieces.Colour(start, end);
        start = end;
    }
    EXPECT_EQ(StyleRuns(pieces.doc), StyleRuns(whole.doc));
}

TEST(MsSqlLexer, FoldLevels)
{
    SqlText sql("IF 1 = 1\n"
                "BEGIN\n"
                "  SELECT CASE WHEN a THEN 1 END\n"
                "END\n"
                "/* a\n"
                "b */ /* c */\n"
                "x\n");
    sql.ColourAll();
    sql.Fold();
    // The low 16 bits hold the line's own level and the high 16 bits that of the next line,
    // counted from 0x400. A line whose next level is higher carries the header flag.
    auto level = [&](int line) { return sql.doc.GetLevel(line); };
    EXPECT_EQ(level(0), 0x400 | (0x400 << 16));
    EXPECT_EQ(level(1), 0x400 | (0x401 << 16) | SC_FOLDLEVELHEADERFLAG);
    // CASE … END on one line leaves the level as it was.
    EXPECT_EQ(level(2), 0x401 | (0x401 << 16));
    // END still lies inside the block at 0x401; only the line after it returns to 0x400.
    EXPECT_EQ(level(3), 0x401 | (0x400 << 16));
    // A block comment over two lines folds; one on a single line does not.
    EXPECT_EQ(level(4), 0x400 | (0x401 << 16) | SC_FOLDLEVELHEADERFLAG);
    // The first comment closes here, and the second opens and closes on the same line, so the net
    // change is one level down.
    EXPECT_EQ(level(5), 0x401 | (0x400 << 16));
    EXPECT_EQ(level(6), 0x400 | (0x400 << 16));
}

TEST(MsSqlLexer, Registration)
{
    const LexerModule* lexer = FindLexerModule(kLexerMsSql);
    ASSERT_NE(lexer, nullptr);
    EXPECT_STREQ(lexer->name, "mssql");
    EXPECT_EQ(FindLexerModuleByName("mssql"), lexer);
    const char* expected[] = {"Statements",       "Data Types", "System tables",
                              "Global variables", "Functions",  "System Stored Procedures",
                              "Operators"};
    for (int n = 0; n < 7; ++n)
        EXPECT_STREQ(lexer->wordListDescriptions[n], expected[n]);
    // A null entry ends the descriptions, so code walking them can stop without knowing the count.
    EXPECT_EQ(lexer->wordListDescriptions[7], nullptr);
    // A number with no registered lexer gives null rather than some default lexer.
    EXPECT_EQ(FindLexerModule(57), nullptr);
}

}  // namespace

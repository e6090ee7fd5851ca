// The T-SQL lexer: word lists 0 statements, 1 data types, 2 system tables,
// 3 global variables, 4 functions, 5 system stored procedures, 6 operators
// (words compared in lower case).
#include "ui/editor/lexer_mssql.h"

#include "core/text/charclass.h"
#include "ui/editor/scimsg.h"

#include <cstring>
#include <string>

namespace {

// Colours T-SQL text byte by byte and derives fold levels from the resulting styles.
// ColouriseMsSql keeps a state for the open token and lets WordStyle choose a word's style from
// the keyword lists; FoldMsSql reads the styles back, so text must be coloured before it is
// folded. Neither keeps data of its own between calls: what carries over is the styling in the
// document. The descriptions stand in the order of the list numbers.
const char* const kWordListDescriptions[] = {"Statements",       "Data Types", "System tables",
                                             "Global variables", "Functions",  "System Stored Procedures",
                                             "Operators",        nullptr};

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// '@' is not a word byte; ColouriseMsSql accepts it in variables only. '#' is one, so #temp is a
// single identifier.
bool IsWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '#' || c == '$' ||
           c >= 0xC0 || c == 0xA8 || c == 0xB8;
}

bool IsOperatorChar(unsigned char c)
{
    // strchr also finds the zero that ends the string, so a zero byte is ruled out first.
    return c && std::strchr("%^&*-+=|<>/!~(),;.:", c) != nullptr;
}

bool IsLineEnd(char ch, char next)
{
    return ch == '\n' || (ch == '\r' && next != '\n');
}

std::string LowerWord(int start, int end, CLexAccessor& styler)
{
    std::string word;
    for (int pos = start; pos <= end && word.size() < 128; ++pos)
        word += ToLowerChar(static_cast<unsigned char>(styler[pos]));
    return word;
}

// The style of the word from the segment start to end (inclusive).
int WordStyle(int end, int state, const CWordList* lists[], CLexAccessor& styler)
{
    const std::string word = LowerWord(styler.GetStartSegment(), end, styler);
    auto in = [&](int list) { return lists[list] && lists[list]->InList(word); };
    // @@rowcount is a global variable by its second '@' even when list 3 lacks it; @@ alone is too
    // short for that test.
    if (state == kMsSqlVariable)
        return in(3) || (word.size() > 2 && word[1] == '@') ? kMsSqlGlobalVariable : kMsSqlVariable;
    // The first list that holds the word wins. In kEditorSqlKeywords, table stands in lists 0 and
    // 1 and gets the statement style, while char stands in 1 and 4 and gets the data type style.
    if (in(0))
        return kMsSqlStatement;
    if (in(1))
        return kMsSqlDataType;
    if (in(2))
        return kMsSqlSystemTable;
    if (in(4))
        return kMsSqlFunction;
    if (in(5))
        return kMsSqlStoredProcedure;
    if (in(6))
        return kMsSqlOperator;
    return kMsSqlIdentifier;
}

}  // namespace

// Runs a state machine over the range. A case that continues has used up the byte. Numbers and
// words are known to end only at the byte after them, so those cases colour up to i - 1 and break,
// and the same byte then starts the next token below. A range that begins inside a word would look
// up the rest of it as a word of its own.
void ColouriseMsSql(int startPos, int length, int initStyle, const CWordList* lists[kKeywordListCount],
                    CLexAccessor& styler)
{
    // Only comments, strings and quoted names run over a line end; every
    // other state starts again at the range start.
    int state = initStyle == kMsSqlComment || initStyle == kMsSqlString || initStyle == kMsSqlColumnName
                    ? initStyle
                    : kMsSqlDefault;
    char quoteEnd = 0;
    bool hex = false;
    if (state == kMsSqlColumnName) {
        // A quoted name that goes on: find how it was opened.
        int p = startPos - 1;
        // With '[' at 4 and startPos at 9, p goes from 8 back to 4. This needs the styles before
        // the range to be in place.
        while (p > 0 && styler.StyleAt(p - 1) == kMsSqlColumnName)
            --p;
        quoteEnd = styler.SafeGetCharAt(p) == '[' ? ']' : '"';
    }
    const int endPos = startPos + length;
    styler.StartSegment(startPos);
    for (int i = startPos; i < endPos; ++i) {
        const unsigned char ch = static_cast<unsigned char>(styler[i]);
        const unsigned char next = static_cast<unsigned char>(styler.SafeGetCharAt(i + 1));
        switch (state) {
        case kMsSqlComment:
            if (ch == '*' && next == '/') {
                ++i;
                styler.ColourTo(i, kMsSqlComment);
                state = kMsSqlDefault;
            }
            continue;
        case kMsSqlLineComment:
            if (IsLineEnd(static_cast<char>(ch), static_cast<char>(next))) {
                styler.ColourTo(i, kMsSqlLineComment);
                state = kMsSqlDefault;
            }
            continue;
        case kMsSqlString:
            if (ch == '\'') {
                if (next == '\'') {
                    ++i;  // a doubled apostrophe stays inside
                } else {
                    styler.ColourTo(i, kMsSqlString);
                    state = kMsSqlDefault;
                }
            }
            continue;
        case kMsSqlColumnName:
            if (static_cast<char>(ch) == quoteEnd) {
                styler.ColourTo(i, kMsSqlColumnName);
                state = kMsSqlDefault;
            }
            continue;
        case kMsSqlNumber:
            // An x counts only right after a single leading 0: in 0x1F the segment starts at i -
            // 1, but in 10x it starts earlier, so the number ends and x begins a word.
            if ((ch == 'x' || ch == 'X') && styler.GetStartSegment() == i - 1 && styler[i - 1] == '0') {
                hex = true;
                continue;
            }
            if (IsDigit(ch) || (!hex && ch == '.') || (hex && ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))))
                continue;
            styler.ColourTo(i - 1, kMsSqlNumber);
            state = kMsSqlDefault;
            break;
        case kMsSqlIdentifier:
        case kMsSqlVariable:
            if (IsWordChar(ch) || (state == kMsSqlVariable && ch == '@'))
                continue;
            styler.ColourTo(i - 1, WordStyle(i - 1, state, lists, styler));
            state = kMsSqlDefault;
            break;
        default: break;
        }
        // Default state: what starts here.
        styler.ColourTo(i - 1, kMsSqlDefault);
        if (ch == '/' && next == '*') {
            state = kMsSqlComment;
            ++i;
        } else if (ch == '-' && next == '-') {
            state = kMsSqlLineComment;
            ++i;
        } else if (ch == '\'') {
            state = kMsSqlString;
        } else if (ch == '"' || ch == '[') {
            state = kMsSqlColumnName;
            quoteEnd = ch == '"' ? '"' : ']';
        } else if (IsDigit(ch) || (ch == '.' && IsDigit(next))) {
            state = kMsSqlNumber;
            hex = false;
        } else if (ch == '@') {
            state = kMsSqlVariable;
        } else if (IsWordChar(ch)) {
            state = kMsSqlIdentifier;
        } else if (IsOperatorChar(ch)) {
            styler.ColourTo(i, kMsSqlOperator);
        }
    }
    // What is open at the range end keeps its style.
    if (state == kMsSqlIdentifier || state == kMsSqlVariable)
        state = WordStyle(endPos - 1, state, lists, styler);
    // A word that reaches the range end has met no byte to close it, so its style was looked up
    // just above. An empty range colours nothing, as endPos - 1 lies before the segment start.
    styler.ColourTo(endPos - 1, state);
}

// Counts depth: begin and case raise it, end lowers it but not below the base, and comments count
// only when fold.comment is set. Keywords are recognised by the statement style, so an end inside
// a string or comment is ignored.
void FoldMsSql(int startPos, int length, int, const CWordList* [kKeywordListCount], CLexAccessor& styler)
{
    const bool foldComment = styler.GetPropertyInt("fold.comment", 0) != 0;
    const bool foldCompact = styler.GetPropertyInt("fold.compact", 1) != 0;
    // Levels depend on everything before, so the fold always starts at the
    // top; the range only says how far to go.
    const int endPos = startPos + length > styler.Length() ? styler.Length() : startPos + length;
    int line = 0;
    int levelCurrent = SC_FOLDLEVELBASE;
    int levelNext = levelCurrent;
    int visible = 0;
    bool inComment = false;
    int commentStart = 0;
    for (int i = 0; i < endPos; ++i) {
        const char ch = styler[i];
        const char next = styler.SafeGetCharAt(i + 1);
        const int style = styler.StyleAt(i);
        const int previousStyle = i > 0 ? styler.StyleAt(i - 1) : -1;
        const bool atEol = IsLineEnd(ch, next);
        if (style != kMsSqlComment) {
            inComment = false;
        } else if (!inComment) {
            inComment = true;
            commentStart = i;
            if (foldComment)
                ++levelNext;
        } else if (ch == '/' && i > commentStart + 2 && styler[i - 1] == '*') {
            inComment = false;  // another comment may follow at once
            if (foldComment)
                --levelNext;
        }
        if (style == kMsSqlStatement && previousStyle != kMsSqlStatement) {
            int end = i;
            while (end + 1 < styler.Length() && styler.StyleAt(end + 1) == kMsSqlStatement)
                ++end;
            const std::string word = LowerWord(i, end, styler);
            if (word == "begin" || word == "case")
                ++levelNext;
            else if (word == "end" && levelNext > SC_FOLDLEVELBASE)
                --levelNext;
        }
        if (!(ch == ' ' || (ch >= 9 && ch <= 13)))
            ++visible;
        if (atEol || i == endPos - 1) {
            // The low half is the line's own level, the high half that of the next line. A first
            // line with begin gets the base, base + 1 in the high half and the header flag; the
            // line with the matching end still has base + 1 and so belongs to the block.
            int level = levelCurrent | (levelNext << 16);
            if (visible == 0 && foldCompact)
                level |= SC_FOLDLEVELWHITEFLAG;
            if (levelNext > levelCurrent)
                level |= SC_FOLDLEVELHEADERFLAG;
            // Each run starts at the top again, so lines whose level has not changed are not
            // written.
            if (level != styler.LevelAt(line))
                styler.SetLevel(line, level);
            ++line;
            levelCurrent = levelNext;
            visible = 0;
        }
    }
}

// The catalogue in lexer.cpp finds this entry by its number or by the name mssql.
const LexerModule kMsSqlLexer = {kLexerMsSql, "mssql", ColouriseMsSql, FoldMsSql, kWordListDescriptions};

// The expression language's lexer: colouring and folding.
#include "ui/editor/lexer_tavro.h"

#include "core/text/charclass.h"
#include "core/text/datetime.h"
#include "ui/editor/scimsg.h"

#include <cstring>

namespace {

// Colours script text with a state machine that moves through the range one character at a time,
// and folds it by braces and comment lines. ColouriseTavro uses the current style as its state and
// hands finished words to ClassifyWord, whose answer can also announce an embedded SQL region.
// That region lasts until its closing brace. FoldTavro reads the stored styles to leave out braces
// in comments, strings and date literals, so colouring has to come before folding.
const char* const kWordListDescriptions[] = {"Команды", "Понятия", "Константы", "Функции", "Операторы", nullptr};

// Bytes are read as code page 1251, where Cyrillic letters fill 0xC0 to 0xFF, except Ё and ё at
// 0xA8 and 0xB8.
bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xC0 || c == 0xA8 || c == 0xB8;
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Digits start a word too, so 12.5 is gathered like a name and ClassifyWord tells the two apart.
// '@' can start a word but not continue one; '.' is the reverse.
bool IsWordStart(unsigned char c)
{
    return IsLetter(c) || IsDigit(c) || c == '#' || c == '_' || c == '@';
}

bool IsWordChar(unsigned char c)
{
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '#' || c == '.';
}

// The zero test is needed because strchr also finds the terminating NUL and would make a zero byte
// an operator.
bool IsOperatorChar(unsigned char c)
{
    return c && std::strchr("%^&*-+=|<>/!~(),", c) != nullptr;
}

bool IsLineEnd(char ch, char next)
{
    return ch == '\n' || (ch == '\r' && next != '\n');
}

bool IsSqlState(int state)
{
    return state >= 12 && state <= 39;
}

// Styles the word from the segment start to end (inclusive) and returns the
// style it got.
int ClassifyWord(int end, int state, const CWordList* lists[], CLexAccessor& styler)
{
    int start = styler.GetStartSegment();
    std::string word;
    // A longer word is looked up by its first 128 characters, though ColourTo below still covers
    // all of it.
    for (int pos = start; pos <= end && word.size() < 128; ++pos)
        word += ToLowerChar(static_cast<unsigned char>(styler[pos]));
    int style = state;
    unsigned char first = word.empty() ? 0 : static_cast<unsigned char>(word[0]);
    auto in = [&](int list) { return lists[list] && lists[list]->InList(word); };
    if (IsDigit(first) || first == '.') {
        if (state < 12)
            style = kTavroNumber;
        else if (IsSqlState(state))
            style = kTavroSqlNumber;
    } else if (state < 12) {
        // The order decides when a word is in several lists: list 10 wins over the rest, and
        // constants come last. A word found in none keeps the style it was scanned with.
        if (in(10))
            style = kTavroSqlKeyword;
        else if (in(4))
            style = kTavroOperator;
        else if (in(0))
            style = kTavroStatement;
        else if (in(1))
            style = kTavroConcept;
        else if (in(3))
            style = kTavroFunction;
        else if (in(2))
            style = kTavroConstant;
    } else if (IsSqlState(state)) {
        if (in(5))
            style = kTavroSqlReserved;
        else if (in(6))
            style = kTavroSqlStatement;
        else if (in(7))
            style = kTavroSqlType;
        else if (in(8))
            style = kTavroSqlFunction;
        else if (in(9))
            style = kTavroSqlOperator;
    }
    styler.ColourTo(end, style);
    return style;
}

// A date or date-time between braces at pos: the position of the closing
// brace, or -1. The closing brace lies 9 to 19 characters on, on the same
// line, and the text between must read as a date.
int DateLiteralEnd(int pos, CLexAccessor& styler)
{
    // With the opening brace at 0, {01.02.24} closes at 9 and {01.02.2024} at 11. The first '}'
    // met in this reach decides; if no date precedes it, no later one is tried.
    for (int close = pos + 9; close <= pos + 19 && close < styler.Length(); ++close) {
        char c = styler[close];
        if (c == '\r' || c == '\n')
            return -1;
        if (c != '}')
            continue;
        std::string text;
        // Line ends are tested again because the outer loop starts at pos + 9 and has not seen the
        // first eight characters.
        for (int i = pos + 1; i < close; ++i) {
            if (styler[i] == '\r' || styler[i] == '\n')
                return -1;
            text += styler[i];
        }
        CDateTime date;
        ParseDateTime(&date, text.c_str(), -1);
        return date.IsEmpty() ? -1 : close;
    }
    return -1;
}

}  // namespace

void ColouriseTavro(int startPos, int length, int initStyle, const CWordList* lists[kKeywordListCount],
                    CLexAccessor& styler)
{
    const int endPos = startPos + length;
    int state = initStyle;
    styler.StartSegment(startPos);
    // A comment that the range starts inside may close at once.
    auto closesComment = [&](int i) {
        return i - styler.GetStartSegment() > 2 || (initStyle == state && styler.GetStartSegment() == startPos);
    };
    for (int i = startPos; i < endPos; ++i) {
        const char ch = styler[i];
        const char chNext = styler.SafeGetCharAt(i + 1);
        const char chPrev = i > startPos ? styler[i - 1] : ' ';

        // The word is closed before the tests below, so the character that ended it is handled in
        // the same pass: in a+b the '+' first closes a, then is coloured as an operator.
        if ((state == kTavroIdentifier || state == kTavroSqlIdentifier || state == kTavroSqlVariable) &&
            !IsWordChar(static_cast<unsigned char>(ch))) {
            bool sql = state != kTavroIdentifier;
            int style = ClassifyWord(i - 1, state, lists, styler);
            // After a word from list 10 the scan stays in kTavroSqlKeyword until a '{' opens the
            // SQL text.
            state = style == kTavroSqlKeyword ? kTavroSqlKeyword : (sql ? kTavroSqlDefault : kTavroDefault);
        }

        // Tested ahead of the switch, so '}' ends the SQL region even inside an SQL string or
        // comment, and [[ opens an expression there too.
        if (state >= 13 && state <= 39) {
            if (ch == '}') {
                styler.ColourTo(i - 1, state);
                state = kTavroDefault;
                continue;
            }
            if (ch == '[' && chNext == '[') {
                styler.ColourTo(i - 1, state);
                // The two expression styles record whether ]] returns to a string or to plain SQL;
                // no other variable remembers it.
                state = state == kTavroSqlString ? kTavroSqlStringExpression : kTavroSqlExpression;
                ++i;
                continue;
            }
        } else if (state == kTavroSqlExpression || state == kTavroSqlStringExpression) {
            // Only ]] is looked for here, so a '}' or a quote inside an expression does not end
            // the SQL region or the string.
            if (ch == ']' && chNext == ']') {
                styler.ColourTo(i + 1, state);
                state = state == kTavroSqlExpression ? kTavroSqlDefault : kTavroSqlString;
                ++i;
            }
            continue;
        }

        switch (state) {
        case kTavroLineComment:
            if (IsLineEnd(ch, chNext)) {
                styler.ColourTo(i - 1, kTavroLineComment);
                state = kTavroDefault;
            }
            break;
        case kTavroSqlKeyword:
            if (ch == '{') {
                styler.ColourTo(i - 1, kTavroSqlKeyword);
                state = kTavroSqlDefault;
            }
            break;
        case kTavroComment:
        case kTavroSqlComment:
            if (chPrev == '*' && ch == '/' && closesComment(i)) {
                styler.ColourTo(i, state);
                state = state == kTavroComment ? kTavroDefault : kTavroSqlDefault;
            }
            break;
        case kTavroString:
        case kTavroString2:
        case kTavroSqlString: {
            char quote = state == kTavroString2 ? '"' : '\'';
            if (ch == quote) {
                // A doubled quote is skipped as a pair, which keeps 'it''s' one string. Line ends
                // are not tested, so strings may span lines.
                if (chNext == quote) {
                    ++i;
                } else {
                    styler.ColourTo(i, state);
                    state = state == kTavroSqlString ? kTavroSqlDefault : kTavroDefault;
                }
            }
            break;
        }
        default:
            if (state == kTavroDefault || (state >= kTavroNumber && state <= kTavroFunction)) {
                if (state == kTavroDefault && IsWordStart(static_cast<unsigned char>(ch))) {
                    styler.ColourTo(i - 1, kTavroDefault);
                    state = kTavroIdentifier;
                } else if (ch == '/' && (chNext == '*' || chNext == '/')) {
                    styler.ColourTo(i - 1, kTavroDefault);
                    state = chNext == '*' ? kTavroComment : kTavroLineComment;
                    ++i;
                } else if (ch == '\'' || ch == '"') {
                    styler.ColourTo(i - 1, kTavroDefault);
                    state = ch == '\'' ? kTavroString : kTavroString2;
                } else if (ch == '{' && endPos - i >= 10) {
                    int close = DateLiteralEnd(i, styler);
                    if (close >= 0) {
                        styler.ColourTo(close, kTavroConstant);
                        state = kTavroDefault;
                        i = close;
                    }
                } else if (IsOperatorChar(static_cast<unsigned char>(ch))) {
                    styler.ColourTo(i - 1, kTavroDefault);
                    styler.ColourTo(i, kTavroOperator);
                    state = kTavroDefault;
                }
            } else if (state != kTavroIdentifier && state != kTavroSqlIdentifier && state != kTavroSqlVariable) {
                // The SQL region outside comments and strings.
                if (IsWordStart(static_cast<unsigned char>(ch))) {
                    styler.ColourTo(i - 1, kTavroSqlDefault);
                    state = ch == '@' ? kTavroSqlVariable : kTavroSqlIdentifier;
                } else if (ch == '/' && chNext == '*') {
                    styler.ColourTo(i - 1, kTavroSqlDefault);
                    state = kTavroSqlComment;
                    ++i;
                } else if (ch == '\'') {
                    styler.ColourTo(i - 1, kTavroSqlDefault);
                    state = kTavroSqlString;
                } else if (IsOperatorChar(static_cast<unsigned char>(ch))) {
                    styler.ColourTo(i - 1, kTavroSqlDefault);
                    styler.ColourTo(i, kTavroSqlOperator);
                    state = kTavroSqlDefault;
                }
            }
            break;
        }
    }
    // A word that reaches the end of the range has met no closing character and is still
    // unclassified. The keyword styles in this test can only come from initStyle, since the loop
    // never makes them its state.
    bool wordOpen = state == kTavroIdentifier || state == kTavroSqlIdentifier || state == kTavroSqlVariable ||
                    state == kTavroConcept || state == kTavroConstant || state == kTavroFunction ||
                    (state >= kTavroSqlStatement && state <= kTavroSqlFunction);
    if (wordOpen)
        ClassifyWord(endPos - 1, state, lists, styler);
    else
        styler.ColourTo(endPos - 1, state);
}

// Counts from the top of the document whatever startPos is, so depths do not depend on stored
// levels. levelCurrent is the depth of the line being read, levelNext the depth passed on to the
// following line.
void FoldTavro(int startPos, int length, int, const CWordList* [kKeywordListCount], CLexAccessor& styler)
{
    const bool foldComment = styler.GetPropertyInt("fold.comment", 0) != 0;
    const bool foldCompact = styler.GetPropertyInt("fold.compact", 1) != 0;
    const int endPos = startPos + length;
    int line = 0;
    int levelCurrent = SC_FOLDLEVELBASE;
    int levelNext = levelCurrent;
    int visible = 0;
    bool lineIsComment = false;
    bool previousWasComment = false;
    bool endedAtEol = true;
    for (int i = 0; i < endPos; ++i) {
        const char ch = styler[i];
        const char chNext = styler.SafeGetCharAt(i + 1);
        const int style = styler.StyleAt(i);
        const bool atEol = IsLineEnd(ch, chNext);
        const bool isVisible = !(ch == ' ' || (ch >= 9 && ch <= 13));

        // The first line of a run of // comments raises the level and the others leave it alone.
        // The line directly after the run lowers levelCurrent as well, which puts that line itself
        // outside the fold.
        if (foldComment && visible == 0 && isVisible) {
            if (ch == '/' && chNext == '/') {
                if (!previousWasComment)
                    ++levelNext;
                lineIsComment = true;
            } else if (previousWasComment) {
                --levelNext;
                levelCurrent = levelNext;
            }
        }
        // The marks //{ and //} fold whatever fold.comment says. Their brace has the line comment
        // style, so the brace test below does not count it again.
        if (ch == '/' && chNext == '/') {
            char marker = styler.SafeGetCharAt(i + 2);
            if (marker == '{')
                ++levelNext;
            else if (marker == '}')
                --levelNext;
        }
        // Constants belong here because date literals in braces carry that style.
        bool quiet = style == kTavroComment || style == kTavroLineComment || style == kTavroString ||
                     style == kTavroString2 || style == kTavroConstant || style == kTavroSqlComment ||
                     style == kTavroSqlString;
        if (!quiet && ch == '{') {
            ++levelNext;
            // A brace that comes first on its line makes the line above the fold's header. From
            // depth 0x400, levelNext becomes 0x401 and is stored in the upper half of that line;
            // levelCurrent follows it, so the brace's own line does not become a header too.
            if (visible == 0 && line > 0) {
                int above = styler.LevelAt(line - 1);
                styler.SetLevel(line - 1, (above & 0xFFFF) | (levelNext << 16) | 0x3000);
                levelCurrent = levelNext;
            }
        } else if (!quiet && ch == '}') {
            --levelNext;
        }
        if (isVisible)
            ++visible;
        endedAtEol = atEol;
        if (atEol || i == endPos - 1) {
            // The lower half is this line's depth and the upper half the next line's: a line at
            // 0x400 that opens one fold gives 0x04010400 before the flags.
            int level = levelCurrent | (levelNext << 16);
            if (visible == 0 && foldCompact)
                level |= SC_FOLDLEVELWHITEFLAG;
            if (levelNext > levelCurrent)
                level |= SC_FOLDLEVELHEADERFLAG;
            if (level != styler.LevelAt(line))
                styler.SetLevel(line, level);
            if (atEol) {
                ++line;
                levelCurrent = levelNext;
                visible = 0;
                previousWasComment = lineIsComment;
                lineIsComment = false;
            }
        }
    }
    if (!endedAtEol)
        ++line;
    // When the text has no final line end, line is already past lastLine, and neither branch below
    // writes anything.
    const int lastLine = styler.GetLine(styler.Length());
    if (endPos >= styler.Length() && line == lastLine && styler.LineStart(line) == styler.Length()) {
        // The empty last line of the document.
        styler.SetLevel(line, levelNext | (levelNext << 16) | SC_FOLDLEVELWHITEFLAG);
    } else if (line <= lastLine) {
        int old = styler.LevelAt(line);
        // The line after the range only has its depth renewed; its flags and upper half stay as
        // they were.
        styler.SetLevel(line, (old & ~SC_FOLDLEVELNUMBERMASK) | (levelCurrent & SC_FOLDLEVELNUMBERMASK));
    }
}

const LexerModule kTavroLexer = {kLexerTavro, "tavro", ColouriseTavro, FoldTavro, kWordListDescriptions};

/*
 * Walks a PostgreSQL text once and reports the kind of each non-empty top-level statement and
 * whether the text ends inside something unclosed. ScanPostgres skips comments, quotes and
 * dollar-quoted bodies whole, so a ';' or COMMIT inside them does not count. It gathers up to
 * three leading words per statement, and at each ';' and at the end of the text Classify turns
 * them into a PgStatement.
 */
#include "platform/tsql/statementscan.h"

#include <cstddef>
#include <string>

#include "platform/tsql/pglex.h"

namespace tsql {

namespace statementscan {
namespace {

std::string Upper(std::string_view word)
{
    std::string out(word);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// words: the statement's leading words (up to three); more: anything after them.
PgStatement Classify(const std::string* words, int count, bool more)
{
    const std::string& first = words[0];
    const std::string second = count > 1 ? words[1] : std::string();
    if (first == "BEGIN" || (first == "START" && second == "TRANSACTION"))
        return PgStatement::Begin;
    if (first == "COMMIT" || first == "END" || first == "ROLLBACK" || first == "ABORT") {
        // Only the bare forms count as End: "COMMIT WORK" does, while "ROLLBACK TO a" has three
        // words and "COMMIT PREPARED 'x'" has more set, so both are Control.
        const bool plain = !more && (count == 1 || (count == 2 && (second == "WORK" || second == "TRANSACTION")));
        return plain ? PgStatement::End : PgStatement::Control;
    }
    if (first == "SAVEPOINT" || first == "RELEASE")
        return PgStatement::Control;
    if ((first == "PREPARE" && second == "TRANSACTION") ||
        (first == "SET" && (second == "TRANSACTION" || second == "SESSION")))
        return PgStatement::Control;
    return PgStatement::Other;
}

}  // namespace
}  // namespace statementscan

PgScan ScanPostgres(std::string_view s)
{
    using namespace statementscan;
    using namespace pglex;
    PgScan scan;
    // The leading words of the current statement and whether anything
    // other than words follows them.
    std::string words[3];
    int wordCount = 0;
    bool more = false;
    bool solid = false;  // the current statement holds more than blanks
    const auto endStatement = [&] {
        if (solid)
            scan.statements.push_back(Classify(words, wordCount, more));
        for (std::string& w : words)
            w.clear();
        wordCount = 0;
        more = false;
        solid = false;
    };
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            const size_t end = s.find('\n', i);
            // A line comment at the very end is closed by the line end a
            // caller puts between texts.
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i = BlockCommentEnd(s, i);
            if (i == std::string_view::npos) {
                // The unfinished statement is not recorded; the statements closed before it stay
                // in the list.
                scan.closed = false;
                return scan;
            }
            continue;
        }
        if (c == ';') {
            endStatement();
            ++i;
            continue;
        }
        solid = true;
        // Once anything but a word has been seen, later words are no longer leading ones: "(SELECT
        // 1)" keeps no words and is classed as Other.
        if (!IsIdentStart(c))
            more = true;
        if (c == '\'' || c == '"') {
            i = QuotedEnd(s, i);
            if (i == std::string_view::npos) {
                scan.closed = false;
                return scan;
            }
            continue;
        }
        if (c == '$') {
            const size_t tagEnd = DollarTagEnd(s, i);
            if (tagEnd == std::string_view::npos) {
                // A '$' that opens no tag is passed as a single character.
                ++i;
                continue;
            }
            const std::string_view tag = s.substr(i, tagEnd - i);
            // The whole tag is searched for, so a body opened by $a$ runs on past a $$ inside it.
            const size_t close = s.find(tag, tagEnd);
            if (close == std::string_view::npos) {
                scan.closed = false;
                return scan;
            }
            i = close + tag.size();
            continue;
        }
        if (IsIdentStart(c)) {
            size_t j = i;
            while (j < s.size() && IsIdentChar(static_cast<unsigned char>(s[j])))
                ++j;
            // A fourth word is not stored but sets more.
            if (!more && wordCount < 3)
                words[wordCount++] = Upper(s.substr(i, j - i));
            else
                more = true;
            i = j;
            continue;
        }
        ++i;
    }
    // The last statement needs no ';' to be counted.
    endStatement();
    return scan;
}

}  // namespace tsql

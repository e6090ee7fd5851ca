/*
 * Translates T-SQL for another database: the text is tokenized once, a table of rules edits the
 * token list in place one after another, and the list is joined back into text. Each rule
 * therefore works on what the rules before it left, and moving a table entry can change the
 * result. PostgreSQL has the long table and SQLite a short one, while text for the other dialects
 * is passed on without being tokenized. The case folding here is shared with the rules, so that
 * they compare names in the same way.
 */
#include "platform/tsql/rules.h"
#include "platform/tsql/tsql.h"

namespace tsql {

namespace {

// Applied in this order: names first, so that later rules see plain words;
// IF ... ELSE last, since it folds its statements into one token.
const Rule kRules[] = {
    {"quoted names", RenderQuotedNames},
    {"temporary tables", RenderTempTables},
    {"dropping temporary tables", RenderTempTableDrops},
    {"drops in one batch", RenderDropSeparators},
    {"DELETE without FROM, INSERT without INTO", RenderMissingFromInto},
    {"OBJECT_ID", RenderObjectId},
    {"databases", RenderDatabases},
    {"system tables", RenderSystemTables},
    {"functions", RenderFunctions},
    {"functions of translated expressions", RenderExpressionFunctions},
    {"HOST_NAME", RenderHostName},
    {"IDENTITY", RenderIdentity},
    {"SPACE and DATEDIFF", RenderDayFunctions},
    {"DATEDIFF and DATEPART", RenderDateParts},
    {"CONVERT with a style", RenderConvertStyle},
    {"CONVERT", RenderConvert},
    {"text of a binary column", RenderBinaryText},
    {"CHAR and COLLATE", RenderTextFunctions},
    {"ROUND", RenderRound},
    {"empty dates", RenderEmptyDates},
    {"line inserts", RenderLineInserts},
    {"select aliases", RenderSelectAliases},
    {"TOP", RenderTop},
    {"binary constants", RenderBinaryConstants},
    {"column probes", RenderFormatOnly},
    {"session options", RenderSetOptions},
    {"CHARINDEX", RenderCharIndex},
    {"OUTPUT INSERTED", RenderOutputInserted},
    {"@@SERVERNAME", RenderServerName},
    {"@@IDENTITY", RenderIdentityValue},
    {"identity of dictionary inserts", RenderDictionaryInserts},
    {"transactions in one batch", RenderTransactionBatches},
    {"UPDATE joined to its own table", RenderSelfJoinedUpdates},
    {"joined DELETE and UPDATE", RenderJoinedChanges},
    {"exchange row scripts", RenderExchangeBatches},
    {"EXECUTE", RenderExecute},
    {"aliased DELETE and UPDATE", RenderAliasedChanges},
    {"batches with variables", RenderVariableBatches},
    {"WHILE", RenderWhileLoops},
    {"declared values", RenderDeclaredValues},
    {"transaction count", RenderTranCount},
    {"transactions", RenderTransactions},
    {"statements under a condition", RenderConditionBlocks},
    {"IF ... ELSE", RenderIfElse},
};

// SQLite speaks most of what the system sends; these shapes differ.
const Rule kSqliteRules[] = {
    {"binary constants", RenderSqliteBinaryConstants},
};

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

}  // namespace

// Lowers one byte of single-byte Cyrillic text without asking the locale; bytes that are not
// capitals come back unchanged. The work is done on an unsigned value, as the ranges above 0x7F
// would not match a signed char.
char FoldCase(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z')
        return static_cast<char>(u + 32);
    // Capitals and small letters lie 32 apart here: 0xC0 becomes 0xE0 and 0xDF becomes 0xFF.
    if (u >= 0xC0 && u <= 0xDF)
        return static_cast<char>(u + 32);  // А..Я
    // This letter stands outside the run above and its small form is 16 further on, so it needs
    // its own case.
    if (u == 0xA8)
        return static_cast<char>(0xB8);  // Ё
    return c;
}

// True for @id, but not for system values such as @@IDENTITY or for a lone @. The length test
// comes first because text[1] is read after it.
bool IsVariable(const Token& t)
{
    return t.kind == TokenKind::Word && t.text.size() > 1 && t.text[0] == '@' && t.text[1] != '@';
}

// Turns @OrderId into v_orderid. Folding the case gives @ID and @id the same name. The first
// character is dropped unseen, so the word must start with its @.
std::string VariableName(const std::string& word)
{
    std::string out = "v_";
    for (size_t i = 1; i < word.size(); ++i)
        out += FoldCase(word[i]);
    return out;
}

Dialect DialectOfDbms(std::string_view name)
{
    if (EqualsNoCase(name, "PostgreSQL"))
        return Dialect::PostgreSQL;
    if (EqualsNoCase(name, "Microsoft SQL Server"))
        return Dialect::SqlServer;
    if (EqualsNoCase(name, "SQLite"))
        return Dialect::SQLite;
    // Any other name, an empty one included, ends here, and Render then leaves the text as it is.
    return Dialect::Other;
}

std::string Render(std::string_view sql, Dialect dialect)
{
    if (dialect == Dialect::SQLite) {
        Tokens tokens = Tokenize(sql);
        for (const Rule& rule : kSqliteRules)
            rule.apply(tokens);
        return Join(tokens);
    }
    if (dialect != Dialect::PostgreSQL)
        return std::string(sql);
    Tokens tokens = Tokenize(sql);
    // A rule may fold a whole statement into one token, which later rules can no longer match word
    // by word; RenderDeclaredValues tokenizes the rest again for this reason.
    for (const Rule& rule : kRules)
        rule.apply(tokens);
    return Join(tokens);
}

}  // namespace tsql

// The T-SQL lexer (number 56, "mssql"): colours statements of the database
// server's dialect by its seven word lists and folds BEGIN … END, CASE … END
// and block comments.
#pragma once

#include "ui/editor/lexer.h"

// Styles of the lexer.
enum : int {
    kMsSqlDefault = 0,
    kMsSqlComment = 1,
    kMsSqlLineComment = 2,
    kMsSqlNumber = 3,
    kMsSqlString = 4,
    kMsSqlOperator = 5,
    kMsSqlIdentifier = 6,
    kMsSqlVariable = 7,
    kMsSqlColumnName = 8,  // a name in double quotes or square brackets
    kMsSqlStatement = 9,
    kMsSqlDataType = 10,
    kMsSqlSystemTable = 11,
    kMsSqlGlobalVariable = 12,
    kMsSqlFunction = 13,
    kMsSqlStoredProcedure = 14,
};

extern const LexerModule kMsSqlLexer;

void ColouriseMsSql(int startPos, int length, int initStyle, const CWordList* lists[kKeywordListCount],
                    CLexAccessor& styler);
void FoldMsSql(int startPos, int length, int initStyle, const CWordList* lists[kKeywordListCount],
               CLexAccessor& styler);

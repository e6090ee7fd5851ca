// The expression language's lexer (number 55, "tavro"): colours scripts and
// the SQL text embedded after __sql or sqlaggregate, and folds them.
#pragma once

#include "ui/editor/lexer.h"

// Styles of the lexer.
enum : int {
    kTavroDefault = 0,
    kTavroComment = 1,
    kTavroLineComment = 2,
    kTavroNumber = 3,
    kTavroString = 4,
    kTavroString2 = 5,
    kTavroOperator = 6,
    kTavroIdentifier = 7,
    kTavroConcept = 8,
    kTavroStatement = 9,
    kTavroConstant = 10,
    kTavroFunction = 11,
    kTavroSqlKeyword = 12,
    kTavroSqlDefault = 20,
    kTavroSqlComment = 21,
    kTavroSqlNumber = 23,
    kTavroSqlString = 24,
    kTavroSqlOperator = 25,
    kTavroSqlStatement = 26,
    kTavroSqlIdentifier = 27,
    kTavroSqlVariable = 28,
    kTavroSqlReserved = 29,
    kTavroSqlType = 30,
    kTavroSqlFunction = 31,
    kTavroSqlExpression = 40,
    kTavroSqlStringExpression = 41,
};

extern const LexerModule kTavroLexer;

void ColouriseTavro(int startPos, int length, int initStyle, const CWordList* lists[kKeywordListCount],
                    CLexAccessor& styler);
void FoldTavro(int startPos, int length, int initStyle, const CWordList* lists[kKeywordListCount],
               CLexAccessor& styler);

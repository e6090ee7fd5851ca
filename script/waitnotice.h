// The seam through which a program with windows shows a wait message while
// a script's query runs (ADDCONTEXT with a message text). The language
// itself shows nothing; the program attaches its wait window here.
#pragma once

#include <memory>

class CQueryWaitNotice {
public:
    virtual ~CQueryWaitNotice() = default;
    // A query with this message starts; the program shows the message when
    // the query has not ended after a short while.
    virtual void Begin(const char* text) = 0;
    // The query ended; the message (if shown) goes.
    virtual void End() = 0;
};

// The notice of one ADDCONTEXT call of an evaluator that has none of its
// own (a program with windows installs the maker; null: none is shown).
using QueryWaitNoticeMaker = std::unique_ptr<CQueryWaitNotice> (*)();
// Installs the maker; answers the previous one.
QueryWaitNoticeMaker SetQueryWaitNoticeMaker(QueryWaitNoticeMaker maker);
QueryWaitNoticeMaker GetQueryWaitNoticeMaker();

// Concepts and constants: named values kept in the database. A concept
// (a name beginning with '@') is a row of the concept table; a constant (a
// name beginning with '_') a row of sprconstants, its value at the
// directory's constants date taken from specconstants when periodic. The
// directory caches what it read and checks a cached record again at most
// every 29 seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "core/text/datetime.h"

class CDatabase;

// Kinds of concept (e_type).
enum : int32_t {
    kConceptField = 0,
    kConceptQuery = 1,
    kConceptExpression = 2,
};

struct CConcept {
    CString code;
    CString name;  // upper-case
    CString label;
    CString fieldName;    // fname: the field (or variable) a field concept reads
    CString expression;   // expr_: a query or an expression; a constant's value as a literal
    CString resultField;  // r_name: the column of a query concept's result
    CString defaultText;  // default_
    CString type;         // type_: char, int, float, bit, datetime (constants also analit)
    uint8_t fieldBound = 0;
    uint8_t constant = 0;
    int32_t kind = kConceptField;
    int32_t identity = 0;
    CDateTime editDate;
    int64_t loadTime = 0;  // seconds since 1970 of the last load or check
    uint8_t reload = 1;

    void Reset();
    // Reads the record of the name ('@': the concept table; '_': the
    // constants tables at the constants date); other names read nothing.
    // False when no row was read (the record then keeps what it held).
    bool Load(const char* wanted, CDatabase* database, const char* table, const CDateTime& constantsDate);

private:
    bool LoadConcept(const char* wanted, CDatabase* database, const char* table);
    bool LoadConstant(const char* wanted, CDatabase* database, const CDateTime& constantsDate);
};

// The expression text of a constant's value by its type word.
CString ConstantExpressionText(const CString& type, const CString& analit, const CString& text, double number,
                               const CDateTime& date);

class CConceptDirectory {
public:
    // Seconds a cached record is used without looking at its row again.
    static constexpr int64_t kCheckSeconds = 29;

    CConceptDirectory(CDatabase* database, const char* table);
    ~CConceptDirectory();
    CConceptDirectory(const CConceptDirectory&) = delete;
    CConceptDirectory& operator=(const CConceptDirectory&) = delete;

    // The concept or constant of the name (ignoring case), read on first
    // use and checked again as Refresh says; null when the tables do not
    // hold it. A name they did not hold is asked again only after
    // kCheckSeconds.
    CConcept* GetConcept(const char* name);
    // A cached record, read again when its reload flag is set, or, once
    // kCheckSeconds have passed, when its row changed since (edit_dat).
    CConcept* Refresh(CConcept* record);
    // Flags every cached constant for reading again (the constants date
    // changed); the number of cached records.
    int32_t MarkForReload();
    int32_t GetCount() const { return static_cast<int32_t>(m_concepts.size()); }

    CDateTime m_constantsDate;
    CString m_table;
    CDatabase* m_database;  // not owned

private:
    struct CMiss {
        CString name;
        int64_t time;
    };
    std::vector<std::unique_ptr<CConcept>> m_concepts;
    std::vector<CMiss> m_misses;
};

// Seconds since 1970 by the system clock (the test clock when set).
int64_t ConceptClockSeconds();

// Field type codes shared by local tables, data cursors and record-set
// reads, and the one table of what each code holds (FieldTraits): code that
// converts or copies a field switches on its kind, never on the aliases.
#pragma once

#include <cstdint>

enum FieldType : int32_t {
    FIELD_CHAR = 1,
    FIELD_INT = 2,
    FIELD_FLOAT = 3,  // held as a double
    FIELD_DATETIME = 4,
    FIELD_LOGICAL = 5,
    FIELD_TEXT = 6,
    FIELD_BINARY = 7,
    FIELD_DATETIME2 = 10,  // a second date-time code that no field list declares
    FIELD_DOUBLE = 11,
    FIELD_LONGBINARY = 12,  // data cursors only
    FIELD_EVALVALUE = 20,   // an expression-language value (conversion target only)
};

// What a field of a type holds, whatever stores it.
enum class FieldKind : uint8_t {
    kNone,      // no field holds it (unknown codes, FIELD_EVALVALUE)
    kText,      // FIELD_CHAR, FIELD_TEXT
    kInt,       // FIELD_INT: a 32-bit integer
    kDouble,    // FIELD_FLOAT, FIELD_DOUBLE: a double
    kDateTime,  // FIELD_DATETIME, FIELD_DATETIME2: the date word and the time word
    kLogical,   // FIELD_LOGICAL: one byte
    kBinary,    // FIELD_BINARY, FIELD_LONGBINARY
};

struct FieldTypeTraits {
    FieldKind kind = FieldKind::kNone;
    // Bytes of a value of fixed size in a local table's record (0: its
    // length varies). Codes 8 and 9 of old table files have a size and no kind.
    int8_t fixedSize = 0;
    // A data cursor keeps the value outside its row, in its blob file
    // (FIELD_TEXT, FIELD_LONGBINARY); FIELD_CHAR and FIELD_BINARY sit in the
    // row at their declared width.
    bool outOfLine = false;
    // A local table's record holds it (every kind but FIELD_LONGBINARY).
    bool inTables = false;
};

namespace fieldtraits_detail {

constexpr int kCodes = FIELD_EVALVALUE + 1;

constexpr FieldTypeTraits Row(FieldKind kind, int8_t fixedSize, bool outOfLine = false, bool inTables = true)
{
    FieldTypeTraits t;
    t.kind = kind;
    t.fixedSize = fixedSize;
    t.outOfLine = outOfLine;
    t.inTables = inTables;
    return t;
}

struct Table {
    FieldTypeTraits rows[kCodes];
    constexpr Table() : rows{}
    {
        rows[FIELD_CHAR] = Row(FieldKind::kText, 0);
        rows[FIELD_INT] = Row(FieldKind::kInt, 4);
        rows[FIELD_FLOAT] = Row(FieldKind::kDouble, 8);
        rows[FIELD_DATETIME] = Row(FieldKind::kDateTime, 8);
        rows[FIELD_LOGICAL] = Row(FieldKind::kLogical, 1);
        rows[FIELD_TEXT] = Row(FieldKind::kText, 0, true);
        rows[FIELD_BINARY] = Row(FieldKind::kBinary, 0);
        rows[8] = Row(FieldKind::kNone, 8);
        rows[9] = Row(FieldKind::kNone, 4);
        rows[FIELD_DATETIME2] = Row(FieldKind::kDateTime, 8);
        rows[FIELD_DOUBLE] = Row(FieldKind::kDouble, 8);
        rows[FIELD_LONGBINARY] = Row(FieldKind::kBinary, 0, true, false);
    }
};

inline constexpr Table kTable{};
inline constexpr FieldTypeTraits kUnknown{};

}  // namespace fieldtraits_detail

// The traits of a type code; a code no field holds has kind kNone.
constexpr const FieldTypeTraits& FieldTraits(int32_t type)
{
    return type >= 0 && type < fieldtraits_detail::kCodes ? fieldtraits_detail::kTable.rows[type]
                                                          : fieldtraits_detail::kUnknown;
}

constexpr FieldKind FieldKindOf(int32_t type)
{
    return FieldTraits(type).kind;
}

// The kind a local table's record gives a type (kNone for one it does not hold).
constexpr FieldKind TableFieldKind(int32_t type)
{
    return FieldTraits(type).inTables ? FieldTraits(type).kind : FieldKind::kNone;
}

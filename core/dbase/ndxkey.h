// The key expression of an NDX index ("CODE", "UPPER(NAME)+DTOS(D1)",
// "STR(QTY,10)"), read once against the table's fields and evaluated on
// record buffers. Character keys are fixed-length texts; numeric and date
// keys are doubles (a date is its Julian day number, a blank date 0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDbfFile;

// Codes of the index (the dBASE library family's numbers).
enum : int32_t {
    kNdxNotFound = -114,
    kNdxFound = -115,
    kNdxInvalidKey = -116,
    kNdxBadNode = -117,
    kNdxKeyNotUnique = -118,
    kNdxBadExpression = -119,
};

inline constexpr size_t kNdxMaxExpression = 488;
inline constexpr int32_t kNdxMaxCharKey = 100;

class CNdxKeyExpression {
public:
    CNdxKeyExpression();
    ~CNdxKeyExpression();
    CNdxKeyExpression(const CNdxKeyExpression&) = delete;
    CNdxKeyExpression& operator=(const CNdxKeyExpression&) = delete;

    // 0, or -119 for a text over 488 characters, a field the table lacks,
    // an unknown function or a sum of texts and numbers; -116 for a
    // character key over 100 bytes.
    int32_t Parse(const char* text, const CDbfFile& table);
    const std::string& Text() const { return m_text; }
    // 0 character key, 1 numeric or date key.
    int32_t KeyType() const { return m_numeric ? 1 : 0; }
    bool IsDate() const { return m_date; }
    int32_t KeyLength() const { return m_numeric ? 8 : m_length; }

    // The key of a record buffer (as CDbfFile keeps it: the deletion mark,
    // then the fields): KeyLength() bytes, a double's bytes for numeric keys.
    std::string KeyOf(const CDbfFile& table, const std::string& record) const;

    struct Node;

private:
    std::string m_text;
    std::unique_ptr<Node> m_root;
    bool m_numeric = false;
    bool m_date = false;
    int32_t m_length = 0;
};

// Julian day number of eight digits YYYYMMDD; 0 for a blank or bad date.
double NdxDateKey(const std::string& digits);

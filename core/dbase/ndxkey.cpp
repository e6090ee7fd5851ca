/*
 * Turns the text of an index key expression into a tree and evaluates that tree on record buffers
 * to produce index keys. Parse hands the text to a recursive-descent parser, which checks types
 * and field names against the table and builds the nodes; KeyOf later walks the same tree for each
 * record. Each node carries its type and length from parsing, so evaluation does no checks of its
 * own. Character results are padded to one fixed length, while numbers and dates end up as the
 * eight bytes of a double.
 */
#include "core/dbase/ndxkey.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dbase/dbffile.h"
#include "core/text/charclass.h"
#include "core/text/datetime.h"

namespace {

// Which member counts depends on the node's type: number for N, text for C and D. A numeric field
// fills both.
struct KeyValue {
    std::string text;  // C: the text; D: YYYYMMDD or blanks
    double number = 0;
};

// Digits count as word characters even at the start, so a bare 10 is read as a field name; the
// parser has no numeric constants. Bytes from 0xC0 up, with 0xA8 and 0xB8, let names hold letters
// outside ASCII.
bool IsWordChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c >= 0xC0 ||
           c == 0xA8 || c == 0xB8;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = ToUpperChar(static_cast<unsigned char>(c));
    return text;
}

}  // namespace

// One step of the parsed expression. Functions keep their argument in left, and only kPlus uses
// right. The type decides which operations the parser accepts above this node.
struct CNdxKeyExpression::Node {
    enum Kind { kField, kLiteral, kUpper, kDtos, kStr, kSubstr, kPlus } kind = kField;
    char type = 'C';  // C, N or D
    int32_t length = 0;
    int32_t field = -1;
    int32_t a = 0, b = 0;  // STR: length, decimals; SUBSTR/LEFT: start (0-based), length
    std::string literal;
    std::unique_ptr<Node> left, right;

    KeyValue Eval(const CDbfFile& table, const std::string& record) const
    {
        KeyValue v;
        switch (kind) {
        case kField: {
            const CDbfField& f = table.Field(field);
            const size_t at = static_cast<size_t>(f.offset);
            // A record too short to hold the field gives an empty text, which the next line fills
            // with blanks to the full field width.
            v.text = at < record.size() ? record.substr(at, static_cast<size_t>(f.length)) : std::string();
            v.text.resize(static_cast<size_t>(f.length), ' ');
            // An all-blank numeric field converts to 0, so it shares its key with a stored zero.
            if (type == 'N')
                v.number = std::strtod(v.text.c_str(), nullptr);
            break;
        }
        case kLiteral: v.text = literal; break;
        case kUpper: v.text = Upper(left->Eval(table, record).text); break;
        // A date field already holds YYYYMMDD, so its text passes through unchanged; what changes
        // is the type, from D to C, which lets it join a sum of texts.
        case kDtos: v.text = left->Eval(table, record).text; break;
        case kStr: {
            char text[64];
            std::snprintf(text, sizeof text, "%*.*f", a, b, left->Eval(table, record).number);
            v.text = text;
            // The format width is only a minimum: STR(QTY,3) turns 7 into "  7", but 1234 comes
            // out four long and becomes "***". A number cut off by the 64-byte buffer is still
            // longer than the largest width of 40, so it is caught here too.
            if (v.text.size() > static_cast<size_t>(a))
                v.text.assign(static_cast<size_t>(a), '*');  // dBASE's overflow mark
            break;
        }
        case kSubstr: {
            const std::string whole = left->Eval(table, record).text;
            v.text = static_cast<size_t>(a) < whole.size()
                         ? whole.substr(static_cast<size_t>(a), static_cast<size_t>(b))
                         : std::string();
            // Padding keeps the key length fixed even when the source ends early: four characters
            // taken from the fifth of "ABCDEF" give "EF" and two blanks.
            v.text.resize(static_cast<size_t>(b), ' ');
            break;
        }
        case kPlus: {
            const KeyValue x = left->Eval(table, record);
            const KeyValue y = right->Eval(table, record);
            if (type == 'N')
                v.number = x.number + y.number;
            else
                v.text = x.text + y.text;
            break;
        }
        }
        return v;
    }
};

namespace {

// Sum reads terms joined by plus signs, and Term reads one literal, field or function call,
// calling Sum again for the argument. A null node means failure and is passed up unchanged. The
// parser points into the caller's text, which must outlive it.
class CKeyParser {
public:
    CKeyParser(const char* text, const CDbfFile& table) : m_p(text), m_table(table) {}

    std::unique_ptr<CNdxKeyExpression::Node> Sum()
    {
        auto node = Term();
        while (node) {
            SkipBlanks();
            if (*m_p != '+')
                break;
            ++m_p;
            auto right = Term();
            // Both sides must be texts or both numbers. Dates cannot be added at all, so they have
            // to go through DTOS first.
            if (!right || right->type != node->type || node->type == 'D')
                return nullptr;
            auto sum = std::make_unique<CNdxKeyExpression::Node>();
            sum->kind = CNdxKeyExpression::Node::kPlus;
            sum->type = node->type;
            sum->length = node->length + right->length;
            // The sum so far becomes the left child, so A+B+C is evaluated as (A+B)+C.
            sum->left = std::move(node);
            sum->right = std::move(right);
            node = std::move(sum);
        }
        return node;
    }

    bool AtEnd()
    {
        // Parse needs this check because Sum stops quietly at the first thing that is not a plus,
        // as in "CODE)".
        SkipBlanks();
        return *m_p == 0;
    }

private:
    using Node = CNdxKeyExpression::Node;

    void SkipBlanks()
    {
        while (*m_p == ' ' || *m_p == '\t')
            ++m_p;
    }

    bool Take(char c)
    {
        SkipBlanks();
        if (*m_p != c)
            return false;
        ++m_p;
        return true;
    }

    bool Number(int32_t* out)
    {
        SkipBlanks();
        if (*m_p < '0' || *m_p > '9')
            return false;
        long n = 0;
        // The bound stops reading once the value reaches 1000, so the result is at most 9999 and
        // cannot overflow.
        while (*m_p >= '0' && *m_p <= '9' && n < 1000)
            n = n * 10 + (*m_p++ - '0');
        *out = static_cast<int32_t>(n);
        return true;
    }

    std::unique_ptr<Node> Term()
    {
        SkipBlanks();
        auto node = std::make_unique<Node>();
        if (*m_p == '\'' || *m_p == '"') {
            const char quote = *m_p++;
            // A literal runs to the next quote of the same kind, without escapes; the other kind
            // of quote may stand inside it.
            const char* end = std::strchr(m_p, quote);
            if (!end)
                return nullptr;
            node->kind = Node::kLiteral;
            node->literal.assign(m_p, static_cast<size_t>(end - m_p));
            node->length = static_cast<int32_t>(node->literal.size());
            m_p = end + 1;
            return node;
        }
        std::string word;
        while (IsWordChar(static_cast<unsigned char>(*m_p)))
            word += *m_p++;
        if (word.empty())
            return nullptr;
        // An alias before the field ("GOODS->CODE") names this table.
        if (m_p[0] == '-' && m_p[1] == '>') {
            m_p += 2;
            return Term();
        }
        if (!Take('('))
            return Field(word);
        const std::string name = Upper(word);
        auto inner = Sum();
        if (!inner)
            return nullptr;
        if (name == "UPPER" && inner->type == 'C') {
            node->kind = Node::kUpper;
            node->length = inner->length;
        } else if (name == "DTOS" && inner->type == 'D') {
            node->kind = Node::kDtos;
            node->length = 8;
        } else if (name == "STR" && inner->type == 'N') {
            node->kind = Node::kStr;
            node->a = 10;
            // Width and decimals are both optional: STR(QTY) gives 10 and 0, STR(QTY,8,2) gives 8
            // and 2. A comma with no number after it is an error.
            if (Take(',') && (!Number(&node->a) || (Take(',') && !Number(&node->b))))
                return nullptr;
            if (node->a < 1 || node->a > 40 || node->b < 0 || node->b > 18)
                return nullptr;
            node->length = node->a;
        } else if ((name == "SUBSTR" || name == "LEFT") && inner->type == 'C') {
            node->kind = Node::kSubstr;
            int32_t start = 1, count = 0;
            // LEFT takes only a count and keeps start at 1, so it becomes a SUBSTR from the first
            // character.
            if (!Take(',') || (name == "SUBSTR" && (!Number(&start) || !Take(','))) || !Number(&count))
                return nullptr;
            if (start < 1 || count < 1)
                return nullptr;
            // The expression counts from 1 and the node from 0: SUBSTR(NAME,3,2) stores 2 and 2.
            node->a = start - 1;
            node->b = count;
            node->length = count;
        } else {
            return nullptr;
        }
        if (!Take(')'))
            return nullptr;
        node->left = std::move(inner);
        return node;
    }

    std::unique_ptr<Node> Field(const std::string& name)
    {
        const int32_t field = m_table.FindField(name.c_str());
        if (field < 0)
            return nullptr;
        const CDbfField& f = m_table.Field(field);
        auto node = std::make_unique<Node>();
        node->field = field;
        node->length = f.length;
        switch (f.type) {
        case 'C':
        case 'L': node->type = 'C'; break;
        case 'N':
        case 'F': node->type = 'N'; break;
        case 'D': node->type = 'D'; break;
        default: return nullptr;  // memo fields have no key
        }
        return node;
    }

    const char* m_p;
    const CDbfFile& m_table;
};

}  // namespace

// Constructor and destructor are defined here, where Node is complete, because the unique_ptr to
// it cannot be destroyed from the header's forward declaration.
CNdxKeyExpression::CNdxKeyExpression() = default;
CNdxKeyExpression::~CNdxKeyExpression() = default;

int32_t CNdxKeyExpression::Parse(const char* text, const CDbfFile& table)
{
    // The old tree goes first and the new one is stored only after the last check, so after a
    // failed Parse KeyOf returns an empty string.
    m_root.reset();
    m_text = text ? text : "";
    while (!m_text.empty() && (m_text.back() == ' ' || m_text.back() == '\0'))
        m_text.pop_back();
    if (m_text.empty() || m_text.size() > kNdxMaxExpression)
        return kNdxBadExpression;
    CKeyParser parser(m_text.c_str(), table);
    auto root = parser.Sum();
    if (!root || !parser.AtEnd())
        return kNdxBadExpression;
    // Dates count as numeric because their keys are stored as doubles too.
    m_numeric = root->type != 'C';
    m_date = root->type == 'D';
    m_length = root->length;
    if (!m_numeric && (m_length < 1 || m_length > kNdxMaxCharKey))
        return kNdxInvalidKey;
    m_root = std::move(root);
    return 0;
}

std::string CNdxKeyExpression::KeyOf(const CDbfFile& table, const std::string& record) const
{
    if (!m_root)
        return std::string();
    const KeyValue v = m_root->Eval(table, record);
    if (!m_numeric) {
        std::string key = v.text;
        key.resize(static_cast<size_t>(m_length), ' ');
        return key;
    }
    const double number = m_date ? NdxDateKey(v.text) : v.number;
    std::string key(8, '\0');
    std::memcpy(key.data(), &number, 8);  // little-endian IEEE double, as the file stores it
    return key;
}

// Only the first eight characters are read, and the first non-digit gives 0, which covers blank
// dates.
double NdxDateKey(const std::string& digits)
{
    if (digits.size() < 8)
        return 0;
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    size_t at = 0;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < widths[k]; ++i, ++at) {
            if (digits[at] < '0' || digits[at] > '9')
                return 0;
            parts[k] = parts[k] * 10 + (digits[at] - '0');
        }
    // The month is checked before DaysInMonth is asked about it. 20240230 gives 0, as February
    // 2024 has 29 days.
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > DaysInMonth(parts[0], parts[1]))
        return 0;
    return DateToJulian(MakeDate(parts[0], parts[1], parts[2]));
}

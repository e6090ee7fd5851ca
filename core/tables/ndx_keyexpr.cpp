// CSimpleKeyEvaluator: key expressions of field names, literals and
// arithmetic, evaluated over one record, for indexes used before (or
// without) the expression language.
#include <cstdlib>
#include <cstring>

#include "core/tables/record.h"
#include "core/tables/tablendx.h"
#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"

namespace {

// Evaluates an expression straight from its text, with no tree built. Sum handles + and -, Product
// handles * and /, and Unary handles signs, parentheses, literals and names; each calls the next
// tighter one, and a parenthesis leads back to Sum, so 2+3*4 gives 14. They share the cursor m_p,
// which moves forwards past what was read. Names go to Field, which takes the value from the
// record. A false return ends the whole evaluation and may leave a partial value in the output.
class Parser {
public:
    Parser(const char* text, CRecord& record) : m_p(text), m_record(record) {}

    bool Parse(CEvalValue& out)
    {
        if (!Sum(out))
            return false;
        // Text left over after a complete sum makes the expression invalid: 1 2 stops at the 2 and
        // fails.
        SkipBlanks();
        return *m_p == '\0';
    }

private:
    void SkipBlanks()
    {
        while (IsBlankChar(static_cast<unsigned char>(*m_p)))
            ++m_p;
    }

    static bool BothIntegers(const CEvalValue& a, const CEvalValue& b) { return a.IsInteger() && b.IsInteger(); }

    bool Sum(CEvalValue& out)
    {
        if (!Product(out))
            return false;
        for (;;) {
            SkipBlanks();
            char op = *m_p;
            if (op != '+' && op != '-')
                return true;
            ++m_p;
            CEvalValue right;
            if (!Product(right))
                return false;
            // Two strings are joined as they are; a string with a number fails, as nothing is
            // converted.
            if (op == '+' && out.IsString() && right.IsString()) {
                CString joined = *out.m_value.str;
                joined += *right.m_value.str;
                out.SetCString(joined);
            } else if (out.IsNumeric() && right.IsNumeric()) {
                // Two integers give an integer, and one double makes the result a double: 1+2 is
                // 3, 1+2.5 is 3.5.
                if (BothIntegers(out, right))
                    out.SetInt(op == '+' ? out.GetInt() + right.GetInt() : out.GetInt() - right.GetInt());
                else
                    out.SetDouble(op == '+' ? out.GetDouble() + right.GetDouble()
                                            : out.GetDouble() - right.GetDouble());
            } else {
                return false;
            }
        }
    }

    bool Product(CEvalValue& out)
    {
        if (!Unary(out))
            return false;
        for (;;) {
            SkipBlanks();
            char op = *m_p;
            if (op != '*' && op != '/')
                return true;
            ++m_p;
            CEvalValue right;
            if (!Unary(right) || !out.IsNumeric() || !right.IsNumeric())
                return false;
            // Division gives a double even for two integers, so 7/2 is 3.5; a divisor of 0 fails
            // the expression.
            if (op == '*' && BothIntegers(out, right))
                out.SetInt(out.GetInt() * right.GetInt());
            else if (op == '*')
                out.SetDouble(out.GetDouble() * right.GetDouble());
            else if (right.GetDouble() == 0)
                return false;
            else
                out.SetDouble(out.GetDouble() / right.GetDouble());
        }
    }

    bool Unary(CEvalValue& out)
    {
        SkipBlanks();
        if (*m_p == '-') {
            ++m_p;
            // The sign binds to the next operand alone and may repeat: -2*3 is (-2)*3, and --2 is
            // 2.
            if (!Unary(out) || !out.IsNumeric())
                return false;
            if (out.IsInteger())
                out.SetInt(-out.GetInt());
            else
                out.SetDouble(-out.GetDouble());
            return true;
        }
        if (*m_p == '(') {
            ++m_p;
            if (!Sum(out))
                return false;
            SkipBlanks();
            if (*m_p != ')')
                return false;
            ++m_p;
            return true;
        }
        if (*m_p == '\'' || *m_p == '"') {
            char quote = *m_p++;
            // There is no escape character: the text runs to the next quote of the same kind, so a
            // single quote can stand inside double quotes.
            const char* end = std::strchr(m_p, quote);
            if (end == nullptr)
                return false;
            out.SetCString(CString(m_p, static_cast<int>(end - m_p)));
            m_p = end + 1;
            return true;
        }
        if (IsDigitChar(static_cast<unsigned char>(*m_p))) {
            const char* start = m_p;
            bool point = false;
            // At most one point belongs to the number: 1.2.3 is read as 1.2, and the rest then
            // makes the expression fail.
            while (IsDigitChar(static_cast<unsigned char>(*m_p)) || (*m_p == '.' && !point)) {
                point = point || *m_p == '.';
                ++m_p;
            }
            CString number(start, static_cast<int>(m_p - start));
            if (point)
                out.SetDouble(StrToDouble(number));
            else
                out.SetInt(TextToInt(number));
            return true;
        }
        const char* start = m_p;
        while (IsNameChar(static_cast<unsigned char>(*m_p)))
            ++m_p;
        if (m_p == start)
            return false;
        return Field(CString(start, static_cast<int>(m_p - start)), out);
    }

    bool Field(const CString& name, CEvalValue& out)
    {
        int i = m_record.FindField(name);
        if (i < 0)
            return false;
        const uint8_t* v = m_record.GetValueBuffer(i);
        int size = m_record.GetValueSize(i);
        // A field with no value, or too short a one, reads as zero instead of failing, so such a
        // record still gets a key.
        auto read = [&](void* target, int n) {
            std::memset(target, 0, static_cast<size_t>(n));
            if (v != nullptr && size >= n)
                std::memcpy(target, v, static_cast<size_t>(n));
        };
        switch (TableFieldKind(m_record.GetFieldType(i))) {
        case FieldKind::kText:
            // The last byte of a text value is not part of the text: a size of 11 gives 10
            // characters.
            out.SetCString(v != nullptr && size > 0 ? CString(reinterpret_cast<const char*>(v), size - 1) : CString());
            return true;
        case FieldKind::kInt: {
            int32_t n;
            read(&n, 4);
            out.SetInt(n);
            return true;
        }
        case FieldKind::kDouble: {
            double x;
            read(&x, 8);
            out.SetDouble(x);
            return true;
        }
        case FieldKind::kDateTime: {
            int32_t words[2];
            read(words, 8);
            out.SetDate(static_cast<uint32_t>(words[0]), words[1]);
            return true;
        }
        case FieldKind::kLogical: {
            uint8_t b;
            read(&b, 1);
            out.SetLogical(b != 0);
            return true;
        }
        case FieldKind::kBinary:
            // The first four bytes of the buffer are left out of the value.
            out.SetBytes(v != nullptr && size >= 4 ? v + 4 : nullptr, size >= 4 ? size - 4 : 0);
            return true;
        default: return false;
        }
    }

    const char* m_p;
    CRecord& m_record;
};

}  // namespace

// The table argument is unused: names are looked up in the record alone. A null expression gives
// false with a cleared result; after another failure the result may hold a partial value and must
// not be used as a key.
bool CSimpleKeyEvaluator::EvaluateKey(const char* expression, CTable*, CRecord& record, CEvalValue& result)
{
    result.Clear();
    if (expression == nullptr)
        return false;
    Parser parser(expression, record);
    return parser.Parse(result);
}

// printf-style formatting of a typed value list, one conversion at a time.
#include "script/builtins/safeformat.h"

#include <cstdio>
#include <cstring>

namespace {

enum class LengthMod { kNone, kChar, kShort, kLong, kLongLong };

// Walks the format once, copying literal text and rebuilding each conversion as a directive of its
// own for snprintf. Values are taken strictly in order: a '*' width, a '*' precision, then the
// value converted. The first failure ends the run and leaves partial text in the output, which
// SafeFormat discards.
class CFormatter {
public:
    CFormatter(std::span<const FormatValue> values, std::string& out, int64_t maxLength)
        : m_values(values),
          m_out(out),
          m_max(maxLength)
    {}

    bool Run(const char* format)
    {
        const char* p = format;
        while (*p) {
            const char* percent = std::strchr(p, '%');
            if (!percent) {
                if (!Append(p, std::strlen(p)))
                    return false;
                break;
            }
            if (!Append(p, static_cast<size_t>(percent - p)))
                return false;
            p = percent + 1;
            // Only a percent sign directly after the first is a literal one; "%5%" reaches
            // Conversion and is refused there.
            if (*p == '%') {
                if (!Append("%", 1))
                    return false;
                ++p;
                continue;
            }
            if (!Conversion(p))
                return false;
        }
        return true;
    }

private:
    // One conversion after its '%'; p is left after the conversion letter.
    bool Conversion(const char*& p)
    {
        std::string flags;
        // strchr also finds the terminating zero, so without the test of *p the loop would run
        // past the end of the format.
        while (*p && std::strchr("-+ #0", *p))
            flags += *p++;
        int64_t width = -1;
        if (*p == '*') {
            ++p;
            int64_t n = 0;
            if (!TakeInteger(n))
                return false;
            // A negative '*' width means left alignment: -8 becomes the flag '-' and width 8. The
            // limit is tested before the sign is turned, since the lowest int64_t has no positive
            // counterpart.
            if (n < 0) {
                if (n < -m_max)
                    return false;
                flags += '-';
                n = -n;
            }
            width = n;
        } else if (!ReadNumber(p, width)) {
            return false;
        }
        int64_t precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                int64_t n = 0;
                if (!TakeInteger(n))
                    return false;
                // A negative '*' precision counts as none given, unlike a bare dot, which means 0.
                precision = n < 0 ? -1 : n;
            } else {
                if (!ReadNumber(p, precision))
                    return false;
                if (precision < 0)
                    precision = 0;
            }
        }
        // ReadNumber has already limited numbers written in the format; this test catches those
        // taken through '*'.
        if (width > m_max || precision > m_max)
            return false;

        LengthMod mod = LengthMod::kNone;
        // The doubled letters are tested first, otherwise "hh" would be read as 'h' with a second
        // 'h' as the conversion.
        if (p[0] == 'h' && p[1] == 'h') {
            mod = LengthMod::kChar;
            p += 2;
        } else if (p[0] == 'l' && p[1] == 'l') {
            mod = LengthMod::kLongLong;
            p += 2;
        } else if (*p == 'h') {
            mod = LengthMod::kShort;
            ++p;
        } else if (*p == 'l' || *p == 'L') {
            mod = LengthMod::kLong;
            ++p;
        }

        const char conversion = *p;
        // The format ended inside a conversion; stepping on would put p behind the terminating
        // zero.
        if (!conversion)
            return false;
        ++p;

        // The length modifier is left out here, because integers are narrowed beforehand and then
        // printed with "ll". For example "%-*hd" with the values 6 and 70000 becomes "%-6lld"
        // printing 4464.
        std::string directive = "%" + flags;
        if (width >= 0)
            directive += std::to_string(width);
        if (precision >= 0)
            directive += "." + std::to_string(precision);

        switch (conversion) {
        case 'd':
        case 'i': {
            int64_t n = 0;
            if (!TakeInteger(n))
                return false;
            return Emit(directive + "ll" + conversion, static_cast<long long>(SignedOf(n, mod)));
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            int64_t n = 0;
            if (!TakeInteger(n))
                return false;
            return Emit(directive + "ll" + conversion, static_cast<unsigned long long>(UnsignedOf(n, mod)));
        }
        case 'c': {
            int64_t n = 0;
            if (!TakeInteger(n))
                return false;
            // Only the low byte counts, so 321 prints as 'A' (65). A value of 0 puts a zero byte
            // into the output, which its length includes.
            return Emit(directive + 'c', static_cast<int>(static_cast<unsigned char>(n)));
        }
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            const FormatValue* v = Take(FormatValue::kDouble);
            return v && Emit(directive + conversion, v->real);
        }
        case 's': {
            const FormatValue* v = Take(FormatValue::kText);
            return v && Emit(directive + 's', v->text ? v->text : "");
        }
        default: return false;  // %n, %p and anything unknown
        }
    }

    static int64_t SignedOf(int64_t n, LengthMod mod)
    {
        switch (mod) {
        case LengthMod::kChar: return static_cast<signed char>(n);
        case LengthMod::kShort: return static_cast<int16_t>(n);
        case LengthMod::kLongLong: return n;
        // No modifier and 'l' both mean 32 bits here, so 4294967297 becomes 1.
        default: return static_cast<int32_t>(n);
        }
    }

    // Narrows without sign extension: -1 under "%x" gives ffffffff, under "%llx" sixteen f's.
    static uint64_t UnsignedOf(int64_t n, LengthMod mod)
    {
        switch (mod) {
        case LengthMod::kChar: return static_cast<unsigned char>(n);
        case LengthMod::kShort: return static_cast<uint16_t>(n);
        case LengthMod::kLongLong: return static_cast<uint64_t>(n);
        default: return static_cast<uint32_t>(n);
        }
    }

    // Decimal digits at p (none leaves n untouched); false past the limit.
    bool ReadNumber(const char*& p, int64_t& n) const
    {
        if (*p < '0' || *p > '9')
            return true;
        n = 0;
        while (*p >= '0' && *p <= '9') {
            n = n * 10 + (*p++ - '0');
            // Testing after each digit stops a long run of digits before n can overflow under the
            // default limit.
            if (n > m_max)
                return false;
        }
        return true;
    }

    const FormatValue* Take(FormatValue::Kind kind)
    {
        // Kinds must match exactly, with no conversion between integer and double: "%f" with an
        // integer value fails.
        if (m_next >= m_values.size() || m_values[m_next].kind != kind)
            return nullptr;
        return &m_values[m_next++];
    }

    bool TakeInteger(int64_t& n)
    {
        const FormatValue* v = Take(FormatValue::kInteger);
        if (!v)
            return false;
        n = v->integer;
        return true;
    }

    // The directive was built here from checked parts, and the value's
    // C type matches its conversion.
    template <typename T>
    bool Emit(const std::string& directive, T value)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The first call only measures, so the limit is checked before the output grows.
        const int needed = std::snprintf(nullptr, 0, directive.c_str(), value);
        if (needed < 0 || static_cast<int64_t>(m_out.size()) + needed > m_max)
            return false;
        const size_t at = m_out.size();
        // snprintf also writes a terminating zero, which needs one more byte and is cut off
        // afterwards. With 3 bytes present and 5 needed, the size goes to 9 and then to 8.
        m_out.resize(at + static_cast<size_t>(needed) + 1);
        std::snprintf(m_out.data() + at, static_cast<size_t>(needed) + 1, directive.c_str(), value);
        m_out.resize(at + static_cast<size_t>(needed));
#pragma GCC diagnostic pop
        return true;
    }

    bool Append(const char* text, size_t n)
    {
        // An output of exactly the maximum length is still accepted.
        if (static_cast<int64_t>(m_out.size() + n) > m_max)
            return false;
        m_out.append(text, n);
        return true;
    }

    std::span<const FormatValue> m_values;
    std::string& m_out;
    int64_t m_max;
    // Index of the next unused value; Take advances it only on a match.
    size_t m_next = 0;
};

}  // namespace

// Text values must not point into out, which is cleared first and may be reallocated while they
// are being read.
bool SafeFormat(const char* format, std::span<const FormatValue> values, std::string& out, int64_t maxLength)
{
    out.clear();
    if (!format)
        return false;
    CFormatter formatter(values, out, maxLength);
    if (formatter.Run(format))
        return true;
    out.clear();
    return false;
}

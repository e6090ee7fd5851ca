/*
 * Converts values to T-SQL literals by type class, builds the script that registers exchange
 * variables, and parses lists of "prefix.name = value" assignments. Registering variables also
 * appends the substitutions that read them back, which are later searched by column name. Parsed
 * assignments are likewise searched by prefix and name. Both searches ignore case and return the
 * first match, so the order of the records matters. Results are appended to strings and lists
 * owned by the caller, and nothing is kept between calls.
 */
#include "exchange/unloadsql.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/text/charclass.h"

namespace {

constexpr const char kZeroGuid[] = "00000000-0000-0000-0000-000000000000";

bool IsAssignmentBlank(unsigned char c)
{
    // Byte 160 counts as a blank here and is left out of the high bytes in IsNameByte, so it ends
    // a name.
    return (c >= 9 && c <= 13) || c == ' ' || c == 160;
}

// Letters, digits, '#', '@', '_' and the bytes of non-ASCII letters (Ё and
// ё among them), '.' too once the prefix was read.
bool IsNameByte(unsigned char c, bool dotAllowed)
{
    return std::isalnum(c) || c == '#' || c == '@' || c == '_' || (c >= 0x80 && c != 160) || (dotAllowed && c == '.');
}

}  // namespace

// The result points into the list and is valid just while the list stays unchanged.
const ExchangeVarRecord* FindExchangeVar(const ExchangeVarList* list, const char* column)
{
    if (!list || !column)
        return nullptr;
    for (const ExchangeVarRecord& record : *list)
        if (record.name.CompareNoCase(column) == 0)
            return &record;
    return nullptr;
}

CString ExchangeLiteral(const CString& text, int typeClass)
{
    std::string out;
    AppendExchangeLiteral(out, text.GetData(), text.GetLength(), typeClass);
    return CString(out.data(), static_cast<int>(out.size()));
}

void AppendExchangeLiteral(std::string& out, const char* text, int length, int typeClass)
{
    if (!text)
        length = 0;
    // Apostrophes are doubled, so O'Neil becomes 'O''Neil' and cannot end the literal early.
    auto quoted = [&out](const char* from, const char* to, bool controlsAsBlanks) {
        out += '\'';
        for (const char* p = from; p < to; ++p) {
            const char c = controlsAsBlanks && static_cast<unsigned char>(*p) < 32 ? ' ' : *p;
            out += c;
            if (c == '\'')
                out += '\'';
        }
        out += '\'';
    };
    switch (typeClass) {
    case kClassText: {
        // Control bytes count as blanks, and blanks around the text go.
        auto blank = [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 32 || IsBlankChar(b);
        };
        const char* from = text;
        const char* to = text + length;
        while (from < to && blank(*from))
            ++from;
        while (to > from && blank(to[-1]))
            --to;
        // For example, a tab, "a", a line feed, "b" and a blank give 'a b'. Text made of blanks
        // alone gives ''.
        quoted(from, to, true);
        return;
    }
    // A date runs to its first zero byte, whatever the length says; a null pointer gives ''.
    case kClassDate: quoted(text, text + std::strlen(text ? text : ""), false); return;
    // Binary text is written without quotes, so it must already be in the form of a T-SQL binary
    // constant.
    case kClassBinary:
        if (length == 0)
            out += "0x00";
        else
            out.append(text, static_cast<size_t>(length));
        return;
    case kClassGuid:
        if (length == 0)
            quoted(kZeroGuid, kZeroGuid + sizeof(kZeroGuid) - 1, false);
        else
            quoted(text, text + std::strlen(text), false);
        return;
    default:
        // A NULL number reads as an empty text; as it stands it would leave
        // "VALUES (1,,2)" or "WHERE key = " behind.
        if (length == 0)
            out += "NULL";
        else
            out.append(text, static_cast<size_t>(length));
        return;
    }
}

CString BuildExchangeVarScript(int objectType, const std::vector<std::pair<CString, CString>>& fields,
                               ExchangeVarList& substitutions, int inR, bool keepCode, int varIndex)
{
    const CString n = IntToString(varIndex);
    CString codePrefix;
    if (objectType == 1) {
        // Keeping the code drops just the substitution; the variable itself is still registered
        // for this object type.
        if (!keepCode)
            substitutions.push_back({"code", "dbo.fn_exchangevarchar('@codedata', 0)"});
        codePrefix = "EXECUTE sp_addexchangevar '@codedata', " + n + ", '', 0 ";
    }
    CString script = "EXECUTE sp_addexchangevar '@in_r', " + n + ", '', " + IntToString(inR) + "\t" +
                     "EXECUTE sp_addexchangevar '@itm' , " + n + ", '', 0\t\t\t\t\t" +
                     "EXECUTE sp_addexchangevar '@ins' , " + n + ", '', 0\t\t\t\t\t" + codePrefix;
    for (const auto& [variable, column] : fields) {
        const CString name = SqlLiteralText(variable);
        script += "EXECUTE sp_addexchangevar '" + name + "' , " + n + ", '', 0 ";
        // The same escaped name and index go into the registration and into the expression.
        // Variable "@a" for column "price" with index 2 makes the value of "price" read as
        // dbo.fn_exchangevarchar('@a', 2).
        substitutions.push_back({column, "dbo.fn_exchangevarchar('" + name + "', " + n + ")"});
    }
    return script;
}

// Parsing "t.a = 'x,y'; b = 1" adds T, A, 'x,y' and then an empty prefix, B, 1. Names are put in
// upper case, while values keep their case and their quotes.
void ParseAssignments(const char* text, ExchangeAssignmentList& list)
{
    if (!text)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    auto skipBlanks = [&p] {
        while (*p && IsAssignmentBlank(*p))
            ++p;
    };
    auto readName = [&p](bool dotAllowed) {
        const unsigned char* start = p;
        while (*p && IsNameByte(*p, dotAllowed))
            ++p;
        return CString(reinterpret_cast<const char*>(start), static_cast<int>(p - start));
    };
    while (*p) {
        skipBlanks();
        if (!*p)
            break;
        CString prefix;
        // The first name stops at a dot, which splits off the prefix; the second may contain dots,
        // so "a.b.c=1" has prefix A and name B.C.
        CString name = readName(false);
        skipBlanks();
        if (*p == '.') {
            prefix = name.Upper();
            ++p;
            skipBlanks();
            name = readName(true);
            skipBlanks();
        }
        // Stepping over one byte keeps the loop moving when no name can be read, as at a stray
        // comma.
        if (*p != '=') {
            if (*p)
                ++p;
            continue;
        }
        ++p;
        const unsigned char* start = p;
        unsigned char quote = 0;
        for (; *p; ++p) {
            // Separators inside quotes belong to the value. A doubled quote closes and reopens the
            // quoting, so 'O''Neil, A' stays whole; an unclosed quote takes the rest of the text.
            if (quote) {
                if (*p == quote)
                    quote = 0;
            } else if (*p == '\'' || *p == '"') {
                quote = *p;
            } else if (*p == ',' || *p == ';') {
                break;
            }
        }
        CString value(reinterpret_cast<const char*>(start), static_cast<int>(p - start));
        // The separator is skipped, but never the terminating zero, which must still end the outer
        // loop.
        if (*p)
            ++p;
        value.TrimLeft();
        value.TrimRight();
        // Assignments without a name or a value are dropped: "a=,b=2" adds B alone.
        if (!name.IsEmpty() && !value.IsEmpty())
            list.push_back({prefix, name.Upper(), value});
    }
}

CString FindAssignment(const char* prefix, const char* name, const ExchangeAssignmentList& list)
{
    // An assignment without a prefix fits every prefix, so a general one placed first hides a
    // specific one. With "x=1, t.x=2", looking up t and x gives 1; in the reverse order it gives
    // 2.
    for (const ExchangeAssignment& a : list)
        if ((a.prefix.IsEmpty() || a.prefix.CompareNoCase(prefix ? prefix : "") == 0) &&
            a.name.CompareNoCase(name ? name : "") == 0)
            return a.value;
    // ParseAssignments stores no empty values, so for its lists an empty result means that nothing
    // matched.
    return CString();
}

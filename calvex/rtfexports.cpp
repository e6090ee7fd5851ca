// Filling an RTF form letter: each field "@name" of the text is evaluated
// over a row of a dictionary (or of the wizards) and replaced by its value
// written as RTF escapes.
#include <cstring>
#include <string>

#include "calvex/exports.h"
#include "calvex/hostfiles.h"
#include "calvex/hostsql.h"
#include "calvex/state.h"
#include "core/text/charclass.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/hexdigit.h"
#include "script/evaluate.h"

namespace {

// Reads the field that starts with the '@' at start: its name (escapes
// decoded) and the index after its last character.
std::string ReadField(const std::string& text, size_t start, size_t& end)
{
    std::string name(1, '@');
    size_t p = start + 1;
    while (p < text.size()) {
        const char c = text[p];
        if (IsNameChar(static_cast<unsigned char>(c))) {
            name += c;
            ++p;
        } else if (c == '\r' || c == '\n') {
            // An RTF line break inside the field: CR LF, or a lone CR or LF.
            p += c == '\r' && p + 1 < text.size() && text[p + 1] == '\n' ? 2 : 1;
        } else if (c == '\\' && p + 3 < text.size() && text[p + 1] == '\'' && HexDigitValue(text[p + 2]) >= 0 &&
                   HexDigitValue(text[p + 3]) >= 0) {
            name += static_cast<char>(HexDigitValue(text[p + 2]) * 16 + HexDigitValue(text[p + 3]));
            p += 4;
        } else {
            break;  // another escape, a cut one or any other character
        }
    }
    end = p;
    return name;
}

std::string RtfEscaped(const CString& value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(static_cast<size_t>(value.GetLength()) * 4);
    for (const unsigned char c : std::string(value.GetText(), static_cast<size_t>(value.GetLength()))) {
        out += "\\'";
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

}  // namespace

bool kz_processrtf(const char* fileName, const char* code, int32_t identity)
{
    std::string text;
    if (!Calvex().ready || !ReadHostFile(fileName, FILE_SHARE_READ | FILE_SHARE_WRITE, text) || text.empty())
        return false;
    // The text ends at its first terminator, as the letter's text did.
    text.resize(std::strlen(text.c_str()));
    kz_removecontext(-1, nullptr);
    CEvaluate* e = CalvexEvaluator();
    if (!e || !code)
        return false;
    CString query;
    if (identity == -1) {
        query = "SELECT * FROM sprwizards WHERE code='" + SqlLiteralText(code) + "'";
    } else {
        if (!IsHostTableName(code))  // the dictionary's table is "spr" + code
            return false;
        query = CString("SELECT * FROM spr") + code + " WHERE identity_column=" + IntToString(identity);
    }
    if (kz_addcontext(query, nullptr) == -1)
        return false;
    // The fields are those of this row, whichever context the host made
    // current before.
    e->SelectContext(kCalvexContext);

    size_t p = text.find('@');
    while (p != std::string::npos) {
        size_t end = p;
        const std::string field = ReadField(text, p, end);
        CEvalValue value;
        if (e->Evaluate(field.c_str(), &value)) {
            CString formatted;
            value.Format(formatted, 8);
            const std::string replacement = RtfEscaped(formatted);
            text.replace(p, end - p, replacement);
            end = p + replacement.size();
        }
        p = text.find('@', end);
    }
    return kz_copy_result(text.c_str()) != 0;
}

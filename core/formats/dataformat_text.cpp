// Texts through a letter mask, and logical values.
#include <cstring>
#include <string>

#include "core/formats/dataformat.h"
#include "core/formats/dataformat_detail.h"
#include "core/text/charclass.h"

using namespace dataformat_detail;

namespace {

// Upper-cases the first name character of every word and lower-cases the
// other name characters.
void AppendProperCase(std::string& out, const char* text)
{
    bool inWord = false;
    for (; *text; ++text) {
        auto c = static_cast<unsigned char>(*text);
        if (IsNameChar(c)) {
            out += inWord ? ToLowerChar(c) : ToUpperChar(c);
            inWord = true;
        } else {
            out += static_cast<char>(c);
            inWord = false;
        }
    }
}

char Convert(char mask, char c)
{
    auto u = static_cast<unsigned char>(c);
    return mask == 'u' ? ToUpperChar(u) : mask == 'l' ? ToLowerChar(u) : c;
}

// The text through the mask. Returns false when the text ran out at a
// character position, which ends the whole result there.
bool ApplyMask(std::string& out, const char* mask, const char* text)
{
    char last = 0;
    for (const char* m = mask; *m; ++m) {
        char c = *m;
        switch (c) {
        case '#':
        case 'u':
        case 'l':
            if (!*text)
                return false;
            out += Convert(c, *text++);
            break;
        case 'U':
            for (; *text; ++text)
                out += ToUpperChar(static_cast<unsigned char>(*text));
            return true;
        case 'L':
            for (; *text; ++text)
                out += ToLowerChar(static_cast<unsigned char>(*text));
            return true;
        case 'F': AppendProperCase(out, text); return true;
        default: out += c; break;
        }
        last = c;
    }
    // A mask ending on a character position carries on over the rest.
    if (last == '#' || last == 'u' || last == 'l')
        for (; *text; ++text)
            out += Convert(last, *text);
    return true;
}

}  // namespace

char* FormatText(const char* text, const DataFormatList* list, int32_t* fore, int32_t* back)
{
    if (!text)
        text = "";
    const DataFormatItem* item = ChooseTextFormat(list, text);
    if (!item)
        return ToHeapText(text);
    ReportColors(item, fore, back);
    std::string out;
    if (item->textBefore)
        out += item->textBefore;
    if (item->special && *item->special) {
        if (!ApplyMask(out, item->special, text))
            return ToHeapText(out);
    } else {
        out += text;
    }
    if (item->textAfter)
        out += item->textAfter;
    return ToHeapText(out);
}

char* FormatLogical(bool flag, const DataFormatList* list, int32_t* fore, int32_t* back)
{
    const DataFormatItem* item = ChooseKindFormat(list, kFormatLogical);
    if (!item)
        return ToHeapText(flag ? "Истина" : "Ложь");
    ReportColors(item, fore, back);
    const char* text = flag ? item->textBefore : item->textAfter;
    return ToHeapText(text ? text : "");
}

/*
 * Turns a cell's link item into one text and back, and refuses texts that the stored forms cannot
 * carry. The first two texts are written with their lengths and may hold '#'; the third ends at
 * the next '#', which is why CheckLinkParameters bars it there, and the fourth takes the rest.
 */
#include "report/link_text.h"

#include <cstring>

#include "core/text/conversions.h"
#include "ui/controls/cells/cell.h"

namespace {
// The stored digit is not the enum value: a report (0) is written as '1' and a query (1) as '0'.
// KindOfDigit must stay the exact inverse.
char KindDigit(int32_t kind)
{
    switch (kind) {
    case kLinkReport: return '1';
    case kLinkQuery: return '0';
    case kLinkCommand: return '3';
    default: return '2';
    }
}

int32_t KindOfDigit(char c)
{
    switch (c) {
    case '3': return kLinkCommand;
    case '1': return kLinkReport;
    case '0': return kLinkQuery;
    default: return kLinkLink;
    }
}

// Reads "length#bytes" at p: the bytes go to out; returns the position
// after them (clamped to the end of the text).
const char* ReadCounted(const char* p, CString& out)
{
    const char* hash = std::strchr(p, '#');
    // Without a '#' the text is empty and the position moves to the end, so the parts after it
    // come out empty too.
    const int32_t length = TextToInt(p);
    if (!hash) {
        out.Clear();
        return p + std::strlen(p);
    }
    p = hash + 1;
    const size_t available = std::strlen(p);
    const size_t n = length > 0 ? std::min(static_cast<size_t>(length), available) : 0;
    out.SetString(p, static_cast<int>(n));
    return p + n;
}

// Steps over the separator but stays on the terminator of a text that was cut short.
const char* SkipOne(const char* p)
{
    return *p ? p + 1 : p;
}
}  // namespace

// A query with the texts "ab", "c#d", "p" and "" becomes "02#ab#3#c#d#p#".
std::string EncodeLinkItem(const CCellExtItem& item)
{
    std::string out(1, KindDigit(item.kind));
    for (int i = 0; i < 2; ++i) {
        out += std::to_string(item.text[i].GetLength());
        out += '#';
        out.append(item.text[i].GetText(), static_cast<size_t>(item.text[i].GetLength()));
        out += '#';
    }
    out += item.text[2].GetText();
    out += '#';
    out += item.text[3].GetText();
    return out;
}

void DecodeLinkItem(const char* text, CCellExtItem& item)
{
    for (CString& t : item.text)
        t.Clear();
    if (!text || !*text) {
        item.kind = kLinkLink;
        return;
    }
    item.kind = KindOfDigit(text[0]);
    const char* p = ReadCounted(text + 1, item.text[0]);
    p = SkipOne(p);
    p = ReadCounted(p, item.text[1]);
    p = SkipOne(p);
    const char* hash = std::strchr(p, '#');
    // With no further '#', the rest is the parameters and the condition stays empty.
    if (!hash) {
        item.text[2] = p;
        return;
    }
    item.text[2].SetString(p, static_cast<int>(hash - p));
    item.text[3] = hash + 1;
}

bool CheckLinkParameters(const char* parameters, CString* message)
{
    if (parameters && std::strchr(parameters, '#')) {
        if (message)
            *message = "Параметры связи не могут содержать символ '#'.";
        return false;
    }
    return true;
}

bool CheckParamValueText(const char* text, CString* message)
{
    if (text && (std::strchr(text, '#') || std::strchr(text, ';'))) {
        if (message)
            *message = "Код и наименование значения параметра не могут содержать символы '#' и ';'.";
        return false;
    }
    return true;
}

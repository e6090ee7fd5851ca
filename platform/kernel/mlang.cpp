/*
 * Converts text between UTF-16 and a fixed set of code pages, and maps code page numbers to
 * charset names and back. A conversion first looks its code page up in the table and then takes
 * one of three routes: the 1251 tables, the UTF-8 converter or iconv. Going from one code page to
 * another chains the two one-way conversions through UTF-16. The class holds no state of its own;
 * the switch read by CreateMultiLanguage is the one shared variable, and objects handed out before
 * it is turned off keep working.
 */
#include "platform/kernel/mlang.h"

#include <iconv.h>
#include <strings.h>

#include <atomic>
#include <cerrno>

#include "platform/kernel/codepage.h"

namespace {

struct CodePageEntry {
    UINT codePage;
    const char* webCharset;
    const char* iconvName;
};

constexpr CodePageEntry kCodePages[] = {
    {1251, "windows-1251", "CP1251"},    {866, "cp866", "CP866"},
    {20866, "koi8-r", "KOI8-R"},         {21866, "koi8-u", "KOI8-U"},
    {28591, "iso-8859-1", "ISO-8859-1"}, {28595, "iso-8859-5", "ISO-8859-5"},
    {1252, "windows-1252", "CP1252"},    {20127, "us-ascii", "ASCII"},
    {65001, "utf-8", "UTF-8"},
};

// Other names mail programs give these charsets.
struct CharsetAlias {
    const char* name;
    UINT codePage;
};

// Searched after the web names of kCodePages. Each number here needs a row in that table too, or
// the conversions would refuse the code page this lookup gave.
constexpr CharsetAlias kAliases[] = {
    {"cp1251", 1251}, {"x-cp1251", 1251}, {"win-1251", 1251},   {"ibm866", 866},
    {"koi8r", 20866}, {"latin1", 28591},  {"iso8859-1", 28591}, {"cp1252", 1252},
    {"ascii", 20127}, {"utf8", 65001},    {"iso8859-5", 28595},
};

std::atomic<bool> g_available{true};

const CodePageEntry* FindCodePage(UINT codePage)
{
    // Code page 0 gets the 1251 row, so callers must go on with the entry's codePage and not with
    // their own argument.
    if (codePage == CP_ACP)
        codePage = CP_1251;
    for (const CodePageEntry& e : kCodePages)
        if (e.codePage == codePage)
            return &e;
    return nullptr;
}

// Runs iconv over the whole input; an input sequence the target cannot take
// is skipped (unit bytes at a time) and replaced by `replacement`.
bool RunIconv(const char* to, const char* from, const char* in, size_t n, size_t unit, const std::string& replacement,
              std::string& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    char buffer[4096];
    char* src = const_cast<char*>(in);
    size_t left = n;
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t rc = iconv(cd, &src, &left, &dst, &room);
        // What was converted before iconv stopped is kept, whether it stopped for an error or for
        // lack of room.
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (rc != static_cast<size_t>(-1))
            break;
        // E2BIG means the buffer is full. Its content is saved already and iconv has moved src and
        // left on, so the next turn resumes there.
        if (errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL at the end: skip one unit (a surrogate pair
        // when UTF-16 starts one) and put the replacement in its place.
        size_t skip = unit;
        // UTF-16LE stores the high byte second, so u[1] and u[3] show the surrogates. D83D DE00
        // lies as 3D D8 00 DE: D8 & FC is D8 and DE & FC is DC, so four bytes go and one
        // replacement stands for the pair.
        if (unit == 2 && left >= 4) {
            const auto* u = reinterpret_cast<const unsigned char*>(src);
            if ((u[1] & 0xFC) == 0xD8 && (u[3] & 0xFC) == 0xDC)
                skip = 4;
        }
        // Capped at what remains: left is unsigned and would wrap round instead of ending the
        // loop.
        skip = skip < left ? skip : left;
        src += skip;
        left -= skip;
        out += replacement;
    }
    iconv_close(cd);
    return true;
}

}  // namespace

bool CMultiLanguage::GetWebCharset(UINT codePage, std::string& charset) const
{
    const CodePageEntry* e = FindCodePage(codePage);
    if (!e)
        return false;
    charset = e->webCharset;
    return true;
}

bool CMultiLanguage::GetCharsetCodePage(const char* charset, UINT* codePage) const
{
    if (!charset || !codePage)
        return false;
    for (const CodePageEntry& e : kCodePages) {
        // ASCII case is ignored: "utf-8" and "UTF-8" match here, "UTF8" only among the aliases.
        if (strcasecmp(charset, e.webCharset) == 0) {
            *codePage = e.codePage;
            return true;
        }
    }
    for (const CharsetAlias& a : kAliases) {
        if (strcasecmp(charset, a.name) == 0) {
            *codePage = a.codePage;
            return true;
        }
    }
    return false;
}

bool CMultiLanguage::ConvertStringFromUnicode(UINT codePage, const char16_t* text, int n, std::string& out) const
{
    const CodePageEntry* e = FindCodePage(codePage);
    // Null text is accepted only with n of 0. A negative n is refused before the casts to size_t,
    // which would make it a huge length.
    if (!e || (!text && n > 0) || n < 0)
        return false;
    out.clear();
    if (e->codePage == CP_1251) {
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            bool ok = false;
            char c = Cp1251FromUnicode(text[i], &ok);
            out += ok ? c : '?';
        }
        return true;
    }
    if (e->codePage == CP_UTF8) {
        out = Utf16ToUtf8(std::u16string_view(text, static_cast<size_t>(n)));
        return true;
    }
    // iconv counts in bytes: n units are 2n bytes, and a bad one is skipped two bytes at a time.
    return RunIconv(e->iconvName, "UTF-16LE", reinterpret_cast<const char*>(text), static_cast<size_t>(n) * 2, 2, "?",
                    out);
}

bool CMultiLanguage::ConvertStringToUnicode(UINT codePage, const char* bytes, int n, std::u16string& out) const
{
    const CodePageEntry* e = FindCodePage(codePage);
    if (!e || (!bytes && n > 0) || n < 0)
        return false;
    out.clear();
    if (e->codePage == CP_1251) {
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            out += Cp1251ToUnicode(static_cast<unsigned char>(bytes[i]));
        return true;
    }
    if (e->codePage == CP_UTF8) {
        out = Utf8ToUtf16(std::string_view(bytes, static_cast<size_t>(n)));
        return true;
    }
    std::string wide;
    const std::string replacement("\xFD\xFF", 2);  // U+FFFD, little-endian
    if (!RunIconv("UTF-16LE", e->iconvName, bytes, static_cast<size_t>(n), 1, replacement, wide))
        return false;
    // Two bytes make one UTF-16 unit; reading them in place relies on a little-endian processor.
    out.assign(reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
    return true;
}

bool CMultiLanguage::ConvertString(UINT fromCodePage, UINT toCodePage, const char* bytes, int n, std::string& out) const
{
    std::u16string wide;
    return ConvertStringToUnicode(fromCodePage, bytes, n, wide) &&
           ConvertStringFromUnicode(toCodePage, wide.data(), static_cast<int>(wide.size()), out);
}

std::shared_ptr<CMultiLanguage> CreateMultiLanguage()
{
    if (!g_available.load())
        return nullptr;
    return std::make_shared<CMultiLanguage>();
}

void SetMultiLanguageAvailable(bool available)
{
    g_available.store(available);
}

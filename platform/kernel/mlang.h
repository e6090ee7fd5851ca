// The language service of the mail code: code pages and their web charset
// names, and conversions between UTF-16 and those code pages. A fixed
// table of code pages; code page 0 (the ANSI code page) and 1251 convert
// through the platform's own tables, UTF-8 through its own converter, the
// others through iconv.
#pragma once

#include <memory>
#include <string>

#include "platform/kernel/windef.h"

class CMultiLanguage {
public:
    // The web charset name of a code page of the table ("windows-1251" for
    // code page 0); false for a code page outside the table.
    bool GetWebCharset(UINT codePage, std::string& charset) const;
    // The code page of a charset name (any case; a few common aliases such as
    // "cp1251" and "utf8" too); false for an unknown name.
    bool GetCharsetCodePage(const char* charset, UINT* codePage) const;
    // UTF-16 text into the code page; characters the code page lacks become
    // '?'. False for a code page outside the table.
    bool ConvertStringFromUnicode(UINT codePage, const char16_t* text, int n, std::string& out) const;
    // Bytes of the code page into UTF-16; invalid sequences become U+FFFD.
    bool ConvertStringToUnicode(UINT codePage, const char* bytes, int n, std::u16string& out) const;
    // Bytes from one code page into another (through UTF-16).
    bool ConvertString(UINT fromCodePage, UINT toCodePage, const char* bytes, int n, std::string& out) const;
};

// The service, shared by its users; null while it is switched off.
std::shared_ptr<CMultiLanguage> CreateMultiLanguage();

// For tests: switches the service off (creation then fails, as it does on
// a system without it) or on again.
void SetMultiLanguageAvailable(bool available);

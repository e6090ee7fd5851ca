/*
 * Translates between a message's code page and the ANSI code page, and between code pages and
 * charset names. The byte converters fail without the language service, while the name lookups
 * fall back to fixed answers. Converted bytes are collected in a local string first, so out is not
 * touched when the service reports a failure.
 */
#include "exchange/mailcharset.h"

#include <cstring>
#include <string>

bool ConvertToCodePage(const CMultiLanguage* service, const char* text, int n, UINT codePage, CString& out)
{
    if (!service || !text)
        return false;
    if (n < 0)
        n = static_cast<int>(std::strlen(text));
    std::string converted;
    if (!service->ConvertString(CP_ACP, codePage, text, n, converted))
        return false;
    return out.AssignBytes(converted.data(), static_cast<int>(converted.size()));
}

bool ConvertFromCodePage(const CMultiLanguage* service, const char* bytes, int n, UINT codePage, CString& out)
{
    if (!service || !bytes || n < 0)
        return false;
    std::string converted;
    if (!service->ConvertString(codePage, CP_ACP, bytes, n, converted))
        return false;
    return out.AssignBytes(converted.data(), static_cast<int>(converted.size()));
}

bool CodePageToCharset(const CMultiLanguage* service, UINT codePage, CString& charset)
{
    if (!service) {
        if (codePage != CP_ACP && codePage != 28591)
            return false;
        charset = "iso-8859-1";
        return true;
    }
    std::string name;
    // Names of 50 characters or more are refused, so 49 is the longest that reaches charset; on
    // failure charset keeps its old value.
    if (!service->GetWebCharset(codePage, name) || name.size() >= 50)
        return false;
    charset = name.c_str();
    return true;
}

bool CharsetToCodePage(const CMultiLanguage* service, const char* charset, UINT* codePage)
{
    if (!codePage)
        return false;
    if (!service) {
        *codePage = CP_ACP;
        return true;
    }
    return service->GetCharsetCodePage(charset, codePage);
}

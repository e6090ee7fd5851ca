// Code pages and charset names of mail texts, through the language service
// (null when there is none). Code page 0 is the ANSI code page.
#pragma once

#include "core/text/cstring.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/mlang.h"

// ANSI text (n bytes, -1: up to its end) in the code page; false without the
// service or for a code page it does not know.
bool ConvertToCodePage(const CMultiLanguage* service, const char* text, int n, UINT codePage, CString& out);
// Bytes of a code page as ANSI text; false without the service or for an
// unknown code page.
bool ConvertFromCodePage(const CMultiLanguage* service, const char* bytes, int n, UINT codePage, CString& out);
// The web charset name of a code page. Without the service only code pages
// 0 and 28591 succeed, giving "iso-8859-1".
bool CodePageToCharset(const CMultiLanguage* service, UINT codePage, CString& charset);
// The code page of a charset name; the ANSI code page without the service.
// False for a name the service does not know.
bool CharsetToCodePage(const CMultiLanguage* service, const char* charset, UINT* codePage);

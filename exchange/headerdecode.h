// Reading header texts of received mail: encoded words and quoted texts
// decoded to the ANSI code page, and mailboxes split into display name and
// address.
#pragma once

#include "core/text/cstring.h"
#include "platform/kernel/mlang.h"

// Decodes a header text word by word: an encoded word "=?charset?B|Q?...?="
// (also between double quotes) becomes its text in the ANSI code page, a
// text in double quotes its content, anything else stays. Blanks between
// two encoded words are dropped, other blanks kept; the result is trimmed.
CString DecodeHeaderText(const CMultiLanguage* service, const char* text);

// Splits a mailbox as RFC 5322 writes it: "Name <addr>", "\"Name\" <addr>",
// "<addr>", a bare "addr" and "addr (Name)"; of a list the first mailbox.
// The name is decoded (DecodeHeaderText); either part may be empty.
void SplitMailbox(const CMultiLanguage* service, const char* value, CString& name, CString& address);

// A parameter value in RFC 2231 form ("charset'language'%XX...") in the
// ANSI code page.
CString DecodeExtendedValue(const CMultiLanguage* service, const char* value);

// XML output of table rows: the escapes of element texts and attribute
// values, and the text of one field of the current record.
#pragma once

#include "core/text/cstring.h"

class CTable;

// & < > ' " as &amp; &lt; &gt; &apos; &quot;. Control bytes other than
// tab, line feed and carriage return have no place in XML 1.0: both
// escapes write them as &#xNN; references.
CString XmlEscapeText(const char* text);
// & < > " as &amp; &lt; &gt; &quot; (the apostrophe stays).
CString XmlEscapeAttribute(const char* text);

// The field's value in the current record, unescaped: texts as stored,
// integers in decimal, numbers with 6 decimals, dates as
// YYYY-MM-DDThh:mm:ss (empty for the empty date and 1900-01-01 without a
// time), logical true/false, binary 0x and upper-case hex; other types
// and non-finite numbers empty.
CString TableFieldXmlText(CTable* table, int field);

// The description reader every window shares: a description text goes
// through the tag-text parser and each element start, attribute and
// element end is handed to an element handler (a window's SetProperty)
// with the reader's record.
#pragma once

#include "core/text/cstring.h"
#include "platform/window/winuser.h"

class CGWnd;
class CTagTextParser;
struct DescriptionRecord;

// The kind of an element handler call: an element start or end, or an
// attribute.
enum DescriptionCallKind : int {
    kDescriptionElement = 0,
    kDescriptionAttribute = 1,
};

using DescriptionHandler = void (*)(void* target, DescriptionRecord* record, const char* owner, int kind,
                                    const char* key, const char* value, int end, CTagTextParser* reader);

// Reads the text: element starts (end 0, empty value), attributes (end 0,
// their value) and element ends (end 1, the element's own text). False
// for a malformed text, with the parser's error in *error; what was read
// before stays read. A handler may end the reading quietly
// (CTagTextParser::StopQuietly): the reading then still counts as done.
bool ReadDescription(const char* text, DescriptionRecord* record, DescriptionHandler handler, void* target,
                     CString* error);

// A description as the database gives it: in the system code page (the
// connection converts), whatever its declaration says. A text the parser
// would read as UTF-8 is handed over in UTF-8, so that its characters come
// through unchanged.
CString DescriptionFromDatabase(const char* text);

// A window's description: BeginDescription, every call through the
// window's SetProperty, EndDescription (skipped for a malformed text,
// whose result is false).
BOOL ApplyWindowDescription(CGWnd* wnd, const char* text, int layer, CString* error = nullptr);

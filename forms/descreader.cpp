/*
 * Feeds a description text through the tag parser and passes what it finds to a handler.
 * ReadDescription puts the record, handler and target into a ReaderCall on the stack, which
 * OnTagEvent gets back through the parser's user pointer. ApplyWindowDescription uses ToWindow as
 * the handler, so elements and attributes land in the window's SetProperty between
 * BeginDescription and EndDescription.
 */
#include "forms/descreader.h"

#include <cstring>

#include "core/base/object.h"
#include "core/formats/tagparser.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "platform/kernel/codepage.h"
#include "ui/framework/wnd.h"

namespace {

struct ReaderCall {
    DescriptionRecord* record;
    DescriptionHandler handler;
    void* target;
};

void OnTagEvent(void* user, const char* context, const char* kind, const char* name, const char* text, int32_t end,
                CTagTextParser* parser)
{
    auto* call = static_cast<ReaderCall*>(user);
    int callKind = kDescriptionElement;
    if (std::strcmp(kind, kTagEventAttribute) == 0)
        callKind = kDescriptionAttribute;
    else if (std::strcmp(kind, kTagEventTag) != 0)
        return;  // attribute markers are not asked for
    call->handler(call->target, call->record, context, callKind, name, text, end, parser);
}

void ToWindow(void* target, DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
              int end, CTagTextParser* reader)
{
    static_cast<CGWnd*>(target)->SetProperty(record, owner, kind, key, value, end, reader);
}

}  // namespace

bool ReadDescription(const char* text, DescriptionRecord* record, DescriptionHandler handler, void* target,
                     CString* error)
{
    if (!text || !handler)
        return false;
    ReaderCall call{record, handler, target};
    CTagTextParser parser(OnTagEvent, &call, false);
    const bool ok = parser.Parse(text);
    if (!ok && error)
        *error = parser.GetErrorText();
    return ok;
}

CString DescriptionFromDatabase(const char* text)
{
    if (!text)
        return CString();
    bool high = false;
    for (const char* c = text; *c && !high; ++c)
        high = static_cast<unsigned char>(*c) >= 0x80;
    // ASCII bytes are the same in both encodings, so conversion is needed only when some byte is
    // 0x80 or higher and the text counts as UTF-8.
    if (!high || DeclaredTextCodePage(text) != CP_UTF8)
        return CString(text);
    return CString(Cp1251ToUtf8(text).c_str());
}

BOOL ApplyWindowDescription(CGWnd* wnd, const char* text, int layer, CString* error)
{
    if (!wnd || !text)
        return FALSE;
    wnd->BeginDescription(layer);
    DescriptionRecord record;
    record.metadata = wnd->m_metadata;
    if (!ReadDescription(text, &record, ToWindow, wnd, error))
        return FALSE;
    // The reading ran the window's own SetProperty, and the window may be gone by now;
    // EndDescription must not be called on it then.
    if (!IsLiveObject(wnd))
        return FALSE;
    return wnd->EndDescription(layer);
}

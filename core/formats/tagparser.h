// CTagTextParser: the tag-text (XML-like) parser. It reads a text or a file
// in UTF-8, UTF-16 or code page 1251, converts it to code page 1251 and
// reports every element start, attribute and element end to the caller's
// callback in document order, with the name of the enclosing element; it
// builds no tree. Entities &lt; &gt; &quot; &apos; &amp; are decoded,
// comments and processing instructions skipped, CDATA kept as text.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

class CTagTextParser;

// The code page the parser takes a text in: 65001 (UTF-8) unless an XML
// declaration names an encoding that does not begin with 'u', then 0 (code
// page 1251).
int32_t DeclaredTextCodePage(const char* text);

// Event kinds handed to the callback.
extern const char* const kTagEventTag;              // element start and end
extern const char* const kTagEventAttributesBegin;  // with attribute markers only
extern const char* const kTagEventAttribute;
extern const char* const kTagEventAttributesEnd;  // with attribute markers only

// Called for every event: user data, context name (the enclosing element,
// or for attributes the element that carries them; empty at the top level),
// event kind, name, text, end flag (1 at an element's end) and the parser.
// The result is not used.
using TagTextCallback = void (*)(void* userData, const char* context, const char* kind, const char* name,
                                 const char* text, int32_t end, CTagTextParser* parser);

// Empties a text and keeps its buffer for the next one (CString::Clear
// would allocate one for a text that has none).
inline void ClearKeepingBuffer(CString& text)
{
    if (text.GetData())
        text.Clear();
}

// One entry of the open-element stack: the name of the element that
// encloses the ones above it and that element's text as it stood when a
// child began. Both are swapped in and out rather than copied (a parent's
// text can grow long while its children come and go), and a slot keeps its
// buffers when it is emptied, so that a run of elements at the same depth
// allocates nothing.
struct TagTextSlot {
    CString name;
    CString text;

    // Empties both texts (their buffers stay).
    void Clear();
    // Takes the name and the text over (both are left empty).
    void Store(CString& newName, CString& newText);
};

class CTagTextParser {
public:
    static constexpr int kSlotCount = 128;
    static constexpr int kMaxDepth = kSlotCount - 1;
    static constexpr int kReadBufferSize = 10002;

    CTagTextParser(TagTextCallback callback, void* userData, bool attributeMarkers);
    CTagTextParser(const CTagTextParser&) = delete;
    CTagTextParser& operator=(const CTagTextParser&) = delete;
    ~CTagTextParser();

    // What a parse operation checks first: false, with the error text set,
    // when there is no callback or no slot array (memory ran out when the
    // parser was built).
    bool CheckReady();

    // Parses a NUL-terminated text from the current position (zero after
    // construction); *consumed receives the number of characters of the
    // converted text read. A text without an encoding declaration is UTF-8;
    // a declared encoding not beginning with 'u' means code page 1251.
    // False with the error text set on a syntax error (events sent so far
    // stay sent).
    bool Parse(const char* text, int32_t* consumed = nullptr);
    // Parses a whole file, read in blocks of 10000 bytes: a byte-order mark
    // FF FE (UTF-16LE), FE FF (UTF-16BE) or EF BB BF (UTF-8), else UTF-8 or
    // the declared encoding. False with the error text set (none without a
    // callback).
    bool ParseFile(const char* fileName);
    const char* GetErrorText() const { return m_errorText; }
    // Called by a callback to end the parse: the parse returns false with
    // this text followed by " Тэг " and the current tag name; no further
    // event is sent.
    void Stop(const char* text);
    // Called by a callback to end the parse quietly: no further event is
    // sent, the rest of the text is left unread, and the parse still counts
    // as done (true, no error text).
    void StopQuietly();
    bool IsStopped() const { return m_stopped; }
    bool IsStoppedQuietly() const { return m_quietStop; }

    // A child element begins: the depth goes up by one and the current
    // tag name and element text move to the slot at the new depth (both
    // are left empty). False without a slot array or beyond 127 levels.
    bool PushElement();
    // The element at the current depth ends: the tag name and element text
    // come back from its slot, the slot is freed and the depth goes down
    // (never below 0). False without a slot array.
    bool PopElement();
    // Name of the element that encloses the current one; empty at the top.
    const char* GetContextName() const;

    // Calls the callback when one is set.
    void RaiseEvent(const char* context, const char* kind, const char* name, const char* text, int32_t end);
    // The start of an element after its name: "ТЭГ" with end flag 0 in the
    // context of the enclosing element, then the attribute-begin marker
    // when markers are on. Attribute events and markers have the element
    // that carries the attributes as their context.
    void RaiseElementStart();
    void RaiseAttribute();
    // After the attributes: the end marker when markers are on.
    void RaiseAttributesEnd();
    void RaiseElementEnd();

    TagTextSlot* m_slots = nullptr;  // kSlotCount entries, or null
    int32_t m_depth = 0;
    TagTextCallback m_callback;
    void* m_userData;
    CString m_errorText;
    CString m_tagName;
    CString m_attributeName;
    CString m_attributeValue;
    CString m_elementText;
    CString m_closingName;         // the name of a closing tag, read for the check
    char* m_readBuffer = nullptr;  // MemRealloc block, or the caller's text during a conversion
    char* m_textBuffer = nullptr;  // MemRealloc block
    int32_t m_position = 0;
    int32_t m_length = 0;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    int32_t m_textCapacity = 0;
    int32_t m_codePage = 0;  // 65001, 1200 (UTF-16LE), 1201 (UTF-16BE) or 0 (ANSI)
    bool m_attributeMarkers;

private:
    bool Run();
    bool ParseStep();
    bool ReadAttribute(bool& tagEnded);
    bool ReadTagName(CString& name);
    void ReadTextChar(CString& out);
    // Appends the characters up to the next stop character (or the end of
    // the buffered text) to out and moves past them; stops is a table of
    // 256 flags.
    void AppendRun(CString& out, const bool* stops);
    bool Fail(const char* text);
    bool FillBuffer();
    bool AppendConverted(const char* data, int32_t n);
    bool AppendRaw(const char* data, int32_t n);
    bool Reserve(int32_t n);
    // The character n places ahead (0 at the end of the input) and the
    // current character, moving n places (never past the end).
    char PeekChar(int32_t n = 0)
    {
        if (m_position + n < m_length)
            return m_textBuffer[m_position + n];
        return PeekSlow(n);
    }
    char NextChar(int32_t n = 1)
    {
        const char c = PeekChar(0);
        if (n > 1)
            PeekChar(n - 1);
        m_position = m_position + n < m_length ? m_position + n : m_length;
        return c;
    }
    char PeekSlow(int32_t n);
    // True when no character is left (after reading the next block).
    bool AtEnd()
    {
        PeekChar(0);
        return m_position >= m_length;
    }
    bool StartsWith(const char* text, bool noCase = false);
    bool m_readFailed = false;
    bool m_stopped = false;
    bool m_quietStop = false;
    bool m_fileEnded = true;
    int32_t m_pending = 0;  // undecoded bytes kept at the front of m_readBuffer
    // A long text is converted a block at a time as the parse goes: what
    // is left of it, and the characters dropped from the buffer's front.
    const char* m_source = nullptr;
    int32_t m_sourceLeft = 0;
    int32_t m_dropped = 0;
};

// CTagTextParser: the state of one run of the tag-text (XML-like) parser:
// the caller's event callback and user data, the stack of open elements,
// the working strings, the input buffers and the input file. The parse
// operations that read a text or a file belong to the expression language;
// they use the element stack and the event helpers below.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

class CTagTextParser;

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

// One entry of the open-element stack: the element's name and the element
// text of its parent as it stood when the element began (heap texts of
// MemRealloc, null when empty).
struct TagTextSlot {
    char* name = nullptr;
    char* text = nullptr;

    ~TagTextSlot() { Clear(); }
    void Clear();
    // Frees what the slot held and stores copies of both texts.
    bool Store(const char* newName, const char* newText);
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

    // A child element begins: the depth goes up by one (it stays at the
    // last slot beyond 127) and the current tag name and element text are
    // stored in the slot at the new depth. False without a slot array.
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
    char* m_readBuffer = nullptr;  // MemRealloc block, or the caller's text during a conversion
    char* m_textBuffer = nullptr;  // MemRealloc block
    int32_t m_position = 0;
    int32_t m_length = 0;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    int32_t m_codePage = 0;  // 65001, 1200 or 0 (ANSI)
    bool m_attributeMarkers;
};

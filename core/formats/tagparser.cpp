// The tag-text parser object: construction, destruction and the element
// stack.
#include "core/formats/tagparser.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/text/alloc.h"
#include "core/text/textutil.h"
#include "platform/kernel/handle.h"

// Keeps the stack of open elements and sends the events of the tag-text parser. The current
// element lives in m_tagName and m_elementText, its ancestors in the slots. PushElement must run
// before a child's name is read, so that the parent's name becomes the context; RaiseElementEnd
// must run before PopElement, which replaces the finished name and text with the parent's.
const char* const kTagEventTag = "ТЭГ";
const char* const kTagEventAttributesBegin = "НАЧАЛОАТРИБУТОВ";
const char* const kTagEventAttribute = "АТРИБУТ";
const char* const kTagEventAttributesEnd = "КОНЕЦАТРИБУТОВ";

void TagTextSlot::Clear()
{
    ClearKeepingBuffer(name);
    ClearKeepingBuffer(text);
}

// The swaps hand the slot's old buffers to the caller's texts, which are then emptied, so buffers
// circulate instead of being allocated anew.
void TagTextSlot::Store(CString& newName, CString& newText)
{
    name.Swap(newName);
    text.Swap(newText);
    ClearKeepingBuffer(newName);
    ClearKeepingBuffer(newText);
}

CTagTextParser::CTagTextParser(TagTextCallback callback, void* userData, bool attributeMarkers)
    : m_callback(callback),
      m_userData(userData),
      m_attributeMarkers(attributeMarkers)
{
    // The block is raw memory, so each slot is constructed in place; if it is null, m_slots stays
    // null and CheckReady reports it.
    void* block = MemRealloc(nullptr, sizeof(TagTextSlot) * kSlotCount, true);
    if (block) {
        m_slots = static_cast<TagTextSlot*>(block);
        for (int i = 0; i < kSlotCount; ++i)
            new (&m_slots[i]) TagTextSlot;
    }
}

CTagTextParser::~CTagTextParser()
{
    // Giving the block back does not destroy the texts in it, so the slots are destroyed first.
    if (m_slots) {
        for (int i = 0; i < kSlotCount; ++i)
            m_slots[i].~TagTextSlot();
        MemRealloc(m_slots, 0, false);
        m_slots = nullptr;
    }
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    if (m_textBuffer)
        MemRealloc(m_textBuffer, 0, false);
    m_textBuffer = nullptr;
    if (m_readBuffer)
        MemRealloc(m_readBuffer, 0, false);
    m_readBuffer = nullptr;
}

bool CTagTextParser::CheckReady()
{
    if (!m_callback) {
        m_errorText = "Не указана функция разбора текста или текст для разбора.";
        return false;
    }
    if (!m_slots) {
        m_errorText = "Недостаточно памяти для разбора текста.";
        return false;
    }
    return true;
}

bool CTagTextParser::PushElement()
{
    if (!m_slots || m_depth >= kMaxDepth)
        return false;
    // Raised before storing, so slot 0 is never filled; at depth 127 the push is refused, as index
    // 128 would lie past the array.
    ++m_depth;
    m_slots[m_depth].Store(m_tagName, m_elementText);
    return true;
}

bool CTagTextParser::PopElement()
{
    if (!m_slots)
        return false;
    // With b open inside a, slot 1 holds a: the swap makes a current again, Clear empties what b
    // left, and the depth returns to 0.
    TagTextSlot& slot = m_slots[m_depth];
    m_tagName.Swap(slot.name);
    m_elementText.Swap(slot.text);
    slot.Clear();
    if (m_depth > 0)
        --m_depth;
    return true;
}

const char* CTagTextParser::GetContextName() const
{
    if (!m_slots || m_depth <= 0)
        return "";
    return m_slots[m_depth].name.GetText();
}

void CTagTextParser::Stop(const char* text)
{
    m_errorText = text ? text : "";
    m_stopped = true;
}

void CTagTextParser::StopQuietly()
{
    m_stopped = true;
    m_quietStop = true;
}

void CTagTextParser::RaiseEvent(const char* context, const char* kind, const char* name, const char* text, int32_t end)
{
    // Checked for each event, so a stop during the element start also suppresses the attribute
    // marker that would follow.
    if (m_callback && !m_stopped)
        m_callback(m_userData, context ? context : "", kind, name ? name : "", text ? text : "", end, this);
}

void CTagTextParser::RaiseElementStart()
{
    RaiseEvent(GetContextName(), kTagEventTag, m_tagName, "", 0);
    if (m_attributeMarkers)
        RaiseEvent(m_tagName, kTagEventAttributesBegin, m_tagName, "", 0);
}

void CTagTextParser::RaiseAttribute()
{
    RaiseEvent(m_tagName, kTagEventAttribute, m_attributeName, m_attributeValue, 0);
}

void CTagTextParser::RaiseAttributesEnd()
{
    if (m_attributeMarkers)
        RaiseEvent(m_tagName, kTagEventAttributesEnd, m_tagName, "", 0);
}

void CTagTextParser::RaiseElementEnd()
{
    RaiseEvent(GetContextName(), kTagEventTag, m_tagName, m_elementText, 1);
}

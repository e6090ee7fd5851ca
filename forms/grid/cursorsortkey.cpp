/*
 * Stores and frees the single value a sort key owns. Each setter first releases the old value,
 * then checks that the kind has its form, so a refused call leaves the key empty. Release goes by
 * the kind as it stands at that moment, so kind must be set before a value and kept while one is
 * held.
 */
#include "forms/grid/cursorsortkey.h"

#include <cstring>

#include "core/cursor/datacursor.h"

CursorSortKey::ValueForm CursorSortKey::FormOfKind(uint8_t kind)
{
    switch (kind) {
    case kValueInt:
    case kValueReal:
    case kValueLogical:
    case kValueDateTime: return ValueForm::Block;
    case kValueText:
    case kValueTextNoCase: return ValueForm::Text;
    case kValueBinary: return ValueForm::Binary;
    default: return ValueForm::None;
    }
}

bool CursorSortKey::SetBlock(const void* data, size_t size)
{
    ReleaseValue();
    if (FormOfKind(kind) != ValueForm::Block || !data || size == 0)
        return false;
    m_block = std::make_unique<uint8_t[]>(size);
    std::memcpy(m_block.get(), data, size);
    m_blockSize = size;
    return true;
}

bool CursorSortKey::SetText(const char* text)
{
    ReleaseValue();
    if (FormOfKind(kind) != ValueForm::Text)
        return false;
    // A null text is kept as an empty one and counts as a value, while SetBlock refuses null data.
    m_text = std::make_unique<CString>(text ? text : "");
    return true;
}

bool CursorSortKey::SetBinary(const void* data, int size)
{
    ReleaseValue();
    if (FormOfKind(kind) != ValueForm::Binary)
        return false;
    m_binary = std::make_unique<CBinary>(data, size);
    return true;
}

void CursorSortKey::ReleaseValue()
{
    switch (FormOfKind(kind)) {
    case ValueForm::Block:
        m_block.reset();
        m_blockSize = 0;
        break;
    case ValueForm::Text: m_text.reset(); break;
    case ValueForm::Binary: m_binary.reset(); break;
    case ValueForm::None: break;
    }
}

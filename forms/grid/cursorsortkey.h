// One key of a sort of the grid's data cursor: the field, its direction,
// the flag the grid's own sort sets, the field index and the kind of the
// value the key owns (a CursorValueKind code). What the value is, and how
// it is freed, follows the kind: ints, reals, logicals and dates are a
// plain block, texts (with or without case) a CString, binaries a CBinary;
// any other kind owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/binary.h"
#include "core/text/cstring.h"

struct CursorSortKey {
    CursorSortKey() = default;
    ~CursorSortKey() { ReleaseValue(); }
    CursorSortKey(const CursorSortKey&) = delete;
    CursorSortKey& operator=(const CursorSortKey&) = delete;

    // The form a kind's value takes.
    enum class ValueForm { None, Block, Text, Binary };
    static ValueForm FormOfKind(uint8_t kind);

    // The value of the key's kind; false (and no value) when the kind has
    // no such form. A value held before is released first.
    bool SetBlock(const void* data, size_t size);
    bool SetText(const char* text);
    bool SetBinary(const void* data, int size);
    // Frees the value as its kind says; the key then holds none.
    void ReleaseValue();
    bool HasValue() const { return m_block || m_text || m_binary; }
    const uint8_t* GetBlock() const { return m_block.get(); }
    size_t GetBlockSize() const { return m_blockSize; }
    const CString* GetText() const { return m_text.get(); }
    const CBinary* GetBinary() const { return m_binary.get(); }

    CString fieldName;
    uint8_t ascending = 1;
    uint8_t gridSort = 0;  // set by the grid's own sort
    int32_t fieldIndex = -1;
    uint8_t kind = 0;

private:
    std::unique_ptr<uint8_t[]> m_block;
    size_t m_blockSize = 0;
    std::unique_ptr<CString> m_text;
    std::unique_ptr<CBinary> m_binary;
};

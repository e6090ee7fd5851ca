/*
 * Edits the list of dragged object references and converts a payload to and from its byte block.
 * Packing and unpacking walk the same field order, so a change to one must be matched in the
 * other. The payload's text is not packed, and unpacking clears it, so a caller that wants a text
 * must set it after unpacking.
 */
#include "automation/dndpayload.h"

#include <cstring>

namespace {

void PutInt(std::vector<unsigned char>& out, int32_t value)
{
    // Shifting an unsigned copy gives negative numbers a defined byte pattern. 0x01020304 is
    // written as 04 03 02 01 on every platform.
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
}

int32_t GetInt(const unsigned char* at)
{
    uint32_t v = 0;
    // Starts at the highest byte, so 04 03 02 01 builds up to 0x01020304, the reverse of PutInt.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | at[i];
    return static_cast<int32_t>(v);
}

void PutText(std::vector<unsigned char>& out, const std::string& text)
{
    // A text stops at its first zero: what the block can carry.
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::strlen(text.c_str())));
    out.push_back(0);
}

// The zero-terminated text at *at, which must end before `end`.
bool GetText(const unsigned char** at, const unsigned char* end, std::string* text)
{
    // The search is bounded by the bytes left. At the very end that is zero bytes, so a missing
    // text fails here rather than being read past the block.
    const void* zero = std::memchr(*at, 0, static_cast<size_t>(end - *at));
    if (!zero)
        return false;
    const auto* stop = static_cast<const unsigned char*>(zero);
    text->assign(reinterpret_cast<const char*>(*at), static_cast<size_t>(stop - *at));
    *at = stop + 1;
    return true;
}

}  // namespace

void DragDropPayload::Clear()
{
    *this = DragDropPayload();
}

void SetEntryText(char (&field)[4], const char* text)
{
    // Zeroing all four bytes and copying at most three keeps the last one zero, so "ABCD" is
    // stored as "ABC" and a shorter text leaves no remains of the old one.
    std::memset(field, 0, sizeof field);
    if (text)
        std::strncpy(field, text, 3);
}

bool DragDropPayload::SetEntry(int32_t index, const char* branch, const char* objectType, const char* objectCode,
                               const int32_t* objectId)
{
    if (index < 0)
        return false;
    // Index 4 on an empty list makes five entries, with 0 to 3 left zero. Growing can move the
    // entries, so the reference is taken only afterwards.
    if (static_cast<size_t>(index) >= entries.size())
        entries.resize(static_cast<size_t>(index) + 1);
    DragDropEntry& entry = entries[static_cast<size_t>(index)];
    if (branch)
        SetEntryText(entry.branch, branch);
    if (objectType)
        SetEntryText(entry.objectType, objectType);
    if (objectCode)
        SetEntryText(entry.objectCode, objectCode);
    if (objectId)
        entry.objectId = *objectId;
    return true;
}

std::vector<unsigned char> PackDragDropBlock(const DragDropPayload& payload)
{
    std::vector<unsigned char> out;
    // 11 is two 4-byte integers plus three terminators. A text with an inner zero is packed
    // shorter, so this is an upper bound.
    out.reserve(11 + payload.sourceName.size() + payload.contentType.size() + payload.customData.size() +
                16 * payload.entries.size());
    PutInt(out, payload.sourceType);
    PutText(out, payload.sourceName);
    PutText(out, payload.contentType);
    PutText(out, payload.customData);
    PutInt(out, static_cast<int32_t>(payload.entries.size()));
    for (const DragDropEntry& entry : payload.entries) {
        out.insert(out.end(), entry.branch, entry.branch + 4);
        out.insert(out.end(), entry.objectType, entry.objectType + 4);
        out.insert(out.end(), entry.objectCode, entry.objectCode + 4);
        PutInt(out, entry.objectId);
    }
    return out;
}

bool UnpackDragDropBlock(const unsigned char* block, size_t size, DragDropPayload* payload)
{
    payload->Clear();
    if (!block || size < 11)
        return false;
    const unsigned char* end = block + size;
    const unsigned char* at = block + 4;
    // Filled apart from the caller's payload, so a failure halfway leaves that one cleared instead
    // of partly read.
    DragDropPayload read;
    read.sourceType = GetInt(block);
    if (!GetText(&at, end, &read.sourceName) || !GetText(&at, end, &read.contentType) ||
        !GetText(&at, end, &read.customData) || end - at < 4)
        return false;
    // The count is compared with the remaining bytes divided by 16, which can't overflow as count
    // times 16 could. With 40 bytes left, 2 entries pass and 3 fail; bytes after the last entry
    // are ignored.
    const int32_t count = GetInt(at);
    at += 4;
    // The declared entries must lie inside the block.
    if (count < 0 || static_cast<size_t>(count) > static_cast<size_t>(end - at) / 16)
        return false;
    read.entries.resize(static_cast<size_t>(count));
    for (DragDropEntry& entry : read.entries) {
        std::memcpy(entry.branch, at, 4);
        std::memcpy(entry.objectType, at + 4, 4);
        std::memcpy(entry.objectCode, at + 8, 4);
        // A field that fills its four bytes still reads as 3 characters.
        entry.branch[3] = entry.objectType[3] = entry.objectCode[3] = 0;
        entry.objectId = GetInt(at + 12);
        at += 16;
    }
    *payload = std::move(read);
    return true;
}

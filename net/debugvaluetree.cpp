/*
 * Builds a tree of named values and converts it to and from one flat image. Save writes the nodes
 * depth first, parent before children, and fills in the total at the end. Load reads in the same
 * order with one shared offset that each step checks against the length before moving it. A failed
 * Load leaves an empty node, never a partial tree.
 */
#include "net/debugvaluetree.h"

#include <cstring>

namespace {

// Nesting deeper than this is not a tree the evaluator builds.
constexpr int kMaxDepth = 64;

void AppendInt(CBinary& out, int32_t v)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    out.Append(bytes, 4);
}

// Requires at <= length; at moves only on success.
bool ReadInt(const uint8_t* image, int32_t length, int32_t& at, int32_t& v)
{
    if (length - at < 4)
        return false;
    const uint8_t* p = image + at;
    v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    at += 4;
    return true;
}

}  // namespace

void CDebugValueNode::Set(const char* nodeName, const CEvalValue* nodeValue)
{
    name = nodeName ? nodeName : "";
    if (nodeValue) {
        value.Assign(*nodeValue);
        letter = static_cast<unsigned char>(TypeCodeLetter(nodeValue->m_type)[0]);
    } else {
        value.Clear();
        letter = 'U';
    }
}

void CDebugValueNode::Set(const char* nodeName, char nodeLetter)
{
    name = nodeName ? nodeName : "";
    letter = static_cast<unsigned char>(nodeLetter);
    value.Clear();
}

// The node owns the child. The returned pointer survives further AddChild calls, because the
// vector moves only the owning pointers, and ends with Clear.
CDebugValueNode* CDebugValueNode::AddChild(const char* childName, const CEvalValue* childValue)
{
    children.push_back(std::make_unique<CDebugValueNode>(childName, childValue));
    return children.back().get();
}

void CDebugValueNode::Clear()
{
    children.clear();
    letter = 0;
    value.Clear();
}

void CDebugValueNode::SaveNode(CBinary& out) const
{
    out.Append(name.GetText(), name.GetLength() + 1);
    AppendInt(out, letter);
    // Serialize runs twice: first for the length v, then to write into the v bytes the buffer has
    // grown by.
    const int32_t v = CEvalValue::Serialize(&value);
    AppendInt(out, v);
    const int32_t at = out.GetLength();
    uint8_t* p = out.GetBufferSetLength(at + v);
    uint8_t* dest = p ? p + at : nullptr;
    if (dest)
        CEvalValue::Serialize(&value, &dest);
    AppendInt(out, static_cast<int32_t>(children.size()));
    for (const auto& child : children)
        child->SaveNode(out);
}

void CDebugValueNode::Save(CBinary& out) const
{
    out.Clear();
    // Room for the total, which is known only after the whole tree is written.
    AppendInt(out, 0);
    SaveNode(out);
    const int32_t total = out.GetLength();
    uint8_t* p = out.GetBufferSetLength(total);
    if (p)
        std::memcpy(p, &total, 4);
}

// The root has depth 0; the limit bounds the recursion on a deeply nested image.
bool CDebugValueNode::LoadNode(const uint8_t* image, int32_t length, int32_t& at, int depth)
{
    if (depth > kMaxDepth)
        return false;
    const void* nul = std::memchr(image + at, 0, static_cast<size_t>(length - at));
    if (!nul)
        return false;
    const int32_t n = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - (image + at));
    name = CString(reinterpret_cast<const char*>(image + at), n);
    at += n + 1;
    int32_t v = 0, count = 0;
    if (!ReadInt(image, length, at, letter) || !ReadInt(image, length, at, v) || v < 0 || v > length - at)
        return false;
    // A zero length leaves the value cleared, as Load or the constructor made it.
    if (v > 0 && !CEvalValue::Deserialize(&value, image + at, v))
        return false;
    at += v;
    // A child takes at least 13 bytes: a count beyond what is left is false.
    if (!ReadInt(image, length, at, count) || count < 0 || count > (length - at) / 13)
        return false;
    // 13 is the smallest node: an empty name's NUL, then letter, value length and child count of 4
    // bytes each. With 30 bytes left, at most 2 children pass, so the reserve stays bounded by the
    // image.
    children.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto child = std::make_unique<CDebugValueNode>();
        if (!child->LoadNode(image, length, at, depth + 1))
            return false;
        children.push_back(std::move(child));
    }
    return true;
}

bool CDebugValueNode::Load(const uint8_t* image, int32_t length)
{
    // Clear keeps the name, so it is emptied separately.
    Clear();
    name.Empty();
    int32_t at = 0, total = 0;
    if (!image || !ReadInt(image, length, at, total) || total != length)
        return false;
    // The root must end exactly at the length; bytes left over refuse the image.
    if (!LoadNode(image, length, at, 0) || at != length) {
        Clear();
        name.Empty();
        return false;
    }
    return true;
}

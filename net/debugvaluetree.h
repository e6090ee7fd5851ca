// CDebugValueNode: the tree of values the debugger asks for by name (kind
// 17, answered with kind 18): a name, a type letter ("T" a data context,
// "A" an array, "U" a name without a value, else the letter of the value's
// type), a value and child nodes.
//
// Image: the total length (4 bytes, itself included), then the root node:
// name and NUL, letter (4), value image length v (4), the value image,
// child count (4), each child as a node. Integers are little-endian.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/binary.h"
#include "core/text/cstring.h"
#include "core/value/evalvalue.h"

class CDebugValueNode {
public:
    CDebugValueNode() = default;
    CDebugValueNode(const char* name, const CEvalValue* value) { Set(name, value); }

    // Name and value (copied); the letter from the value's type ("U" for null).
    void Set(const char* name, const CEvalValue* value);
    // Name and letter; the value cleared.
    void Set(const char* name, char letter);
    CDebugValueNode* AddChild(const char* name, const CEvalValue* value);
    // No children, letter 0, value cleared (the name stays).
    void Clear();

    // The image as described above.
    void Save(CBinary& out) const;
    // Clears the node, then reads an image of exactly length bytes: false
    // when the total differs from the length, or any name, value image,
    // count or child runs past the image.
    bool Load(const uint8_t* image, int32_t length);

    CString name;
    int32_t letter = 0;
    CEvalValue value;
    std::vector<std::unique_ptr<CDebugValueNode>> children;

private:
    void SaveNode(CBinary& out) const;
    bool LoadNode(const uint8_t* image, int32_t length, int32_t& at, int depth);
};

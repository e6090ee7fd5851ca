// CRMKFileRecord: the file record that types 3 to 7 and 11 of the node
// packet carry: record length (8 + name length), a value, the name, and for
// chunks the chunk bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"

class CRMKFileRecord {
public:
    // The record's bytes for a name and a value, followed by chunk bytes.
    static std::vector<uint8_t> Build(const char* name, int32_t value, const uint8_t* chunk = nullptr,
                                      int32_t chunkLength = 0);
    // Takes a received record over; false when its lengths do not fit in
    // the data or the name is not a plain file name of the node folder.
    // withChunk: the value counts chunk bytes that must be present.
    bool Take(const uint8_t* data, int32_t length, bool withChunk);

    CString m_name;
    int32_t m_value = 0;
    const uint8_t* m_chunk = nullptr;  // into the taken data
};

// Argument records for calling a job step as a script does, and what a
// step left in its result and message records.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "script/objects/dllexchange.h"

namespace steptest {

inline TavroDllRecord Int(int32_t n)
{
    TavroDllRecord r{};
    r.type = 3;
    r.value.i4 = n;
    return r;
}

inline TavroDllRecord Text(const char* text)
{
    TavroDllRecord r{};
    r.type = 30;
    r.length = static_cast<uint32_t>(std::string(text).size());
    r.value.pointer = const_cast<char*>(text);
    return r;
}

inline TavroDllRecord Logical(bool b)
{
    TavroDllRecord r{};
    r.type = 11;
    r.value.i4 = b ? 1 : 0;
    return r;
}

// What a step left in its result and message records (both freed here).
struct Outcome {
    std::string result;
    int32_t code = 0;
    std::string message;
};

inline Outcome Call(int32_t (*step)(TavroDllRecord*, int32_t, TavroDllRecord*, TavroDllMessage*, void*),
                    std::vector<TavroDllRecord> args, void* hdbc)
{
    TavroDllRecord result{};
    TavroDllMessage message{};
    if (args.empty())
        args.push_back(TavroDllRecord{});
    const int32_t count = static_cast<int32_t>(args.size());
    EXPECT_EQ(step(args.data(), count, &result, &message, hdbc), 1);
    Outcome o;
    if (result.type == 30 && result.value.pointer) {
        o.result = static_cast<const char*>(result.value.pointer);
        EXPECT_EQ(result.length, o.result.size());
    }
    std::free(result.value.pointer);
    o.code = message.code;
    if (message.text)
        o.message = message.text;
    std::free(message.text);
    return o;
}

}  // namespace steptest

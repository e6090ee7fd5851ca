#include "platform/kernel/strtable.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {
// Rows point into texts, copies kept for the life of the process: a text
// found stays readable after its row is replaced, and after the shared
// library that registered it is unloaded. The same text is kept once.
struct Table {
    std::mutex lock;
    std::unordered_map<UINT, const char*> rows;
    std::unordered_set<std::string> texts;
};

// Created on first use so that registrations from any static initialiser
// find it ready.
Table& GetTable()
{
    static Table table;
    return table;
}
}  // namespace

bool RegisterStringResources(const StringResource* rows, int count)
{
    if (!rows || count <= 0)
        return true;
    Table& t = GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    for (int i = 0; i < count; ++i) {
        if (rows[i].id >= 1 && rows[i].id <= 0xFFFF && rows[i].text)
            t.rows[rows[i].id] = t.texts.insert(rows[i].text).first->c_str();
    }
    return true;
}

const char* FindStringResource(UINT id)
{
    Table& t = GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.rows.find(id);
    return it == t.rows.end() ? nullptr : it->second;
}

int LoadStringA(HINSTANCE, UINT id, char* buf, int size)
{
    if (!buf || size <= 0)
        return 0;
    const char* text = FindStringResource(id);
    if (!text) {
        buf[0] = 0;
        return 0;
    }
    int n = static_cast<int>(std::strlen(text));
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buf, text, static_cast<size_t>(n));
    buf[n] = 0;
    return n;
}

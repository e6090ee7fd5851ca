// Small helpers of the mail tests: messages made the same way each time,
// files, and what a test reads back from wire texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "exchange/mailoutput.h"
#include "exchange/mimemessage.h"
#include "exchange/progress.h"

namespace mailtest {

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(random());
    return s;
}

// Two byte blocks compared without printing them (they may be large and
// binary): sizes and the first difference.
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << expected.size()
                                         << ", first difference at byte " << at;
}

// The wire text of a message written to a file.
inline std::string WireText(CMimeMessage& message, const std::string& path, int32_t flags = 0)
{
    CMailFileOutput out;
    if (!out.Create(path.c_str()) || !message.WriteTo(out, "", flags) || !out.Close())
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The boundary named by the first "boundary=" of a wire text.
inline std::string BoundaryOf(const std::string& wire)
{
    const size_t at = wire.find("boundary=\"");
    if (at == std::string::npos)
        return {};
    const size_t start = at + 10;
    return wire.substr(start, wire.find('"', start) - start);
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// SMTP data made plain again: a doubled dot at a line start made single.
inline std::string Unstuff(const std::string& data)
{
    std::string out;
    bool lineStart = true;
    for (size_t i = 0; i < data.size(); ++i) {
        if (lineStart && data[i] == '.' && i + 1 < data.size() && data[i + 1] == '.')
            ++i;
        out += data[i];
        lineStart = data[i] == '\n';
    }
    return out;
}

// What the clients posted and passed to their callback.
struct ProgressRecord {
    UINT message;
    int value;
};

class ProgressLog {
public:
    static std::vector<ProgressRecord>& Posted()
    {
        static std::vector<ProgressRecord> posted;
        return posted;
    }
    static bool Poster(HWND, UINT message, WPARAM wParam, LPARAM)
    {
        Posted().push_back({message, static_cast<int>(wParam)});
        return true;
    }
    static void Install()
    {
        Posted().clear();
        SetProgressPoster(&ProgressLog::Poster);
    }
    static bool Has(UINT message, int value)
    {
        for (const ProgressRecord& r : Posted())
            if (r.message == message && r.value == value)
                return true;
        return false;
    }
};

}  // namespace mailtest

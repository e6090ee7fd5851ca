// What the file built-ins share: a script's file handle as a number, the
// system's message for an error code, and the evaluator's one file search
// of FILEFINDFIRST and FILFINDNEXT.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/fileapi.h"

class CEvaluate;

// A script's file handle is the kernel handle as an integer.
inline HANDLE FileHandleOf(int32_t number)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(number));
}

inline int32_t FileHandleNumber(HANDLE handle)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(handle));
}

// The system's text for an error code on one line (at most 1024
// characters); empty for an unknown code.
CString SystemMessageText(uint32_t code);

// The folder part of a pattern: up to and including its last '\' or '/'.
CString PatternFolder(const char* pattern);

// FILEFINDFIRST's search, kept between calls; owned by the evaluator and
// closed with it.
class CEvalFileSearch {
public:
    CEvalFileSearch() = default;
    ~CEvalFileSearch() { Close(); }
    CEvalFileSearch(const CEvalFileSearch&) = delete;
    CEvalFileSearch& operator=(const CEvalFileSearch&) = delete;

    // Starts a search (ending an open one); the first entry of the wanted
    // kind as folder part + name, or empty (the search then ends).
    CString First(const char* pattern, bool folders);
    // The next entry of the wanted kind, or empty (the search then ends).
    CString Next(bool folders);
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    bool Close();
    // The entry the last First or Next returned.
    const WIN32_FIND_DATAA& Data() const { return m_data; }

private:
    CString Found(bool folders, bool first);

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    CString m_pattern;
    WIN32_FIND_DATAA m_data{};
};

// The evaluator's search, made on first use.
CEvalFileSearch& FileSearchOf(CEvaluate& evaluator);

#pragma once

// Building SYSTEMTIMEs and pinning the process clock in tests.

#include "platform/kernel/timeapi.h"

// A SYSTEMTIME from its parts.
inline SYSTEMTIME MakeSystemTime(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

// Pins the clock for one test.
class PinnedClock {
public:
    PinnedClock(int y, int mo, int d, int h, int mi, int s, int ms)
    {
        SetTestClock(MakeSystemTime(y, mo, d, h, mi, s, ms));
    }
    ~PinnedClock() { ClearTestClock(); }
};

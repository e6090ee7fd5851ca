// The query escapes of printer DCs: answered from the page geometry the DC
// reports; nothing is sent to a printer.
#include "platform/print/printdc.h"

#include <cstring>

// Answers a few printer escapes and returns 0 for a null DC or any other code. The geometry and
// scaling queries share a helper that writes a POINT to outData and returns 1, or 0 when outData
// is null. QUERYESCSUPPORT takes the code from inData and leaves outData alone.
int Escape(HDC dc, int escape, int inSize, const char* inData, void* outData)
{
    if (!dc)
        return 0;
    auto put = [&](int x, int y) {
        if (!outData)
            return 0;
        const POINT point{x, y};
        std::memcpy(outData, &point, sizeof point);
        return 1;
    };
    switch (escape) {
    case QUERYESCSUPPORT: {
        if (!inData || inSize < static_cast<int>(sizeof(int)))
            return 0;
        int asked = 0;
        std::memcpy(&asked, inData, sizeof asked);
        return asked == QUERYESCSUPPORT || asked == GETPHYSPAGESIZE || asked == GETPRINTINGOFFSET ||
                       asked == GETSCALINGFACTOR
                   ? 1
                   : 0;
    }
    case GETPHYSPAGESIZE: return put(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT));
    case GETPRINTINGOFFSET: return put(GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY));
    // The factors are exponents of two, so 0 means unscaled.
    case GETSCALINGFACTOR: return put(0, 0);
    default: return 0;
    }
}

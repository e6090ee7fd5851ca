// The classic desktop's settings: Tahoma 8 points (-11 pixels at 96 dpi) in
// the Cyrillic character set for captions, menus, status bars and message
// boxes; frame sizes agree with GetSystemMetrics.
#include "platform/window/sysparams.h"
#include "platform/kernel/winerror.h"

#include <atomic>
#include <cstring>

namespace {

// Shared by the whole process; atomic, so that one thread may set it while another reads it
// without a lock.
std::atomic<UINT> g_wheelLines{3};

LOGFONTA ClassicFont(LONG weight)
{
    LOGFONTA f{};
    // A negative height asks for the character height rather than the cell height. Eight points at
    // 96 dpi are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    f.lfHeight = -11;
    f.lfWeight = weight;
    f.lfCharSet = RUSSIAN_CHARSET;
    std::strcpy(f.lfFaceName, "Tahoma");
    return f;
}

// Sizes that have a system metric are read from GetSystemMetrics rather than repeated, so the two
// sources cannot drift apart.
NONCLIENTMETRICSA ClassicMetrics()
{
    NONCLIENTMETRICSA m{};
    m.cbSize = sizeof m;
    m.iBorderWidth = 1;
    m.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    m.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    m.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
    m.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;  // the caption's line below is the frame's
    m.lfCaptionFont = ClassicFont(FW_BOLD);
    m.iSmCaptionWidth = 12;
    m.iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
    m.lfSmCaptionFont = ClassicFont(FW_BOLD);
    m.iMenuWidth = GetSystemMetrics(SM_CXSIZE);
    m.iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
    m.lfMenuFont = ClassicFont(FW_NORMAL);
    m.lfStatusFont = ClassicFont(FW_NORMAL);
    m.lfMessageFont = ClassicFont(FW_NORMAL);
    m.iPaddedBorderWidth = 0;
    return m;
}

// Sets the error and returns FALSE in one step, so that each failing path can simply return it.
BOOL Fail()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

bool KnownSize(UINT size)
{
    return size == sizeof(NONCLIENTMETRICSA) || size == NONCLIENTMETRICSA_OLD_SIZE;
}

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT)
{
    // Handled ahead of the null check because the value travels in uiParam.
    if (action == SPI_SETWHEELSCROLLLINES) {
        g_wheelLines = uiParam;
        return TRUE;
    }
    if (!pvParam)
        return Fail();
    switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
        auto* out = static_cast<NONCLIENTMETRICSA*>(pvParam);
        // cbSize is input here: it tells how much room the caller has, so it must be read before
        // the copy overwrites the structure.
        UINT size = out->cbSize;
        if (!KnownSize(size) || (uiParam != 0 && !KnownSize(uiParam)))
            return Fail();
        NONCLIENTMETRICSA m = ClassicMetrics();
        // ClassicMetrics stored the full 344. Putting the caller's size back keeps a 340-byte
        // caller's cbSize at 340 after the copy.
        m.cbSize = size;
        std::memcpy(out, &m, size);  // the older form stops before the padded border
        return TRUE;
    }
    case SPI_GETICONTITLELOGFONT:
        if (uiParam != 0 && uiParam != sizeof(LOGFONTA))
            return Fail();
        *static_cast<LOGFONTA*>(pvParam) = ClassicFont(FW_NORMAL);
        return TRUE;
    case SPI_GETWORKAREA:
        *static_cast<RECT*>(pvParam) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    case SPI_GETWHEELSCROLLLINES: *static_cast<UINT*>(pvParam) = g_wheelLines.load(); return TRUE;
    }
    // Reached only by actions the switch does not know.
    return Fail();
}

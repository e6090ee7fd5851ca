// ClipRegionSaver: selects a clip region into a DC for a while and puts
// the DC's previous clip (or none) back when it goes.
#pragma once

#include "platform/gdi/wingdi.h"

class ClipRegionSaver {
public:
    // Takes ownership of `clip` (may be null: then Select clips nothing).
    explicit ClipRegionSaver(HRGN clip) : m_clip(clip) {}
    ~ClipRegionSaver();
    ClipRegionSaver(const ClipRegionSaver&) = delete;
    ClipRegionSaver& operator=(const ClipRegionSaver&) = delete;

    // Saves the DC's clip region (none when it has none), then selects
    // this one.
    void Select(HDC dc);
    // Selects the saved region back (none clears the clip) and frees it.
    void Restore();

private:
    HRGN m_clip = nullptr;
    HRGN m_saved = nullptr;
    HDC m_dc = nullptr;
};

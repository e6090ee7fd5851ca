// The scroll bar's scroll information and its geometry along the bar: the
// rules that keep range, page and position consistent, the arrows that
// work, the thumb's place and size, and which part a point hits. The
// window of the bar (painting, mouse, fades) builds on this.
#pragma once

#include <cstdint>

struct CScrollGeometry {
    // Hit codes.
    enum Part : int32_t {
        kNothing = 0,
        kUpArrow = 1,
        kDownArrow = 2,
        kLeftArrow = 3,
        kRightArrow = 4,
        kThumb = 5,
        kPageUp = 6,
        kPageDown = 7,
    };
    static constexpr int32_t kMinThumb = 13;

    bool vertical = true;
    int32_t minimum = 0, maximum = 0, page = 0, position = 0, trackPosition = 0;
    bool upEnable = true, downEnable = true;
    bool upActive = false, downActive = false;
    bool nothingToScroll = true;
    bool dragging = false;

    // Keeps the information consistent: maximum at least the minimum, a
    // page outside 0..range+1 dropped, position and track position held to
    // the highest position (maximum - page + 1 for pages of 2 or more),
    // and the arrows that work recomputed.
    void Validate();
    int32_t HighestPosition() const;

    // Along the bar (length in pixels, arrows `arrow` pixels long): the
    // thumb's start and length; false when there is no thumb (nothing to
    // scroll, no page, or no room for it).
    bool Thumb(int32_t length, int32_t arrow, int32_t* start, int32_t* thumbLength) const;
    // The part at `offset` pixels along the bar.
    int32_t HitTest(int32_t offset, int32_t length, int32_t arrow) const;
    // The track position for a thumb dragged so that it starts at
    // `thumbStart` (the mouse less the drag offset).
    int32_t TrackFromThumb(int32_t thumbStart, int32_t length, int32_t arrow) const;
};

/*
 * Keeps a scroll bar's range, page and position consistent and converts between positions and
 * pixels along the bar. Validate runs after the numbers change, because Thumb and HitTest trust
 * the flags it derives. HitTest places a point relative to the thumb that Thumb computes, and
 * TrackFromThumb turns a dragged thumb back into a position.
 */
#include "ui/framework/scrollbar/scrollgeometry.h"

#include <algorithm>

int32_t CScrollGeometry::HighestPosition() const
{
    return page >= 2 ? maximum - page + 1 : maximum;
}

void CScrollGeometry::Validate()
{
    if (maximum < minimum)
        maximum = minimum;
    const int64_t range = int64_t{maximum} - minimum;
    if (page < 0 || page > range + 1)
        page = 0;
    // For 0..99 with a page of 10 the highest position is 99 - 10 + 1 = 90. The lower bound must
    // not exceed the upper one, or std::clamp is undefined.
    const int32_t highest = std::max(minimum, HighestPosition());
    position = std::clamp(position, minimum, highest);
    trackPosition = std::clamp(trackPosition, minimum, highest);
    nothingToScroll = page <= 0 || minimum == maximum;
    if (nothingToScroll) {
        upActive = downActive = false;
        return;
    }
    upActive = upEnable && minimum < position;
    downActive = downEnable && position < maximum - page;
}

bool CScrollGeometry::Thumb(int32_t length, int32_t arrow, int32_t* start, int32_t* thumbLength) const
{
    *start = *thumbLength = 0;
    if (nothingToScroll || page <= 0 || length < 2 * arrow)
        return false;
    const int64_t track = int64_t{length} - 2 * arrow;
    const int64_t range = int64_t{maximum} - minimum;
    // With length 134, arrows of 17, 0..99 and page 10: the track is 100, 10 * 100 / 99 gives 10,
    // so the minimum of 13 applies. Position 50 then starts at 16 + 87 * 50 / 89 = 64.
    const int64_t t = std::max<int64_t>(kMinThumb, int64_t{page} * track / range);
    const int64_t free = track - t;
    if (free <= 0)
        return false;
    const int64_t v = (dragging ? trackPosition : position) - int64_t{minimum};
    // The span the thumb travels; 0 or less when the page covers the
    // range (range 0..10 with a page of 10 or 11): the thumb sits at the end.
    const int64_t span = int64_t{maximum} - page - minimum;
    const int64_t secondArrow = length - arrow;
    int64_t s = span > 0 ? arrow - 1 + free * v / span : secondArrow;
    if (s + t > secondArrow || span <= 0 || v >= span)
        s = secondArrow - t + 1;
    *start = static_cast<int32_t>(s);
    *thumbLength = static_cast<int32_t>(t);
    return true;
}

int32_t CScrollGeometry::HitTest(int32_t offset, int32_t length, int32_t arrow) const
{
    if (length < 2 * arrow || offset < 0 || offset >= length)
        return kNothing;
    // Arrows are tested before the thumb, which may overlap them by one pixel at either end.
    if (offset < arrow)
        return upActive ? (vertical ? kUpArrow : kLeftArrow) : kNothing;
    if (offset >= length - arrow)
        return downActive ? (vertical ? kDownArrow : kRightArrow) : kNothing;
    if (nothingToScroll)
        return kNothing;
    int32_t start = 0, t = 0;
    if (!Thumb(length, arrow, &start, &t))
        return kNothing;
    if (offset < start)
        return kPageUp;
    if (offset < start + t)
        return kThumb;
    return kPageDown;
}

int32_t CScrollGeometry::TrackFromThumb(int32_t thumbStart, int32_t length, int32_t arrow) const
{
    int32_t start = 0, t = 0;
    if (!Thumb(length, arrow, &start, &t))
        return trackPosition;
    const int64_t free = int64_t{length} - 2 * arrow - t;
    const int64_t span = int64_t{maximum} - page - minimum;
    if (span <= 0)
        return minimum;
    // Thumb succeeded, so `free` is above 0 here.
    const int64_t v = (int64_t{thumbStart} - arrow) * span / free;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, span + 1) + minimum);
}

// What the grid's mouse tracking holds between the button press and its
// release: the points and rectangles of the drag and which drag it is.
#pragma once

#include <cstdint>

#include "platform/kernel/windef.h"

struct LVDragState {
    POINT press{0, 0};         // client point of the last left-button press
    POINT last{0, 0};          // last point the tracking used
    RECT tracked{0, 0, 0, 0};  // unsnapped rectangle being dragged (view pixels)
    RECT shown{0, 0, 0, 0};    // snapped rectangle shown as the drag frame
    RECT frame{0, 0, 0, 0};    // the frame as drawn, client pixels
    RECT start{0, 0, 0, 0};    // bounding rectangle of the moved items (document units)
    int32_t mode = -1;         // sizing handle dragged, 0..7, or -1
    int32_t dragged = -1;      // selection index of the resized cell, or -1
    bool frameShown = false;
    bool resizing = false;
    bool rubberBand = false;
    bool moving = false;
    bool movePending = false;
    bool bandSelects = true;
};

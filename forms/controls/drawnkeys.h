// The description keys of the drawn objects of a form (labels, group boxes
// and images, which have no window): the common keys by the drawn objects'
// table, the limits, the label's layer and margins, and the image's
// pictures and stretch mode. Attributes, element starts and blank keys or
// values set nothing.
#pragma once

#include <cstdint>

class CObject;
struct DescriptionRecord;

// The image's stretch modes.
enum ImageStretch : int32_t { kStretchClip = 0, kStretchIsometric = 1, kStretchStretch = 2 };

// One element of a drawn object's description (type 5 label, 6 group box,
// 12 image); false for an attribute, a start, a blank key or value, and a
// key that is neither common nor the object's own.
bool ApplyDrawnObjectKey(CObject* item, int32_t type, DescriptionRecord* record, const char* key, const char* value,
                         int end, bool resourceTexts);

// Stretch: clip, isometric, stretch (any case) give 0, 1, 2; another word
// beginning with c, i or s keeps *mode; anything else is a number.
void ApplyStretchWord(const char* value, int32_t* mode);

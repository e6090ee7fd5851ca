// One view over the three drawn items of a form (label 5, group box 6,
// image 12): their rectangle, limits, flags, look and the form calls that
// move, show and anchor them under the name the form keeps their entry by.
#pragma once

#include <cstdint>

#include "platform/gdi/wingdi.h"

class CObject;
class CGWnd;
class CGFontInfo;
class CGShapeColors;

class DrawnItem {
public:
    // Coordinates: 0 left, 1 top, 2 width, 3 height. Limits: 0 min left,
    // 1 min top, 2 max left, 3 max top, 4 min width, 5 min height, 6 max
    // width, 7 max height.
    DrawnItem(int32_t type, CObject* item) : m_type(type), m_item(item) {}

    int32_t Coordinate(int which) const;
    // The checked setter: a value outside a limit of 0 or more changes
    // nothing (and still succeeds). A stored value goes to the form's
    // entry; the old and the new area are repainted.
    void SetCoordinate(int which, int32_t value);
    int32_t Limit(int index) const;
    // Stores the limit; one above 0 that the coordinate breaks brings the
    // coordinate to it through the checked setter.
    void SetLimit(int index, int32_t value);

    bool Visible() const;
    // Through the form (group box and label: nothing without one); the
    // image sets its own flag first.
    void SetVisible(bool on);
    bool Enabled() const;
    void SetEnabled(bool on);
    bool Transparent() const;
    void SetTransparent(bool on);
    int32_t Alignment() const;
    void SetAlignment(int32_t code);
    // Null for the image.
    CGFontInfo* Font() const;
    CGShapeColors* Colors() const;

    // The anchor flags of the form's entry; 0 without a form or an entry.
    int32_t Anchor() const;
    // Flags and factors with the current rectangle; nothing without a form.
    void SetAnchor(int32_t flags, const double factors[4]);
    bool Invalidate(bool update) const;
    RECT Rect() const;

private:
    CGWnd* Owner() const;
    // The form the item stands on (through a layout window), or null.
    CGWnd* Form() const;
    const char* EntryName() const;
    int* Limits() const;
    void Store(const RECT& r);

    int32_t m_type;
    CObject* m_item;
};

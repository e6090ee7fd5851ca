// The drawn items' fields by kind, the checked coordinate and limit
// setters, and the form calls behind visibility and anchors.
#include "automation/drawnitem.h"

#include "core/base/object.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"
#include "ui/framework/wnd.h"

namespace {

// These two types are told apart by value. A type that is neither takes the default branch of each
// switch, where m_item is cast to CImageCtrl with no check. The type and the object given to the
// constructor must therefore match, or the fields of a wrong class are read and written.
constexpr int32_t kLabel = 5;
constexpr int32_t kGroupBox = 6;

// The min and max limit of each coordinate.
constexpr int kMinLimit[4] = {0, 1, 4, 5};
// Both tables are indexed by coordinate and give an index into the item's limit array. Height is
// coordinate 3, so its minimum is limit 5 and its maximum limit 7.
constexpr int kMaxLimit[4] = {2, 3, 6, 7};

}  // namespace

RECT DrawnItem::Rect() const
{
    switch (m_type) {
    case kLabel: return static_cast<CStatic*>(m_item)->GetRect();
    case kGroupBox: return static_cast<CGroupBox*>(m_item)->m_rect;
    default: return static_cast<CImageCtrl*>(m_item)->GetRect();
    }
}

// Writes the fields and nothing else. Checking limits, telling the form and repainting are left to
// SetCoordinate, which is why Store is not to be called on its own for a visible move.
void DrawnItem::Store(const RECT& r)
{
    // The label and the image keep a size instead of right and bottom edges. The rectangle {10,
    // 20, 110, 50} is stored in them as 10, 20, 100, 30, while the group box takes it as it is.
    const int w = r.right - r.left, h = r.bottom - r.top;
    switch (m_type) {
    case kLabel: {
        auto* label = static_cast<CStatic*>(m_item);
        label->m_left = r.left;
        label->m_top = r.top;
        label->m_width = w;
        label->m_height = h;
        break;
    }
    case kGroupBox: static_cast<CGroupBox*>(m_item)->m_rect = r; break;
    default: {
        auto* image = static_cast<CImageCtrl*>(m_item);
        image->m_x = r.left;
        image->m_y = r.top;
        image->m_width = w;
        image->m_height = h;
        break;
    }
    }
}

int32_t DrawnItem::Coordinate(int which) const
{
    const RECT r = Rect();
    switch (which) {
    case 0: return r.left;
    case 1: return r.top;
    case 2: return r.right - r.left;
    default: return r.bottom - r.top;
    }
}

// The pointer leads into the item itself, so a write through it changes the item at once. The
// index is not checked anywhere and must lie in 0 to 7.
int* DrawnItem::Limits() const
{
    switch (m_type) {
    case kLabel: return static_cast<CStatic*>(m_item)->m_limits;
    case kGroupBox: return static_cast<CGroupBox*>(m_item)->m_limits;
    default: return static_cast<CImageCtrl*>(m_item)->m_limits;
    }
}

int32_t DrawnItem::Limit(int index) const
{
    return Limits()[index];
}

void DrawnItem::SetCoordinate(int which, int32_t value)
{
    // A negative limit counts as not set, while 0 is a real bound. With a min width of 50 and a
    // max width of -1, a width of 40 is dropped and one of 4000 is taken.
    const int* limits = Limits();
    const int low = limits[kMinLimit[which]], high = limits[kMaxLimit[which]];
    if ((low >= 0 && value < low) || (high >= 0 && value > high))
        return;
    RECT r = Rect();
    // The size is taken before the change because a move has to carry the far edge along. An item
    // from 10 to 110 whose left is set to 30 ends at 130, still 100 wide. A new width or height
    // moves the far edge alone.
    const int w = r.right - r.left, h = r.bottom - r.top;
    switch (which) {
    case 0: r = RECT{value, r.top, value + w, r.bottom}; break;
    case 1: r = RECT{r.left, value, r.right, value + h}; break;
    case 2: r.right = r.left + value; break;
    default: r.bottom = r.top + value; break;
    }
    // Must come before Store, while the item still has its old place; otherwise the area it leaves
    // would not be painted again. The call at the end covers the new place.
    Invalidate(false);
    Store(r);
    // The form takes the rectangle as position and size, not as edges. Without a form, or when the
    // form has no name for the item, the move stays in the item's own fields.
    if (CGWnd* form = Form())
        if (const char* name = form->DrawnItemName(m_item))
            form->ReportControlRect(name, r.left, r.top, r.right - r.left, r.bottom - r.top);
    Invalidate(true);
}

void DrawnItem::SetLimit(int index, int32_t value)
{
    // Stored first, because SetCoordinate below reads the limits again. The opposite limit still
    // counts there: a min width of 200 under a max width of 100 is stored, but the width stays as
    // it was, since 200 breaks the maximum.
    Limits()[index] = value;
    // A limit of 0 or less never moves the item. With left at -5, a min left of 0 is stored and
    // left stays -5; the limit first counts at the next SetCoordinate.
    if (value <= 0)
        return;
    // Limits 0 to 3 alternate between left and top, 4 to 7 between width and height. Index 3 gives
    // 3 % 2 = 1, top; index 6 gives 2 + 0 = 2, width.
    const int which = index < 4 ? index % 2 : 2 + index % 2;
    const bool isMax = index == 2 || index == 3 || index >= 6;
    const int32_t now = Coordinate(which);
    // A max width of 300 on an item 500 wide gives 500 > 300, so the width is set to 300. An item
    // already inside the limit is neither moved nor repainted.
    if (isMax ? now > value : now < value)
        SetCoordinate(which, value);
}

bool DrawnItem::Visible() const
{
    switch (m_type) {
    case kLabel: return static_cast<CStatic*>(m_item)->m_visible;
    case kGroupBox: return static_cast<CGroupBox*>(m_item)->m_visible;
    default: return static_cast<CImageCtrl*>(m_item)->IsVisible();
    }
}

void DrawnItem::SetVisible(bool on)
{
    if (on == Visible())
        return;
    if (m_type != kLabel && m_type != kGroupBox)
        static_cast<CImageCtrl*>(m_item)->SetVisible(on);
    // For a label or group box this call is the sole way the flag can change, so Visible() is
    // asked again before the repaint. A label without a form still reads as hidden there and
    // nothing is invalidated.
    CGWnd* form = Form();
    const char* name = form ? form->DrawnItemName(m_item) : nullptr;
    if (name)
        form->SetControlVisible(name, on ? TRUE : FALSE);
    // Shown now: its area is painted again.
    if (on && Visible())
        Invalidate(true);
}

bool DrawnItem::Enabled() const
{
    switch (m_type) {
    case kLabel: return static_cast<CStatic*>(m_item)->m_enabled;
    case kGroupBox: return static_cast<CGroupBox*>(m_item)->m_enabled;
    // The image keeps its flags in one array: slot 1 is the enabled flag, slot 3 the transparent
    // one.
    default: return static_cast<CImageCtrl*>(m_item)->m_state[1];
    }
}

// Changes the flag alone. Unlike SetVisible it neither tells the form nor invalidates the item, so
// a caller that wants the new look at once has to call Invalidate.
void DrawnItem::SetEnabled(bool on)
{
    if (on == Enabled())
        return;
    switch (m_type) {
    case kLabel: static_cast<CStatic*>(m_item)->m_enabled = on; break;
    case kGroupBox: static_cast<CGroupBox*>(m_item)->m_enabled = on; break;
    default: static_cast<CImageCtrl*>(m_item)->m_state[1] = on; break;
    }
}

bool DrawnItem::Transparent() const
{
    switch (m_type) {
    case kLabel: return static_cast<CStatic*>(m_item)->m_transparent;
    case kGroupBox: return static_cast<CGroupBox*>(m_item)->m_transparent;
    default: return static_cast<CImageCtrl*>(m_item)->m_state[3];
    }
}

void DrawnItem::SetTransparent(bool on)
{
    switch (m_type) {
    case kLabel: static_cast<CStatic*>(m_item)->m_transparent = on; break;
    case kGroupBox: static_cast<CGroupBox*>(m_item)->m_transparent = on; break;
    default: static_cast<CImageCtrl*>(m_item)->m_state[3] = on; break;
    }
}

int32_t DrawnItem::Alignment() const
{
    switch (m_type) {
    case kLabel: return static_cast<CStatic*>(m_item)->m_alignment;
    case kGroupBox: return static_cast<CGroupBox*>(m_item)->m_alignment;
    default: return static_cast<CImageCtrl*>(m_item)->m_value;
    }
}

// The code is stored unchecked; for the image it lands in m_value, the field that Alignment reads
// back.
void DrawnItem::SetAlignment(int32_t code)
{
    switch (m_type) {
    case kLabel: static_cast<CStatic*>(m_item)->m_alignment = code; break;
    case kGroupBox: static_cast<CGroupBox*>(m_item)->m_alignment = code; break;
    default: static_cast<CImageCtrl*>(m_item)->m_value = code; break;
    }
}

// Points into the item and is valid only as long as the item is. Callers must be ready for null or
// be sure that the item is no image.
CGFontInfo* DrawnItem::Font() const
{
    switch (m_type) {
    case kLabel: return &static_cast<CStatic*>(m_item)->m_font;
    case kGroupBox: return &static_cast<CGroupBox*>(m_item)->m_font;
    default: return nullptr;
    }
}

CGShapeColors* DrawnItem::Colors() const
{
    switch (m_type) {
    case kLabel: return &static_cast<CStatic*>(m_item)->m_colors;
    case kGroupBox: return &static_cast<CGroupBox*>(m_item)->m_colors;
    default: return &static_cast<CImageCtrl*>(m_item)->m_colors;
    }
}

CGWnd* DrawnItem::Owner() const
{
    switch (m_type) {
    case kLabel: return static_cast<CStatic*>(m_item)->m_owner;
    case kGroupBox: return static_cast<CGroupBox*>(m_item)->m_owner;
    default: return static_cast<CImageCtrl*>(m_item)->m_owner;
    }
}

CGWnd* DrawnItem::Form() const
{
    CGWnd* at = Owner();
    // Each pointer is tested with IsLiveObject before it is used, since an owner may be gone while
    // the item still points to it. The bound of 64 steps ends the walk if the links ever form a
    // ring.
    for (int depth = 0; at && IsLiveObject(at) && depth < 64; ++depth) {
        if (at->IsForm())
            return at;
        // The owner form link goes before the window parent, so a window that has both is followed
        // to its owner form.
        at = at->m_ownerForm ? at->m_ownerForm : at->GetParentWnd();
    }
    return nullptr;
}

int32_t DrawnItem::Anchor() const
{
    CGWnd* form = Form();
    // A null name stands for two cases, no form and no entry, so the form is touched only when
    // both were found.
    const char* name = form ? form->DrawnItemName(m_item) : nullptr;
    return name ? form->GetControlAnchor(name) : 0;
}

void DrawnItem::SetAnchor(int32_t flags, const double factors[4])
{
    CGWnd* form = Form();
    if (const char* name = form ? form->DrawnItemName(m_item) : nullptr)
        form->SetControlAnchor(name, flags, factors, Rect());
}

bool DrawnItem::Invalidate(bool update) const
{
    switch (m_type) {
    case kLabel: return static_cast<CStatic*>(m_item)->Invalidate(update);
    case kGroupBox: return static_cast<CGroupBox*>(m_item)->Invalidate(update);
    default: return static_cast<CImageCtrl*>(m_item)->Invalidate(update) != 0;
    }
}

// The form separator: its description keys, rectangle, painting and its
// end (formwindow/separator.h).
#include "formwindow/separator.h"

#include <cstring>

#include "core/formats/tagparser.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layoutbounds.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"
#include "ui/framework/colorfuncs.h"

CG_IMPLEMENT_DYNAMIC(CFormSeparator, CObject)

// The grip mark's shading, one value a pixel, rows from the bottom up.
const int32_t kSeparatorGripShade[25] = {
    -10, -20, -9, 1, 1, -31, -20, -8, 4, 7, -35, -24, -13, -6, -3, -33, -31, -22, -16, -14, -11, -33, -32, -28, -7,
};

namespace {

// Passed through the parser's untyped user pointer. It lives on ApplyDescription's stack, which is
// enough because the events arrive during Parse.
struct SeparatorReading {
    CFormSeparator* separator;
    int layer;
};

void SeparatorDescriptionEvent(void* user, const char* context, const char* kind, const char* name, const char* text,
                               int32_t end, CTagTextParser* parser)
{
    auto* reading = static_cast<SeparatorReading*>(user);
    // Tag events become kind 0 and everything else kind 1, which SetProperty ignores.
    const int tagKind = std::strcmp(kind, kTagEventTag) == 0 ? 0 : 1;
    reading->separator->SetProperty(nullptr, context, tagKind, name, text, end, parser);
}

}  // namespace

namespace {

// The key of a separator's description (members and element starts are
// handled before).
void ApplySeparatorKey(CFormSeparator* s, const char* key, const char* value)
{
    DescriptionRecord record;
    record.metadata = s->m_metadata;
    int32_t code = 0;
    // The common keys are tried first. One that is recognised but has no case here is dropped and
    // does not reach the separator's own keys below.
    if (ParseCommonControlProperty(key, value, &record, &code, s->m_resourceTexts != FALSE)) {
        switch (code) {
        case 1: s->m_left = record.left; break;
        case 3: s->m_top = record.top; break;
        case 8: s->m_colors.SetColor(2, static_cast<CGColorValue>(record.foreColor)); break;
        case 9: s->m_colors.SetColor(1, static_cast<CGColorValue>(record.backColor)); break;
        case 41: s->m_colors.SetColor(4, static_cast<CGColorValue>(record.disabledForeColor)); break;
        // Shape colours have no disabled background: role 3 changes nothing.
        case 42: s->m_colors.SetColor(3, static_cast<CGColorValue>(record.disabledBackColor)); break;
        case 31: s->m_visible = record.visible ? TRUE : FALSE; break;
        default: break;
        }
        return;
    }
    if (SameTextNoCase(key, "Vertical") || SameTextNoCase(key, "Horizontal")) {
        const bool flag = DescriptionBool(value);
        // Either key sets the direction, whatever its value, and resets the size across the bar to
        // 5: Vertical 1 and Horizontal 0 both give m_vertical TRUE and m_width 5.
        s->m_vertical = (SameTextNoCase(key, "Vertical") ? flag : !flag) ? TRUE : FALSE;
        if (s->m_vertical)
            s->m_width = CFormSeparator::kThickness;
        else
            s->m_height = CFormSeparator::kThickness;
    } else if (SameTextNoCase(key, "StartAnchor")) {
        // Negative anchors mean the form's edges, stored as -1 for the start but as 32767 for the
        // end.
        const int32_t anchor = DescriptionInt(value);
        s->m_startAnchor = anchor < 0 ? -1 : anchor;
    } else if (SameTextNoCase(key, "EndAnchor")) {
        const int32_t anchor = DescriptionInt(value);
        s->m_endAnchor = anchor < 0 ? CFormSeparator::kEdgeAnchor : anchor;
    }
}

// The form's entry of the separator keeps its rectangle.
void ReportSeparatorRect(CFormSeparator* s)
{
    CFormControlsArray* controls = s->m_form ? s->m_form->GetControls() : nullptr;
    if (!controls)
        return;
    // The entry may be in either of two lists; the first match is updated and the search stops.
    // The stored width and height are copied, not the bar's drawn rectangle from GetRect.
    for (int32_t list = 0; list < 2; ++list)
        if (CFormControl* entry = controls->FindSeparatorByInternalName(list, s->m_objectName.GetText())) {
            entry->m_left = s->m_left;
            entry->m_top = s->m_top;
            entry->m_width = s->m_width;
            entry->m_height = s->m_height;
            return;
        }
}

// A changed position or pane size: with a form the entry learns it and the
// separators and layout windows are laid out again.
BOOL SeparatorChanged(CFormSeparator* s)
{
    // Without a form the new value is simply kept. With one, the entry is updated before the
    // layout runs, so both agree on the new rectangle.
    if (!s->m_form)
        return TRUE;
    ReportSeparatorRect(s);
    s->m_form->LayoutSeparators(-1, -1);
    return TRUE;
}

}  // namespace

CFormSeparator::CFormSeparator(const char* objectId, const char* objectName, CMetaData* metadata)
    : m_objectId(objectId ? objectId : ""),
      m_objectName(objectName ? objectName : ""),
      m_metadata(metadata)
{
    // Without metadata or a name the separator keeps its defaults and is not registered. With a
    // name but no id it is registered, but no description is read.
    if (!m_metadata || m_objectName.IsEmpty())
        return;
    m_metadata->AddObject(m_objectId.GetText(), m_objectName.GetText());
    if (m_objectId.IsEmpty())
        return;
    int32_t count = 0;
    // The array belongs to this constructor and is freed below, but the strings in it are not.
    // With three descriptions the order is 2, 1, 0, each later one overwriting the keys it
    // repeats.
    const char** chain = m_metadata->GetDescriptionChain(m_objectId.GetText(), &count);
    // The root-most description first, so that the object's own wins.
    for (int32_t i = count - 1; chain && i >= 0; --i)
        ApplyDescription(chain[i], i);
    delete[] chain;
}

CFormSeparator::~CFormSeparator()
{
    // With an automation object, the separator detaches from it and drops its reference; only
    // without one does it remove its name from the metadata itself.
    if (m_object) {
        // The automation object must not reach a separator that is gone.
        NotifyWrappedDestroyed(this);
        IDispatch* object = m_object;
        // The pointer is cleared before Release, so code run by the release cannot find the object
        // through this separator.
        m_object = nullptr;
        object->Release();
    } else if (m_metadata && !m_objectName.IsEmpty()) {
        m_metadata->RemoveObject(m_objectName.GetText());
    }
}

void CFormSeparator::SetObject(IDispatch* object)
{
    if (object == m_object)
        return;
    // The new reference is taken before the old one is dropped, so the new object survives even if
    // the old one held the last reference to it. Null just lets go of the current object.
    if (object)
        object->AddRef();
    if (m_object)
        m_object->Release();
    m_object = object;
}

BOOL CFormSeparator::ApplyDescription(const char* text, int layer)
{
    if (!text || !*text)
        return TRUE;
    // Resetting the member state keeps a member left half read by an earlier text from running
    // into this one. Missing or empty text counts as success and changes nothing.
    m_members = MemberState();
    SeparatorReading reading{this, layer};
    CTagTextParser parser(&SeparatorDescriptionEvent, &reading, false);
    return parser.Parse(text) ? TRUE : FALSE;
}

void CFormSeparator::SetProperty(DescriptionRecord*, const char*, int kind, const char* key, const char* value, int end,
                                 CTagTextParser*)
{
    if (kind != 0)
        return;  // attributes carry no meaning for a separator
    // The target is filled anew for each event because form and object can be set later. While the
    // constructor reads the descriptions, both are still null.
    MemberTarget target;
    target.object = m_object;
    target.formObject = m_form ? m_form->GetWindowObject() : nullptr;
    target.objectName = m_objectName.GetText();
    target.metadata = m_metadata;
    target.evaluator = m_form ? m_form->m_evaluator : nullptr;
    // Member elements are offered first and see start and end events alike, since a member spans
    // several tags.
    if (ParseMemberElement(key, value, end, &m_members, target))
        return;
    // Plain keys count only at their end tag, when the value is complete. A blank value is
    // skipped, so an empty element keeps what an earlier description set.
    if (!end || IsBlankText(key) || IsBlankText(value))
        return;
    ApplySeparatorKey(this, key, value);
}

// Unlike the single setters below, this does not make the form lay out its separators again; it
// only stores and, on request, reports.
void CFormSeparator::SetRect(int left, int top, int width, int height, BOOL report)
{
    m_left = left;
    m_top = top;
    if (width >= 0)
        m_width = width;
    if (height >= 0)
        m_height = height;
    if (report)
        ReportSeparatorRect(this);
}

BOOL CFormSeparator::SetLeft(int value)
{
    m_left = value;
    return SeparatorChanged(this);
}

BOOL CFormSeparator::SetTop(int value)
{
    m_top = value;
    return SeparatorChanged(this);
}

BOOL CFormSeparator::SetWidth(int value)
{
    // A negative width is ignored, yet the form still lays out again.
    if (value >= 0)
        m_width = value;
    return SeparatorChanged(this);
}

BOOL CFormSeparator::SetHeight(int value)
{
    if (value >= 0)
        m_height = value;
    return SeparatorChanged(this);
}

BOOL CFormSeparator::GetRect(RECT* rect) const
{
    if (!rect)
        return FALSE;
    rect->left = m_left;
    rect->top = m_top;
    // Across the bar the thickness is used, because the stored size there is the pane's. A visible
    // vertical separator at 200, 0 with height 300 covers 200..205 by 0..300, whatever its
    // m_width.
    if (m_vertical) {
        rect->right = m_left + SeparatorThicknessOf(this);
        rect->bottom = m_top + m_height;
    } else {
        rect->right = m_left + m_width;
        rect->bottom = m_top + SeparatorThicknessOf(this);
    }
    return TRUE;
}

BOOL CFormSeparator::HitTest(int x, int y) const
{
    RECT r;
    GetRect(&r);
    // Right and bottom are exclusive, so that bar is hit at x 200 to 204. The empty rectangle of a
    // hidden separator contains no point.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void CFormSeparator::ExcludeFromRegion(HRGN region) const
{
    if (!m_visible || !region)
        return;
    RECT r;
    GetRect(&r);
    HRGN own = CreateRectRgnIndirect(&r);
    // The caller's region is both source and destination and is changed in place; only the
    // temporary region is deleted here.
    CombineRgn(region, region, own, RGN_DIFF);
    DeleteObject(own);
}

void CFormSeparator::Invalidate(BOOL updateNow)
{
    HWND host = CGWnd::SafeHwnd(m_host);
    if (!host)
        return;
    RECT r;
    GetRect(&r);
    InvalidateRect(host, &r, TRUE);
    // Immediate painting is skipped while the host has painting suspended; the area stays invalid
    // and is painted later.
    if (updateNow && !m_host->m_paintSuspended)
        UpdateWindow(host);
}

// Draws into a memory bitmap and copies it over in one step, which avoids flicker between
// background, grip and lines.
void CFormSeparator::Paint(HDC dc)
{
    if (!m_visible || !dc)
        return;
    const int length = m_vertical ? m_height : m_width;
    if (length <= 0)
        return;
    const int width = m_vertical ? kThickness : length;
    const int height = m_vertical ? length : kThickness;
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap is made from the target dc, because a new memory DC holds a monochrome bitmap and
    // would yield another one.
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!bitmap) {
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    const COLORREF background = m_colors.Rgb(1);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);

    // Three grip marks around the middle: the first two only where they
    // keep clear of the ends, the third with the first.
    const int centre = length / 2;
    // A length of 100 gives marks at 38, 48 and 58, each 5 pixels long and symmetric about the
    // middle. From 34 pixels all three are drawn, from 17 to 33 only the middle one, below that
    // none.
    const int marks[3] = {centre - 12, centre - 2, centre + 8};
    bool drawn[3] = {false, false, false};
    for (int i = 0; i < 2; ++i)
        drawn[i] = marks[i] >= 5 && marks[i] < length - 10;
    drawn[2] = drawn[0];
    for (int i = 0; i < 3; ++i) {
        if (!drawn[i])
            continue;
        if (m_vertical)
            ApplyShadeMask(memory, 0, marks[i], kSeparatorGripShade, kThickness, kThickness);
        else
            ApplyShadeMask(memory, marks[i], 0, kSeparatorGripShade, kThickness, kThickness);
    }

    HPEN pen = CreatePen(PS_SOLID, 1, DarkenColor(background, 32));
    HGDIOBJ oldPen = SelectObject(memory, pen);
    // Coordinate 2 is the middle of the 5 pixel thickness. LineTo leaves out the end point.
    auto line = [&](int from, int to) {
        if (m_vertical) {
            MoveToEx(memory, 2, from, nullptr);
            LineTo(memory, 2, to);
        } else {
            MoveToEx(memory, from, 2, nullptr);
            LineTo(memory, to, 2);
        }
    };
    // The lines fill the space on both sides of the grip, 5 pixels clear of the ends: for a length
    // of 100 they run from 5 to 33 and from 68 to 95. The tests drop a line that would have no
    // length.
    if (marks[0] > 10)
        line(5, marks[0] - 5);
    if (length - marks[2] > 15)
        line(marks[2] + 10, length - 5);
    // A pen or bitmap must be deselected before it is deleted, so the old ones go back in first,
    // and the bitmap only after the copy.
    SelectObject(memory, oldPen);
    DeleteObject(pen);

    BitBlt(dc, m_left, m_top, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

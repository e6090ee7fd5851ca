// The form separator: its description keys, rectangle, painting and its
// end (forms/formseparator.h).
#include "forms/formseparator.h"

#include <cstring>

#include "core/formats/tagparser.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "platform/gdi/wingdi.h"
#include "platform/ole/oleauto.h"
#include "platform/window/winuser.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/wnd.h"

CG_IMPLEMENT_DYNAMIC(CFormSeparator, CObject)

const int32_t kSeparatorGripShade[25] = {
    -10, -20, -9, 1, 1, -31, -20, -8, 4, 7, -35, -24, -13, -6, -3, -33, -31, -22, -16, -14, -11, -33, -32, -28, -7,
};

namespace {

void SeparatorDescriptionEvent(void* user, const char*, const char* kind, const char* name, const char* text,
                               int32_t end, CTagTextParser*)
{
    if (std::strcmp(kind, kTagEventTag) != 0)
        return;  // attributes carry no meaning for a separator
    static_cast<CFormSeparator*>(user)->SetProperty(name, text, end);
}

}  // namespace

CFormSeparator::CFormSeparator(const char* objectId, const char* objectName, CMetaData* metadata)
    : m_objectId(objectId ? objectId : ""),
      m_objectName(objectName ? objectName : ""),
      m_metadata(metadata)
{
    ApplyDescriptionChain();
}

CFormSeparator::~CFormSeparator()
{
    if (m_object) {
        // The automation object must not reach a separator that is gone.
        NotifyWrappedDestroyed(this);
        m_object->Release();
        m_object = nullptr;
    } else if (m_metadata && !m_objectName.IsEmpty()) {
        m_metadata->RemoveObject(m_objectName.GetText());
    }
}

void CFormSeparator::SetObject(IDispatch* object)
{
    if (object == m_object)
        return;
    // AddRef comes before Release so that a new object kept alive only by the old one survives the
    // swap.
    if (object)
        object->AddRef();
    if (m_object)
        m_object->Release();
    m_object = object;
}

void CFormSeparator::ApplyDescriptionChain()
{
    if (!m_metadata || m_objectName.IsEmpty())
        return;
    m_metadata->AddObject(m_objectId.GetText(), m_objectName.GetText());
    if (m_objectId.IsEmpty())
        return;
    int32_t count = 0;
    const char** chain = m_metadata->GetDescriptionChain(m_objectId.GetText(), &count);
    // The chain is walked from its last entry to entry 0, so a key in entry 0 overrides the same
    // key further out. Only the array is freed here, not the texts.
    for (int32_t i = count - 1; chain && i >= 0; --i)
        ApplyDescription(chain[i]);
    delete[] chain;
}

bool CFormSeparator::ApplyDescription(const char* text)
{
    if (!text || !*text)
        return true;
    // ParseMemberElement carries m_members from one element to the next, so a leftover from an
    // earlier text must not run into this one.
    m_members = MemberState();
    CTagTextParser parser(&SeparatorDescriptionEvent, this, false);
    return parser.Parse(text);
}

void CFormSeparator::SetProperty(const char* element, const char* value, int32_t end)
{
    MemberTarget target;
    target.object = m_object;
    target.objectName = m_objectName.GetText();
    target.metadata = m_metadata;
    target.evaluator = m_evaluator;
    if (ParseMemberElement(element, value, end, &m_members, target))
        return;
    if (!end || IsBlankText(element) || IsBlankText(value))
        return;
    ApplyKey(element, value);
}

// Common control keys go first, and a key recognised there ends the call even when its code has no
// case. The separator's own keys are therefore tried only for names the common parser turns down.
void CFormSeparator::ApplyKey(const char* key, const char* value)
{
    DescriptionRecord record;
    record.metadata = m_metadata;
    int32_t code = 0;
    if (ParseCommonControlProperty(key, value, &record, &code, m_resourceTexts)) {
        switch (code) {
        case 1: m_left = record.left; break;
        case 3: m_top = record.top; break;
        case 8: m_colors.SetColor(2, static_cast<CGColorValue>(record.foreColor)); break;
        case 9: m_colors.SetColor(1, static_cast<CGColorValue>(record.backColor)); break;
        case 41: m_colors.SetColor(4, static_cast<CGColorValue>(record.disabledForeColor)); break;
        // The shape colours have no disabled background: role 3 changes nothing.
        case 42: m_colors.SetColor(3, static_cast<CGColorValue>(record.disabledBackColor)); break;
        case 31: m_visible = record.visible; break;
        default: break;
        }
        return;
    }
    if (SameTextNoCase(key, "Vertical") || SameTextNoCase(key, "Horizontal")) {
        const bool flag = DescriptionBool(value);
        // "Horizontal" is the same switch inverted: a false value gives m_vertical true and a pane
        // width of 5.
        m_vertical = SameTextNoCase(key, "Vertical") ? flag : !flag;
        if (m_vertical)
            m_width = kThickness;
        else
            m_height = kThickness;
    } else if (SameTextNoCase(key, "StartAnchor")) {
        const int32_t anchor = DescriptionInt(value);
        // Negative anchors stand for the form's edge: -7 becomes -1 at the start and 32767 at the
        // end.
        m_startAnchor = anchor < 0 ? kEdgeStart : anchor;
    } else if (SameTextNoCase(key, "EndAnchor")) {
        const int32_t anchor = DescriptionInt(value);
        m_endAnchor = anchor < 0 ? kEdgeEnd : anchor;
    }
}

void CFormSeparator::SetRect(int left, int top, int width, int height, bool report)
{
    m_left = left;
    m_top = top;
    if (width >= 0)
        m_width = width;
    if (height >= 0)
        m_height = height;
    if (report)
        ReportRect();
}

// The host gets the stored width and height, so for a vertical separator the width is the pane's,
// not the five pixels GetRect reports.
void CFormSeparator::ReportRect()
{
    if (m_form)
        m_form->SeparatorRectChanged(this, m_left, m_top, m_width, m_height);
}

// Without a host the value is just stored; the two -1 keep the size. With one, the rectangle is
// reported before SeparatorPaneChanged, so the host has it when it lays out again. SetTop,
// SetWidth and SetHeight keep this order.
bool CFormSeparator::SetLeft(int value)
{
    if (!m_form) {
        SetRect(value, m_top, -1, -1, false);
        return true;
    }
    m_left = value;
    ReportRect();
    m_form->SeparatorPaneChanged(this);
    return true;
}

bool CFormSeparator::SetTop(int value)
{
    if (!m_form) {
        SetRect(m_left, value, -1, -1, false);
        return true;
    }
    m_top = value;
    ReportRect();
    m_form->SeparatorPaneChanged(this);
    return true;
}

bool CFormSeparator::SetWidth(int value)
{
    if (!m_form) {
        SetRect(m_left, m_top, value, -1, false);
        return true;
    }
    m_width = value;
    ReportRect();
    m_form->SeparatorPaneChanged(this);
    return true;
}

bool CFormSeparator::SetHeight(int value)
{
    if (!m_form) {
        SetRect(m_left, m_top, -1, value, false);
        return true;
    }
    m_height = value;
    ReportRect();
    m_form->SeparatorPaneChanged(this);
    return true;
}

// The pane size takes no part. A vertical separator at 200, 0 with height 300 gives 200, 0, 205,
// 300; hidden, its right edge is 200 and the rectangle is empty.
bool CFormSeparator::GetRect(RECT* rect) const
{
    if (!rect)
        return false;
    rect->left = m_left;
    rect->top = m_top;
    if (m_vertical) {
        rect->right = m_left + Thickness();
        rect->bottom = m_top + m_height;
    } else {
        rect->right = m_left + m_width;
        rect->bottom = m_top + Thickness();
    }
    return true;
}

bool CFormSeparator::HitTest(int x, int y) const
{
    RECT r;
    GetRect(&r);
    // Right and bottom lie outside: with left 200, a vertical separator is hit at x 204 but not at
    // 205. A hidden one has an empty rectangle and so is never hit.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void CFormSeparator::ExcludeFromRegion(HRGN region) const
{
    if (!m_visible || !region)
        return;
    RECT r;
    GetRect(&r);
    HRGN own = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, own, RGN_DIFF);
    DeleteObject(own);
}

void CFormSeparator::Invalidate(bool updateNow) const
{
    HWND host = CGWnd::SafeHwnd(m_hostWindow);
    if (!host)
        return;
    RECT r;
    GetRect(&r);
    // Only the present rectangle is marked, so a move needs one call before the change and one
    // after it.
    InvalidateRect(host, &r, TRUE);
    if (updateNow && !m_hostWindow->m_paintSuspended)
        UpdateWindow(host);
}

void CFormSeparator::Paint(HDC dc) const
{
    if (!m_visible || !dc)
        return;
    const int length = Length();
    if (length <= 0)
        return;
    const int width = m_vertical ? kThickness : length;
    const int height = m_vertical ? length : kThickness;
    HDC memory = CreateCompatibleDC(dc);
    // Made from `dc`, since a fresh memory DC holds a monochrome bitmap and would yield another.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    if (!memory || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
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
    const int marks[3] = {centre - 12, centre - 2, centre + 8};
    bool drawn[3] = {false, false, false};
    for (int i = 0; i < 2; ++i)
        drawn[i] = marks[i] >= 5 && marks[i] < length - 10;
    // The third needs no test of its own: the first asks for a centre of at least 17, so a length
    // of at least 34, where the third ends at pixel 29.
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
    auto line = [&](int from, int to) {
        if (m_vertical) {
            MoveToEx(memory, 2, from, nullptr);
            LineTo(memory, 2, to);
        } else {
            MoveToEx(memory, from, 2, nullptr);
            LineTo(memory, to, 2);
        }
    };
    // LineTo leaves out its end point. At length 100 the lines cover 5 to 32 and 68 to 94, five
    // pixels clear of the ends and the marks; the two tests skip a line that would be empty or run
    // backwards.
    if (marks[0] > 10)
        line(5, marks[0] - 5);
    if (length - marks[2] > 15)
        line(marks[2] + 10, length - 5);
    // A pen or bitmap must be out of the DC before DeleteObject, hence the old ones are put back
    // first.
    SelectObject(memory, oldPen);
    DeleteObject(pen);

    BitBlt(dc, m_left, m_top, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

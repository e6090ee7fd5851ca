// Anchors: a control's rectangle recomputed from its design rectangle when
// the size of its layout window (the reference size) changes. Per axis one
// rule applies, FIXED before ABSOLUTE before RELATIVE; a factor of 0 counts
// as 1 and every product is truncated toward zero.
#include "formwindow/formcontrols.h"

namespace {

double Factor(double factor)
{
    return factor == 0 ? 1.0 : factor;
}

// One coordinate (a size or a position) by its three rule bits: the
// design value, the design value moved by the change of the reference, or
// the design value's share of the reference taken of the new one.
int32_t Anchored(uint32_t flags, uint32_t fixed, uint32_t absolute, uint32_t relative, int32_t design,
                 int32_t reference, int32_t now, double factor, int32_t current)
{
    if (flags & fixed)
        return design;
    if (flags & absolute)
        return static_cast<int32_t>(Factor(factor) * (now - reference)) + design;
    if (flags & relative) {
        if (reference == 0)
            return design;
        return static_cast<int32_t>(static_cast<double>(design) / reference * now * Factor(factor));
    }
    return current;
}

}  // namespace

void CFormControl::SetAnchors(const RECT& design, int referenceWidth, int referenceHeight, uint32_t flags, double left,
                              double top, double width, double height)
{
    m_designLeft = design.left;
    m_designTop = design.top;
    m_designWidth = design.right - design.left;
    m_designHeight = design.bottom - design.top;
    m_referenceWidth = referenceWidth;
    m_referenceHeight = referenceHeight;
    m_anchor = flags;
    m_koefLeft = left;
    m_koefTop = top;
    m_koefWidth = width;
    m_koefHeight = height;
}

BOOL CFormControl::ApplyAnchors(int width, int height, uint32_t mask, BOOL move, BOOL repaint)
{
    const uint32_t f = m_anchor & mask;
    if (!f)
        return TRUE;
    int32_t w = Anchored(f, kAnchorFixedWidth, kAnchorAbsoluteWidth, kAnchorRelativeWidth, m_designWidth,
                         m_referenceWidth, width, m_koefWidth, m_width);
    const int32_t l = Anchored(f, kAnchorFixedLeft, kAnchorAbsoluteLeft, kAnchorRelativeLeft, m_designLeft,
                               m_referenceWidth, width, m_koefLeft, m_left);
    int32_t h = Anchored(f, kAnchorFixedHeight, kAnchorAbsoluteHeight, kAnchorRelativeHeight, m_designHeight,
                         m_referenceHeight, height, m_koefHeight, m_height);
    const int32_t t = Anchored(f, kAnchorFixedTop, kAnchorAbsoluteTop, kAnchorRelativeTop, m_designTop,
                               m_referenceHeight, height, m_koefTop, m_top);
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;
    const bool changed = l != m_left || t != m_top || w != m_width || h != m_height;
    m_left = l;
    m_top = t;
    m_width = w;
    m_height = h;
    if (move && changed)
        SetRect(l, t, w, h, TRUE, repaint);
    return TRUE;
}

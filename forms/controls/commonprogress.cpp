/*
 * Keeps a value, a maximum and the percent derived from them, and paints the percent as a row of
 * blocks. The setters all end in StorePercent, which compares, stores and repaints. SetProperty
 * runs the shared key steps first and then the control's own keys, which store without a repaint.
 * SetValue cuts to the maximum in force, so Base has to be read before Value: with the maximum
 * still 0, a Value of 50 is kept as 0.
 */
#include "forms/controls/commonprogress.h"

#include <algorithm>

#include "core/text/textutil.h"
#include "forms/descreader.h"
#include "forms/formwnd.h"
#include "forms/namelist.h"
#include "script/evaluate.h"
#include "ui/controls/progress/progressbar.h"
#include "ui/controls/progress/progressblocks.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/wndclass.h"

CG_IMPLEMENT_DYNCREATE(CCommonProgress, CGWnd)

CCommonProgress::CCommonProgress()
{
    m_textFont.SetPointSize(9);
    const CGColorValue colours[CGColorSet::kRoles] = {-2, -10, -2, -12, -5, -3, kCGDefaultColor, kCGDefaultColor};
    m_colors.SetColors(colours);
    m_windowClassName = CG_WNDCLASS_BUTTON;
    m_windowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;  // no tab stop
}

CCommonProgress::CCommonProgress(const char* objectId, const char* objectName, CMetaData* metadata) : CCommonProgress()
{
    m_objectId = objectId ? objectId : "";
    if (!IsBlankText(objectName))
        m_objectName = objectName;
    // Set before the descriptions are applied, because BeginControlKey hands m_metadata to the
    // member and menu readers.
    m_metadata = metadata;
    ApplyObjectDescriptions();
}

void CCommonProgress::StorePercent(int32_t percent, BOOL repaint)
{
    // A value can change without a repaint: under a maximum of 1000, going from 500 to 501 stays
    // at 50 percent.
    if (percent == m_percent)
        return;
    m_percent = percent;
    if (repaint && m_hWnd) {
        // No background erase is asked for, since OnDraw fills the whole client area itself.
        InvalidateRect(m_hWnd, nullptr, FALSE);
        SafeUpdateWindow();
    }
}

int32_t CCommonProgress::SetMaximum(int32_t maximum, BOOL repaint)
{
    m_maximum = std::max(maximum, 0);
    // The stored value is not cut again: 80 stays 80 when the maximum drops from 100 to 50, and
    // the percent is held at 100.
    StorePercent(CProgressBar::PercentOf(m_value, m_maximum), repaint);
    return m_percent;
}

int32_t CCommonProgress::SetValue(int32_t value, BOOL repaint)
{
    m_value = std::min(value, m_maximum);
    StorePercent(CProgressBar::PercentOf(m_value, m_maximum), repaint);
    return m_percent;
}

void CCommonProgress::SetPercent(int32_t percent, BOOL repaint)
{
    percent = std::clamp(percent, 0, 100);
    // The product is taken in 64 bits, as 100 times a maximum above 21474836 does not fit in 32.
    m_value = static_cast<int32_t>(static_cast<int64_t>(percent) * m_maximum / 100);
    // The percent is stored as given, not worked out again from the rounded value: 50 percent of a
    // maximum of 3 gives the value 1, which would read back as 33.
    StorePercent(percent, repaint);
}

int32_t CCommonProgress::LastBlock() const
{
    const SIZE size = GetClientSize();
    return LastProgressBlock(size.cx - 2, m_percent, m_blockWidth, m_blockSpace);
}

void CCommonProgress::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    const SIZE size = GetClientSize();
    CGOffscreenDC off(dc->GetSafeHdc(), size.cx, size.cy);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    FillClientBackground(mem);
    RECT inner{1, 1, size.cx - 1, size.cy - 1};
    if (m_style & kStyle3dBorder)
        DrawBorder(mem, &inner, 6);
    // For a client of 100 x 20, inner is 1,1,99,19, the area is 2,2,96,18 and the height passed on
    // is 15.
    const RECT area{inner.left + 1, inner.top + 1, inner.right - 3, inner.bottom - 1};
    DrawProgressBlocks(mem, area, LastBlock(), m_blockWidth, m_blockSpace, inner.bottom - inner.top - 3,
                       m_colors.GetColor(2));
    off.CopyTo(dc->GetSafeHdc());
}

BOOL CCommonProgress::ApplyDescription(const char* text, int layer)
{
    return ApplyWindowDescription(this, text, layer);
}

namespace {

// Style: a number that is not 0, else the words, of which 3DBORDER sets
// the 3D border.
int32_t ProgressStyle(const ControlKeyCall& call)
{
    if (call.integer != 0)
        return call.integer;
    int32_t style = 0;
    for (const CString& word : ReadNameList(call.value))
        if (SameTextNoCase(word.GetText(), "3DBORDER"))
            style |= CCommonProgress::kStyle3dBorder;
    return style;
}

}  // namespace

void CCommonProgress::SetProperty(DescriptionRecord* record, const char* owner, int, const char* key, const char* value,
                                  int end, CTagTextParser* reader)
{
    ControlKeyCall call;
    if (!BeginControlKey(this, &m_reading, record, owner, key, value, end, reader, &call))
        return;
    int32_t code = 0;
    if (ReadCommonKey(this, call, &code)) {
        // Enabled is handled here because ApplyCommonWindowKey would go through SetEnabledState.
        if (code == 32)
            m_enabled = record->enabled ? TRUE : FALSE;  // no repaint of its own
        else if (code != 10)
            ApplyCommonWindowKey(this, code, *record);
        // A common key ends here even if no code above applied it, so it never reaches the
        // control's own keys.
        return;
    }
    if (SameTextNoCase(key, "Base")) {
        SetMaximum(call.integer, FALSE);
    } else if (SameTextNoCase(key, "Value")) {
        int32_t v = call.integer;
        // A leading '=' marks an expression: "=2+3" evaluates "2+3", and without an evaluator the
        // value is 0. BeginControlKey lets only non-blank values through, so there is a first
        // character to test.
        if (call.value[0] == '=')
            v = m_evaluator ? m_evaluator->EvaluateInt(call.value + 1) : 0;
        SetValue(v, FALSE);
    } else if (SameTextNoCase(key, "BarWidth")) {
        m_blockWidth = call.integer;
    } else if (SameTextNoCase(key, "BarSpace")) {
        m_blockSpace = call.integer;
    } else if (SameTextNoCase(key, "Style")) {
        m_style = ProgressStyle(call);
    } else {
        ApplyWindowStyleKey(this, call);
    }
}

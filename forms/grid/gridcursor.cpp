// One-line accessors of the grid: its cursor's records and fields, its
// scroll-bar bits, the client-area test and the background fill.
#include <algorithm>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"

// The cursor has to stand on a row before its physical number can be read, so it is moved there
// and back. Positions run from 0 to the record count minus 1; anything else, or no cursor, gives
// 0.
int32_t CGridCtrl::RecordAtPosition(int32_t position) const
{
    if (!m_cursor || position < 0 || position >= m_cursor->GetRecordCount())
        return 0;
    // Saved first, so callers find the cursor on the same row afterwards.
    const int32_t current = m_cursor->GetPosition();
    m_cursor->Go(position, false);
    const int32_t record = m_cursor->GetPhysicalRow();
    m_cursor->Go(current, false);
    return record;
}

bool CGridCtrl::ReadCursorField(int32_t field, CEvalValue* out) const
{
    if (!m_cursor || !out || field < 0 || field >= m_cursor->GetFieldCount())
        return false;
    m_cursor->GetFieldValue(field, *out);
    return true;
}

int32_t CGridCtrl::GetCursorFieldType(int32_t field) const
{
    // The cast through uint16_t stops sign extension: a 16-bit type of -1 would come back as
    // 65535.
    return m_cursor ? static_cast<int32_t>(static_cast<uint16_t>(m_cursor->GetFieldType(field))) : 0;
}

bool CGridCtrl::SetCursorFieldByName(const char* name, const CEvalValue& value)
{
    // A missing cursor or name also becomes -1, so one test covers all failures.
    const int32_t field = m_cursor && name ? m_cursor->FindField(name) : -1;
    if (field < 0)
        return false;
    m_cursor->SetValue(field, value);
    return true;
}

bool CGridCtrl::GoLastRecord()
{
    if (!m_cursor)
        return false;
    // With no records the target is max(0, -1) = 0, and the result is still true.
    m_cursor->Go(std::max(0, m_cursor->GetRecordCount() - 1), true);
    return true;
}

bool CGridCtrl::IsRectInClientArea(const RECT& rect) const
{
    // The comparisons are strict: a rectangle that only touches a margin or edge is outside.
    return rect.right > m_leftMargin && rect.left < m_clientWidth && rect.bottom > m_topMargin &&
           rect.top < m_clientHeight;
}

int32_t CGridCtrl::GetDlgCtrlId() const
{
    return m_hWnd ? GetDlgCtrlID(m_hWnd) : 0;
}

void CGridCtrl::FillBackground(HDC dc)
{
    RECT box{};
    if (!dc || GetClipBox(dc, &box) == ERROR)
        return;
    // A grid without a window counts as enabled.
    const bool enabled = !m_hWnd || IsWindowEnabled(m_hWnd);
    HBRUSH brush = CreateSolidBrush(enabled ? GetBackColor() : m_colors.GetColor(3));
    FillRect(dc, &box, brush);
    DeleteObject(brush);
}

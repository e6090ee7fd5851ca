// Grouped rows: expanding and collapsing a group writes the rows' state
// and visibility fields and reapplies the filters, which decide what shows.
// Nested groups are followed to a bounded depth, each row at most once, so
// cyclic or very deep group keys end quietly.
#include <cstdint>
#include <unordered_set>

#include "core/cursor/datacursor.h"
#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridctrl.h"

namespace {

// The deepest nesting of groups followed (as the tree does).
constexpr int32_t kMaxGroupDepth = 100;

struct GroupWalk {
    CDataCursor* cursor;
    int32_t stateField;
    int32_t groupField;
    int32_t visibleField;
    int32_t flags;
    std::unordered_set<int32_t> visited;

    CString FieldText(int32_t field)
    {
        CEvalValue value;
        cursor->GetFieldValue(field, value);
        CString text;
        value.Format(text);
        text.TrimRight();
        return text;
    }

    // The next row of the group: from the row after the current one, or
    // from the current row when the scan has just been started. The
    // cursor's search takes "continue from the next row" as its skip
    // argument, not as a flag bit, so the caller's flags pass unchanged.
    bool LocateNext(const CString& key)
    {
        const bool skip = !cursor->GetScanStarted();
        cursor->SetScanStarted(false);
        return cursor->Locate(groupField, key.GetText(), flags, skip);
    }

    void Subgroup(int32_t shown, int32_t depth)
    {
        if (depth > kMaxGroupDepth || !visited.insert(cursor->GetPhysicalRow()).second)
            return;
        const CString key = FieldText(groupField);
        const int32_t visible = cursor->GetInt(stateField) == 2 ? shown : 0;
        while (LocateNext(key)) {
            cursor->SetInt(visibleField, visible);
            if (cursor->GetInt(stateField) != 0)
                Subgroup(visible, depth + 1);
        }
        if (!cursor->IsEof())
            cursor->Skip(-1);
    }
};

}  // namespace

void CGridCtrl::ReturnToRecord(int32_t record)
{
    const int32_t position = PositionOfRecord(record);
    if (position >= 0)
        m_cursor->Go(position, true);
}

bool CGridCtrl::ExpandCollapse(const char* stateField, const char* groupField, const char* visibleField,
                               const char* expression, int32_t flags)
{
    if (!m_cursor || IsAbsentText(stateField) || IsAbsentText(groupField) || IsAbsentText(visibleField) ||
        m_cursor->GetRecordCount() == 0)
        return false;
    GroupWalk walk{m_cursor,
                   m_cursor->FindField(stateField),
                   m_cursor->FindField(groupField),
                   m_cursor->FindField(visibleField),
                   flags,
                   {}};
    if (walk.stateField < 0 || walk.groupField < 0 || walk.visibleField < 0)
        return false;
    const int32_t record = m_cursor->GetPhysicalRow();
    int32_t shown;
    if (m_cursor->GetInt(walk.stateField) == 1) {
        m_cursor->SetInt(walk.stateField, 2);
        shown = 1;
    } else {
        m_cursor->SetInt(walk.stateField, 1);
        shown = 0;
    }
    const CString key = IsAbsentText(expression) ? walk.FieldText(walk.groupField) : CString(expression);
    // Every row is searched, whatever the filters hide.
    m_cursor->ClearFilter();
    m_cursor->Go(PositionOfRecord(record), true);
    walk.visited.insert(record);
    m_cursor->SetScanStarted(false);
    if (shown == 1 && (flags & (16 | 32)) != 0) {
        while (walk.LocateNext(key)) {
            m_cursor->SetInt(walk.visibleField, 1);
            if (m_cursor->GetInt(walk.stateField) != 0)
                walk.Subgroup(1, 1);
        }
    } else {
        m_cursor->Skip(1);
        m_cursor->SetScanStarted(true);
        while (walk.LocateNext(key))
            m_cursor->SetInt(walk.visibleField, shown);
    }
    m_cursor->SetScanStarted(false);
    ReapplyFilters();
    if (IsLiveObject(this))
        ReturnToRecord(record);
    return false;
}

bool CGridCtrl::ExpandCollapseAll(const char* stateField, bool expand)
{
    if (!m_cursor)
        return true;
    const int32_t field = m_cursor->FindField(stateField ? stateField : "");
    if (field < 0)
        return true;
    const int32_t record = m_cursor->GetRecordCount() > 0 ? m_cursor->GetPhysicalRow() : -1;
    m_cursor->ClearFilter();
    for (int32_t p = 0; p < m_cursor->GetRecordCount(); ++p) {
        m_cursor->Go(p, true);
        if (m_cursor->GetInt(field) != 0)
            m_cursor->SetInt(field, expand ? 2 : 1);
    }
    ReapplyFilters();
    if (IsLiveObject(this) && record >= 0)
        ReturnToRecord(record);
    return true;
}

/*
 * Shows an error log as rows of a list box and opens the entry behind a row on a double click.
 * Refresh adds the rows in log order, so a row number is also the index into the log, and the set
 * of acknowledged rows relies on this. The log is borrowed: it is not deleted here and has to live
 * as long as it is bound.
 */
#include "designer/errorlist.h"

#include "core/logs/errorlog.h"
#include "designer/mainframe.h"
#include "designer/message_windows.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/frame.h"

CBv_DockErrorList::CBv_DockErrorList()
{
    m_depth = 120;
}

BOOL CBv_DockErrorList::Create(const char* title, CGFrame* frame, UINT id, DWORD reserved)
{
    if (!CDockControl::Create(title, frame, id, reserved))
        return FALSE;
    auto* list = new CCListBox(this, kListId, WS_CHILD | WS_VISIBLE | WS_VSCROLL, true);
    if (!list->CreateList(this, WS_CHILD | WS_VISIBLE | WS_VSCROLL, kListId)) {
        // Deleted before m_list and m_content are set, so neither is left pointing at a list
        // without a window.
        delete list;
        return FALSE;
    }
    list->SetImageList(CBv_MainFrame::kErrorListStrip, 17, 17);
    m_list = list;
    m_content = list;
    return TRUE;
}

void CBv_DockErrorList::Bind(CErrorLog* log)
{
    if (log == m_log)
        return;
    m_log = log;
    // The marks are row numbers of the previous log and would fall on unrelated messages of the
    // new one.
    m_acknowledged.clear();
    Refresh();
}

CString CBv_DockErrorList::RowText(const CErrorLog& log, int index)
{
    const CErrorLogEntry* entry = log.GetAt(index);
    if (!entry)
        return CString();
    return entry->module + "\\" + entry->source;
}

int CBv_DockErrorList::RowPicture(int index) const
{
    // The acknowledged mark goes before the level; without a mark or an entry the picture is -1.
    if (m_acknowledged.count(index))
        return kAcknowledgedPicture;
    const CErrorLogEntry* entry = m_log ? m_log->GetAt(index) : nullptr;
    return entry ? entry->level : -1;
}

void CBv_DockErrorList::Refresh()
{
    // A log bound before Create is kept, but Create does not fill the list, so its rows appear at
    // the next Refresh.
    if (!m_list)
        return;
    m_list->ResetContent();
    if (!m_log)
        return;
    for (int i = 0; i < m_log->GetCount(); ++i) {
        m_list->AddItem(RowText(*m_log, i));
        m_list->SetItemPicture(RowPicture(i), i, false);
    }
    if (m_list->GetSafeHwnd())
        ::InvalidateRect(m_list->GetSafeHwnd(), nullptr, TRUE);
}

void CBv_DockErrorList::OnRowDoubleClick(int row)
{
    const CErrorLogEntry* entry = m_log ? m_log->GetAt(row) : nullptr;
    if (!entry)
        return;
    CR_ErrorMessage window(this, entry);
    window.m_handled = IsAcknowledged(row) ? 1 : 0;
    // Closing the window any other way drops a changed mark.
    if (RunMessageWindow(window) == IDOK)
        SetAcknowledged(row, window.m_handled != 0);
}

INT_PTR CBv_DockErrorList::RunMessageWindow(CR_ErrorMessage& window)
{
    return window.DoModal();
}

void CBv_DockErrorList::SetAcknowledged(int row, bool on)
{
    if (on)
        m_acknowledged.insert(row);
    else
        m_acknowledged.erase(row);
    if (m_list && row >= 0 && row < m_list->GetCount()) {
        // The set is changed first because RowPicture reads it; removing the mark brings back the
        // picture of the level.
        m_list->SetItemPicture(RowPicture(row), row, false);
        if (m_list->GetSafeHwnd())
            ::InvalidateRect(m_list->GetSafeHwnd(), nullptr, TRUE);
    }
}

BOOL CBv_DockErrorList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kListId && HIWORD(wParam) == LBN_DBLCLK) {
        if (m_list)
            OnRowDoubleClick(m_list->GetCurSel());
        return TRUE;
    }
    return CDockControl::OnCommand(wParam, lParam);
}

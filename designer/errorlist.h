// The dockable error list of the main window ("Журнал ошибок"): one row a
// message of the active report's error log, "module\source" with the
// picture of its level.
#pragma once

#include <set>

#include "core/text/cstring.h"
#include "ui/framework/dockcontrol.h"

class CCListBox;
class CErrorLog;
class CR_ErrorMessage;

class CBv_DockErrorList : public CDockControl {
public:
    static constexpr UINT kListId = 1;
    static constexpr int kAcknowledgedPicture = 4;

    CBv_DockErrorList();
    BOOL Create(const char* title, CGFrame* frame, UINT id, DWORD reserved = 0) override;

    // Shows the log (null: nothing); binding the same log again does
    // nothing.
    void Bind(CErrorLog* log);
    void Refresh();
    CErrorLog* Log() const { return m_log; }
    CCListBox* List() const { return m_list; }
    // The row's text and picture as the list shows them.
    static CString RowText(const CErrorLog& log, int index);
    int RowPicture(int index) const;
    // A double click on a row: the message window on its entry; OK stores
    // the handled mark and the row's picture follows it.
    virtual void OnRowDoubleClick(int row);
    bool IsAcknowledged(int row) const { return m_acknowledged.count(row) != 0; }
    void SetAcknowledged(int row, bool on);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Runs the message window; tests answer it.
    virtual INT_PTR RunMessageWindow(CR_ErrorMessage& window);

private:
    CErrorLog* m_log = nullptr;
    CCListBox* m_list = nullptr;
    std::set<int> m_acknowledged;
};

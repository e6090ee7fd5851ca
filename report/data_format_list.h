// "Форматы вывода данных": the template's output formats sorted into the
// eight format groups; formats are added, changed (in the format editor)
// and deleted, or all replaced by the program's default set. A deleted
// format leaves an empty slot while the dialog is open, so the rows' keys
// keep pointing at their formats; copying back closes the gaps, and the
// deleted numbers tell the caller how to renumber the cells.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/framework/dialog.h"

class CCButton;
class CCListBox;
class CR_EditDataFormat;
struct ReportDataFormat;

class CR_DataFormat : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 154;
    static constexpr int kFormatsId = 41001;
    static constexpr int kAddId = 41002;
    static constexpr int kDeleteId = 41003;
    static constexpr int kChangeId = 41004;
    static constexpr int kGroupsId = 41006;
    static constexpr int kLoadId = 41007;

    explicit CR_DataFormat(CGWnd* parent);
    ~CR_DataFormat() override;

    // Deep copies of the non-null formats; the deleted numbers start empty.
    void CopyFormatsFrom(const std::vector<std::unique_ptr<ReportDataFormat>>& formats);
    // Replaces `formats` by copies of the working formats in slot order,
    // empty slots skipped; the new count.
    int32_t CopyFormatsTo(std::vector<std::unique_ptr<ReportDataFormat>>& formats) const;
    const std::vector<int32_t>& GetDeletedNumbers() const { return m_deleted; }
    // The working slots (null: deleted).
    const std::vector<std::unique_ptr<ReportDataFormat>>& Slots() const { return m_formats; }

    CCListBox* Groups() const { return m_groups.get(); }
    CCListBox* Formats() const { return m_formatList.get(); }
    CCButton* LoadButton() const { return m_load.get(); }

    // Non-zero once the defaults were loaded (the load button is then off).
    int m_defaultsLoaded = 0;

    // The handlers, as the buttons run them.
    void ListGroup();
    void OnAdd();
    void OnChange();
    void OnDelete();
    void OnLoad();

protected:
    BOOL OnInitDialog() override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // Runs the format editor; a test stands in here.
    virtual INT_PTR RunEditor(CR_EditDataFormat& editor);

private:
    int SelectedSlot() const;
    void SelectGroup(int group);

    std::vector<std::unique_ptr<ReportDataFormat>> m_formats;
    std::vector<int32_t> m_deleted;
    std::unique_ptr<CCListBox> m_groups, m_formatList;
    std::unique_ptr<CCButton> m_add, m_change, m_delete, m_load, m_ok, m_cancel;
};

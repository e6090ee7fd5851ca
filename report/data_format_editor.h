// "Корректировка  формата вывода данных": one output format, its name,
// group and lines. The lines are listed by their summaries; the selected
// line is shown in the description controls, which the user edits and
// writes back ("Обновить строку") or adds as a new line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCComboBox;
class CCListBox;
class CCTextBox;
class DataFormatList;
struct DataFormatItem;

class CR_EditDataFormat : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 166;
    static constexpr int kAddLineId = 41001;
    static constexpr int kUpdateLineId = 41002;
    static constexpr int kDeleteLineId = 41003;
    static constexpr int kGenerateNameId = 41004;
    static constexpr int kCheckBoxId = 41005;  // both check boxes
    static constexpr int kLinesId = 41007;
    static constexpr int kNameId = 41008;
    static constexpr int kNumberId = 41009;
    static constexpr int kTextBeforeId = 41010;
    static constexpr int kTextAfterId = 41011;
    static constexpr int kDecimalsId = 41012;
    static constexpr int kSeparatorId = 41013;
    static constexpr int kSpecialId = 41014;
    static constexpr int kDateSeparatorIds = 41015;  // 41015..41017
    static constexpr int kGroupId = 41018;
    static constexpr int kTextColourId = 41019;
    static constexpr int kBackColourId = 41020;
    static constexpr int kConditionId = 41021;
    static constexpr int kDatePartIds = 41022;  // 41022..41025
    static constexpr int kDataTypeId = 41026;

    explicit CR_EditDataFormat(CGWnd* parent);
    ~CR_EditDataFormat() override;

    // The caller's line list, changed in place; name and group in and out.
    DataFormatList* m_lines = nullptr;
    CString m_name;
    int m_group = 1;

    // What the controls show (for tests and the caller).
    CCListBox* Lines() const { return m_lineList.get(); }
    CCComboBox* Combo(int id) const;
    CCButton* GroupingBox() const { return m_grouping.get(); }
    CCButton* NoMinusBox() const { return m_noMinus.get(); }
    // The captions of the labels over the text before and after.
    const CString& TextBeforeLabel() const;
    const CString& TextAfterLabel() const;
    // Whether the label of control `id` is drawn enabled.
    bool LabelEnabled(int id) const;

    // The handlers, as the commands run them.
    void AddLine();
    void UpdateLine();
    void DeleteLine();
    void GenerateName();
    void ShowLine();
    void ResetControls();
    void EnableTypeControls();
    void EnableComparisonNumber();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnOK() override;

private:
    struct Label;
    void OnGroupChanged();
    void ReadLine(DataFormatItem& line);
    void FillLineList();
    // The row of a colour list holding `colour`, appended when missing.
    int FindColourItem(CCComboBox& list, int32_t colour);
    Label* LabelOf(int id);
    void SetBoxText(int id, const char* text);
    CString BoxText(int id) const;
    void EnableControl(int id, bool on);

    std::vector<Label> m_labels;
    std::unique_ptr<CCTextBox> m_nameBox, m_numberBox, m_beforeBox, m_afterBox, m_decimalsBox, m_separatorBox,
        m_specialBox, m_dateSeparators[3];
    std::unique_ptr<CCComboBox> m_groupList, m_textColours, m_backColours, m_conditions, m_dateParts[4], m_dataTypes;
    std::unique_ptr<CCListBox> m_lineList;
    std::unique_ptr<CCButton> m_generate, m_add, m_update, m_delete, m_grouping, m_noMinus, m_ok, m_cancel;
};

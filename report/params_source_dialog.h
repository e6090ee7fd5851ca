// "Источник значений параметра": where the values a report parameter
// offers come from: nowhere, a dictionary (its code), an SQL query (its
// text) or a fixed list of code and name pairs typed in here. The report
// parameters dialog opens it for the selected parameter.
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
struct ParamValueSource;
struct ReportParamValue;

class CR_ParametersSource : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 152;
    static constexpr int kNameId = 41001;
    static constexpr int kCodeId = 41002;
    static constexpr int kDictionaryRadio = 41003;
    static constexpr int kListRadio = 41004;
    static constexpr int kNoneRadio = 41005;
    static constexpr int kDictionaryId = 41006;
    static constexpr int kValuesId = 41007;
    static constexpr int kAddId = 41008;
    static constexpr int kDeleteId = 41009;
    static constexpr int kQueryRadio = 41011;
    static constexpr int kQueryId = 41012;
    static constexpr int kQueryButton = 41013;

    explicit CR_ParametersSource(CGWnd* parent);
    ~CR_ParametersSource() override;

    // The parameter's source copied in (deep), and written back after OK.
    void SetSource(const ParamValueSource& source);
    void GetSource(ParamValueSource& source) const;

    // The working copy.
    int32_t m_type = 0;  // 0 none, 1 dictionary, 2 fixed list, 3 query
    CString m_text;      // the dictionary's code or the query text
    std::vector<std::unique_ptr<ReportParamValue>> m_values;
    int m_count = 0;  // the value rows shown

    // What the radio buttons and the value buttons do; public for the tests.
    void SetMode(int type);
    void AddValue();
    void DeleteValue();
    void ShowRow();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The text editor for the query; a test stands in here.
    virtual bool EditText(CString& text);

private:
    void FillValues();
    void CopyBoxesToValue();
    int CheckedType() const;

    std::unique_ptr<CCButton> m_none, m_dictionary, m_query, m_list, m_queryButton, m_add, m_delete, m_ok, m_cancel;
    std::unique_ptr<CCComboBox> m_dictionaryBox;
    std::unique_ptr<CCTextBox> m_queryBox, m_codeBox, m_nameBox;
    std::unique_ptr<CCListBox> m_valueList;
    bool m_loading = false;
    bool m_labelsEnabled = false;
};

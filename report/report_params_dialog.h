// "Параметры отчета" (the parameter list): the values a user is asked for
// before a report is computed. For each parameter its name, type,
// preferred control width, page of the parameter form, initial value,
// whether it takes one value, a choice from a list or an interval, and
// (through "Источник значений параметра") where its values come from.
// Every edit reaches the dialog's working copy at once; OK only closes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "report/template_model.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCComboBox;
class CCListBox;
class CCTextBox;

class CR_ReportParams : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 151;
    static constexpr int kClientWidth = 440;
    static constexpr int kClientHeight = 476;
    static constexpr int kNameId = 41001;
    static constexpr int kTypeId = 41002;
    static constexpr int kInitialId = 41003;
    static constexpr int kValueRadio = 41004;
    static constexpr int kListRadio = 41005;
    static constexpr int kIntervalRadio = 41006;
    static constexpr int kAddId = 41007;
    static constexpr int kSourceId = 41008;
    static constexpr int kDeleteId = 41009;
    static constexpr int kPageId = 41010;
    static constexpr int kListId = 41011;
    static constexpr int kUpId = 41012;
    static constexpr int kDownId = 41013;
    static constexpr int kWidthId = 41014;

    // The types in list order.
    static const std::vector<const char*>& Types();

    explicit CR_ReportParams(CGWnd* parent);
    ~CR_ReportParams() override;

    // The caller's parameters copied in (deep) and, after OK, copied back
    // without those left nameless; the count.
    void SetParams(const ReportParamArray& params);
    int32_t GetParams(ReportParamArray& params) const;
    const ReportParamArray& Params() const { return m_params; }
    int Current() const { return m_current; }

    // What the buttons and the list do; public for the tests.
    void AddParam();
    void DeleteParam();
    void MoveParam(int step);
    void LoadCurrent();
    void SaveCurrent();
    void ChooseType();

protected:
    BOOL OnInitDialog() override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The value source dialog on the working source; a test stands in here.
    virtual bool EditSource(ParamValueSource& source);

private:
    bool HasCurrent() const;
    // A field typed into while no parameter is current: the text could
    // belong to none, so the user is told to add one with "+" and the
    // field is emptied again.
    void RefuseTypingWithoutParam(int id);
    void ApplyEnabling();
    void SetKind(int kind);

    ReportParamArray m_params;
    int m_current = -1;
    ParamValueSource m_source;
    bool m_loading = false;
    std::unique_ptr<CCTextBox> m_nameBox, m_widthBox, m_pageBox, m_initialBox;
    std::unique_ptr<CCComboBox> m_typeBox;
    std::unique_ptr<CCButton> m_kinds[3];
    std::vector<std::unique_ptr<CCButton>> m_buttons;
    CCButton* m_sourceButton = nullptr;
    std::unique_ptr<CCListBox> m_list;
};

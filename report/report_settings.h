// "Параметры отчета" (the report settings): the sheet (paper size,
// orientation, margins, border), the designer's grid step, the report's
// name, main view and connection, the template file and sheet, the entry,
// exit and interactive texts, the parameters, and on a second page the
// print settings. In report mode (a computed report, or a restricted
// template view) the text and parameter buttons are left out and "Прочее"
// is disabled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCComboBox;
class CCTextBox;
class CDatabase;
class CGroupBox;
class CStatic;
class CTabCtrl;
struct ReportParam;

// The statement that deletes a report's saved print settings of this user
// and of this machine's every user: the name trimmed, cut to 230
// characters and its apostrophes doubled.
std::string DeletePrintSettingsSql(const char* reportName);

class CR_ReportSettings : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 150;
    static constexpr int kClientWidth = 620;
    static constexpr int kClientHeight = 535;
    static constexpr int kTextsButton = 41001;
    static constexpr int kParamsButton = 41002;
    static constexpr int kLandscapeId = 41003;
    static constexpr int kPortraitId = 41004;
    static constexpr int kWidthId = 41005;
    static constexpr int kHeightId = 41006;
    static constexpr int kPaperId = 41007;
    static constexpr int kMarginIds = 41008;  // 41008..41011 left, right, top, bottom
    static constexpr int kGridId = 41013;
    static constexpr int kViewId = 41016;
    static constexpr int kNameId = 41017;
    static constexpr int kConnectionId = 41018;
    static constexpr int kBorderIds = 41019;  // 41019..41022 left, right, top, bottom
    static constexpr int kFileId = 41023;
    static constexpr int kSheetId = 41024;
    static constexpr int kPrintPaperId = 41025;
    static constexpr int kPagesInJobId = 41026;
    static constexpr int kSavePrintId = 41027;
    static constexpr int kDeletePrintId = 41028;
    static constexpr int kTabsId = 41029;
    static constexpr int kFitId = 41030;
    static constexpr int kAcrossId = 41031;
    static constexpr int kDownId = 41032;
    static constexpr int kAsPictureId = 41033;
    static constexpr int kCustomPaper = 11;

    struct Paper {
        const char* name;
        int32_t width, height;
    };
    // The standard sizes of the paper list; "Custom" follows them.
    static const std::vector<Paper>& Papers();
    // The divisor the sample sheet is drawn with: the drawn width / 160
    // when it is wider than high, else the height / 174, at least 1.
    static int SampleDivisor(int drawnWidth, int drawnHeight);

    explicit CR_ReportSettings(CGWnd* parent);
    ~CR_ReportSettings() override;

    // Values (in, and out after OK). Width and height are the portrait
    // sheet's whatever the orientation.
    BYTE m_portrait = 1, m_landscape = 0;
    int m_paper = 0;
    int m_width = 0, m_height = 0;
    int m_borders[4] = {0, 0, 0, 0};  // left, right, top, bottom
    int m_margins[4] = {0, 0, 0, 0};  // left, right, top, bottom
    int m_grid = 0;
    CString m_mainView, m_name, m_connection, m_fileName, m_sheetName;
    CString m_entryText, m_exitText, m_interactiveText;
    std::vector<std::unique_ptr<ReportParam>> m_params;
    int32_t m_paramCounter = 0;
    int m_printPaper = 0, m_pagesInJob = 0;
    BYTE m_savePrint = 0, m_fitToPages = 0, m_asPicture = 0;
    int m_pagesAcross = 0, m_pagesDown = 0;
    BYTE m_reportMode = 0;

    // Change marks.
    struct Marks {
        bool grid = false, size = false, orientation = false, margins = false, params = false, name = false,
             view = false, connection = false, file = false, sheet = false;
    } m_marks;

    // The parameter list copied in (deep) and its counter.
    void SetParams(const std::vector<std::unique_ptr<ReportParam>>& params, int32_t counter);

    // What the page switch and the paper list do; public for the tests.
    void ChoosePaper(int position);
    void SetOrientation(bool landscape);
    int CurrentTab() const;
    void ShowTab(int index);
    void UpdateFitEnabling();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The text editor and the parameters dialog; a test stands in here.
    virtual bool EditText(CString& text);
    virtual bool EditParams();

private:
    CCTextBox* Box(int id, int x, int y, int width, int tab, bool integer);
    CStatic* Label(const char* text, int x, int y, int width, int tab);
    CGroupBox* Group(const char* text, const RECT& r, int tab);
    void LinkToTab(int tab, int kind, void* control);
    void ReadNumber(int id, int& value);
    void RepaintSample();
    void DrawSample(HDC dc);
    void DeletePrintSettings();

    std::unique_ptr<CTabCtrl> m_tabs;
    std::vector<std::unique_ptr<CCTextBox>> m_boxes;
    std::vector<std::unique_ptr<CStatic>> m_labels;
    std::vector<std::unique_ptr<CGroupBox>> m_groups;
    std::vector<std::unique_ptr<CCButton>> m_buttons;
    std::unique_ptr<CCComboBox> m_paperBox, m_viewBox, m_connectionBox;
    CCButton *m_portraitButton = nullptr, *m_landscapeButton = nullptr, *m_fitBox = nullptr;
    CStatic *m_acrossLabel = nullptr, *m_downLabel = nullptr;
    std::vector<CStatic*> m_otherLabels;
    bool m_loading = false;
};

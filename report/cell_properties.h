// "Формат ячеек": the appearance of one or more cells at once (alignment,
// rotation, font, colour, text angle, position and size, the four borders
// with their line styles and colours, the value format or the barcode or
// chart kind, the picture) and, through further dialogs, the calculation,
// the linked reports and the additional attributes. Every value the user
// touches sets its change mark; the caller applies only marked values.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "report/extended_cp_dialog.h"
#include "ui/controls/cells/cell.h"
#include "ui/framework/dialog.h"
#include "ui/framework/fontinfo.h"

class CCButton;
class CCComboBox;
class CCTextBox;

class CR_Properties : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 145;
    static constexpr int kClientWidth = 578;
    static constexpr int kClientHeight = 425;
    // Border sides in the dialog's order.
    enum Side : int { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };
    static constexpr int kTopButton = 41001;  // 41001..41004 in side order
    static constexpr int kAllBorders = 41005;
    static constexpr int kNoBorders = 41006;
    static constexpr int kBorderColour = 41007;
    static constexpr int kFontColour = 41008;
    static constexpr int kFontButton = 41009;
    static constexpr int kFormat = 41010;
    static constexpr int kHorizontal = 41011;
    static constexpr int kVertical = 41012;
    static constexpr int kX = 41013;
    static constexpr int kY = 41014;
    static constexpr int kWidth = 41015;
    static constexpr int kHeight = 41016;
    // The largest width or height a cell may be given, in hundredths of a
    // millimetre (10 m).
    static constexpr int32_t kMaxCellSide = 1000000;
    static constexpr int kCalculations = 41017;
    static constexpr int kExtended = 41018;
    static constexpr int kAngle = 41019;
    static constexpr int kLinks = 41020;
    static constexpr int kPicture = 41021;
    static constexpr int kRotation = 41022;
    static constexpr int kBarcodeCell = 1;
    static constexpr int kChartCell = 2;

    explicit CR_Properties(CGWnd* parent);
    ~CR_Properties() override;

    // The side a click in the sample cell picks, -1 outside it.
    static int BorderAt(int x, int y);
    // The line style a click in the style list picks, -1 outside it.
    static int LineStyleAt(int x, int y);
    // The names the format list offers for a cell kind.
    static std::vector<CString> FormatNames(int cellKind, const std::vector<CString>& dataFormats);

    void SetDataFormatNames(const std::vector<CString>& names) { m_dataFormats = names; }
    void SetGroupingList(const std::vector<CString>& list) { m_groupings = list; }
    void SetExpressionList(const std::vector<CString>& list) { m_expressions = list; }
    // The picture choices: every named entry of the template's picture
    // table with its entry number.
    void SetImageList(const std::vector<CString>& table);
    // A copy of the cell's link items (none without a list); after OK with
    // the links mark set, the caller replaces the cell's list by these.
    void SetCellLinks(const CCellExtList* list);
    const std::vector<CCellExtItem>& Links() const { return m_links; }

    // Values (in and out).
    int32_t m_vertical = 0, m_horizontal = 0, m_rotation = 0;
    CGFontInfo m_font;
    COLORREF m_fontColour = 0;
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;  // hundredths
    int32_t m_borderStyle[4] = {0, 0, 0, 0};
    COLORREF m_borderColour[4] = {0, 0, 0, 0};
    int32_t m_lineStyle = 1;
    COLORREF m_currentColour = 0;
    int32_t m_format = 0;    // list position, -1 none
    int32_t m_picture = -1;  // entry number, -1 none
    int32_t m_cellKind = 0;
    int32_t m_calculation = 0, m_resetGrouping = 0;
    CellExtras m_extras;            // the additional attributes
    CellExtrasMarks m_extrasMarks;  // out: which of them the user set
    bool m_noExtraButtons = false;
    bool m_restricted = false;

    // Change marks: set only by the user's touches.
    struct Marks {
        bool border[4] = {false, false, false, false};
        bool font = false, angle = false, fontColour = false, format = false, horizontal = false, vertical = false;
        bool x = false, y = false, width = false, height = false, rotation = false, picture = false;
        bool calculation = false, calculationFlag = false, links = false;
    } m_marks;

    // A click at a client point: the style list or the sample cell.
    void ClickAt(int x, int y);
    // The border buttons: set from the button (on) or cleared (off).
    void SetBorderFromButton(int side, bool on);
    void SetAllBorders(bool on);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The colour and font dialogs; a test stands in here.
    virtual bool ChooseColour(COLORREF& colour);
    virtual bool ChooseFont(LOGFONTA& font, COLORREF& colour);
    // The calculations, linked-reports and additional-attributes dialogs;
    // out: whether OK.
    virtual bool EditCalculations();
    virtual bool EditLinks();
    virtual bool EditExtras();

private:
    void SyncBorderButtons();
    void OnFontButton();
    void DrawBorders(HDC dc);

    std::vector<CString> m_dataFormats, m_groupings, m_expressions;
    std::vector<std::pair<CString, int>> m_images;
    std::vector<CCellExtItem> m_links;
    int32_t m_loadedAngle = 0;
    bool m_loading = false;
    std::unique_ptr<CCComboBox> m_verticalBox, m_horizontalBox, m_rotationBox, m_formatBox, m_pictureBox;
    std::unique_ptr<CCTextBox> m_angleBox, m_xBox, m_yBox, m_widthBox, m_heightBox;
    std::unique_ptr<CCButton> m_sideButtons[4];
    std::vector<std::unique_ptr<CCButton>> m_buttons;
};

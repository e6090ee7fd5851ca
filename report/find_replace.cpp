/*
 * Two modal dialogs that collect text and leave acting on it to the caller. CR_FindReplace reads
 * its mode and option flags when the window opens, so they must be set before DoModal. Its texts
 * travel through DoDataExchange, its check boxes are copied to their fields at each click, and its
 * action buttons set the out flags before ending through OnOK. CR_GetString is the one-box
 * counterpart, with its width fixed in the constructor and its length limit read at opening.
 */
#include "report/find_replace.h"

#include <algorithm>

#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "ui/controls/button/button.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"

namespace {
// Only the registered template's title; each OnInitDialog puts the real one in its place.
constexpr const char* kEmptyFrameTitle = "Пустое окно";

// A client rectangle starts at 0, so its bottom is the height.
int ClientHeight(HWND dialog)
{
    RECT r{};
    ::GetClientRect(dialog, &r);
    return r.bottom;
}
}  // namespace

// ---- CR_FindReplace ----------------------------------------------------------

CG_BEGIN_MESSAGE_MAP(CR_FindReplace, CGDialog)
CG_ON_COMMAND(CR_FindReplace::kOptionId, OnOptionClicked)
CG_ON_COMMAND(CR_FindReplace::kSelectionOnlyId, OnSelectionOnlyClicked)
CG_ON_COMMAND(CR_FindReplace::kFindButtonId, OnFindClicked)
CG_ON_COMMAND(CR_FindReplace::kReplaceId, OnReplaceClicked)
CG_ON_COMMAND(CR_FindReplace::kReplaceAllId, OnReplaceAllClicked)
CG_END_MESSAGE_MAP()

CR_FindReplace::CR_FindReplace(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, kEmptyFrameTitle), kTemplateId), parent)
{
    // Enter runs OK (Find in find mode).
    m_enterAccepts = 1;
}

// Destroys the window while the control members still exist; they are released only after this
// body ends.
CR_FindReplace::~CR_FindReplace()
{
    DestroyWindow();
}

// In replace mode a requested check box needs a row of its own, 30 pixels more: 195 becomes 225.
// In find mode the option stands in the button row, so the height stays 135.
int CR_FindReplace::HeightFor(bool replaceMode, bool showOption, bool showSelectionOnly)
{
    if (!replaceMode)
        return 135;
    return showOption || showSelectionOnly ? 225 : 195;
}

BOOL CR_FindReplace::OnInitDialog()
{
    SetWindowTextA(m_hWnd, m_replaceMode ? "Найти и заменить" : "Найти");
    PlaceDialog(m_hWnd, kWidth, HeightFor(m_replaceMode, m_showOption, m_showSelectionOnly));
    // Measured after PlaceDialog has set the outer size; the button row is placed upward from this
    // height.
    const int h = ClientHeight(m_hWnd);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);

    m_findBox = MakeDialogTextBox(this, kFindTextId, 10, 35, 410, "<Введите текст для поиска>");
    if (m_replaceMode) {
        m_replaceBox = MakeDialogTextBox(this, kReplaceTextId, 10, 90, 410,
                                         "<Введите текст, на которы необходимо заменить найденный>");
        m_replaceButton = MakeDialogButton(this, kReplaceId, "Заменить", "Произвести замену", -1, 10, h - 35, 80, 29);
        m_replaceAllButton = MakeDialogButton(this, kReplaceAllId, "Заменить все",
                                              "Произвести замену всех найденых фрагментов", -1, 95, h - 35, 110, 29);
    }
    // Each check box shows only when the other is not asked for.
    if (m_showSelectionOnly && !m_showOption)
        m_selectionOnlyBox = MakeDialogCheckBox(this, kSelectionOnlyId, "Заменить только в выделеном фрагменте",
                                                "Произвести замену только в выделеном фрагменте", 10, 120, 410, 29,
                                                m_selectionOnly != 0);
    // In find mode the button is IDOK itself, so Enter and a click take the same path; in replace
    // mode its own id leads to OnFindClicked.
    m_findButton =
        MakeDialogButton(this, m_replaceMode ? kFindButtonId : IDOK, "Найти", "Начать поиск", 8, 265, h - 35, 75, 29);
    m_close = MakeDialogButton(this, IDCANCEL, "Выход", "Закрыть окно поиска", kPictureCancel, 342, h - 35, 80, 29);
    if (m_showOption && !m_showSelectionOnly)
        m_optionBox = MakeDialogCheckBox(this, kOptionId, m_optionText, nullptr, 7, m_replaceMode ? 120 : h - 35,
                                         client.right - 14, 29, m_option != 0);
    // Cleared at each opening, so a Find after an earlier Replace on the same object does not
    // report the old choice.
    m_replace = 0;
    m_replaceAll = 0;
    CGDialog::OnInitDialog();
    ::SetFocus(m_findBox->m_hWnd);
    // FALSE keeps the focus that was just put in the find box.
    return FALSE;
}

void CR_FindReplace::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    DDX_Text(dx, kFindTextId, m_findText);
    // The replacement box is made only in replace mode; without it m_replaceText keeps the
    // caller's value.
    if (m_replaceBox)
        DDX_Text(dx, kReplaceTextId, m_replaceText);
}

void CR_FindReplace::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    std::vector<DialogLabel> labels{{"Что:", RECT{10, 10, 110, 30}}};
    if (m_replaceMode)
        labels.push_back({"Заменить на:", RECT{10, 65, 110, 85}});
    DrawDialogLabels(this, h, labels, true);
}

// DoDataExchange does not carry this box, so the field follows each click; without a click the
// caller's value stands.
void CR_FindReplace::OnOptionClicked()
{
    if (m_optionBox)
        m_option = m_optionBox->IsChecked() ? 1 : 0;
}

void CR_FindReplace::OnSelectionOnlyClicked()
{
    if (m_selectionOnlyBox)
        m_selectionOnly = m_selectionOnlyBox->IsChecked() ? 1 : 0;
}

void CR_FindReplace::OnFindClicked()
{
    OnOK();
}

void CR_FindReplace::OnReplaceClicked()
{
    // The flags are set before OnOK because the dialog's result alone does not tell Replace from
    // Find.
    m_replace = 1;
    m_replaceAll = 0;
    OnOK();
}

void CR_FindReplace::OnReplaceAllClicked()
{
    m_replace = 1;
    m_replaceAll = 1;
    OnOK();
}

// ---- CR_GetString ------------------------------------------------------------

CR_GetString::CR_GetString(CGWnd* parent, const char* title, const char* prompt, int width)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, kEmptyFrameTitle), kTemplateId), parent),
      m_title(title ? title : "Ввод данных"),
      m_prompt(prompt ? prompt : "Введите строку данных"),
      m_width(std::clamp(width, 300, 600))
{
    // One line to type: Enter presses "Ввод".
    m_enterAccepts = 1;
}

CR_GetString::~CR_GetString()
{
    DestroyWindow();
}

BOOL CR_GetString::OnInitDialog()
{
    SetWindowTextA(m_hWnd, m_title);
    // The width was clamped in the constructor, so an asked 200 opens as 300 and 900 as 600.
    PlaceDialog(m_hWnd, m_width, kHeight);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_box = MakeDialogTextBox(this, kValueId, 10, 35, m_width - 27, nullptr);
    // Needs the box to exist already; zero or less sets no limit here.
    if (m_maxLength > 0)
        m_box->SetMaxLength(m_maxLength);
    // Placed from the right edge: this button ends at right - 95 and the next runs from right - 90
    // to right - 10, leaving a gap of 5 and a margin of 10.
    m_ok = MakeDialogButton(this, IDOK, "Ввод", "Подтвердить ввод данных", kPictureOk, client.right - 170, 65, 75, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Выход", "Закрыть окно (отказаться от ввода данных)", kPictureCancel,
                                client.right - 90, 65, 80, 27);
    CGDialog::OnInitDialog();
    ::SetFocus(m_box->m_hWnd);
    return FALSE;
}

void CR_GetString::DoDataExchange(void* context)
{
    DDX_Text(static_cast<CGDataExchange*>(context), kValueId, m_value);
}

void CR_GetString::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    // The label ends 10 pixels short of m_width: at a width of 300 it runs from 10 to 290.
    DrawDialogLabels(this, h, {{m_prompt, RECT{10, 10, 10 + m_width - 20, 30}}}, true);
}

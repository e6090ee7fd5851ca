// The common dialogs' base and the colour dialog.
#include "ui/framework/commdlg.h"

#include "core/base/object.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"

#include <cstdio>
#include <cstdlib>
#include <string>

CG_IMPLEMENT_DYNAMIC(CGCommonDialog, CGDialog)
CG_IMPLEMENT_DYNCREATE(CGColorDialog, CGCommonDialog)

namespace {

constexpr int kRed = 200;
constexpr int kGreen = 201;
constexpr int kBlue = 202;
constexpr int kPreview = 203;
constexpr int kAddCustom = 204;
// The sixteen cells use the ids 210 to 225 in a row, so id - kFirstCustom is the index into the
// custom colours.
constexpr int kFirstCustom = 210;

int ReadComponent(HWND dialog, int id)
{
    // An empty field or one that is not a number leaves ok FALSE and counts as 0; 300 counts as
    // 255.
    BOOL ok = FALSE;
    const int v = static_cast<int>(GetDlgItemInt(dialog, id, &ok, FALSE));
    return ok ? std::min(v, 255) : 0;
}

}  // namespace

// Does nothing with a message; it gives lpfnHook the non-null value that DoModal checks for.
UINT_PTR CommonDialogHook(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

CGCommonDialog::CGCommonDialog(CGWnd* parent)
{
    m_parent = parent;
    // Enter confirms a common dialog (its default button), as people expect.
    m_enterAccepts = 1;
}

int CGCommonDialog::RunBuiltDialog(const DialogTemplateBuilder& tmpl)
{
    m_templateName = nullptr;
    m_templateHandle = nullptr;
    // The template is borrowed, so tmpl must live until DoModal returns; the pointer is cleared
    // right after.
    m_templateInMemory = tmpl.Get();
    const INT_PTR result = CGDialog::DoModal();
    m_templateInMemory = nullptr;
    // Any result other than IDOK, a failure to open included, counts as a cancel.
    return result == IDOK ? IDOK : IDCANCEL;
}

// ---- colour dialog -----------------------------------------------------------

CG_BEGIN_MESSAGE_MAP(CGColorDialog, CGCommonDialog)
CG_ON_COMMAND(kAddCustom, OnAddCustom)
CG_ON_COMMAND_RANGE(kFirstCustom, kFirstCustom + 15, OnCustomClicked)
CG_ON_CONTROL(EN_CHANGE, kRed, OnValueChanged)
CG_ON_CONTROL(EN_CHANGE, kGreen, OnValueChanged)
CG_ON_CONTROL(EN_CHANGE, kBlue, OnValueChanged)
CG_END_MESSAGE_MAP()

namespace {

// The colour dialogs' shared state: a framework object the live-object
// registry does not track.
struct CustomColourState : CGNoTrackObject {
    COLORREF colours[16];
};

}  // namespace

// The dialogs share this array, so a colour added in one shows up in the next. It is never freed,
// and pointers to it stay valid until the process ends.
COLORREF* CGColorDialog::GetSavedCustomColors()
{
    // One array for the process, made on first use; never saved anywhere.
    static CustomColourState* state = [] {
        auto* c = new CustomColourState;
        for (COLORREF& colour : c->colours)
            colour = RGB(255, 255, 255);
        return c;
    }();
    return state->colours;
}

CGColorDialog::CGColorDialog(COLORREF initial, DWORD flags, CGWnd* parent) : CGCommonDialog(parent)
{
    m_cc.lStructSize = sizeof m_cc;
    m_cc.Flags = flags | CC_ENABLEHOOK | CC_SHOWHELP;
    // Black does not set the flag, but OnInitDialog shows black without it as well.
    if (initial != 0)
        m_cc.Flags |= CC_RGBINIT;
    m_cc.rgbResult = initial;
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.lpfnHook = &CommonDialogHook;
    m_helpId = 28679;
}

CGColorDialog::~CGColorDialog()
{
    // Each slot still holds the brush it last painted with, if it was ever painted.
    for (HBRUSH& b : m_brushes)
        if (b)
            DeleteObject(b);
}

INT_PTR CGColorDialog::DoModal()
{
    // m_cc may have been changed since construction, so the fields the dialog relies on are tested
    // again.
    if (!(m_cc.Flags & CC_ENABLEHOOK) || !m_cc.lpfnHook || !m_cc.lpCustColors)
        return IDCANCEL;
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 200, 150, "Цвет");
    t.AddItem(SS_LEFT, 8, 8, 120, 10, 0xFFFF, "STATIC", "Дополнительные цвета:");
    for (int i = 0; i < 16; ++i)
        t.AddItem(SS_NOTIFY | SS_SUNKEN | (i == 0 ? WS_GROUP : 0u), static_cast<short>(8 + (i % 8) * 20),
                  static_cast<short>(20 + (i / 8) * 16), 16, 12, static_cast<WORD>(kFirstCustom + i), "STATIC", "");
    t.AddItem(SS_LEFT, 8, 60, 50, 10, 0xFFFF, "STATIC", "&Красный:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_NUMBER, 60, 58, 30, 12, kRed, "EDIT", "");
    t.AddItem(SS_LEFT, 8, 76, 50, 10, 0xFFFF, "STATIC", "&Зелёный:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_NUMBER, 60, 74, 30, 12, kGreen, "EDIT", "");
    t.AddItem(SS_LEFT, 8, 92, 50, 10, 0xFFFF, "STATIC", "&Синий:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_NUMBER, 60, 90, 30, 12, kBlue, "EDIT", "");
    t.AddItem(SS_SUNKEN, 110, 58, 80, 44, kPreview, "STATIC", "");
    t.AddItem(WS_TABSTOP, 8, 108, 182, 14, kAddCustom, "BUTTON", "&Добавить в набор");
    t.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 60, 128, 60, 14, IDOK, "BUTTON", "OK");
    t.AddItem(WS_TABSTOP, 130, 128, 60, 14, IDCANCEL, "BUTTON", "Отмена");
    return RunBuiltDialog(t);
}

BOOL CGColorDialog::OnInitDialog()
{
    // The base class goes first, before the fields are filled.
    CGCommonDialog::OnInitDialog();
    // Without CC_RGBINIT nothing is chosen yet: black.
    ShowCurrent((m_cc.Flags & CC_RGBINIT) ? m_cc.rgbResult : 0);
    return TRUE;
}

COLORREF CGColorDialog::Current() const
{
    return RGB(ReadComponent(m_hWnd, kRed), ReadComponent(m_hWnd, kGreen), ReadComponent(m_hWnd, kBlue));
}

void CGColorDialog::ShowCurrent(COLORREF colour)
{
    SetDlgItemInt(m_hWnd, kRed, GetRValue(colour), FALSE);
    SetDlgItemInt(m_hWnd, kGreen, GetGValue(colour), FALSE);
    SetDlgItemInt(m_hWnd, kBlue, GetBValue(colour), FALSE);
    // Repaints the preview once all three fields hold the new colour.
    OnValueChanged();
}

void CGColorDialog::OnValueChanged()
{
    // The repaint asks OnCtlColor for a brush, and that reads the fields again through Current.
    if (HWND preview = GetDlgItem(m_hWnd, kPreview))
        InvalidateRect(preview, nullptr, TRUE);
}

// Writes into the array behind lpCustColors at once, so the colour stays even if the dialog is
// then cancelled.
void CGColorDialog::OnAddCustom()
{
    m_cc.lpCustColors[m_nextCustom] = Current();
    if (HWND cell = GetDlgItem(m_hWnd, kFirstCustom + m_nextCustom))
        InvalidateRect(cell, nullptr, TRUE);
    // After cell 15 the next colour goes to cell 0 again and overwrites it.
    m_nextCustom = (m_nextCustom + 1) % 16;
}

void CGColorDialog::OnCustomClicked(UINT id)
{
    // The clicked cell also becomes the one that the next added colour replaces.
    m_nextCustom = static_cast<int>(id) - kFirstCustom;
    ShowCurrent(m_cc.lpCustColors[m_nextCustom]);
}

HBRUSH CGColorDialog::OnCtlColor(HDC dc, HWND control, UINT type)
{
    const int id = GetDlgCtrlID(control);
    // Slots 0 to 15 belong to the custom cells and 16 to the preview; -1 leaves the control to the
    // base class.
    int slot = -1;
    COLORREF colour = 0;
    if (id >= kFirstCustom && id < kFirstCustom + 16) {
        slot = id - kFirstCustom;
        colour = m_cc.lpCustColors[slot];
    } else if (id == kPreview) {
        slot = 16;
        colour = Current();
    }
    if (slot < 0)
        return CGCommonDialog::OnCtlColor(dc, control, type);
    // The colour may have changed since the last paint, so the old brush is replaced. The new one
    // has to outlive this call, because the control is painted with it after the return.
    if (m_brushes[slot])
        DeleteObject(m_brushes[slot]);
    m_brushes[slot] = CreateSolidBrush(colour);
    SetBkColor(dc, colour);
    return m_brushes[slot];
}

void CGColorDialog::OnOK()
{
    // On failure the dialog stays open and rgbResult is unchanged.
    if (!UpdateData(TRUE))
        return;
    const COLORREF chosen = Current();
    const COLORREF previous = m_cc.rgbResult;
    // Stored before OnColorOK so that an override can look at the new colour. A nonzero answer
    // refuses it: the previous colour comes back and the dialog stays open.
    m_cc.rgbResult = chosen;
    if (OnColorOK()) {
        m_cc.rgbResult = previous;
        return;
    }
    EndDialog(IDOK);
}

// The font dialog: the face among the fonts the drawing layer maps, the
// size in points, bold and italic, and a sample. Only OK changes the
// dialog's LOGFONT.
#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/commdlg.h"

#include <cstring>

// DoModal takes a working copy of the start font, OnInitDialog sets the controls from it, and OnOK
// builds a new LOGFONTA from the copy and the controls. Sizes are shown in points but stored as
// heights at 96 dpi, so they are converted on the way in and on the way out.
CG_IMPLEMENT_DYNCREATE(CGFontDialog, CGCommonDialog)

namespace {

constexpr int kFace = 400;
constexpr int kSize = 401;
constexpr int kBold = 402;
constexpr int kItalic = 403;

constexpr const char* kFaces[] = {"Arial", "Courier New", "MS Sans Serif", "Tahoma", "Times New Roman"};

// The sign is dropped, so cell and character heights are treated alike, and 48, half the divisor,
// rounds to the nearest point: -11 gives (792 + 48) / 96 = 8. A height of 0 names no size and
// shows as 8.
int PointsFromHeight(LONG height)
{
    if (height == 0)
        return 8;
    const LONG h = height < 0 ? -height : height;
    return static_cast<int>((h * 72 + 48) / 96);
}

}  // namespace

CGFontDialog::CGFontDialog(const LOGFONTA* logFont, DWORD flags, HDC printerDC, CGWnd* parent) : CGCommonDialog(parent)
{
    m_cf.lStructSize = 60;
    m_cf.Flags = flags | CF_ENABLEHOOK | CF_SHOWHELP;
    if (logFont) {
        // Records that m_lf holds a start font; without this flag DoModal begins with an empty
        // one.
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
        m_lf = *logFont;
    }
    if (printerDC) {
        m_cf.Flags |= CF_PRINTERFONTS;
        m_cf.hDC = printerDC;
    }
    m_cf.lpLogFont = &m_lf;
    m_cf.lpfnHook = &CommonDialogHook;
    m_cf.lpszStyle = m_style;
    m_helpId = 28678;
}

INT_PTR CGFontDialog::DoModal()
{
    if (!(m_cf.Flags & CF_ENABLEHOOK) || !m_cf.lpfnHook || !m_cf.lpLogFont)
        return IDCANCEL;
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 200, 110, "Шрифт");
    t.AddItem(SS_LEFT, 8, 8, 60, 10, 0xFFFF, "STATIC", "&Шрифт:");
    t.AddItem(WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 8, 20, 120, 80, kFace, "COMBOBOX", "");
    t.AddItem(SS_LEFT, 140, 8, 50, 10, 0xFFFF, "STATIC", "&Размер:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_NUMBER, 140, 20, 50, 12, kSize, "EDIT", "");
    t.AddItem(WS_TABSTOP | BS_AUTOCHECKBOX, 8, 42, 90, 10, kBold, "BUTTON", "&Полужирный");
    t.AddItem(WS_TABSTOP | BS_AUTOCHECKBOX, 100, 42, 90, 10, kItalic, "BUTTON", "&Курсив");
    t.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 60, 88, 60, 14, IDOK, "BUTTON", "OK");
    t.AddItem(WS_TABSTOP, 130, 88, 60, 14, IDCANCEL, "BUTTON", "Отмена");
    // Taken anew on each run, so edits dropped by Cancel do not show up the next time.
    m_working = (m_cf.Flags & CF_INITTOLOGFONTSTRUCT) ? *m_cf.lpLogFont : LOGFONTA{};
    return RunBuiltDialog(t);
}

BOOL CGFontDialog::OnInitDialog()
{
    CGCommonDialog::OnInitDialog();
    HWND faces = GetDlgItem(m_hWnd, kFace);
    for (const char* face : kFaces)
        SendMessageA(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
    const char* current = m_working.lfFaceName[0] ? m_working.lfFaceName : "MS Sans Serif";
    // -1 starts the search at the top of the list. A face that is not among the entries selects
    // the first one.
    const auto found =
        SendMessageA(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current));
    SendMessageA(faces, CB_SETCURSEL, static_cast<WPARAM>(found >= 0 ? found : 0), 0);
    SetDlgItemInt(m_hWnd, kSize, static_cast<UINT>(PointsFromHeight(m_working.lfHeight)), FALSE);
    // Weights above FW_BOLD also tick the box; OnOK writes back just FW_BOLD or FW_NORMAL.
    CheckDlgButton(m_hWnd, kBold, m_working.lfWeight >= FW_BOLD ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, kItalic, m_working.lfItalic ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CGFontDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    BOOL ok = FALSE;
    const UINT points = GetDlgItemInt(m_hWnd, kSize, &ok, FALSE);
    // ok is FALSE for empty or unreadable text. The dialog stays open with the size selected for
    // retyping, and m_lf is not touched.
    if (!ok || points == 0 || points > 1638) {
        HWND size = GetDlgItem(m_hWnd, kSize);
        ::SetFocus(size);
        SendMessageA(size, EM_SETSEL, 0, -1);
        MessageBeep(0);
        return;
    }
    // Starting from the working copy keeps the fields that have no control here, such as underline
    // and escapement.
    LOGFONTA chosen = m_working;
    char face[LF_FACESIZE] = {};
    GetDlgItemTextA(m_hWnd, kFace, face, sizeof face);
    std::memcpy(chosen.lfFaceName, face, sizeof face);
    // 8 points give (768 + 36) / 72 = 11, stored as -11, which PointsFromHeight turns back into 8.
    // Negative means character height. The cast comes before the minus because points is unsigned
    // and would wrap.
    chosen.lfHeight = -static_cast<LONG>((points * 96 + 36) / 72);
    // Width 0 lets the font mapper pick the width that suits the height.
    chosen.lfWidth = 0;
    chosen.lfWeight = IsDlgButtonChecked(m_hWnd, kBold) ? FW_BOLD : FW_NORMAL;
    chosen.lfItalic = IsDlgButtonChecked(m_hWnd, kItalic) ? 1 : 0;
    chosen.lfCharSet = DEFAULT_CHARSET;
    m_lf = chosen;
    // iPointSize is in tenths of a point: 8 points are stored as 80.
    m_cf.iPointSize = static_cast<INT>(points * 10);
    EndDialog(IDOK);
}

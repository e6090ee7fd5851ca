/*
 * Gives the designer dialogs their common window template, placement, fonts, control factories and
 * label drawing, and keeps the one host object through which they reach the surrounding program. A
 * dialog registers its template before it is constructed, places itself over the host's main
 * window when it opens, and then makes its controls with the Make functions, which return owning
 * pointers. The current host, the registered template ids and the font cache are process-wide
 * state; the last two are guarded by their own mutexes.
 */
#include "report/dialog_frame.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/kernel/msgbox.h"
#include "platform/kernel/muldiv.h"
#include "platform/window/dialog.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/app.h"
#include "ui/framework/wndutil.h"

HWND DesignerDialogHost::MainWindow()
{
    CGWnd* main = GetMainWindow();
    return main ? main->m_hWnd : nullptr;
}

HKEY DesignerDialogHost::OpenProfileKey()
{
    auto* app = dynamic_cast<CGWinApp*>(GetCurrentThreadApp());
    return app ? app->GetAppRegistryKey() : nullptr;
}

std::vector<PickerEntry> DesignerDialogHost::PickerList(int)
{
    return {};
}

// Tells the user that choosing is not available and leaves the name argument untouched; a host
// that has a report list overrides this.
bool DesignerDialogHost::ChooseReport(CGWnd* parent, CString&)
{
    MessageBoxA(parent ? parent->m_hWnd : nullptr, "Выбор отчета из списка шаблонов в этой программе недоступен.",
                "Выбор отчета", MB_OK | MB_ICONINFORMATION);
    return false;
}

namespace {
// Not owned: whoever sets a host keeps it alive until another one, or null, is set.
DesignerDialogHost* g_host = nullptr;
}  // namespace

// The fallback is built on the first call and lives until the process ends, so the reference
// returned is valid even when no host was set.
DesignerDialogHost& DialogHost()
{
    static DesignerDialogHost fallback;
    return g_host ? *g_host : fallback;
}

// Answering the previous host lets a caller install its own for a while and put the old one back
// afterwards.
DesignerDialogHost* SetDialogHost(DesignerDialogHost* host)
{
    return std::exchange(g_host, host);
}

void RegisterDesignerTemplate(UINT id, const char* title, bool resizable)
{
    static std::mutex lock;
    static std::set<UINT> registered;
    std::lock_guard guard(lock);
    // The first call for an id wins: a later one returns here, even with another title or
    // resizable flag. Dialog constructors can therefore call this each time.
    if (!registered.insert(id).second)
        return;
    const DWORD style =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | (resizable ? WS_THICKFRAME | WS_MAXIMIZEBOX : DS_MODALFRAME);
    // The size in dialog units is the shared empty frame's; every dialog
    // gives itself its pixel size when it opens.
    DialogTemplateBuilder t(style, 0, 0, 0, 271, 77, title, "MS Sans Serif", 8);
    RegisterDialogResource(MAKEINTRESOURCEA(id), t.Bytes().data(), t.Bytes().size());
}

void PlaceDialog(HWND dialog, int width, int height)
{
    CenterWindowOver(dialog, DialogHost().MainWindow(), width, height);
}

// Fonts are cached by point size and weight and shared by all callers, so a caller must not delete
// the handle it gets. The entry stays null if creation fails, and the next call then tries again.
HFONT DialogFont(int points, bool bold)
{
    static std::mutex lock;
    static std::map<std::pair<int, bool>, HFONT> fonts;
    std::lock_guard guard(lock);
    HFONT& font = fonts[{points, bold}];
    if (!font) {
        HDC screen = GetDC(nullptr);
        const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        // Points become pixels at the screen's vertical resolution: 9 points at 96 dpi give 9 * 96
        // / 72 = 12. The minus sign makes CreateFontA take this as the character height, without
        // the internal leading.
        font = CreateFontA(-MulDiv(points, dpi, 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0,
                           0, 0, 0, "MS Sans Serif");
    }
    return font;
}

std::unique_ptr<CCButton> MakeDialogButton(CGWnd* owner, int id, const char* caption, const char* tip, int picture,
                                           int x, int y, int width, int height)
{
    auto button = std::make_unique<CCButton>(owner, static_cast<UINT>(id));
    button->InitPushButton(caption, tip, picture);
    button->SetAlignFlag(1);
    button->MoveWindow(x, y, width, height);
    return button;
}

std::unique_ptr<CCButton> MakeDialogCheckBox(CGWnd* owner, int id, const char* caption, const char* tip, int x, int y,
                                             int width, int height, bool checked)
{
    auto box = std::make_unique<CCButton>(owner, static_cast<UINT>(id));
    box->MoveWindow(x, y, width, height);
    box->InitCheckBox(caption, tip, -2, -3, -4, -5, -1);
    box->SetChecked(checked ? 1 : 0);
    return box;
}

std::unique_ptr<CCButton> MakeDialogRadio(CGWnd* owner, int id, const char* caption, int group, int x, int y, int width,
                                          int height)
{
    auto radio = std::make_unique<CCButton>(owner, static_cast<UINT>(id));
    radio->MoveWindow(x, y, width, height);
    radio->InitRadioButton(caption, nullptr, group, -6, -7, -1);
    return radio;
}

std::unique_ptr<CCTextBox> MakeDialogTextBox(CGWnd* owner, int id, int x, int y, int width, const char* hint)
{
    auto box = std::make_unique<CCTextBox>();
    box->CreateBox(owner, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_CLIPSIBLINGS, static_cast<UINT>(id));
    box->MoveWindow(x, y, width, 23);
    SendMessageA(box->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(8)), FALSE);
    box->SetFormat(kTextBoxText, -1, -1, 1);  // text from the left
    box->SetInputMask("K");
    if (hint)
        box->m_hintText = hint;
    return box;
}

std::unique_ptr<CCComboBox> MakeDialogCombo(CGWnd* owner, int id, int x, int y, int width, int height, bool keyColumn)
{
    auto combo = std::make_unique<CCComboBox>();
    combo->CreateBox(owner, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP,
                     static_cast<UINT>(id));
    combo->MoveWindow(x, y, width, std::max(height, 23));
    combo->CreateDropList();
    combo->m_dropWidth = width;
    combo->m_dropHeight = 150;
    // The text column takes the full width and the key column gets width 0, so the key stays
    // readable through GetItemText(row, 1) without being seen.
    if (keyColumn && combo->GetList()) {
        combo->GetList()->SetColumnCount(2);
        combo->GetList()->SetColumnWidth(0, width);
        combo->GetList()->SetColumnWidth(1, 0);
    }
    return combo;
}

std::unique_ptr<CCListBox> MakeDialogList(CGWnd* owner, int id, int x, int y, int width, int height,
                                          const std::vector<int>& widths)
{
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | WS_VSCROLL;
    auto list = std::make_unique<CCListBox>(owner, static_cast<UINT>(id), kStyle, true);
    // When the window cannot be created the caller still gets a non-null list object, but without
    // size, font or columns.
    if (!list->CreateList(owner, kStyle, static_cast<UINT>(id)))
        return list;
    list->MoveWindow(x, y, width, height);
    list->m_autoGrow = true;
    SendMessageA(list->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(8)), FALSE);
    // An empty `widths` still gives one column, whose width is then left as it is.
    list->SetColumnCount(static_cast<int>(std::max<size_t>(widths.size(), 1)));
    for (size_t i = 0; i < widths.size(); ++i)
        list->SetColumnWidth(static_cast<int>(i), widths[i]);
    return list;
}

void AddComboRow(CCComboBox& combo, const char* text, const char* key)
{
    CCListBox* list = combo.GetList();
    if (!list)
        return;
    // The key goes into column 1 of the last row, which is taken to be the one just added.
    list->AddItem(text);
    if (key)
        list->SetItemText(key, list->GetCount() - 1, 1);
    combo.Refresh();
}

int SelectedRowKey(const CCComboBox& combo, int fallback)
{
    const int row = combo.GetCurSel();
    return row < 0 ? fallback : ParseRowKey(combo.GetItemText(row, 1), fallback);
}

// The whole text must be a decimal number: "12" gives 12 and "-1" gives -1, while "12a", an empty
// text and null give the fallback. A result of -1 may thus be a stored key or the default
// fallback.
int ParseRowKey(const char* key, int fallback)
{
    if (!key || !*key)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(key, &end, 10);
    return end && *end == '\0' ? static_cast<int>(value) : fallback;
}

void DrawDialogLabels(CGWnd* dialog, HDC dc, const std::vector<DialogLabel>& labels, bool border)
{
    if (!dc)
        return;
    // Label text is drawn without its own background, so the dialog has to paint its background
    // before calling this.
    SetBkMode(dc, TRANSPARENT);
    for (const DialogLabel& label : labels) {
        if (!label.visible)
            continue;
        HGDIOBJ old = SelectObject(dc, DialogFont(label.points, label.bold));
        SetTextColor(dc, GetSysColor(label.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT r = label.place;
        DrawTextA(dc, label.text, -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        // The old font goes back after each label, so the DC is never left holding one of the
        // shared cached fonts.
        SelectObject(dc, old);
    }
    if (border && dialog)
        dialog->DrawClientBorder(dc, 6);
}

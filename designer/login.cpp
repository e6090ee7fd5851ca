/*
 * Runs the login dialog, which collects server, port, user, password, database, driver and
 * configuration. The constructor reads the remembered values from the registry, OnInitDialog
 * builds the controls and fills them, and OnOK copies the controls back into the members and
 * writes these to the registry, leaving out the password. TypedValues reads the controls directly,
 * so a connection string can be made from what is typed without OK. The labels are no controls:
 * OnDraw paints them from two tables, the second once the dialog has grown.
 */
#include "designer/login.h"

#include <algorithm>
#include <fstream>

#include <sys/stat.h>

#include "core/odbc/installed_drivers.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "platform/window/dialog.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"

namespace {

constexpr DWORD kValueBuffer = 1024;

struct Label {
    int y;
    const char* text;
    UINT field;  // the control the label names (enabled with it)
};
// The heights repeat those of the boxes in CreateControls, so a row has to be moved in both
// places. The user row names no field: a text box and a combo box share it.
const Label kLabels[] = {
    {20, "Имя сервера", CLogin::kServerBox},
    {50, "Порт доступа", CLogin::kPortBox},
    {80, "Имя пользователя", 0},
    {110, "Пароль", CLogin::kPasswordBox},
    {140, "Имя базы данных", CLogin::kDatabaseBox},
};
const Label kGrownLabels[] = {
    {180, "Драйвер SQL", CLogin::kDriverCombo},
    {222, "Конфигурация", CLogin::kConfigCombo},
};
constexpr int kLabelX = 20, kLabelWidth = 150, kLabelHeight = 25;
constexpr int kFieldX = 170, kFieldHeight = 23, kWideField = 260, kShortField = 217;
// The button starts 5 pixels after a short field (170 + 217 + 5 = 392) and ends at 430, level with
// the right edge of a wide field (170 + 260).
constexpr int kListButtonX = 392, kListButtonWidth = 38, kListButtonHeight = 24;
constexpr int kSeparatorY = 170, kGrownSeparatorY = 212;

// A registry value of the login key, cut to the 1024-byte buffer.
CString ReadValue(HKEY key, const char* name)
{
    if (!key)
        return CString();
    DWORD type = 0, size = 0;
    // This first call asks for type and size alone. A missing value, one that is not a string and
    // one of size 0 all give an empty text.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return CString();
    // At least one byte more than the value needs, filled with zeros, so a string stored without
    // its terminating zero still ends.
    std::string buffer(std::max<DWORD>(size, kValueBuffer) + 1, '\0');
    DWORD got = static_cast<DWORD>(buffer.size());
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) != ERROR_SUCCESS)
        return CString();
    // Keeps the text up to its first zero and at most 1023 characters: of 1500 the last 477 are
    // dropped.
    buffer.resize(std::min<size_t>(std::strlen(buffer.c_str()), kValueBuffer - 1));
    return CString(buffer.c_str());
}

void WriteValue(HKEY key, const char* name, const CString& value)
{
    // The size given for a REG_SZ value includes the terminating zero, hence the + 1.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetText()),
                   static_cast<DWORD>(value.GetLength() + 1));
}

}  // namespace

bool CLogin::UserListShown() const
{
    // Reads the combo's own style bit, because IsWindowVisible would also ask for visible parents
    // and say no while the dialog is still being set up. The answer decides which of the two user
    // controls counts.
    return m_userCombo.m_hWnd && (GetWindowLongA(m_userCombo.m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

CString CLogin::Trimmed(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

CLogin::CLogin(bool allowChanges, CGWnd* parent) : m_allowChanges(allowChanges)
{
    // A static initialiser, so the template is registered once, by the first dialog made. Its size
    // is provisional; OnInitDialog sets the final one.
    static const bool registered = [] {
        DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | DS_MODALFRAME | DS_CENTER, 0, 0,
                                0, 300, 170, kCaption, "MS Sans Serif", 8);
        return RegisterDialogResource(MAKEINTRESOURCEA(kTemplateId), t.Bytes().data(), t.Bytes().size());
    }();
    (void)registered;
    m_templateName = MAKEINTRESOURCEA(kTemplateId);
    m_helpId = kTemplateId;
    m_parent = parent;
    ReadRegistry();
    ReadDefaultLogin();
}

CLogin::~CLogin()
{
    // Done in the body, while the member controls still exist; they are destroyed after it.
    DestroyWindow();
}

void CLogin::ReadRegistry()
{
    HKEY key = nullptr;
    // With a null key ReadValue gives empty texts, so a first start simply shows empty fields.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        key = nullptr;
    m_server = ReadValue(key, "login_server");
    m_port = ReadValue(key, "login_port");
    m_user = ReadValue(key, "login_user");
    m_userDisplay = ReadValue(key, "login_username");
    m_database = ReadValue(key, "login_database");
    m_driverName = ReadValue(key, "login_drivername");
    m_configCode = ReadValue(key, "login_config");
    m_configName = ReadValue(key, "login_configname");
    if (key)
        RegCloseKey(key);
}

// When the key cannot be made, nothing is saved and no message appears. The password is not among
// the values.
void CLogin::WriteRegistry() const
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    WriteValue(key, "login_server", m_server);
    WriteValue(key, "login_port", m_port);
    WriteValue(key, "login_user", m_user);
    WriteValue(key, "login_username", m_userDisplay);
    WriteValue(key, "login_database", m_database);
    WriteValue(key, "login_drivername", m_driverName);
    WriteValue(key, "login_config", m_configCode);
    WriteValue(key, "login_configName", m_configName);
    RegCloseKey(key);
}

void CLogin::ReadDefaultLogin()
{
    // No login is built in: only a file that root alone can read or change
    // may name one, for a designer that runs as root.
    struct stat st {};
    if (stat(kDefaultLoginFile, &st) != 0 || st.st_uid != 0 || (st.st_mode & 077) != 0 || geteuid() != 0)
        return;
    std::ifstream file(kDefaultLoginFile);
    std::string line;
    while (std::getline(file, line)) {
        // Split at the first '=', so the value may hold more of them: password=a=b gives a=b.
        // Spaces are not trimmed, and a line without '=' is skipped.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "user")
            m_defaultUser = value.c_str();
        else if (key == "password")
            m_defaultPassword = value.c_str();
    }
}

void CLogin::ShowMessage(const char* text, const char* caption)
{
    ShowMessageBox(text, caption, MB_OK | MB_ICONWARNING, this);
}

BOOL CLogin::OnInitDialog()
{
    // The client area is 450 x 260 pixels whatever the frame takes.
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // Window size less client size is what the frame takes, and that is added to the wanted client
    // size. A window 306 wide with a client area of 300 becomes 450 + 6 = 456 wide.
    SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left - client.right + kClientWidth,
                 window.bottom - window.top - client.bottom + kClientHeight, SWP_NOMOVE | SWP_NOZORDER);
    // Without a visible main window the dialog stays where DS_CENTER put it.
    if (CGWnd* main = GetMainWindow(); main && main->GetSafeHwnd() && IsWindowVisible(main->GetSafeHwnd())) {
        // Measured again, since the resizing above changed the size. The top is kept at 0 or below
        // it on the screen, so the caption stays in reach when the main window lies high.
        RECT over{}, self{};
        ::GetWindowRect(main->GetSafeHwnd(), &over);
        ::GetWindowRect(m_hWnd, &self);
        const int w = self.right - self.left, h = self.bottom - self.top;
        SetWindowPos(m_hWnd, nullptr, (over.left + over.right - w) / 2,
                     std::max<LONG>(0, (over.top + over.bottom - h) / 2), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // Has to come first, as UpdateEnabling and LoadValues work on the controls' windows.
    CreateControls();
    FillDriverList();
    FillConfigurationList();
    FillUserList();
    UpdateEnabling();
    LoadValues();
    CGDialog::OnInitDialog();
    // The first empty field takes the focus.
    if (m_server.IsBlank())
        ::SetFocus(m_serverBox.m_hWnd);
    else if (m_user.IsBlank())
        ::SetFocus(UserListShown() ? m_userCombo.m_hWnd : m_userBox.m_hWnd);
    else
        ::SetFocus(m_passwordBox.m_hWnd);
    // FALSE tells the dialog manager that the focus is set already; with TRUE it would move it to
    // the first control.
    return FALSE;
}

void CLogin::CreateControls()
{
    const DWORD box = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    const struct {
        CCTextBox* box;
        UINT id;
        int y, width;
        const char* tip;
    } boxes[] = {
        {&m_serverBox, kServerBox, 20, kWideField,
         "Укажите имя или IP адрес сервера базы данных. Через знак : можно указать порт доступа к серверу."},
        {&m_portBox, kPortBox, 50, kWideField, "Укажите порт доступа к SQL серверу."},
        {&m_userBox, kUserBox, 80, kShortField, "Укажите имя пользователя для подключения к серверу базы данных."},
        {&m_passwordBox, kPasswordBox, 110, kWideField, "Укажите пароль для подключения к серверу базы данных."},
        {&m_databaseBox, kDatabaseBox, 140, kShortField, "Укажите имя базы данных для подключения."},
    };
    for (const auto& b : boxes) {
        b.box->CreateBox(this, box, b.id);
        b.box->MoveWindow(kFieldX, b.y, b.width, kFieldHeight);
        b.box->SetTipText(b.tip);
    }
    m_portBox.m_hintText = "<порт доступа к SQL серверу>";
    m_passwordBox.SetInputMask("KP*");

    // Lies on the same spot as m_userBox, with the same size; UserListShown tells which of the two
    // is in use.
    m_userCombo.CreateBox(this, 0, kUserCombo);
    m_userCombo.MoveWindow(kFieldX, 80, kShortField, kFieldHeight);
    m_userCombo.SetTipText("Укажите имя пользователя для подключения к серверу базы данных.");
    m_userCombo.m_dropWidth = 250;
    m_userCombo.m_dropHeight = 75;

    // The style has no WS_VISIBLE: this combo, the configuration combo and its refresh button stay
    // hidden until OnMoreOptions shows them.
    m_driverCombo.CreateBox(this, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP, kDriverCombo);
    m_driverCombo.MoveWindow(kFieldX, 180, kWideField, kFieldHeight);
    m_driverCombo.SetTipText("Выберите ODBC драйвер, который необходимо использовать#для подключения к серверу базы "
                             "данных.");
    m_configCombo.CreateBox(this, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP, kConfigCombo);
    m_configCombo.MoveWindow(kFieldX, 222, kShortField, kFieldHeight);
    m_configCombo.SetTipText("Выберите необходимую для работы конфигурацию системы.");
    m_configCombo.m_dropWidth = 350;
    m_configCombo.m_dropHeight = 175;
    // Two columns: the name shown, the code (the value read) hidden.
    for (CCComboBox* combo : {&m_userCombo, &m_configCombo}) {
        // The list is created before its columns are set up, since GetList is used at once below.
        combo->CreateDropList();
        combo->GetList()->SetColumnCount(2);
        combo->GetList()->SetColumnWidth(0, 260);
        combo->GetList()->SetColumnWidth(1, 0);
        combo->GetList()->m_searchColumn = 1;
    }

    const struct {
        CCButton* button;
        UINT id;
        int y;
        int picture;
        const char* tip;
        bool visible;
    } buttons[] = {
        {&m_userRefresh, kUserRefresh, 80, kPictureRefresh, "Перечитать список пользователей.", true},
        {&m_databaseButton, kDatabaseButton, 140, kPictureList, "Выбрать имя базы данных из списка.", true},
        {&m_configRefresh, kConfigRefresh, 222, kPictureRefresh, "Перечитать список доступных конфигураций.", false},
    };
    for (const auto& b : buttons) {
        b.button->CreateButton(this, b.id);
        b.button->m_pictureWidth = 16;
        b.button->m_pictureHeight = 16;
        b.button->SetPictureStrip(kButtonPictures);
        b.button->InitPushButton("", b.tip, b.picture);
        b.button->SetAlignFlag(0);
        b.button->MoveWindow(kListButtonX, b.y, kListButtonWidth, kListButtonHeight);
        if (!b.visible)
            ::ShowWindow(b.button->m_hWnd, SW_HIDE);
    }
    m_databaseButton.m_menuCommands = true;

    m_moreButton.CreateButton(this, kMoreButton);
    m_moreButton.m_pictureWidth = 16;
    m_moreButton.m_pictureHeight = 16;
    m_moreButton.SetPictureStrip(kButtonPictures);
    m_moreButton.InitPushButton("", "Дополнительные параметры", kPictureMore);
    m_moreButton.SetAlignFlag(0);
    m_ok.CreateButton(this, IDOK);
    m_ok.InitPushButton("Подключиться", "Выполнить подключение к серверу базы данных.", -1);
    m_cancel.CreateButton(this, IDCANCEL);
    m_cancel.InitPushButton("Отмена", "Закрыть форму без подключения к серверу базы данных.", -1);
    m_ok.SetAlignFlag(0);
    m_cancel.SetAlignFlag(0);
    PlaceBottomButtons();
}

// Places the buttons from the bottom edge, so it has to run again whenever m_height changes. At a
// height of 260, OK and Cancel lie at y 224 and the 38 pixel button at 214, all ending 8 pixels
// above the edge; Cancel starts at x 350 and OK at 225.
void CLogin::PlaceBottomButtons()
{
    const int okWidth = 120, cancelWidth = 90, height = 28;
    const int y = m_height - 8 - height;
    m_cancel.MoveWindow(kClientWidth - 10 - cancelWidth, y, cancelWidth, height);
    m_ok.MoveWindow(kClientWidth - 10 - cancelWidth - 5 - okWidth, y, okWidth, height);
    m_moreButton.MoveWindow(kLabelX, m_height - 8 - 38, 38, 38);
}

// Covers the plain text fields only; user, driver and configuration are not set here, although
// SaveValues reads them back.
void CLogin::LoadValues()
{
    m_serverBox.SetText(m_server, true);
    m_portBox.SetText(m_port, true);
    m_passwordBox.SetText(m_password, true);
    m_databaseBox.SetText(m_database, true);
}

void CLogin::SaveValues()
{
    m_server = BoxText(m_serverBox);
    m_port = BoxText(m_portBox);
    m_password = BoxText(m_passwordBox);
    m_database = BoxText(m_databaseBox);
    const bool typed = !UserListShown();
    // A typed name serves as both user and display name. From the list, GetText gives the hidden
    // code and column 0 the name shown, and the configuration below is read in the same way.
    m_user = typed ? BoxText(m_userBox) : m_userCombo.GetText();
    if (typed)
        m_userDisplay = BoxText(m_userBox);
    else
        m_userDisplay = m_userCombo.GetItemText(m_userCombo.GetCurSel(), 0);
    m_configCode = m_configCombo.GetText();
    m_configName = m_configCombo.GetItemText(m_configCombo.GetCurSel(), 0);
    m_driverName = m_driverCombo.GetText();
}

void CLogin::OnOK()
{
    // The controls are read before the base class ends the dialog. WriteRegistry uses the members
    // alone, so it can follow afterwards.
    SaveValues();
    CGDialog::OnOK();
    WriteRegistry();
}

BOOL CLogin::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Tested before the notification code, because a menu command has 0 in the high word, the same
    // as BN_CLICKED.
    if (id >= kFirstDatabaseCommand && id <= kLastDatabaseCommand) {
        OnDatabaseChosen(id);
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case kDatabaseButton: OnChooseDatabase(); return TRUE;
        case kMoreButton: OnMoreOptions(); return TRUE;
        case kConfigRefresh: OnRefreshConfigurations(); return TRUE;
        case kUserRefresh: OnRefreshUsers(); return TRUE;
        // OK, Cancel and other buttons go on to the base class.
        default: break;
        }
    }
    // Only takes note of the driver's kind and does not return, so the base class still gets the
    // notification.
    if (id == kDriverCombo && code == CBN_SELENDOK)
        m_postgres = IsPostgresOdbcDriver(m_driverCombo.GetText());
    return CGDialog::OnCommand(wParam, lParam);
}

void CLogin::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC hdc = dc->GetSafeHdc();
    FillClientBackground(hdc);
    // The old font is kept and selected again at the end, so the device context is not left
    // holding the dialog's font.
    HGDIOBJ font = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
    SetBkMode(hdc, TRANSPARENT);
    const auto draw = [&](const Label& l) {
        // The database label alone can turn grey; the other labels are drawn as enabled.
        const bool enabled = l.field != kDatabaseBox || m_databaseLabelEnabled;
        SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT r{kLabelX, l.y, kLabelX + kLabelWidth, l.y + kLabelHeight};
        DrawTextA(hdc, l.text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    };
    for (const Label& l : kLabels)
        draw(l);
    RECT line{5, kSeparatorY, kClientWidth - 5, kSeparatorY + 3};
    DrawBorder(hdc, &line, 6);
    if (m_grown) {
        for (const Label& l : kGrownLabels)
            draw(l);
        RECT second{5, kGrownSeparatorY, kClientWidth - 5, kGrownSeparatorY + 3};
        DrawBorder(hdc, &second, 6);
    }
    SelectObject(hdc, font);
}

void CLogin::EnableRow(UINT id, bool enable)
{
    // An id without a control is ignored.
    if (HWND control = GetDlgItem(m_hWnd, static_cast<int>(id)))
        ::EnableWindow(control, enable ? TRUE : FALSE);
}

void CLogin::UpdateEnabling()
{
    // Hiding this button also keeps the driver and the configuration out of reach, since
    // OnMoreOptions is what shows them.
    if (!m_allowChanges) {
        ::ShowWindow(m_moreButton.m_hWnd, SW_HIDE);
        // A known database stays: the user may not pick another.
        if (!m_database.IsBlank()) {
            EnableRow(kDatabaseBox, false);
            EnableRow(kDatabaseButton, false);
            // OnDraw reads this flag, as a painted label cannot be disabled like a control.
            m_databaseLabelEnabled = false;
        }
    }
    EnableRow(kConfigCombo, true);
    EnableRow(kConfigRefresh, true);
}

void CLogin::OnMoreOptions()
{
    // The dialog grows once and does not shrink again; a second run would add kGrowBy to the
    // height once more.
    if (m_grown)
        return;
    m_grown = true;
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // Moves the window up to make room for the added height, but not past the top of the screen.
    const int top = std::max(0, static_cast<int>(r.top) - kMoveUp);
    // Raised before PlaceBottomButtons, which counts from it; otherwise the buttons would stay
    // where the new rows appear.
    m_height += kGrowBy;
    SetWindowPos(m_hWnd, nullptr, r.left, top, r.right - r.left, r.bottom - r.top + kGrowBy, SWP_NOZORDER);
    ::ShowWindow(m_moreButton.m_hWnd, SW_HIDE);
    PlaceBottomButtons();
    for (HWND control : {m_driverCombo.m_hWnd, m_configCombo.m_hWnd, m_configRefresh.m_hWnd})
        ::ShowWindow(control, SW_SHOW);
    // The added labels and the second line are painted, not controls, so the client area has to be
    // drawn again.
    Invalidate();
    ::SetFocus(m_driverCombo.m_hWnd);
}

void CLogin::OnDatabaseChosen(UINT id)
{
    // The menu command is looked up among the entries; an id that matches none leaves the box as
    // it is.
    for (const DatabaseEntry& entry : m_databases)
        if (entry.command == id)
            m_databaseBox.SetText(entry.name, true);
}

// Collects what the controls hold at this moment and leaves the members alone. A null or empty
// override counts as not given, and the typed value is used.
LoginValues CLogin::TypedValues(const char* userOverride, const char* passwordOverride) const
{
    LoginValues v;
    v.server = Trimmed(BoxText(m_serverBox));
    v.port = Trimmed(BoxText(m_portBox));
    // "name:port" with the port field empty: no driver reads a ':' there.
    const std::string server = v.server.GetText();
    // "db1:1444" with an empty port field gives server db1 and port 1444. If the port field is
    // filled, the server text stays whole.
    if (const size_t colon = server.find(':'); colon != std::string::npos && v.port.IsBlank()) {
        v.port = server.substr(colon + 1).c_str();
        v.server = server.substr(0, colon).c_str();
    }
    if (userOverride && *userOverride)
        v.user = userOverride;
    else
        v.user = !UserListShown() ? BoxText(m_userBox) : m_userCombo.GetText();
    // Like the user, the password is taken without trimming, since blanks may be part of it;
    // server, port field and database are trimmed.
    v.password = passwordOverride && *passwordOverride ? CString(passwordOverride) : BoxText(m_passwordBox);
    v.driver = m_driverCombo.GetText();
    v.database = Trimmed(BoxText(m_databaseBox));
    return v;
}

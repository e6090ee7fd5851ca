// The login dialog: server, port, user, password and database, with the
// ODBC driver and the configuration on its grown form; it remembers its
// last values per user in the registry (never the password), lists the
// installed drivers, the databases of a server and the users and
// configurations of a database, each through a test connection.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "core/text/cstring.h"
#include "designer/connection.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dialog.h"

class CLogin : public CGDialog {
public:
    static constexpr UINT kTemplateId = 41267;
    static constexpr int kButtonPictures = 41266;  // the list buttons' pictures
    enum : UINT {
        kServerBox = 41001,
        kUserCombo = 41002,
        kPasswordBox = 41003,
        kDatabaseBox = 41004,
        kDatabaseButton = 41005,
        kMoreButton = 41006,
        kPortBox = 41007,
        kDriverCombo = 41008,
        kConfigCombo = 41009,
        kConfigRefresh = 41015,
        kUserRefresh = 41016,
        kUserBox = 41017,
        kFirstDatabaseCommand = 41100,
        kLastDatabaseCommand = 42100,
    };
    // The button pictures of bitmap 41266.
    enum : int { kPictureRefresh = 0, kPictureList = 1, kPictureMore = 2 };
    static constexpr int kClientWidth = 450;
    static constexpr int kClientHeight = 260;
    static constexpr int kGrowBy = 215;
    static constexpr int kMoveUp = 120;
    static constexpr const char* kCaption = "Соединение с базой данных";
    static constexpr const char* kConnectTitle = "Установка соединения с сервером базы данных";
    // HKEY_CURRENT_USER: the remembered values.
    static constexpr const char* kRegistryKey = "SOFTWARE\\TAVRO";
    // Read by a designer that runs as root only: the login the user list is
    // refreshed with when no user is typed.
    static constexpr const char* kDefaultLoginFile = "/etc/tavro/blankovar-login";

    explicit CLogin(bool allowChanges, CGWnd* parent = nullptr);
    ~CLogin() override;

    // The values the dialog ends with (and starts from: the registry's).
    CString m_server;
    CString m_port;
    CString m_user;
    CString m_userDisplay;
    CString m_password;
    CString m_database;
    CString m_driverName;
    CString m_configCode;
    CString m_configName;
    bool m_allowChanges;

    // ---- steps, public for the tests ----
    // Opens the test connection to the server's own database; a message
    // box and false when it fails (the connection is then closed).
    bool TestConnect(const char* userOverride = nullptr, const char* passwordOverride = nullptr);
    void FillDriverList();
    void FillUserList();
    void FillConfigurationList();
    // The databases of the server (each with a version and not a branch
    // copy) into the database button's menu, which opens under it.
    void OnChooseDatabase();
    bool ListDatabases();
    void OnMoreOptions();
    void OnRefreshUsers();
    void OnRefreshConfigurations();
    void OnDatabaseChosen(UINT id);
    void UpdateEnabling();
    // The databases the last database list offered: menu text and name.
    struct DatabaseEntry {
        CString text;
        CString name;
        UINT command;  // 41100 + the database's row in the server's list
    };
    const std::vector<DatabaseEntry>& DatabaseEntries() const { return m_databases; }
    CCComboBox& DriverCombo() { return m_driverCombo; }
    CCComboBox& UserCombo() { return m_userCombo; }
    CCComboBox& ConfigCombo() { return m_configCombo; }
    CCTextBox& UserBox() { return m_userBox; }
    bool IsGrown() const { return m_grown; }
    CDatabase* TestConnection() const { return m_test.get(); }
    static CString Trimmed(CString text);
    // The user list stands in for the user box (whether or not the dialog
    // itself is shown yet).
    bool UserListShown() const;
    // Writes the remembered values (never the password).
    void WriteRegistry() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // Message boxes of the dialog (a test records them).
    virtual void ShowMessage(const char* text, const char* caption);

private:
    void ReadRegistry();
    void ReadDefaultLogin();
    void CreateControls();
    void LoadValues();
    void SaveValues();
    LoginValues TypedValues(const char* userOverride, const char* passwordOverride) const;
    // A connection to one database of the server: the test connection on
    // servers that reach every database from one, a new one on PostgreSQL.
    std::unique_ptr<CDatabase> DatabaseConnection(const CString& name, CString* error) const;
    // Runs a two-column list query (name, code) of the database; false with
    // a message box titled `caption` when it fails.
    bool ReadList(const char* table, const char* orderBy, const char* caption, CCComboBox& combo);
    CString BoxText(const CCTextBox& box) const { return box.GetText(); }
    void PlaceBottomButtons();
    void EnableRow(UINT id, bool enable);

    CString m_defaultUser;
    CString m_defaultPassword;
    bool m_postgres = false;  // the chosen driver is PostgreSQL's
    bool m_grown = false;
    int m_height = kClientHeight;
    std::unique_ptr<CDatabase> m_test;
    LoginValues m_testValues;  // the login the test connection opened with
    std::vector<DatabaseEntry> m_databases;

    CCTextBox m_serverBox, m_portBox, m_userBox, m_passwordBox, m_databaseBox;
    CCComboBox m_userCombo, m_driverCombo, m_configCombo;
    CCButton m_userRefresh, m_databaseButton, m_moreButton, m_configRefresh, m_ok, m_cancel;
    bool m_databaseLabelEnabled = true;
};

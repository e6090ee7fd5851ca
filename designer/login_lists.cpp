// The login dialog's lists: installed drivers, the test connection, the
// users and configurations of a database, and the databases of a server.
#include <memory>

#include "core/odbc/installed_drivers.h"
#include "core/odbc/paramtable.h"
#include "core/odbc/recordset.h"
#include "core/text/textutil.h"
#include "designer/login.h"
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/framework/menuitems.h"

namespace {

// SQL Server's drivers, offered first when installed.
const char* const kPreferredDrivers[] = {"ODBC Driver 13 for SQL Server",
                                         "ODBC Driver 11 for SQL Server",
                                         "SQL Server Native Client 11.0",
                                         "SQL Server Native Client 10.0",
                                         "SQL Native Client",
                                         "SQL Server"};

// The wait cursor and box while a server is asked.
class Waiting {
public:
    // SetCursor returns the cursor it replaces; it is kept here so that the destructor can put it
    // back on every way out of the scope.
    Waiting(const char* text, CGWnd* anchor) : m_cursor(SetCursor(LoadCursorA(nullptr, IDC_WAIT)))
    {
        // Without an anchor window only the cursor changes; Close() then has no box to remove and
        // does nothing.
        if (anchor && anchor->GetSafeHwnd())
            m_window = std::make_unique<CWaitWindow>(text, anchor, 0, false);
    }
    ~Waiting() { SetCursor(m_cursor); }
    // Takes the box down before the scope ends, so that it does not stay up beside a message box.
    // The wait cursor remains until destruction.
    void Close() { m_window.reset(); }

private:
    HCURSOR m_cursor;
    std::unique_ptr<CWaitWindow> m_window;
};

// A table of one database: "[name]..table" where one connection reaches
// every database; the table alone on PostgreSQL, whose connection is the
// database's own.
CString DatabaseTable(const CString& database, const char* table, bool postgres)
{
    // A blank name also gives the bare table, which the server then looks up in the connection's
    // current database.
    if (postgres || database.IsBlank())
        return table;
    // A closing bracket inside the name is doubled, or it would end the quoted name early:
    // database "a]b" with table "param" gives "[a]]b]..param".
    CString quoted("[");
    for (const char* p = database.GetText(); *p; ++p) {
        quoted += *p;
        if (*p == ']')
            quoted += ']';
    }
    return quoted + "].." + table;
}

// The first column of the first row, trimmed; false when the query fails.
bool ReadValue(CDatabase* database, const CString& sql, CString* value)
{
    // Emptied first, so a query that succeeds without a row returns true with an empty value.
    // Callers must check for blank themselves where a value is required.
    value->Empty();
    CRecordset rows(database);
    if (!rows.Open(sql))
        return false;
    rows.Move();
    if (!rows.IsEOF())
        rows.GetColumnText(0, *value);
    value->TrimLeft();
    value->TrimRight();
    return true;
}

}  // namespace

void CLogin::FillDriverList()
{
    // The comma operator makes CreateDropList run before GetList.
    CCListBox* list = (m_driverCombo.CreateDropList(), m_driverCombo.GetList());
    list->ResetContent();
    const std::vector<CString> installed = GetInstalledOdbcDrivers();
    // The outer loop walks the preferred names, so their order decides, not the order of
    // installation. With "SQL Server" and "ODBC Driver 13 for SQL Server" installed in that order,
    // the second is offered first. The installed spelling is what gets listed.
    std::vector<CString> offered;
    for (const char* name : kPreferredDrivers)
        for (const CString& driver : installed)
            if (SameTextNoCase(driver.GetText(), name))
                offered.push_back(driver);
    // Then the other drivers, so that PostgreSQL's can be chosen.
    for (const CString& driver : installed) {
        bool listed = false;
        for (const CString& o : offered)
            listed = listed || SameTextNoCase(o.GetText(), driver.GetText());
        if (!listed)
            offered.push_back(driver);
    }
    for (const CString& driver : offered)
        list->AddItem(driver);
    // The remembered driver wins if it is still installed; otherwise the first offered one is
    // chosen. With no drivers at all nothing is selected.
    int chosen = m_driverName.IsBlank() ? -1 : m_driverCombo.FindStringExact(-1, m_driverName);
    if (chosen < 0 && !offered.empty())
        chosen = 0;
    if (chosen >= 0)
        m_driverCombo.SetCurSel(chosen);
    m_driverCombo.Refresh();
    // Has to follow the selection, because it judges the text the combo now shows.
    m_postgres = IsPostgresOdbcDriver(m_driverCombo.GetText());
}

// Checks the input, then opens a connection from the typed values, with the overrides passed on to
// TypedValues. Success replaces both m_test and m_testValues; the list methods depend on that
// pair.
bool CLogin::TestConnect(const char* userOverride, const char* passwordOverride)
{
    const LoginValues v = TypedValues(userOverride, passwordOverride);
    m_postgres = IsPostgresOdbcDriver(v.driver);
    if (v.server.IsBlank()) {
        ShowMessage("Необходимо указать имя сервера базы данных для установки соединения.", kConnectTitle);
        ::SetFocus(m_serverBox.m_hWnd);
        return false;
    }
    if (CString(v.user).IsBlank()) {
        ShowMessage("Необходимо указать имя пользователя для установки соединения\nс сервером базы данных.",
                    kConnectTitle);
        ::SetFocus(UserListShown() ? m_userCombo.m_hWnd : m_userBox.m_hWnd);
        return false;
    }
    // Dropped before the attempt, so a failed open leaves m_test null, which the fill methods take
    // as having no server to ask.
    m_test.reset();
    // The server's own database; PostgreSQL's is "postgres".
    const CString connect = BuildTestConnectString(v, m_postgres ? "postgres" : "master");
    Waiting wait("Пожалуйста, подождите. Производится подключение к серверу баз данных.", this);
    auto test = std::make_unique<CDatabase>();
    if (!test->OpenEx(connect, kOpenNoOdbcDialog)) {
        wait.Close();
        const CString error = test->GetErrorText();
        ShowMessage(CString("Не удалось установить соединение с сервером.\n\n") + error, kConnectTitle);
        return false;
    }
    m_test = std::move(test);
    // Kept with the connection because DatabaseConnection logs in again with these values,
    // including any overrides, even if the boxes have been edited since.
    m_testValues = v;
    return true;
}

// Null has three meanings: no test connection, a server where m_test serves every database, or a
// failed open. Only the last sets the error, so callers test m_postgres together with the null
// result.
std::unique_ptr<CDatabase> CLogin::DatabaseConnection(const CString& name, CString* error) const
{
    if (!m_test)
        return nullptr;
    if (!m_postgres)
        return nullptr;  // the test connection reaches every database
    auto database = std::make_unique<CDatabase>();
    if (!database->OpenEx(BuildTestConnectString(m_testValues, name), kOpenNoOdbcDialog)) {
        *error = database->GetErrorText();
        return nullptr;
    }
    return database;
}

// Appends to the combo's list and numbers rows from 0, so the caller must empty the combo first.
// For database "Sales", table "username" and order "name" the query reads "SELECT code, name FROM
// [Sales]..username WHERE notavail = 0 ORDER BY name".
bool CLogin::ReadList(const char* table, const char* orderBy, const char* caption, CCComboBox& combo)
{
    const CString database = Trimmed(BoxText(m_databaseBox));
    const CString sql = CString("SELECT code, name FROM ") + DatabaseTable(database, table, m_postgres) +
                        " WHERE notavail = 0 ORDER BY " + orderBy;
    CString error;
    // Declared before the recordset, so that the connection is destroyed after the recordset using
    // it.
    std::unique_ptr<CDatabase> own = DatabaseConnection(database, &error);
    CDatabase* connection = own ? own.get() : m_test.get();
    CRecordset rows(connection);
    // When PostgreSQL's own connection failed, the query is not run: m_test is connected to
    // "postgres", not to the typed database.
    if ((m_postgres && !own) || !rows.Open(sql)) {
        // An empty text here means that the connection opened and the query failed, so the reason
        // is fetched from the connection.
        if (error.IsEmpty())
            error = connection->GetErrorText();
        ShowMessage(error + " " + sql, caption);
        return false;
    }
    CCListBox* list = combo.GetList();
    int n = 0;
    for (rows.Move(); !rows.IsEOF(); rows.Move(), ++n) {
        CString code, name;
        rows.GetColumnText(0, code);
        rows.GetColumnText(1, name);
        list->AddItem(Trimmed(name));
        // The name is the row's first column and the code its second, the reverse of the query's
        // order.
        list->SetItemText(Trimmed(code), n, 1);
    }
    return true;
}

void CLogin::FillUserList()
{
    // What the user typed stays: refilling the list loses no input.
    const bool listShown = UserListShown();
    // Read from whichever control is showing, and before the list is emptied below.
    const CString typed = listShown ? m_userCombo.GetText() : Trimmed(BoxText(m_userBox));
    if (!typed.IsBlank())
        m_user = typed;
    m_userCombo.ResetContent();
    // Without a database there is nothing to ask.
    if (m_test && !Trimmed(BoxText(m_databaseBox)).IsBlank() &&
        !ReadList("username", "name", "Ошибка чтения списка пользователей", m_userCombo))
        return;
    // An empty list brings the plain box back, so a user can still be typed. A failed query has
    // returned earlier and leaves the visible control as it was.
    if (m_userCombo.GetCount() > 0) {
        ::ShowWindow(m_userCombo.m_hWnd, SW_SHOW);
        ::ShowWindow(m_userBox.m_hWnd, SW_HIDE);
        if (m_user.IsBlank() || !m_userCombo.SelectString(m_user))
            m_userCombo.SetCurSel(0);
        m_userCombo.Refresh();
    } else {
        ::ShowWindow(m_userCombo.m_hWnd, SW_HIDE);
        ::ShowWindow(m_userBox.m_hWnd, SW_SHOW);
        m_userBox.SetText(m_user, true);
    }
}

void CLogin::FillConfigurationList()
{
    m_configCombo.ResetContent();
    if (m_test && !Trimmed(BoxText(m_databaseBox)).IsBlank()) {
        if (!ReadList("configurations", "configuration_id", "Ошибка чтения списка конфигураций", m_configCombo))
            return;
    } else {
        // With no connection or no database, the remembered configuration becomes the only row,
        // name first and code second as in ReadList.
        m_configCombo.GetList()->AddItem(m_configName);
        m_configCombo.GetList()->SetItemText(m_configCode, 0, 1);
    }
    if (m_configCode.IsBlank() || !m_configCombo.SelectString(m_configCode))
        m_configCombo.SetCurSel(0);
    m_configCombo.Refresh();
}

void CLogin::OnChooseDatabase()
{
    if (!ListDatabases())
        return;
    RECT r{};
    ::GetWindowRect(m_databaseButton.m_hWnd, &r);
    // GetWindowRect gives screen coordinates; the menu starts at the button's lower left corner.
    m_databaseButton.SetMenuPosition(r.left, r.bottom);
    m_databaseButton.TrackPopupMenu();
    // The Enter that chose an entry leaves its character behind, which
    // would press the button again and reopen the menu.
    MSG m;
    while (PeekMessageA(&m, m_databaseButton.m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
}

bool CLogin::ListDatabases()
{
    // The menu and m_databases are cleared together before connecting, so a failure leaves no
    // entries from an earlier server.
    m_databaseButton.MenuItems().Clear();
    m_databases.clear();
    m_test.reset();
    if (!TestConnect())
        return false;
    Waiting wait("Пожалуйста, подождите. Производится чтение списка баз данных.", this);
    std::vector<CString> names;
    {
        // The block ends the recordset before the loop below sends further queries over the same
        // connection.
        CRecordset rows(m_test.get());
        if (!rows.Open("SELECT name FROM sysdatabases WHERE NOT name IN ( 'master', 'model', 'msdb', 'tempdb' )")) {
            wait.Close();
            const CString error = m_test->GetErrorText();
            m_test.reset();
            ShowMessage(CString("Не удалось получить список баз данных.\n\n") + error, kConnectTitle);
            return false;
        }
        for (rows.Move(); !rows.IsEOF(); rows.Move()) {
            CString name;
            rows.GetColumnText(0, name);
            names.push_back(Trimmed(name));
        }
    }
    // The range 41100 to 42100 holds 1001 ids, so row 1000 is the last one examined. Skipped
    // databases use up their row too.
    for (size_t i = 0; i < names.size() && kFirstDatabaseCommand + i <= kLastDatabaseCommand; ++i) {
        const CString& name = names[i];
        CString error;
        std::unique_ptr<CDatabase> own = DatabaseConnection(name, &error);
        // A PostgreSQL database that this login cannot open is left out without a message.
        if (m_postgres && !own)
            continue;
        CDatabase* connection = own ? own.get() : m_test.get();
        CString version, type;
        // A database without a readable "param" table, or with a blank version, is not offered.
        if (!ReadValue(connection,
                       CString("SELECT value FROM ") + DatabaseTable(name, "param", m_postgres) + " WHERE " +
                           ParamNameCondition("DATABASEVERSION"),
                       &version) ||
            version.IsBlank())
            continue;
        // A failed query excludes the database, but a missing or empty type does not.
        if (!ReadValue(connection,
                       CString("SELECT value FROM ") + DatabaseTable(name, "param", m_postgres) + " WHERE " +
                           ParamNameCondition("DATABASETYPE"),
                       &type) ||
            SameTextNoCase(type.GetText(), "branch_copy"))
            continue;
        // Skipped rows leave gaps: if rows 0 and 2 are accepted, their ids are 41100 and 41102, so
        // an id less 41100 is not an index into m_databases.
        const UINT id = kFirstDatabaseCommand + static_cast<UINT>(i);
        // Only the menu text is lowered: "Sales" with version "5.2" shows as "sales (5.2)", while
        // the name keeps its case.
        m_databases.push_back(DatabaseEntry{name.Lower() + " (" + version + ")", name, id});
        CGMenuItemSpec item;
        item.text = m_databases.back().text;
        item.id = static_cast<int>(id);
        m_databaseButton.MenuItems().AddItem(item);
    }
    // Closed first because FillUserList can show a message box of its own.
    wait.Close();
    FillUserList();
    return true;
}

void CLogin::OnRefreshUsers()
{
    // The typed login; only without one the root-only file's (none is built
    // in).
    const bool typed = !TypedValues(nullptr, nullptr).user.IsBlank();
    if (typed ? TestConnect() : TestConnect(m_defaultUser, m_defaultPassword))
        FillUserList();
}

void CLogin::OnRefreshConfigurations()
{
    // Reconnects each time, so the list comes from the server and login typed now, not from an
    // earlier connection.
    if (TestConnect())
        FillConfigurationList();
}

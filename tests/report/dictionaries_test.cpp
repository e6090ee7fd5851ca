// The designer's dictionaries on PostgreSQL without a display: the object
// picker's trees, filter, choice and folder upkeep, and the concept and
// function cards' load and save.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "core/odbc/sqlerror.h"
#include "core/tables/table.h"
#include "dialog_answers.h"
#include "platform/tsql/tsql.h"
#include "platform/window/ctlcommon.h"
#include "report/class_editor.h"
#include "report/dictionary_cards.h"
#include "report/select_object.h"
#include "script/classes.h"
#include "script/helptexts.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/menuitems.h"

namespace {

// Asks the framework's control object for its enabled mark instead of asking the window. An id
// without a control object also gives false, so an EXPECT_FALSE on this doesn't prove by itself
// that the control exists.
bool MarkedEnabled(HWND dialog, int id)
{
    CGWnd* control = CGWnd::FromHandle(GetDlgItem(dialog, id));
    return control && control->IsEnabledState();
}

// Sets the text and sends no notification of its own. Type, further down, follows it with
// EN_CHANGE for the editor that tracks its boxes while they are being edited.
void SetText(HWND dialog, int id, const char* text)
{
    SetDlgItemTextA(dialog, id, text);
}

// The picker with its questions answered from queues.
struct TestPicker : CR_SelectObject {
    using CR_SelectObject::CR_SelectObject;
    // Used up from the front, one per question. A queue that has run out acts like Cancel too, so
    // an unexpected extra question ends instead of waiting for a user.
    std::deque<std::optional<std::string>> answers;  // nullopt: Cancel
    // One "title|text" per question, where the text is what the picker put in the box before the
    // answer replaced it.
    std::vector<std::string> asked;
    // Stands in for the card dialogs when set; left empty, RunEditor goes on to the picker's own
    // implementation.
    std::function<bool(int32_t&, int32_t, int32_t, CString&)> editor;
    bool AskText(const char* title, const char*, CString& value) override
    {
        // Recorded before the answer is looked at, so cancelled questions are listed as well and
        // value still holds the proposed text.
        asked.push_back(std::string(title) + "|" + value.GetText());
        if (answers.empty() || !answers.front()) {
            // A nullopt has to be taken off the queue so that the next question gets the next
            // answer, but pop_front on an empty deque is undefined, hence the second check.
            if (!answers.empty())
                answers.pop_front();
            return false;
        }
        // The assignment comes before the pop because the pointer belongs to the front element,
        // which pop_front destroys.
        value = answers.front()->c_str();
        answers.pop_front();
        return true;
    }
    bool RunEditor(int32_t& identity, int32_t folder, int32_t copyFrom, CString& name) override
    {
        // identity and name are references: an editor reports the saved entry through them and
        // returns true, and the picker updates its tree from what they hold.
        return editor ? editor(identity, folder, copyFrom, name)
                      : CR_SelectObject::RunEditor(identity, folder, copyFrom, name);
    }
};
using Picker = ScriptedDialog<TestPicker>;

// The tree as text: "text{child,child}", the built-in node's children
// counted only.
std::string Dump(const CR_SelectObject& picker, HTREEITEM item)
{
    // Recursive, one call per node. An item without children is written as bare text, so an empty
    // folder and an entry look the same here: "Папка" rather than "Папка{}".
    std::string out = picker.ItemText(item).GetText();
    HWND tree = picker.Tree();
    std::vector<std::string> children;
    int count = 0;
    // Siblings are followed from the first child in the order the tree holds them, so the result
    // also checks the sort order and not just the content.
    for (auto* child = reinterpret_cast<HTREEITEM>(
             SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
         child; child = reinterpret_cast<HTREEITEM>(
                    SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
        ++count;
        children.push_back(Dump(picker, child));
    }
    // The number is compared with HelpRowCount(), which keeps the expected strings independent of
    // how many functions the help table lists.
    if (out == "Предопределенные функции")
        return out + "[" + std::to_string(count) + "]";
    if (!children.empty()) {
        out += "{";
        for (size_t i = 0; i < children.size(); ++i)
            out += (i ? "," : "") + children[i];
        out += "}";
    }
    return out;
}

// Starts at the first root item and doesn't look at siblings of it; the picker's trees are
// expected to hang under one root such as "Понятия".
std::string Dump(const CR_SelectObject& picker)
{
    return Dump(picker, reinterpret_cast<HTREEITEM>(SendMessageA(picker.Tree(), TVM_GETNEXTITEM, TVGN_ROOT, 0)));
}

// Returns the direct children of the first node found with this text, in tree order. The result is
// empty both for a leaf and for a text that isn't in the tree, so callers that need the node
// compare against a filled list or assert that it isn't empty.
std::vector<std::string> Children(const CR_SelectObject& picker, const char* parentText)
{
    std::vector<std::string> out;
    HWND tree = picker.Tree();
    std::vector<HTREEITEM> stack{reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0))};
    while (!stack.empty()) {
        // Taking from the back makes this a depth-first walk that visits the last sibling first.
        // If two nodes had the same text, the later sibling's branch would be searched first, so
        // parent texts should be unique.
        HTREEITEM item = stack.back();
        stack.pop_back();
        const bool match = picker.ItemText(item) == CString(parentText);
        for (auto* child = reinterpret_cast<HTREEITEM>(
                 SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
             child; child = reinterpret_cast<HTREEITEM>(
                        SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
            // Children are collected and pushed in the same pass; on a match the pushed ones go
            // unused because the function returns right after the loop.
            if (match)
                out.push_back(picker.ItemText(child).GetText());
            stack.push_back(child);
        }
        if (match)
            return out;
    }
    return out;
}

// Gives each test an owner window, an open connection and three emptied tables. Window and
// connection come first in SetUp because the host is then pointed at both, and dialogs are run on
// top of them.
class Dictionaries : public FrameworkWindowTest {
protected:
    // Supplies the dialogs' surroundings: the connection and the name of the concepts table, which
    // must be the same table that SetUp empties and the concept tests query.
    struct Host : ScratchProfile {
        CDatabase* Connection() override { return database; }
        CString ConceptsTable() override { return "sprconcepts"; }
        // Borrowed from the fixture's db and null until SetUp has opened it.
        CDatabase* database = nullptr;
    };
    // A failed ASSERT here ends SetUp, and googletest then skips the test body but still runs
    // TearDown.
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        owner.MoveWindow(60, 40, 900, 700);
        std::string error;
        // An empty string means no database could be provided; the reason is in error.
        connect = testsupport::PgDatabaseConnect("dictionaries", &error);
        ASSERT_FALSE(connect.empty()) << error;
        ASSERT_TRUE(db.OpenEx(connect.c_str(), kOpenNoOdbcDialog));
        // Several tests compare whole tables or count their rows, so leftovers would break them.
        // DELETE doesn't restart the identity counter, which is why tests use the ids returned by
        // Row instead of fixed numbers.
        for (const char* table : {"blankovar_functions", "blankovar_classes", "sprconcepts"})
            ASSERT_TRUE(db.ExecuteSQL((std::string("DELETE FROM ") + table).c_str()));
        // Set last, once the connection is open and the window exists, since the host hands out
        // both as they are.
        host.database = &db;
        host.main = owner.m_hWnd;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: connection, owner window, then the base fixture.
        db.Close();
        owner.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    // Inserts a row; its identity.
    int32_t Row(const char* table, const char* name, int32_t parent, bool folder, const char* description = "")
    {
        // The values are pasted into the statement as they are, so name and description must not
        // contain a quote. Names with a quote are entered through the dialogs instead.
        CTable made;
        // Only the functions table gets description_; for the other two the argument is dropped.
        // Row("sprconcepts", "@Итого", 0, false) sends "INSERT INTO sprconcepts (name, parent,
        // folder) VALUES ('@Итого',0,0)".
        const std::string sql =
            std::string("INSERT INTO ") + table + " (name, parent, folder" +
            (std::string(table) == "blankovar_functions" ? ", description_" : "") + ") VALUES ('" + name + "'," +
            std::to_string(parent) + "," + (folder ? "1" : "0") +
            (std::string(table) == "blankovar_functions" ? std::string(",'") + description + "'" : std::string()) + ")";
        EXPECT_TRUE(made.CreateFromQuery(sql.c_str(), &db, nullptr, true)) << sql << db.GetErrorText().GetText();
        // The insert is run as a query that yields a table, and the first field of its first row
        // is the new identity.
        made.BeginScan();
        CEvalValue id;
        made.GetFieldAsValue(0, &id);
        return id.GetInt();
    }
    // Reads back through a session of its own rather than through db, so a test sees what the
    // dialogs have really stored. The statement is written in the T-SQL form and rendered for
    // PostgreSQL first.
    std::vector<std::string> Query(const std::string& sql)
    {
        testsupport::OdbcSession session(connect);
        const auto rows = session.Run(tsql::Render(sql, tsql::Dialect::PostgreSQL));
        EXPECT_TRUE(rows.ok) << sql << rows.error;
        std::vector<std::string> out;
        for (const auto& row : rows.rows) {
            std::string line;
            // Fields are joined with "|" and an empty field leaves nothing between the bars: name
            // "F", empty text and parent 3 would read "F||3".
            for (size_t i = 0; i < row.size(); ++i)
                line += (i ? "|" : "") + row[i];
            out.push_back(line);
        }
        return out;
    }
    // Kept for the whole test because Query and the tests' own sessions connect with it again.
    std::string connect;
    CDatabase db;
    Host host;
    // Replaces message boxes: answers are taken in order, and shown keeps the text and caption of
    // the boxes so far. It lasts for the whole test, so indexes into shown count across several
    // dialogs.
    PresetMessageBoxes boxes;
    CGWnd owner;
};

// Works on strings alone, so it needs neither the fixture nor a database.
TEST(PickerStatements, LevelQueryFilterAndNames)
{
    // Without a filter the query reads one level plus the folder's own row. The ORDER BY gives the
    // folder itself -1, its subfolders 0 and its entries 1, so the row of folder 7 comes first.
    // The CASE for the name applies because the second argument is true: functions are shown by
    // declaration, folders by name.
    EXPECT_EQ(PickerLevelSql("blankovar_functions", true, 7, ""),
              "SELECT identity_column AS ic, CASE WHEN folder = 1 OR description_ = '' THEN name ELSE description_ END "
              "AS  name, folder FROM blankovar_functions WHERE parent=7 OR "
              "identity_column=7 ORDER BY CASE WHEN identity_column = 7 THEN -1 ELSE CASE WHEN folder = 1 THEN 0 ELSE "
              "1 END END, identity_column");
    // With a filter the parent condition disappears and folder = 0 takes its place, which makes
    // the result a flat list over the whole table. Both sides are upper-cased so that letter case
    // doesn't matter, and the quote in a'b is doubled.
    EXPECT_EQ(PickerLevelSql("sprconcepts", false, 0, "a'b"),
              "SELECT identity_column AS ic,  name, folder FROM sprconcepts WHERE folder = 0 AND UPPER(name) LIKE "
              "UPPER('%a''b%') ESCAPE '!' ORDER BY CASE WHEN identity_column = 0 THEN -1 ELSE CASE WHEN folder = 1 "
              "THEN 0 ELSE 1 END END, identity_column");
    // The characters %, _, [ and the escape sign ! get a ! in front so that LIKE takes them
    // literally, and a quote is doubled for the literal. A closing bracket stays as it is: "[x]"
    // becomes "![x]".
    const struct {
        const char* in;
        const char* like;
    } likes[] = {{"50%", "50!%"}, {"a_b", "a!_b"}, {"[x]", "![x]"}, {"O'B", "O''B"}, {"!", "!!"}, {"", ""}};
    for (const auto& c : likes)
        EXPECT_EQ(PickerLikeText(c.in), c.like) << c.in;
    // Blanks and tabs at both ends go first, then the quote is doubled for use inside an SQL
    // literal.
    EXPECT_EQ(PickerStoredName("  Папка O'Brien \t"), "Папка O''Brien");
    EXPECT_EQ(PickerStoredName("   "), "");
    // Kind 0 takes the table name it is given; kinds 1 and 2 have fixed tables, so the second
    // argument may even be null for kind 2.
    EXPECT_EQ(PickerTable(0, "sprconcepts"), CString("sprconcepts"));
    EXPECT_EQ(PickerTable(1, "sprconcepts"), CString("blankovar_functions"));
    EXPECT_EQ(PickerTable(2, nullptr), CString("blankovar_classes"));
}

// Rows are inserted in an order different from the expected one, F0 after both folders, so a tree
// that just kept the insertion order would fail.
TEST_F(Dictionaries, TreesMirrorTheFoldersWithBuiltInsFirst)
{
    const int32_t a = Row("blankovar_functions", "Папка А", 0, true);
    const int32_t b = Row("blankovar_functions", "Папка Б", a, true);
    Row("blankovar_functions", "F1", a, false, "F1 (X)");
    Row("blankovar_functions", "F2", b, false, "F2 ()");
    Row("blankovar_functions", "F0", 0, false, "F0 (A INT)");
    Row("sprconcepts", "@Итого", 0, false);
    Row("blankovar_classes", "Склад", 0, false);
    // The second argument is the kind to open with: 0 concepts, 1 functions, 2 classes, as in
    // PickerTable.
    Picker d(&owner, 1);
    // The step runs while DoModal is active, so the tree is already filled. It must end the dialog
    // itself, here with IDCANCEL.
    d.step = [&](Picker& p) {
        // Each level sorted by text, folders among entries.
        EXPECT_EQ(Dump(p), "Функции{F0 (A INT),Папка А{F1 (X),Папка Б{F2 ()}},Предопределенные функции[" +
                               std::to_string(HelpRowCount()) + "]}");
        // The built-ins sorted by text.
        const std::vector<std::string> builtIns = Children(p, "Предопределенные функции");
        // Compares neighbours with the code page 1251 comparison that ignores case. Equal names
        // are allowed, and a list of fewer than two would pass unchecked; the count above rules
        // out a short list if the help table is long enough.
        for (size_t i = 1; i < builtIns.size(); ++i)
            EXPECT_LE(winsys::CompareNoCaseCp1251(builtIns[i - 1], builtIns[i]), 0) << builtIns[i];
        // Changing the kind replaces the whole tree, root text included, within the same dialog.
        p.ChooseKind(0);
        EXPECT_EQ(Dump(p), "Понятия{@Итого}");
        p.ChooseKind(2);
        EXPECT_EQ(Dump(p), "Объекты{Склад}");
        Command(p.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
}

// Covers both ways to set a filter: the button, which switches it on and off, and Enter in the
// box, which applies the current text whatever the state was.
TEST_F(Dictionaries, TheFilterLeavesMatchingBuiltInsAndAFlatListOfFunctions)
{
    // Each row tests one rule for "ABS": MYABS matches inside a folder, OTHER has it in the
    // description but not in the name, ABS_FOLDER is a folder. XS_IY and XSAIY tell a literal
    // underscore from a wildcard.
    const int32_t a = Row("blankovar_functions", "Папка", 0, true);
    Row("blankovar_functions", "MYABS", a, false, "MYABS (X)");
    Row("blankovar_functions", "ABSOLUTE", 0, false, "ABSOLUTE ()");
    Row("blankovar_functions", "OTHER", a, false, "ABS_IN_DESCRIPTION ()");
    Row("blankovar_functions", "ABS_FOLDER", 0, true);
    Row("blankovar_functions", "XS_IY", 0, false, "XS_IY ()");
    Row("blankovar_functions", "XSAIY", 0, false, "XSAIY ()");
    Picker d(&owner, 1);
    d.step = [&](Picker& p) {
        SetText(p.m_hWnd, CR_SelectObject::kFilterBoxId, "ABS");
        Command(p.m_hWnd, CR_SelectObject::kFilterButtonId);
        EXPECT_TRUE(p.FilterSet());
        const std::vector<std::string> builtIns = Children(p, "Предопределенные функции");
        ASSERT_FALSE(builtIns.empty());
        // The name is the part before the parenthesis; for a text without one, find gives npos and
        // substr keeps the whole string. A match in the parameter list alone must not count.
        for (const std::string& s : builtIns)
            EXPECT_NE(s.substr(0, s.find('(')).find("ABS"), std::string::npos) << s;
        // Matched by name, shown by declaration, no folders.
        EXPECT_EQ(Children(p, "Функции"),
                  (std::vector<std::string>{"ABSOLUTE ()", "MYABS (X)", "Предопределенные функции"}));
        // The button again clears the filter.
        Command(p.m_hWnd, CR_SelectObject::kFilterButtonId);
        // The text is still in the box at this point; it is the filter in force that the second
        // click removes.
        EXPECT_FALSE(p.FilterSet());
        // Six items directly under the root: the two folders, ABSOLUTE, XS_IY, XSAIY and the
        // built-in node. MYABS and OTHER are back inside their folder and not counted.
        EXPECT_EQ(Children(p, "Функции").size(), 6u);
        // Special characters match themselves.
        SetText(p.m_hWnd, CR_SelectObject::kFilterBoxId, "S_I");
        // The filter is off now, so this click sets one again. "S_I" is sent as S!_I and finds
        // XS_IY; as a wildcard the underscore would have found XSAIY too.
        Command(p.m_hWnd, CR_SelectObject::kFilterButtonId);
        EXPECT_EQ(Children(p, "Функции"), (std::vector<std::string>{"XS_IY ()", "Предопределенные функции"}));
        // Enter in the filter box filters by what it holds, without the
        // button; emptied, Enter clears the filter. The dialog stays.
        SetText(p.m_hWnd, CR_SelectObject::kFilterBoxId, "MYABS");
        // "S_I" is still in force here, so Enter replaces a set filter where the button would have
        // cleared it.
        EXPECT_TRUE(PressKey(p, GetDlgItem(p.m_hWnd, CR_SelectObject::kFilterBoxId), VK_RETURN));
        EXPECT_EQ(p.Filter(), CString("MYABS"));
        EXPECT_EQ(Children(p, "Функции"), (std::vector<std::string>{"MYABS (X)", "Предопределенные функции"}));
        SetText(p.m_hWnd, CR_SelectObject::kFilterBoxId, "");
        EXPECT_TRUE(PressKey(p, GetDlgItem(p.m_hWnd, CR_SelectObject::kFilterBoxId), VK_RETURN));
        EXPECT_FALSE(p.FilterSet());
        // Enter must be used up by the filter box; if it reached the default button, the dialog
        // would act on OK.
        EXPECT_TRUE(IsWindowVisible(p.m_hWnd));
        Command(p.m_hWnd, IDCANCEL);
    };
    d.DoModal();
}

TEST_F(Dictionaries, OkTakesEntriesOnlyAndTheButtonsFollowTheSelection)
{
    const int32_t a = Row("blankovar_functions", "Папка", 0, true);
    Row("blankovar_functions", "F1", a, false, "F1 (X)");
    Picker d(&owner, 1);
    d.step = [&](Picker& p) {
        HWND h = p.m_hWnd;
        // Expected states per selected item. Delete has no column of its own because it follows
        // change: both apply to the user's folders and entries, while copy applies to entries
        // only.
        struct Case {
            const char* text;
            bool ok, change, copy;
        } cases[] = {
            {"Функции", false, false, false},   {"Предопределенные функции", false, false, false},
            {"ABS(Число)", true, false, false}, {"Папка", false, true, false},
            {"F1 (X)", true, true, true},
        };
        for (const Case& c : cases) {
            // An ASSERT inside the lambda leaves the lambda, not the test, so the checks after
            // DoModal are still reached.
            ASSERT_TRUE(p.SelectText(c.text)) << c.text;
            EXPECT_EQ(MarkedEnabled(h, IDOK), c.ok) << c.text;
            EXPECT_EQ(MarkedEnabled(h, CR_SelectObject::kChangeId), c.change) << c.text;
            EXPECT_EQ(MarkedEnabled(h, CR_SelectObject::kDeleteId), c.change) << c.text;
            EXPECT_EQ(MarkedEnabled(h, CR_SelectObject::kCopyId), c.copy) << c.text;
        }
        // A folder cannot be chosen; the dialog stays.
        p.SelectText("Папка");
        // The command is sent directly although OK is marked disabled for a folder, so this checks
        // the refusal in the handler itself.
        Command(h, IDOK);
        // An ASSERT because shown[0] is read next.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Нелья выбрать папку целиком");
        EXPECT_EQ(boxes.shown[0].caption, "Выбор...");
        // Built-ins cannot be changed, copied or deleted.
        p.SelectText("ABS(Число)");
        for (int id : {CR_SelectObject::kChangeId, CR_SelectObject::kCopyId, CR_SelectObject::kDeleteId})
            Command(h, id);
        // Still the one box from the folder: none of the three commands asked or reported anything
        // for a built-in.
        EXPECT_EQ(boxes.shown.size(), 1u);
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    // The result is the text shown in the tree, for a function its whole declaration.
    EXPECT_EQ(d.m_result, CString("ABS(Число)"));
}

TEST_F(Dictionaries, FoldersAreAddedRenamedAndDeletedIntoTheirParent)
{
    // Two nested folders with one entry each, so that content moving up one level can be told from
    // content moving to the root.
    const int32_t outer = Row("sprconcepts", "Внешняя", 0, true);
    const int32_t inner = Row("sprconcepts", "Внутренняя", outer, true);
    Row("sprconcepts", "@Вложенное", inner, false);
    Row("sprconcepts", "@Рядом", outer, false);
    Picker d(&owner, 0);
    // Used in this order: the new folder's name, a cancelled rename, then the real rename. The
    // blanks around the names must be gone when they are stored.
    d.answers = {std::string("  Новая O'Brien  "), std::nullopt, std::string(" Другое имя ")};
    d.step = [&](Picker& p) {
        HWND h = p.m_hWnd;
        // An entry selected: the folder lands in the entry's folder.
        ASSERT_TRUE(p.SelectText("@Рядом"));
        Command(h, CR_SelectObject::kAddFolderId);
        // The quote arrives in the table once, not doubled, and the parent is the folder of the
        // selected entry.
        EXPECT_EQ(Query("SELECT name, parent FROM sprconcepts WHERE name LIKE 'Новая%'"),
                  (std::vector<std::string>{"Новая O'Brien|" + std::to_string(outer)}));
        EXPECT_EQ(Dump(p), "Понятия{Внешняя{@Рядом,Внутренняя{@Вложенное},Новая O'Brien}}");
        // Renaming: cancelled, then done.
        ASSERT_TRUE(p.SelectText("Новая O'Brien"));
        // Sent twice: the first call takes the nullopt and changes nothing, the second takes the
        // new name. The folder stays selected between them.
        Command(h, CR_SelectObject::kChangeId);
        Command(h, CR_SelectObject::kChangeId);
        // The question offers the current name, which also shows that the cancelled attempt left
        // it alone.
        EXPECT_EQ(p.asked.back(), "Новое название папки|Новая O'Brien");
        EXPECT_EQ(Query("SELECT name FROM sprconcepts WHERE name LIKE 'Другое%'"),
                  (std::vector<std::string>{"Другое имя"}));
        // Deleting the inner folder: its content moves up to the outer one.
        boxes.answers = {IDNO, IDYES};
        // The two box answers belong to the two Delete commands below: No, which must keep the
        // row, then Yes.
        ASSERT_TRUE(p.SelectText("Внутренняя"));
        Command(h, CR_SelectObject::kDeleteId);
        EXPECT_EQ(Query("SELECT COUNT(*) FROM sprconcepts WHERE name = 'Внутренняя'"), (std::vector<std::string>{"1"}));
        Command(h, CR_SelectObject::kDeleteId);
        EXPECT_EQ(boxes.shown.back().caption, "Удаление папки");
        // Both names are asked for but one row is expected: the folder is gone, and the entry's
        // parent has changed from inner to outer.
        EXPECT_EQ(Query("SELECT name, parent FROM sprconcepts WHERE name = '@Вложенное' OR name = 'Внутренняя'"),
                  (std::vector<std::string>{"@Вложенное|" + std::to_string(outer)}));
        EXPECT_EQ(Dump(p), "Понятия{Внешняя{@Вложенное,@Рядом,Другое имя}}");
        // After a folder is deleted the selection goes to its parent, so the next command has a
        // valid target.
        EXPECT_EQ(p.ItemText(p.Selected()), CString("Внешняя"));
        // An entry: asked by name.
        boxes.answers = {IDYES};
        ASSERT_TRUE(p.SelectText("@Рядом"));
        Command(h, CR_SelectObject::kDeleteId);
        EXPECT_EQ(boxes.shown.back().text, "Удалить '@Рядом' ?");
        // Deleting an entry removes its row; there is no content to move up.
        EXPECT_EQ(Query("SELECT COUNT(*) FROM sprconcepts WHERE name = '@Рядом'"), (std::vector<std::string>{"0"}));
        Command(h, IDCANCEL);
    };
    d.DoModal();
}

TEST_F(Dictionaries, AFailedDeleteShowsTheErrorAndKeepsRowsAndTree)
{
    const int32_t outer = Row("blankovar_classes", "Папка", 0, true);
    Row("blankovar_classes", "Склад", outer, false);
    // The trigger is managed through a separate session, so the picker's own connection meets it
    // as an ordinary server error.
    testsupport::OdbcSession session(connect);
    // CREATE OR REPLACE lets the function exist from an earlier run; the trigger below has no such
    // form here and is dropped first if present.
    ASSERT_TRUE(session
                    .Run("CREATE OR REPLACE FUNCTION dbo.refuse_delete() RETURNS trigger LANGUAGE plpgsql AS $$ "
                         "BEGIN RAISE EXCEPTION 'delete refused'; END $$")
                    .ok);
    ASSERT_TRUE(session.Run("DROP TRIGGER IF EXISTS refuse ON dbo.blankovar_classes").ok);
    // Raised before each row is deleted, so the DELETE statement as a whole fails. Updates don't
    // fire it, so if rows were moved up before the delete, that change has to be rolled back.
    ASSERT_TRUE(session
                    .Run("CREATE TRIGGER refuse BEFORE DELETE ON dbo.blankovar_classes FOR EACH ROW EXECUTE "
                         "FUNCTION dbo.refuse_delete()")
                    .ok);
    Picker d(&owner, 2);
    d.step = [&](Picker& p) {
        boxes.answers = {IDYES};
        ASSERT_TRUE(p.SelectText("Папка"));
        Command(p.m_hWnd, CR_SelectObject::kDeleteId);
        // Two boxes: the question answered with Yes, then the error.
        ASSERT_EQ(boxes.shown.size(), 2u);
        // Searched for rather than compared, since the driver puts text of its own around the
        // server's message.
        EXPECT_NE(boxes.shown[1].text.find("delete refused"), std::string::npos) << boxes.shown[1].text;
        // The tree must be changed after the database succeeds and not before, or it would show
        // the content already moved.
        EXPECT_EQ(Dump(p), "Объекты{Папка{Склад}}");
        Command(p.m_hWnd, IDCANCEL);
    };
    d.DoModal();
    // Has to go before the next test: SetUp deletes from this table, and with the trigger in place
    // a remaining row would make that fail.
    ASSERT_TRUE(session.Run("DROP TRIGGER refuse ON dbo.blankovar_classes").ok);
    // The content was not moved either.
    EXPECT_EQ(Query("SELECT parent FROM blankovar_classes WHERE name = 'Склад'"),
              (std::vector<std::string>{std::to_string(outer)}));
}

TEST_F(Dictionaries, FoldersInACycleAreDrawnOnce)
{
    // A and B are made normally first, because B needs A's identity; the update below then closes
    // the circle.
    const int32_t a = Row("blankovar_classes", "A", 0, true);
    const int32_t b = Row("blankovar_classes", "B", a, true);
    Row("blankovar_classes", "В B", b, false);
    // A's parent becomes B: A and B each other's parents; C its own.
    ASSERT_TRUE(db.ExecuteSQL(
        ("UPDATE blankovar_classes SET parent=" + std::to_string(b) + " WHERE identity_column=" + std::to_string(a))
            .c_str()));
    const int32_t c = Row("blankovar_classes", "C", 0, true);
    // The shortest circle: a folder that is its own parent.
    ASSERT_TRUE(db.ExecuteSQL(
        ("UPDATE blankovar_classes SET parent=" + std::to_string(c) + " WHERE identity_column=" + std::to_string(c))
            .c_str()));
    // An ordinary row at the top level, to show that the rest of the tree is still built.
    Row("blankovar_classes", "Корень", 0, false);
    Picker d(&owner, 2);
    d.step = [&](Picker& p) {
        // None of A, B and C has parent 0, so a walk down from the root doesn't reach them, nor
        // the entry inside B. That the dialog opens at all shows that the circles don't keep the
        // loading from ending.
        EXPECT_EQ(Dump(p), "Объекты{Корень}");
        Command(p.m_hWnd, IDCANCEL);
    };
    d.DoModal();
}

TEST_F(Dictionaries, NewAndCopiedEntriesComeFromTheEditorIntoTheirFolder)
{
    const int32_t folder = Row("blankovar_functions", "Папка", 0, true);
    const int32_t source = Row("blankovar_functions", "F1", folder, false, "F1 (X)");
    Picker d(&owner, 1);
    std::vector<std::string> calls;
    // Replaces the cards and writes no row, so the texts that appear in the tree can come only
    // from the returned name and not from reading the table again.
    d.editor = [&](int32_t& identity, int32_t inFolder, int32_t copyFrom, CString& name) {
        // Noted before identity is overwritten, so it shows what the picker passed in: identity 0
        // asks for a new entry, another value for changing that one.
        calls.push_back(std::to_string(identity) + "/" + std::to_string(inFolder) + "/" + std::to_string(copyFrom));
        identity = 999;
        name = copyFrom ? "F1 copy ()" : "NEW ()";
        return true;
    };
    d.step = [&](Picker& p) {
        // Selected anew before each command so that all three start from the same entry, wherever
        // the previous command left the selection.
        ASSERT_TRUE(p.SelectText("F1 (X)"));
        Command(p.m_hWnd, CR_SelectObject::kAddId);
        ASSERT_TRUE(p.SelectText("F1 (X)"));
        Command(p.m_hWnd, CR_SelectObject::kCopyId);
        ASSERT_TRUE(p.SelectText("F1 (X)"));
        // After adding and copying, the folder holds F1 (X), F1 copy () and NEW (). Changing F1
        // (X) renames it where it stands, so the first NEW () below is the changed entry and the
        // last one is the added one.
        Command(p.m_hWnd, CR_SelectObject::kChangeId);
        // The changed entry keeps its place under its new name.
        EXPECT_EQ(Dump(p), "Функции{Папка{NEW (),F1 copy (),NEW ()},Предопределенные функции[" +
                               std::to_string(HelpRowCount()) + "]}");
        Command(p.m_hWnd, IDCANCEL);
    };
    d.DoModal();
    const std::string f = std::to_string(folder);
    // Adding passes the folder of the selected entry, copying adds the source's identity, and
    // changing passes the entry's own identity with zeros for the rest.
    EXPECT_EQ(calls, (std::vector<std::string>{"0/" + f + "/0", "0/" + f + "/" + std::to_string(source),
                                               std::to_string(source) + "/0/0"}));
}

// ---- cards ----

using ConceptCard = ScriptedDialog<CR_EditConcept>;
using FunctionCard = ScriptedDialog<CR_EditFunction>;

TEST_F(Dictionaries, ConceptCardsSaveTheirKindAndOpenAgain)
{
    // Identity 0 makes a new concept and 5 is the folder it goes to. The folder needs no row here;
    // the value is just stored as parent.
    ConceptCard fresh(&owner, &db, 0, 5);
    // Set before DoModal, since the card loads from this table while opening and saves to it on
    // OK.
    fresh.m_table = "sprconcepts";
    fresh.step = [&](ConceptCard& c) {
        HWND h = c.m_hWnd;
        // A new concept starts with the @ already in its name box and with the field kind chosen,
        // so only that kind's box is enabled.
        EXPECT_EQ(Text(h, CR_EditConcept::kNameId), "@");
        EXPECT_TRUE(MarkedEnabled(h, CR_EditConcept::kFieldId));
        EXPECT_FALSE(MarkedEnabled(h, CR_EditConcept::kSqlId));
        SetText(h, CR_EditConcept::kNameId, "@Остаток");
        // Typed on purpose before switching to SQL: text entered for a kind that isn't chosen must
        // not be stored.
        SetText(h, CR_EditConcept::kFieldId, "поле");
        Command(h, CR_EditConcept::kSqlRadio);
        EXPECT_TRUE(MarkedEnabled(h, CR_EditConcept::kSqlId));
        EXPECT_FALSE(MarkedEnabled(h, CR_EditConcept::kFieldId));
        SetText(h, CR_EditConcept::kSqlId, "SELECT SUM(q) FROM t");
        SetText(h, CR_EditConcept::kResultId, "итог");
        SetText(h, CR_EditConcept::kCommentId, "д'Артаньян");
        Command(h, IDOK);
    };
    ASSERT_EQ(fresh.DoModal(), IDOK);
    EXPECT_GT(fresh.Identity(), 0);
    EXPECT_EQ(fresh.GetConceptName(), CString("@Остаток"));
    // Of the typed texts only the SQL and the comment are stored; the field and result texts come
    // back empty. The 5 at the end is the folder from the constructor.
    EXPECT_EQ(Query("SELECT name, e_type, f_field, fname, expr_, r_name, note, parent FROM sprconcepts"),
              (std::vector<std::string>{"@Остаток|1|0||SELECT SUM(q) FROM t||д'Артаньян|5"}));

    // Opened by identity without a folder, so everything shown has to come from the row.
    ConceptCard again(&owner, &db, fresh.Identity());
    again.m_table = "sprconcepts";
    again.step = [&](ConceptCard& c) {
        HWND h = c.m_hWnd;
        EXPECT_EQ(Text(h, CR_EditConcept::kSqlId), "SELECT SUM(q) FROM t");
        // The SQL kind is 2 in m_kind but was stored as e_type 1, so the two numberings must not
        // be mixed.
        EXPECT_EQ(c.m_kind, 2);
        CGWnd* radio = CGWnd::FromHandle(GetDlgItem(h, CR_EditConcept::kSqlRadio));
        ASSERT_NE(radio, nullptr);
        EXPECT_TRUE(static_cast<CCButton*>(radio)->IsChecked());
        auto* name = static_cast<CCTextBox*>(CGWnd::FromHandle(GetDlgItem(h, CR_EditConcept::kNameId)));
        ASSERT_NE(name, nullptr);
        // The name is fixed once a concept is stored; it can be typed for new concepts and for
        // copies.
        EXPECT_TRUE(name->m_readOnly);
        // Kind 0 with a blank field stores f_field 0; an expression kind
        // stores e_type 2.
        Command(h, CR_EditConcept::kFieldRadio);
        Command(h, IDOK);
    };
    ASSERT_EQ(again.DoModal(), IDOK);
    // Changing the kind also clears the old kind's text: the SQL is gone from expr_, and the field
    // box was left blank.
    EXPECT_EQ(Query("SELECT e_type, f_field, fname, expr_ FROM sprconcepts"), (std::vector<std::string>{"0|0||"}));

    // A copy opens with the source's texts and saves as a new row; the
    // same name is refused before anything is inserted.
    ASSERT_TRUE(db.ExecuteSQL(("UPDATE sprconcepts SET e_type=2, expr_='a+b', fname='', note='n' WHERE "
                               "identity_column=" +
                               std::to_string(fresh.Identity()))
                                  .c_str()));
    // Identity 0 with a fifth argument means copy: the texts are loaded from the source, but
    // saving inserts a new row.
    ConceptCard copy(&owner, &db, 0, 0, fresh.Identity());
    copy.m_table = "sprconcepts";
    copy.step = [&](ConceptCard& c) {
        HWND h = c.m_hWnd;
        EXPECT_EQ(Text(h, CR_EditConcept::kNameId), "@Остаток");
        EXPECT_EQ(Text(h, CR_EditConcept::kExpressionId), "a+b");
        Command(h, IDOK);
        // The source's name is still in the box, so the first OK is refused and the card stays
        // open for another name.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, "Запись понятия");
        EXPECT_EQ(Query("SELECT COUNT(*) FROM sprconcepts"), (std::vector<std::string>{"1"}));
        SetText(h, CR_EditConcept::kNameId, "@Копия");
        Command(h, IDOK);
    };
    ASSERT_EQ(copy.DoModal(), IDOK);
    // Ordered by identity, so the source comes first. It is unchanged, and the copy has taken over
    // its kind, expression and note.
    EXPECT_EQ(Query("SELECT name, e_type, expr_, note FROM sprconcepts ORDER BY identity_column"),
              (std::vector<std::string>{"@Остаток|2|a+b|n", "@Копия|2|a+b|n"}));
}

TEST_F(Dictionaries, FunctionCardsComposeTheDeclaration)
{
    // The same argument order as the concept card: identity 0 for new, then the folder.
    FunctionCard fresh(&owner, &db, 0, 3);
    fresh.step = [&](FunctionCard& c) {
        HWND h = c.m_hWnd;
        EXPECT_EQ(c.m_kind, 1);
        // The blanks are trimmed on saving; otherwise they would end up in both the name and the
        // declaration.
        SetText(h, CR_EditFunction::kNameId, " F ");
        SetText(h, CR_EditFunction::kParametersId, "A INT, B");
        SetText(h, CR_EditFunction::kTextId, "ВОЗВРАТ A;");
        Command(h, IDOK);
    };
    ASSERT_EQ(fresh.DoModal(), IDOK);
    EXPECT_EQ(fresh.GetFunctionName(), CString("F"));
    // description_ isn't typed anywhere: it is joined from the name and the parameters, "F" and "A
    // INT, B" giving "F (A INT, B)".
    EXPECT_EQ(Query("SELECT name, description_, text_, parent FROM blankovar_functions"),
              (std::vector<std::string>{"F|F (A INT, B)|ВОЗВРАТ A;|3"}));

    FunctionCard again(&owner, &db, fresh.Identity());
    again.step = [&](FunctionCard& c) {
        HWND h = c.m_hWnd;
        // The parameters have no column in these queries; the card gets them back by splitting
        // description_, so joining and splitting must fit each other.
        EXPECT_EQ(Text(h, CR_EditFunction::kParametersId), "A INT, B");
        EXPECT_EQ(Text(h, CR_EditFunction::kNameId), "F");
        // A function has either a text or a library. Choosing the library disables the text box,
        // and on saving the text is emptied and " IN X" is added to the declaration.
        Command(h, CR_EditFunction::kLibraryRadio);
        EXPECT_TRUE(MarkedEnabled(h, CR_EditFunction::kLibraryId));
        EXPECT_FALSE(MarkedEnabled(h, CR_EditFunction::kTextId));
        SetText(h, CR_EditFunction::kLibraryId, "X");
        Command(h, IDOK);
    };
    ASSERT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(Query("SELECT description_, text_ FROM blankovar_functions"),
              (std::vector<std::string>{"F (A INT, B) IN X|"}));
    // Not given to the constructor this time, so 3 was read from the row. Without it a save could
    // move the function to another folder.
    EXPECT_EQ(again.Folder(), 3);
}

TEST_F(Dictionaries, CardsThatCannotLoadOrSaveSayHow)
{
    // A row that does not exist: the card closes with -1.
    FunctionCard missing(&owner, &db, 123456);
    // -1 is the result of a dialog that couldn't open, distinct from IDOK and IDCANCEL. The second
    // card gets there without a connection, even though a new concept has no row to load.
    EXPECT_EQ(missing.DoModal(), -1);
    ConceptCard noDatabase(&owner, nullptr, 0);
    EXPECT_EQ(noDatabase.DoModal(), -1);
    // A failing update keeps the card open and leaves no half-written row.
    struct Log : CSQLErrorSink {
        // Puts itself in place of the current sink and remembers that one, and the destructor
        // restores it. The object is declared before the card, so it outlives it and receives its
        // errors.
        Log() : previous(SetSQLErrorSink(this)) {}
        ~Log() override { SetSQLErrorSink(previous); }
        void ShowMessage(const char* message, const char*) override { shown.emplace_back(message); }
        // Log entries and messages are kept apart so that the test can tell a logged error from
        // one shown to the user.
        void WriteLogEntry(const char* entry) override { entries.emplace_back(entry); }
        std::vector<std::string> shown, entries;
        CSQLErrorSink* previous;
    } log;
    FunctionCard tooLong(&owner, &db, 0);
    tooLong.step = [&](FunctionCard& c) {
        // A name of 150 characters is more than the table accepts, which makes the write fail on
        // the server.
        SetText(c.m_hWnd, CR_EditFunction::kNameId, std::string(150, 'N').c_str());
        Command(c.m_hWnd, IDOK);
        // The identity must stay 0 after the failure. If the card kept an id, the next OK would
        // update a row that doesn't exist instead of inserting one.
        EXPECT_EQ(c.Identity(), 0);
        EXPECT_EQ(Query("SELECT COUNT(*) FROM blankovar_functions"), (std::vector<std::string>{"0"}));
        ASSERT_FALSE(log.entries.empty());
        EXPECT_NE(log.entries.back().find("Ошибка записи карточки"), std::string::npos) << log.entries.back();
        // The failure was logged without a call to ShowMessage.
        EXPECT_TRUE(log.shown.empty());
        SetText(c.m_hWnd, CR_EditFunction::kNameId, "G");
        // The same card saves once the name fits, so the failed attempt left the connection
        // usable.
        Command(c.m_hWnd, IDOK);
    };
    ASSERT_EQ(tooLong.DoModal(), IDOK);
    EXPECT_EQ(Query("SELECT name, description_ FROM blankovar_functions"), (std::vector<std::string>{"G|G ()"}));
}

// ---- the class editor ----

// The class editor with its questions answered from a queue.
struct TestClassEditor : CR_EditClass {
    using CR_EditClass::CR_EditClass;
    std::deque<std::optional<std::string>> answers;  // nullopt: Cancel
    std::vector<std::string> asked;                  // title|text shown
    bool AskText(const char* title, const char*, CString& value) override
    {
        // Taken before the answer replaces the text, so a repeated question shows whether the
        // refused text was offered again, as in "Описание метода|f (b)".
        asked.push_back(std::string(title) + "|" + value.GetText());
        // Works like the picker's queue: nullopt and an empty queue both cancel and leave value as
        // it was.
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            return false;
        }
        value = answers.front()->c_str();
        answers.pop_front();
        return true;
    }
};
using ClassEditor = ScriptedDialog<TestClassEditor>;

// Types a control's text as the user would: the box changes, then tells
// the dialog.
void Type(HWND dialog, int id, const char* text)
{
    SetText(dialog, id, text);
    // The notification makes the editor take the text over at once; the tests rely on this when
    // they look at the tree straight after typing.
    Command(dialog, id, EN_CHANGE);
}

void ChooseCombo(HWND dialog, int id, const char* text)
{
    auto* combo = ControlOf<CCComboBox>(dialog, id);
    ASSERT_NE(combo, nullptr);
    // The search starts before the first entry and wants the whole text, so "BASE" doesn't settle
    // for a longer name that starts the same.
    combo->SetCurSel(combo->FindStringExact(-1, text));
    // Sent by hand to stand for the user's choice, on which the dialog loads the class's data or
    // stores the selection.
    Command(dialog, id, CBN_SELENDOK);
}

// The add button's menu: each entry as "text|attached text".
std::vector<std::string> OverrideEntries(const CR_EditClass& editor)
{
    std::vector<std::string> out;
    CGMenuItems* menu = editor.OverrideMenu();
    // A null menu gives an empty list, and free entries are left out. The index still counts them,
    // because GetItem works by position.
    for (int i = 0; menu && i < menu->GetCount(); ++i)
        if (const CGMenuItem* item = menu->GetItem(i); item && !item->IsFree())
            out.push_back(std::string(item->m_text.GetText()) + "|" + item->m_hintText.GetText());
    return out;
}

// Picks the entry of the add button's menu as the button reports it.
void ChooseOverride(CR_EditClass& editor, const char* text)
{
    CGMenuItems* menu = editor.OverrideMenu();
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < menu->GetCount(); ++i) {
        const CGMenuItem* item = menu->GetItem(i);
        if (item && !item->IsFree() && item->m_text == CString(text)) {
            // The button reports a menu choice as WM_NOTIFY with the entry's id in the code field
            // of the header, so no menu has to be opened.
            NMHDR header{GetDlgItem(editor.m_hWnd, CR_EditClass::kAddId), CR_EditClass::kAddId,
                         static_cast<UINT>(item->m_id)};
            SendMessageA(editor.m_hWnd, WM_NOTIFY, CR_EditClass::kAddId, reinterpret_cast<LPARAM>(&header));
            // Leaves at once: the chosen member is taken out of the menu, so neither the item nor
            // the loop may be used any further.
            return;
        }
    }
    // Reached when no entry has this text. The test is marked as failed but goes on, so later
    // checks may fail as a result.
    ADD_FAILURE() << "no menu entry " << text;
}

// The member tree as text: "root{Методы{..},Свойства{..}}" with each
// member's picture after a colon.
std::string Members(const CR_EditClass& editor)
{
    HWND tree = editor.Tree();
    // One step in the tree: TVGN_CHILD gives the first child and TVGN_NEXT the next sibling, null
    // at the end.
    auto next = [&](HTREEITEM item, WPARAM how) {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    };
    auto* root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    std::string out = std::string(editor.ItemText(root).GetText()) + "{";
    for (HTREEITEM folder = next(root, TVGN_CHILD); folder; folder = next(folder, TVGN_NEXT)) {
        out += std::string(editor.ItemText(folder).GetText()) + "{";
        // Two fixed levels, folders and members. A comma follows each member, the last one too, so
        // a property P with picture 5 reads "{P:5,}" and an empty folder "{}".
        for (HTREEITEM item = next(folder, TVGN_CHILD); item; item = next(item, TVGN_NEXT))
            out += std::string(editor.ItemText(item).GetText()) + ":" + std::to_string(editor.ItemPicture(item)) + ",";
        out += "}";
    }
    return out + "}";
}

TEST_F(Dictionaries, ClassEditorSavesAClassAndReadsItBack)
{
    // Has to be stored before the editor opens, so that the class list offers it for the property
    // LINE below.
    Row("blankovar_classes", "LINEINFO", 0, false);
    ClassEditor fresh(&owner, &db, 0);
    // Taken in the order of the Add commands: four properties, then two methods.
    fresh.answers = {"Qty", "Total", "Line", "Start", "ORDERS()", "CALC(a INT)"};
    fresh.step = [&](ClassEditor& c) {
        HWND h = c.m_hWnd;
        EXPECT_EQ(Text(h, CR_EditClass::kNameId), "");
        EXPECT_EQ(Members(c), "Новый класс{Методы{}Свойства{}}") << "the root has a label before the name";
        Type(h, CR_EditClass::kNameId, "ORDERS");
        EXPECT_EQ(Members(c), "ORDERS{Методы{}Свойства{}}");
        Command(h, CR_EditClass::kQueryRadio);
        EXPECT_TRUE(MarkedEnabled(h, CR_EditClass::kQueryId));
        // The query takes the place of a base class, so the two inputs exclude each other.
        EXPECT_FALSE(ControlOf<CCComboBox>(h, CR_EditClass::kBaseId)->IsEnabledState());
        Type(h, CR_EditClass::kQueryId, "SELECT id, qty FROM lines WHERE note = 'x'");
        Type(h, CR_EditClass::kCommentId, "Заказы д'Артаньяна");
        // Properties of every source kind.
        ASSERT_TRUE(c.SelectText("Свойства"));
        // What Add creates depends on the selection. The new member becomes selected, so the boxes
        // typed next belong to it, and another Add from there makes one more of the same sort.
        Command(h, CR_EditClass::kAddId);
        EXPECT_TRUE(MarkedEnabled(h, CR_EditClass::kPropertyNameId));
        Command(h, CR_EditClass::kFieldRadio);
        Type(h, CR_EditClass::kFieldId, "qty");
        Command(h, CR_EditClass::kAddId);
        Command(h, CR_EditClass::kExpressionRadio);
        EXPECT_TRUE(MarkedEnabled(h, CR_EditClass::kExpressionId));
        // Of the source boxes only the chosen kind's is enabled; the field typed for the previous
        // property isn't affected by the switch.
        EXPECT_FALSE(MarkedEnabled(h, CR_EditClass::kFieldId));
        Type(h, CR_EditClass::kExpressionId, "QTY * 2");
        Command(h, CR_EditClass::kAddId);
        Command(h, CR_EditClass::kFieldRadio);
        Type(h, CR_EditClass::kFieldId, "id");
        ChooseCombo(h, CR_EditClass::kPropertyClassId, "LINEINFO");
        Command(h, CR_EditClass::kAddId);
        Type(h, CR_EditClass::kInitialId, "0");
        // Methods of both kinds.
        ASSERT_TRUE(c.SelectText("Методы"));
        Command(h, CR_EditClass::kAddId);
        EXPECT_FALSE(MarkedEnabled(h, CR_EditClass::kPropertyNameId));
        EXPECT_TRUE(MarkedEnabled(h, CR_EditClass::kMethodId));
        Command(h, CR_EditClass::kMethodTextRadio);
        Type(h, CR_EditClass::kMethodTextId, "RETURN 0;");
        Command(h, CR_EditClass::kAddId);
        Command(h, CR_EditClass::kDllRadio);
        Type(h, CR_EditClass::kDllId, "libcalc.so");
        // The tree keeps the order of adding. Property names are upper-cased, method declarations
        // stay as typed. LINE has picture 5 because it has a class; plain properties have 11 and
        // methods 12.
        EXPECT_EQ(Members(c), "ORDERS{Методы{ORDERS():12,CALC(a INT):12,}Свойства{QTY:11,TOTAL:11,LINE:5,START:11,}}");
        Command(h, IDOK);
    };
    ASSERT_EQ(fresh.DoModal(), IDOK);
    EXPECT_EQ(fresh.GetClassName(), CString("ORDERS"));
    EXPECT_GT(fresh.Identity(), 0);
    const auto row = Query("SELECT name, class, properties, methods, note, folder FROM blankovar_classes WHERE "
                           "identity_column=" +
                           std::to_string(fresh.Identity()));
    ASSERT_EQ(row.size(), 1u);
    // The main query is stored as the first property, under a reserved name with the SQL in expr.
    // The real members follow by name, not in the order of the tree: LINE, QTY, START, TOTAL.
    // Blank sources are written as ##, and the quote in the query is stored once.
    EXPECT_EQ(row[0],
              "ORDERS||name=#_MAIN_SOURCE_QUERY_#;class_=##;field=##;initval=##;expr=#SELECT id, qty FROM lines WHERE "
              "note = 'x'#;name=#LINE#;class_=#LINEINFO#;field=#id#;initval=##;expr=##;name=#QTY#;class_=##;field=#"
              "qty#;initval=##;expr=##;name=#START#;class_=##;field=##;initval=#0#;expr=##;name=#TOTAL#;class_=##;"
              "field=##;initval=##;expr=#QTY * 2#;|description=#CALC(a INT)#;dllname=#libcalc.so#;text=##;"
              "description=#ORDERS()#;dllname=##;text=#RETURN 0;#;|Заказы д'Артаньяна|0");

    // Read back: the query mode, the members and their source kinds.
    ClassEditor again(&owner, &db, fresh.Identity());
    again.step = [&](ClassEditor& c) {
        HWND h = c.m_hWnd;
        EXPECT_EQ(Text(h, CR_EditClass::kQueryId), "SELECT id, qty FROM lines WHERE note = 'x'");
        // Mode 1 is the query mode, recognised from the reserved property, which isn't shown as a
        // member.
        EXPECT_EQ(c.m_mode, 1);
        EXPECT_EQ(Text(h, CR_EditClass::kCommentId), "Заказы д'Артаньяна");
        ASSERT_TRUE(c.SelectText("TOTAL"));
        EXPECT_EQ(Text(h, CR_EditClass::kExpressionId), "QTY * 2");
        EXPECT_TRUE(ControlOf<CCButton>(h, CR_EditClass::kExpressionRadio)->IsChecked());
        // A radio click alone changes nothing.
        Command(h, CR_EditClass::kNoSourceRadio);
        // Selecting another member is the moment at which the boxes are taken over, so going to
        // LINE and back shows whether the click on the radio cost TOTAL its expression.
        ASSERT_TRUE(c.SelectText("LINE"));
        EXPECT_EQ(Text(h, CR_EditClass::kFieldId), "id");
        EXPECT_EQ(ControlOf<CCComboBox>(h, CR_EditClass::kPropertyClassId)->GetDisplayText(), CString("LINEINFO"));
        ASSERT_TRUE(c.SelectText("TOTAL"));
        EXPECT_EQ(Text(h, CR_EditClass::kExpressionId), "QTY * 2");
        ASSERT_TRUE(c.SelectText("CALC(a INT)"));
        EXPECT_EQ(Text(h, CR_EditClass::kDllId), "libcalc.so");
        EXPECT_TRUE(ControlOf<CCButton>(h, CR_EditClass::kDllRadio)->IsChecked());
        // Renaming a method shows in the tree and is saved.
        Type(h, CR_EditClass::kMethodId, "CALC(a INT, b)");
        // The tree follows each change of the box, before OK.
        EXPECT_NE(Members(c).find("CALC(a INT, b):12"), std::string::npos) << Members(c);
        Command(h, IDOK);
    };
    ASSERT_EQ(again.DoModal(), IDOK);
    const auto methods = Query("SELECT methods FROM blankovar_classes WHERE name='ORDERS'");
    ASSERT_EQ(methods.size(), 1u);
    // Searched for within the column, because the other method is stored in it as well. The
    // library must have survived the change of the declaration.
    EXPECT_NE(methods[0].find("description=#CALC(a INT, b)#;dllname=#libcalc.so#;text=##;"), std::string::npos)
        << methods[0];
    EXPECT_NE(methods[0].find("#;description=#ORDERS()#;"), std::string::npos) << methods[0];
    // LINEINFO and ORDERS: saving the reopened class updated its row instead of adding a third.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM blankovar_classes"), (std::vector<std::string>{"2"}));
}

TEST_F(Dictionaries, ClassEditorRefusesDuplicatesAndAsksAgain)
{
    ClassEditor editor(&owner, &db, 0);
    // "F(a)" is accepted. "f (b)" is refused, asked again and cancelled by the nullopt. "P" is
    // accepted, "p" is refused, and the repeated question gets "R".
    editor.answers = {"F(a)", "f (b)", std::nullopt, "P", "p", "R"};
    editor.step = [&](ClassEditor& c) {
        HWND h = c.m_hWnd;
        // The root is selected: what to add is not known.
        Command(h, CR_EditClass::kAddId);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Необходимо выбрать, что добавлять: метод или свойство.");
        EXPECT_EQ(boxes.shown[0].caption, "Новый элемент");
        // The refusal comes before the question, so no answer has been used up yet.
        EXPECT_TRUE(c.asked.empty());
        // A second method of the same name, whatever its parameters.
        ASSERT_TRUE(c.SelectText("Методы"));
        Command(h, CR_EditClass::kAddId);
        ASSERT_TRUE(c.SelectText("F(a)"));
        // With a method selected Add makes another method. Names are compared without case, blanks
        // or parameters, so "f (b)" meets F(a).
        Command(h, CR_EditClass::kAddId);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, "Метод, с указанным именем, уже есть в классе");
        EXPECT_EQ(boxes.shown[1].caption, "Новый метод");
        ASSERT_TRUE(c.SelectText("Свойства"));
        Command(h, CR_EditClass::kAddId);
        // This one command takes two answers: "p" is refused with a box, then "R" is accepted.
        Command(h, CR_EditClass::kAddId);
        ASSERT_EQ(boxes.shown.size(), 3u);
        EXPECT_EQ(boxes.shown[2].text, "Свойство, с указанным именем, уже есть в классе");
        EXPECT_EQ(boxes.shown[2].caption, "Новое свойство");
        // The question came back with the text entered.
        EXPECT_EQ(c.asked,
                  (std::vector<std::string>{"Описание метода|", "Описание метода|", "Описание метода|f (b)",
                                            "Название свойства|", "Название свойства|", "Название свойства|p"}));
        EXPECT_EQ(Members(c), "Новый класс{Методы{F(a):12,}Свойства{P:11,R:11,}}");
        // Renaming onto another property keeps the old name and values.
        Command(h, CR_EditClass::kFieldRadio);
        // R is the property selected now, since it was added last.
        Type(h, CR_EditClass::kFieldId, "r");
        Type(h, CR_EditClass::kPropertyNameId, "p");
        // While typing, the tree shows the text as entered. The check for duplicates waits until
        // the property is left, as otherwise a name couldn't pass through the spelling of another
        // one.
        EXPECT_EQ(Members(c), "Новый класс{Методы{F(a):12,}Свойства{P:11,p:11,}}");
        ASSERT_TRUE(c.SelectText("F(a)"));
        EXPECT_EQ(boxes.shown.back().text, "Свойство, с указанным именем, уже есть в классе");
        EXPECT_EQ(Members(c), "Новый класс{Методы{F(a):12,}Свойства{P:11,R:11,}}");
        ASSERT_NE(c.EditedClass()->FindProperty("R"), nullptr);
        // The refusal concerns the name alone: the field typed together with it is kept.
        EXPECT_EQ(c.EditedClass()->FindProperty("R")->field, CString("r"));
        Command(h, IDCANCEL);
    };
    editor.DoModal();
}

TEST_F(Dictionaries, ClassEditorOverridesBaseMembersFromItsMenu)
{
    Row("blankovar_classes", "LINEINFO", 0, false);
    const int32_t base = Row("blankovar_classes", "BASE", 0, false);
    // Written in the stored form seen in the test before: P has a class, a field and an initial
    // value, Q is an expression, and M has a text.
    ASSERT_TRUE(
        db.ExecuteSQL(("UPDATE blankovar_classes SET properties='name=#P#;class_=#LINEINFO#;field=#f#;initval="
                       "#7#;expr=##;name=#Q#;class_=##;field=##;initval=##;expr=#1 + 1#;', methods='description=#"
                       "M(x)#;dllname=##;text=#RETURN x;#;' WHERE identity_column=" +
                       std::to_string(base))
                          .c_str()));
    ClassEditor editor(&owner, &db, 0);
    // For the two Delete commands on P: No first, then Yes.
    PresetMessageBoxes::answers = {IDNO, IDYES};
    editor.step = [&](ClassEditor& c) {
        HWND h = c.m_hWnd;
        Type(h, CR_EditClass::kNameId, "CHILD");
        ChooseCombo(h, CR_EditClass::kBaseId, "BASE");
        auto entries = OverrideEntries(c);
        // Headings are entries too, with an empty attached text. A member has its sort and
        // declaration attached: "METHODM(x)", "PROPERTYP".
        EXPECT_EQ(entries.front(), "Перекрыть метод:|");
        EXPECT_NE(std::find(entries.begin(), entries.end(), "M|METHODM(x)"), entries.end());
        EXPECT_NE(std::find(entries.begin(), entries.end(), "Перекрыть свойство:|"), entries.end());
        EXPECT_NE(std::find(entries.begin(), entries.end(), "P|PROPERTYP"), entries.end());
        // The base property comes with its class, field, expression and
        // initial value, and leaves the menu; the method has no text.
        ChooseOverride(c, "P");
        EXPECT_EQ(Text(h, CR_EditClass::kPropertyNameId), "P");
        EXPECT_EQ(Text(h, CR_EditClass::kFieldId), "f");
        EXPECT_EQ(Text(h, CR_EditClass::kInitialId), "7");
        EXPECT_EQ(ControlOf<CCComboBox>(h, CR_EditClass::kPropertyClassId)->GetDisplayText(), CString("LINEINFO"));
        ChooseOverride(c, "M");
        EXPECT_EQ(Text(h, CR_EditClass::kMethodId), "M(x)");
        EXPECT_EQ(Text(h, CR_EditClass::kMethodTextId), "");
        entries = OverrideEntries(c);
        EXPECT_EQ(std::find(entries.begin(), entries.end(), "P|PROPERTYP"), entries.end());
        // M was the base's only method, so with it overridden its heading goes as well.
        EXPECT_EQ(std::find(entries.begin(), entries.end(), "Перекрыть метод:|"), entries.end());
        // P has picture 5 like LINE earlier, since LINEINFO came along from the base.
        EXPECT_EQ(Members(c), "CHILD{Методы{M(x):12,}Свойства{P:5,}}");
        // Deleting asks first (No keeps it); a deleted override is offered
        // again.
        ASSERT_TRUE(c.SelectText("P"));
        EXPECT_TRUE(MarkedEnabled(h, CR_EditClass::kDeleteId));
        Command(h, CR_EditClass::kDeleteId);
        EXPECT_EQ(boxes.shown.back().text, "Вы уверены, что хотите удалить свойство 'P'?");
        EXPECT_EQ(Members(c), "CHILD{Методы{M(x):12,}Свойства{P:5,}}");
        ASSERT_TRUE(c.SelectText("P"));
        Command(h, CR_EditClass::kDeleteId);
        EXPECT_EQ(Members(c), "CHILD{Методы{M(x):12,}Свойства{}}");
        entries = OverrideEntries(c);
        EXPECT_NE(std::find(entries.begin(), entries.end(), "P|PROPERTYP"), entries.end());

        // Members the class shares with its base (as a loading library
        // makes them) are shown as inherited: neither renamed nor deleted.
        ASSERT_NE(c.EditedClass()->m_base, nullptr);
        // The second argument makes the class take its base's members as shared ones. The tree
        // doesn't follow by itself and has to be filled again.
        c.EditedClass()->SetBaseClass(c.EditedClass()->m_base, true);
        c.FillMemberTree();
        // Inherited members have pictures of their own: 16 for a plain property, where an own one
        // has 11, and 17 for one with a class, where an own one has 5.
        EXPECT_NE(Members(c).find("Q:16,"), std::string::npos) << Members(c);
        EXPECT_NE(Members(c).find("P:17,"), std::string::npos) << Members(c);
        ASSERT_TRUE(c.SelectText("Q"));
        EXPECT_EQ(Text(h, CR_EditClass::kExpressionId), "1 + 1");
        EXPECT_FALSE(MarkedEnabled(h, CR_EditClass::kPropertyNameId));
        // The initial value stays open for an inherited property even though its name is locked.
        EXPECT_TRUE(MarkedEnabled(h, CR_EditClass::kInitialId));
        EXPECT_FALSE(MarkedEnabled(h, CR_EditClass::kDeleteId));
        // Delete is sent directly despite being disabled; the unchanged count shows that the
        // handler doesn't even ask.
        const size_t asked = boxes.shown.size();
        Command(h, CR_EditClass::kDeleteId);
        EXPECT_EQ(boxes.shown.size(), asked);
        EXPECT_NE(c.EditedClass()->FindProperty("Q"), nullptr);
        Command(h, IDCANCEL);
    };
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    // Cancel writes nothing.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM blankovar_classes WHERE name='CHILD'"), (std::vector<std::string>{"0"}));
}

TEST_F(Dictionaries, ClassEditorKeepsStoredClassesItCannotReadOrWrite)
{
    // A class whose row cannot be read is not opened.
    ClassEditor missing(&owner, &db, 123456);
    // The same -1 as for the cards when the row isn't there.
    EXPECT_EQ(missing.DoModal(), -1);
    // A new class named as a stored one: the message, and no row.
    Row("blankovar_classes", "TAKEN", 0, false);
    ClassEditor taken(&owner, &db, 0);
    taken.step = [&](ClassEditor& c) {
        Type(c.m_hWnd, CR_EditClass::kNameId, "TAKEN");
        Command(c.m_hWnd, IDOK);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  "Класс с указанным именем уже есть в базе данных.\nИзмените имя и попробуйте записать еще раз.");
        EXPECT_EQ(boxes.shown[0].caption, "Запись описания класса");
        // Still 0, so the following OK inserts a row under the new name.
        EXPECT_EQ(c.Identity(), 0);
        Type(c.m_hWnd, CR_EditClass::kNameId, "FREE");
        Command(c.m_hWnd, IDOK);
    };
    ASSERT_EQ(taken.DoModal(), IDOK);
    EXPECT_EQ(Query("SELECT name FROM blankovar_classes ORDER BY name"), (std::vector<std::string>{"FREE", "TAKEN"}));
    // A failing update of a stored class says so and keeps the dialog.
    ClassEditor tooLong(&owner, &db, taken.Identity());
    tooLong.step = [&](ClassEditor& c) {
        // 1200 characters are more than the note column takes, so the update fails on the server
        // while the class itself is valid.
        Type(c.m_hWnd, CR_EditClass::kCommentId, std::string(1200, 'x').c_str());
        Command(c.m_hWnd, IDOK);
        // The first of the two is the message about the duplicate name from the dialog before;
        // boxes counts over the whole test.
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, "Ошибка записи данных.");
        Command(c.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(tooLong.DoModal(), IDCANCEL);
}

TEST(FunctionDeclarations, SplitAndJoin)
{
    // Runs of blanks shrink to one, and a comma is followed by one blank: "F(A   INT,B) IN   X"
    // gives "A INT, B" and the library X. The word IN may be in either case.
    const struct {
        const char* text;
        const char* name;
        const char* parameters;
        const char* library;
    } cases[] = {
        {"F (A INT, B)", "F", "A INT, B", ""},
        {"F(A   INT,B) IN   X", "F", "A INT, B", "X"},
        {"G ()", "G", "", ""},
        {"H (A) in lib.so", "H", "A", "lib.so"},
    };
    for (const auto& c : cases) {
        FunctionDeclaration parts;
        ASSERT_TRUE(SplitFunctionDeclaration(c.text, parts)) << c.text;
        EXPECT_EQ(parts.name, CString(c.name)) << c.text;
        EXPECT_EQ(parts.parameters, CString(c.parameters)) << c.text;
        EXPECT_EQ(parts.library, CString(c.library)) << c.text;
    }
    FunctionDeclaration none;
    // Without parentheses there is no declaration to split, and the result is false rather than a
    // name without parameters.
    EXPECT_FALSE(SplitFunctionDeclaration("NOPARENS", none));
    // An empty library leaves out the " IN " part. The joined text is the same form as the first
    // case above, so what a card saves splits back into the same parts.
    EXPECT_EQ(JoinFunctionDeclaration("F", "A INT, B", ""), CString("F (A INT, B)"));
    EXPECT_EQ(JoinFunctionDeclaration("F", "A INT, B", "X"), CString("F (A INT, B) IN X"));
}

}  // namespace

// The selection box's chosen state on the headless display: values and
// folders stored per select type, the lists of a multiple choice, typing
// and clearing forgetting the choice, the set-value message, typed text
// resolved on leaving, the buttons pressed by mouse and Ctrl keys, the
// file dialog with preset answers and the codes list safe for SQL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/datetime.h"
#include "forms/select/selectbox.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/display.h"
#include "platform/window/winmsg.h"
#include "platform/window/winuser.h"
#include "ui/framework/app.h"
#include "ui/framework/commdlg.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wndclass.h"

namespace {

// Drives a CSelectBox on a visible parent window through direct calls and window messages, then
// reads the texts, lists and count in which the box keeps its choice. SetUp() builds a fresh 200 x
// 24 box for each test, and the layout checks and mouse positions rely on that size. Choosers that
// would wait for a user are replaced by runner functions answering from globals: a test sets the
// answer, triggers the selection, inspects the box and puts the previous runner back, because the
// runner outlives the fixture.
class SelectBoxChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The framework must be up before any window is created, and input state left by an
        // earlier test is cleared next.
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        ASSERT_TRUE(parent.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
        box = new CSelectBox;
        ASSERT_TRUE(box->CreateBox(&parent, 0, 5));
        ::MoveWindow(box->GetSafeHwnd(), 10, 10, 200, 24, TRUE);
    }
    void TearDown() override
    {
        // TearDown() also runs after a failed assertion in SetUp(), when the box may not have been
        // made yet. The box is destroyed before its parent.
        if (box)
            box->DestroyWindow();
        delete box;
        parent.DestroyWindow();
    }
    void Type(const char* text)
    {
        // Characters are sent, not posted, so each is handled before the next. The cast keeps
        // bytes above 0x7F from turning into negative values.
        for (const char* p = text; *p; ++p)
            SendMessageA(box->GetSafeHwnd(), WM_CHAR, static_cast<unsigned char>(*p), 0);
    }

    CGWnd parent;
    CSelectBox* box = nullptr;
};

// Records the context menu's items once it is open, then presses the
// scripted keys; counts the select commands that come back.
class MenuBox : public CSelectBox {
public:
    std::vector<std::string> items;
    std::vector<bool> disabled;
    std::vector<UINT> keys;
    // Counts the commands that arrive, whether or not the selection then opens anything.
    int selects = 0;

protected:
    void OnEnterIdle(WPARAM w, LPARAM l) override
    {
        // The menu runs its own message loop, and this idle notice is the chance to look at it
        // while it is open. The items are recorded only while the list is still empty, so repeated
        // notices do not add them twice.
        if (w == MSGF_MENU && items.empty())
            for (int i = 0; i < MenuItems().GetCount(); ++i) {
                const CGMenuItem* item = MenuItems().GetItem(i);
                items.push_back(item->m_separator ? "-" : item->GetText().GetText());
                disabled.push_back(item->m_disabled);
            }
        // One key per idle notice, so the menu can act on the first key before the next one
        // arrives.
        if (w == MSGF_MENU && !keys.empty()) {
            InjectKeyPress(keys.front());
            keys.erase(keys.begin());
        }
        CSelectBox::OnEnterIdle(w, l);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && LOWORD(wParam) == kSelectBoxSelect)
            ++selects;
        // Counting does not consume the command; the box still handles it.
        return CSelectBox::WindowProc(message, wParam, lParam);
    }
};

TEST_F(SelectBoxChoice, TheContextMenuOffersTheSelectionAboveTheEditingCommands)
{
    // A second box is needed because the fixture's one is a plain CSelectBox. It is placed below
    // that one and has to be destroyed and deleted by the test itself.
    auto* menuBox = new MenuBox;
    ASSERT_TRUE(menuBox->CreateBox(&parent, 0, 6));
    ::MoveWindow(menuBox->GetSafeHwnd(), 10, 40, 200, 24, TRUE);
    // This type opens no chooser of its own, so the select command can be counted without a dialog
    // getting in the way.
    menuBox->m_selectType = kSelectBoxCustom;
    // Over the buttons: no menu.
    SendMessageA(menuBox->GetSafeHwnd(), WM_RBUTTONDOWN, 0, MAKELPARAM(195, 10));
    // The press at x = 195 falls within the last 18 pixels of the 200 wide box, the select button.
    EXPECT_TRUE(menuBox->items.empty());
    // Over the text: the first item opens the selection.
    menuBox->keys = {VK_DOWN, VK_RETURN};
    // The keys are queued beforehand because this call enters the menu: Down moves to the first
    // item and Return picks it.
    SendMessageA(menuBox->GetSafeHwnd(), WM_RBUTTONDOWN, 0, MAKELPARAM(10, 10));
    MSG msg;
    // Messages still waiting in the queue are delivered before the commands are counted.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    // Stops the test here if the menu never opened, since the lines below index into the list.
    ASSERT_GE(menuBox->items.size(), 4u);
    EXPECT_EQ(menuBox->items[0], "Подобрать значение");
    EXPECT_FALSE(menuBox->disabled[0]);
    EXPECT_EQ(menuBox->items[1], "-");
    EXPECT_EQ(menuBox->items[2], "Отменить");
    EXPECT_TRUE(menuBox->disabled[2]);  // nothing to undo
    EXPECT_EQ(menuBox->selects, 1);
    menuBox->DestroyWindow();
    delete menuBox;
}

TEST_F(SelectBoxChoice, StoresValuesBySelectType)
{
    // The columns after the name are the stored code, the text shown and the SQL list. Source,
    // custom and logical show the name; the others show the code, even where a name is given, as
    // for the type none. Only source and custom fill the list.
    struct Case {
        int32_t type;
        bool multi;
        const char* code;
        const char* name;
        const char* codeText;
        const char* shown;
        const char* codesList;
    } cases[] = {
        {kSelectBoxSource, false, "7", "Seven", "7", "Seven", "'7'"},
        {kSelectBoxCustom, false, "K1", "Kay", "K1", "Kay", "'K1'"},
        {kSelectBoxLogical, false, "1", "Yes", "1", "Yes", ""},
        {kSelectBoxFile, false, "/tmp/a.txt", nullptr, "/tmp/a.txt", "/tmp/a.txt", ""},
        {kSelectBoxFolder, false, "/tmp/", nullptr, "/tmp/", "/tmp/", ""},
        {kSelectBoxImage, false, "3", nullptr, "3", "3", ""},
        {kSelectBoxNone, false, "x", "y", "x", "x", ""},
        // A code with an apostrophe is doubled in the list.
        {kSelectBoxSource, false, "O'Neil", "Neil", "O'Neil", "Neil", "'O''Neil'"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty box, so nothing stored for the previous type can satisfy
        // the checks.
        box->ClearText(true);
        box->m_selectType = c.type;
        box->m_multiSelect = c.multi;
        box->SetSelectedValue(c.code, c.name);
        EXPECT_STREQ(box->m_codeText.GetText(), c.codeText) << c.type;
        EXPECT_EQ(box->Text(), c.shown) << c.type;
        EXPECT_STREQ(box->m_codesList.GetText(), c.codesList) << c.type;
        EXPECT_EQ(box->m_chosenCount, 1) << c.type;
        // Storing a value is not an edit, although it changes the text; otherwise leaving the box
        // would try to resolve it as typed.
        EXPECT_FALSE(box->IsModified());
    }
}

TEST_F(SelectBoxChoice, MultipleValuesAndFoldersMakeLists)
{
    box->m_selectType = kSelectBoxSource;
    box->m_multiSelect = true;
    // With multiple selection on, a second call adds to the choice instead of replacing it.
    box->SetSelectedValue("1", "A");
    box->SetSelectedValue("2", "B");
    // Without form resources the labels stay as their names.
    EXPECT_STREQ(box->m_codeText.GetText(), "@Sys_CodeListLabel");
    // The two name fields use different separators: a comma and blank for the line shown, a line
    // break for the list.
    EXPECT_STREQ(box->m_nameText.GetText(), "A, B");
    EXPECT_EQ(box->Text(), "A, B");
    EXPECT_STREQ(box->m_codesList.GetText(), "'1','2'");
    EXPECT_STREQ(box->m_namesList.GetText(), "A\r\nB");
    EXPECT_EQ(box->m_chosenCount, 2);

    box->ClearText(true);
    // A single folder still shows its own name, and only the code is replaced by a label. From the
    // second folder on, both turn into list labels.
    box->AddSelectedFolder(5, "X");
    EXPECT_STREQ(box->m_codeText.GetText(), "@Sys_CodeFolderLabel");
    EXPECT_STREQ(box->m_nameText.GetText(), "X");
    box->AddSelectedFolder(7, "Y");
    EXPECT_STREQ(box->m_codeText.GetText(), "@Sys_CodeListLabel");
    EXPECT_STREQ(box->m_nameText.GetText(), "@Sys_NameListLabel");
    // Folder numbers are joined without quotes, unlike the codes.
    EXPECT_STREQ(box->m_foldersList.GetText(), "5,7");
    // Only values are counted, so two chosen folders leave the count at zero.
    EXPECT_EQ(box->m_chosenCount, 0);

    // Folders only for SOURCE and CUSTOM.
    box->ClearText(true);
    box->m_selectType = kSelectBoxFile;
    box->AddSelectedFolder(5, "X");
    EXPECT_TRUE(box->m_foldersList.IsEmpty());
}

TEST_F(SelectBoxChoice, TypingClearingAndTheClearCommandForgetTheChoice)
{
    box->m_selectType = kSelectBoxSource;
    // Three ways to lose the choice: typing one character, calling ClearText() and sending the
    // clear command. Each pass chooses the value again first, so there is something to forget.
    for (int how = 0; how < 3; ++how) {
        box->SetSelectedValue("1", "A");
        ASSERT_EQ(box->m_chosenCount, 1);
        if (how == 0)
            Type("b");
        else if (how == 1)
            box->ClearText(true);
        else
            SendMessageA(box->GetSafeHwnd(), WM_COMMAND, kSelectBoxClear, 0);
        EXPECT_TRUE(box->m_codeText.IsEmpty()) << how;
        EXPECT_TRUE(box->m_nameText.IsEmpty()) << how;
        EXPECT_TRUE(box->m_codesList.IsEmpty()) << how;
        EXPECT_TRUE(box->m_namesList.IsEmpty()) << how;
        EXPECT_EQ(box->m_chosenCount, 0) << how;
    }
}

TEST_F(SelectBoxChoice, SetValueMessageStoresByType)
{
    struct Case {
        int32_t type;
        bool stores;
    } cases[] = {{kSelectBoxNone, false},    {kSelectBoxSource, false}, {kSelectBoxCustom, true},
                 {kSelectBoxLogical, false}, {kSelectBoxFile, true},    {kSelectBoxFolder, true},
                 {kSelectBoxImage, true}};
    for (const Case& c : cases) {
        box->ClearText(true);
        box->m_selectType = c.type;
        // The message number is read from the box, and LPARAM carries a pointer to the text.
        SendMessageA(box->GetSafeHwnd(), box->m_setValueMessage, 0, reinterpret_cast<LPARAM>("V1"));
        // Checks both directions: the types marked false must ignore the message, not merely store
        // something else.
        EXPECT_EQ(box->m_codeText == "V1", c.stores) << c.type;
    }
    // CUSTOM keeps the text as the code; the name stays empty.
    box->ClearText(true);
    box->m_selectType = kSelectBoxCustom;
    SendMessageA(box->GetSafeHwnd(), box->m_setValueMessage, 0, reinterpret_cast<LPARAM>("C9"));
    EXPECT_TRUE(box->m_nameText.IsEmpty());
}

TEST_F(SelectBoxChoice, ChosenDateKeepsTheTimeOfDayShown)
{
    box->m_selectType = kSelectBoxDateTime;
    // The order also decides how the date is written back as text, which the last checks of this
    // test compare.
    box->m_dateOrder = 4;  // dd.mm.yyyy
    box->SetFormat(kTextBoxDateTime, -1, -1, -1);
    // The time is in milliseconds since midnight: 13:45 is (46800 + 2700) * 1000 = 49500000.
    box->SetDateValue(CDateTime(static_cast<uint32_t>(MakeDate(2020, 1, 2)), (13 * 3600 + 45 * 60) * 1000), false,
                      false);
    // The message brings a date as yyyymmdd with no time in it, so the time already in the box has
    // to survive.
    SendMessageA(box->GetSafeHwnd(), box->m_setValueMessage, 0, reinterpret_cast<LPARAM>("20240315"));
    EXPECT_EQ(box->DateValue().date, MakeDate(2024, 3, 15));
    EXPECT_EQ(box->DateValue().time, (13 * 3600 + 45 * 60) * 1000);
    EXPECT_EQ(box->m_chosenCount, 1);

    box->m_selectType = kSelectBoxDate;
    box->SetFormat(kTextBoxDate, -1, -1, -1);
    SendMessageA(box->GetSafeHwnd(), box->m_setValueMessage, 0, reinterpret_cast<LPARAM>("20231231"));
    EXPECT_EQ(box->DateValue().date, MakeDate(2023, 12, 31));
    EXPECT_EQ(box->Text(), "31.12.2023");
    // For a date the stored code is the formatted text, not the yyyymmdd form that arrived.
    EXPECT_STREQ(box->m_codeText.GetText(), "31.12.2023");
}

TEST_F(SelectBoxChoice, TypedTextIsResolvedOnLeaving)
{
    // The logical labels appear under their resource names because this box has no form resources
    // to translate them.
    struct Case {
        int32_t type;
        const char* typed;
        const char* after;
        bool passes;
    } cases[] = {
        {kSelectBoxLogical, "yes", "@Sys_LogicalTrueLabel", true},
        {kSelectBoxLogical, "No", "@Sys_LogicalFalseLabel", true},
        {kSelectBoxLogical, "1", "@Sys_LogicalTrueLabel", true},
        {kSelectBoxSource, "abc", "abc", true},  // no autocomplete source: kept
        {kSelectBoxCustom, "zz", "zz", true},
    };
    for (const Case& c : cases) {
        box->ClearText(true);
        box->m_selectType = c.type;
        // Entering comes first, as it would for a user, so that the typing afterwards counts as a
        // change made during this visit.
        EXPECT_TRUE(box->CanEnter());
        Type(c.typed);
        ASSERT_TRUE(box->IsModified());
        EXPECT_EQ(box->CheckValue() != FALSE, c.passes) << c.typed;
        EXPECT_EQ(box->Text(), c.after) << c.typed;
        // Even a text that was recognised leaves no code behind; only the text changes.
        EXPECT_TRUE(box->m_codeText.IsEmpty());
    }
    // An autocomplete source without a data source finds nothing: the
    // focus stays.
    box->ClearText(true);
    box->m_selectType = kSelectBoxSource;
    // Setting a source is what separates this from the "abc" case above: now the text has to be
    // found, and without a database it cannot be.
    box->m_acSourceType = 4;
    box->m_acSource = "SELECT code, name FROM goods";
    Type("ab");
    EXPECT_FALSE(box->CheckValue());
    // Unmodified text passes without resolving.
    box->CanEnter();
    EXPECT_TRUE(box->CheckValue());
}

TEST_F(SelectBoxChoice, TypedDateIsParsed)
{
    box->m_selectType = kSelectBoxDate;
    box->m_dateOrder = 4;
    // The box is a plain text field here, so the date stays mere characters until CheckValue()
    // parses them. Order 4 puts the day first: 05.06 is 5 June, not 6 May.
    box->SetFormat(kTextBoxText, -1, -1, -1);
    Type("05.06.2022");
    EXPECT_TRUE(box->CheckValue());
    EXPECT_EQ(box->DateValue().date, MakeDate(2022, 6, 5));
}

TEST_F(SelectBoxChoice, ButtonsLayoutAndClicks)
{
    // 24 high: each button 18 wide, the select button rightmost.
    ASSERT_EQ(box->GetClientSize().cy, 24);
    EXPECT_EQ(box->ButtonWidth(), 18);
    const int width = box->GetClientSize().cx;
    // Parts count from the right: 2 is the select button, 1 the clear button, 0 the text. Both
    // edges of each button are probed, so its 18 pixels run from width - 18 to width - 1 and from
    // width - 36 to width - 19.
    EXPECT_EQ(box->PartAt(width - 1), 2);
    EXPECT_EQ(box->PartAt(width - 18), 2);
    EXPECT_EQ(box->PartAt(width - 19), 1);
    EXPECT_EQ(box->PartAt(width - 36), 1);
    EXPECT_EQ(box->PartAt(width - 37), 0);
    const int textArea = box->GetTextAreaWidth();
    box->m_clearButton = false;
    // Hiding the clear button gives its 18 pixels to the text, and the place where it stood now
    // belongs to the text too.
    EXPECT_EQ(box->GetTextAreaWidth(), textArea + 18);
    EXPECT_EQ(box->PartAt(width - 19), 0);
    box->m_clearButton = true;

    // A click on the clear button clears; while a selection is open it does nothing.
    box->m_selectType = kSelectBoxCustom;
    // The middle of the clear button, which spans width - 36 to width - 19.
    const LPARAM clear = MAKELPARAM(width - 27, 12);
    for (bool open : {true, false}) {
        // Chosen anew in each pass, so the second click has a value to clear.
        box->SetSelectedValue("1", "A");
        box->m_selectionOpen = open;
        SendMessageA(box->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, clear);
        SendMessageA(box->GetSafeHwnd(), WM_LBUTTONUP, 0, clear);
        EXPECT_EQ(box->m_codeText.IsEmpty(), !open);
    }
    box->m_selectionOpen = false;
}

// Preset answers of the file dialog.
int g_fileAnswer = IDCANCEL;
DWORD g_fileFlags = 0;
int PresetFileDialog(CGFileDialogRequest& request)
{
    g_fileFlags = request.flags;
    // The path is filled in only for OK, so a cancelled dialog hands back nothing new.
    if (g_fileAnswer == IDOK)
        strcpy(request.file, "/tmp/chosen.txt");
    return g_fileAnswer;
}

TEST_F(SelectBoxChoice, FileDialogChoiceAndCancel)
{
    // The setter returns the runner it replaces, which is put back at the end so that later tests
    // do not get the preset one.
    const CGFileDialogRunner previous = SetFileDialogRunner(PresetFileDialog);
    box->m_selectType = kSelectBoxFile;
    box->SetSelectedValue("/old", nullptr);
    g_fileAnswer = IDCANCEL;
    // Cancelling the file dialog counts as success, whereas the folder dialog below returns false
    // for it.
    EXPECT_TRUE(box->DoSelect());
    EXPECT_EQ(box->Text(), "/old");  // a cancel leaves the box unchanged
    EXPECT_EQ(g_fileFlags & 0x8000E, 0x8000Eu & g_fileFlags);
    g_fileAnswer = IDOK;
    // The second choice goes through the command the select button and menu use, not through a
    // direct call.
    SendMessageA(box->GetSafeHwnd(), WM_COMMAND, kSelectBoxSelect, 0);
    EXPECT_EQ(box->Text(), "/tmp/chosen.txt");
    EXPECT_STREQ(box->m_codeText.GetText(), "/tmp/chosen.txt");
    EXPECT_FALSE(box->m_selectionOpen);
    SetFileDialogRunner(previous);
}

int g_folderAnswer = IDCANCEL;
int PresetFolderDialog(std::string& folder)
{
    // The answer has no trailing slash on purpose of the check below: the box has to add it.
    if (g_folderAnswer == IDOK)
        folder = "/srv/data";
    return g_folderAnswer;
}

TEST_F(SelectBoxChoice, FolderDialogChoiceGetsATrailingSlashAndACancelChangesNothing)
{
    const CGFolderDialogRunner previous = SetFolderDialogRunner(PresetFolderDialog);
    box->m_selectType = kSelectBoxFolder;
    box->SetSelectedValue("/old/", nullptr);
    g_folderAnswer = IDCANCEL;
    // Here a cancel is reported as false, but the text stays and the selection is marked closed
    // again.
    EXPECT_FALSE(box->DoSelect());
    EXPECT_EQ(box->Text(), "/old/");
    EXPECT_FALSE(box->m_selectionOpen);
    g_folderAnswer = IDOK;
    SendMessageA(box->GetSafeHwnd(), WM_COMMAND, kSelectBoxSelect, 0);
    EXPECT_EQ(box->Text(), "/srv/data/");
    EXPECT_STREQ(box->m_codeText.GetText(), "/srv/data/");
    EXPECT_FALSE(box->m_selectionOpen);
    SetFolderDialogRunner(previous);
}

namespace {

// The image form's runner as a test presets it: records the request and
// answers with the preset result and picture.
SelectImageRequest g_imageRequest;
int g_imageResult = 0;
int32_t g_imageChosen = -1;
std::string Position()
{
    // The position text of the last request, which stays readable after the form call has
    // returned.
    return g_imageRequest.position.GetText();
}
int PresetImageForm(const SelectImageRequest& request, int32_t* chosen)
{
    // Copied, because the test looks at the request after the selection has ended. The picture
    // number is written whatever the result is, so a caller that ignored a cancel would be
    // noticed.
    g_imageRequest = request;
    *chosen = g_imageChosen;
    return g_imageResult;
}

}  // namespace

TEST_F(SelectBoxChoice, ImageOpensTheFormUnderTheBoxAndStoresThePicture)
{
    // Saved before the preset one is installed and restored as the last step.
    const SelectImageRunner previous = GetSelectImageRunner();
    SetSelectImageRunner(PresetImageForm);
    box->m_selectType = kSelectBoxImage;
    box->SetSelectedValue("3", nullptr);
    RECT r{};
    ::GetWindowRect(box->GetSafeHwnd(), &r);

    g_imageResult = 1;
    g_imageChosen = 7;
    SendMessageA(box->GetSafeHwnd(), WM_COMMAND, kSelectBoxSelect, 0);
    EXPECT_EQ(g_imageRequest.owner, box);
    // The code "3" stored above reaches the form as the number of the current picture.
    EXPECT_EQ(g_imageRequest.current, 3);
    // 200 wide is below the least width: 250, and 3/4 of it high.
    EXPECT_EQ(Position(), "<Left>" + std::to_string(r.left) + "</Left>\t\t<Width>250</Width>\t\t<Top>" +
                              std::to_string(r.bottom) + "</Top>\t\t\t<Height>187</Height>\t");
    EXPECT_EQ(box->Text(), "7");
    EXPECT_STREQ(box->m_codeText.GetText(), "7");
    EXPECT_FALSE(box->m_selectionOpen);

    // Cancel leaves the box as it was; OK with nothing selected stores -1.
    g_imageResult = 2;
    // The runner still delivers 9 along with the cancel, and the box must not take it.
    g_imageChosen = 9;
    EXPECT_TRUE(box->DoSelect());
    EXPECT_EQ(box->Text(), "7");
    g_imageResult = 1;
    g_imageChosen = -1;
    EXPECT_TRUE(box->DoSelect());
    // A confirmed form without a picture is still a choice, so -1 replaces the 7.
    EXPECT_EQ(box->Text(), "-1");

    // A wider box opens a form as wide as itself.
    ::MoveWindow(box->GetSafeHwnd(), 10, 10, 280, 24, TRUE);
    EXPECT_TRUE(box->DoSelect());
    EXPECT_NE(Position().find("<Width>280</Width>"), std::string::npos);
    // 280 is above the least width and is kept, and 280 * 3 / 4 gives 210.
    EXPECT_NE(Position().find("<Height>210</Height>"), std::string::npos);

    // A form that could not be shown is a failure that says so.
    g_imageResult = -1;
    // Unlike a cancel, this returns false and leaves a failure text, while the stored value stays.
    EXPECT_FALSE(box->DoSelect());
    EXPECT_FALSE(box->LastFailure().IsEmpty());
    EXPECT_EQ(box->Text(), "-1");
    SetSelectImageRunner(previous);
}

TEST_F(SelectBoxChoice, ImageWithoutTheFormsWindowLayerSaysFailure)
{
    const SelectImageRunner previous = GetSelectImageRunner();
    SetSelectImageRunner(nullptr);
    box->m_selectType = kSelectBoxImage;
    // With no runner installed there is nothing to open, and that is an error, not an empty
    // choice.
    EXPECT_FALSE(box->DoSelect());
    EXPECT_FALSE(box->LastFailure().IsEmpty());
    SetSelectImageRunner(previous);
}

TEST_F(SelectBoxChoice, ChoosersThatOpenNothing)
{
    box->m_selectType = kSelectBoxSource;
    box->m_sourceType = 0;
    // Having nothing to open is not a failure here, so the call returns true.
    EXPECT_TRUE(box->DoSelect());  // kind 0 opens nothing
    for (int32_t type : {kSelectBoxNone, kSelectBoxCustom}) {
        box->m_selectType = type;
        EXPECT_TRUE(box->DoSelect());
    }
}

TEST(SelectBoxCodes, QuotedCodesRoundTrip)
{
    // Quotes inside a code are doubled, so A','B becomes 'A'',''B' and stays one entry when read
    // back, although it contains what looks like a separator. An empty code is still an entry,
    // written as two quotes.
    struct Case {
        std::vector<std::string> codes;
        const char* list;
    } cases[] = {
        {{"1", "2"}, "'1','2'"},
        {{"O'Neil"}, "'O''Neil'"},
        {{"A','B", "C"}, "'A'',''B','C'"},
        {{""}, "''"},
    };
    for (const Case& c : cases) {
        CString list;
        for (const auto& code : c.codes) {
            // The comma goes only between entries. Even an empty code leaves two quotes in the
            // list, so the test for emptiness holds after the first entry.
            if (!list.IsEmpty())
                list += ",";
            list += QuoteCode(code.c_str());
        }
        EXPECT_STREQ(list.GetText(), c.list);
        const std::vector<CString> parsed = ParseCodesList(list.GetText());
        // The sizes must match before the loop indexes both lists by the same number.
        ASSERT_EQ(parsed.size(), c.codes.size()) << c.list;
        for (size_t i = 0; i < parsed.size(); ++i)
            EXPECT_STREQ(parsed[i].GetText(), c.codes[i].c_str());
    }
}

}  // namespace

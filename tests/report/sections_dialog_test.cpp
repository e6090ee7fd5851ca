// The sections dialog with an owner window that records the insert and
// delete messages and keeps the section records, and the section
// properties' enabling rules, grouping menu and restricted mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dialog_answers.h"
#include "report/page_break_settings.h"
#include "report/section_properties.h"
#include "report/sections_dialog.h"
#include "report/template_model.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/menuitems.h"

namespace {

// The template view's part: section arrays that the messages change.
struct RecordingOwner : CGWnd, CR_DataSection::Sections {
    // Keeps the raw parameters of a message. The name is copied at once, because lParam points to
    // a record that belongs to the sender.
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::string name;
    };
    std::vector<Message> messages;
    std::vector<std::unique_ptr<LVSection>> rows, columns;

    std::vector<std::unique_ptr<LVSection>>& Of(bool vertical) { return vertical ? columns : rows; }
    int32_t Count(bool vertical) const override
    {
        return static_cast<int32_t>(vertical ? columns.size() : rows.size());
    }
    // Returns the owner's own record, not a copy, so an edit made through this pointer changes the
    // owner's list without a message. A position outside the list gives null.
    LVSection* At(bool vertical, int32_t i) override
    {
        auto& list = Of(vertical);
        return i >= 0 && i < static_cast<int32_t>(list.size()) ? list[i].get() : nullptr;
    }
    // Fills the lists before a dialog opens and leaves no entry in messages, so the tests can
    // count from zero.
    void Add(bool vertical, const char* name, int32_t kind = kSectionPlain)
    {
        auto s = std::make_unique<LVSection>();
        s->SetText(LVSection::kNameSlot, name);
        s->kind = kind;
        Of(vertical).push_back(std::move(s));
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word of wParam is the direction, 1 for columns, and the high word is the
        // position after which to insert.
        if (message == CR_DataSection::kInsertMessage) {
            const auto* record = reinterpret_cast<const LVSection*>(lParam);
            const CString* name = record->Text(LVSection::kNameSlot);
            messages.push_back({message, wParam, lParam, name ? name->GetText() : ""});
            // The record in lParam stays with the dialog, so the owner stores a copy.
            auto copy = std::make_unique<LVSection>();
            copy->CopyFrom(*record);
            auto& list = Of(LOWORD(wParam) != 0);
            // The cast to a signed 16-bit number turns 0xFFFF into -1, so after + 1 is 0 and the
            // section goes to the start. Without it the position would be 65535, far past the end.
            const int after = static_cast<int16_t>(HIWORD(wParam));
            list.insert(list.begin() + (after + 1), std::move(copy));
            // The answer is the position of the new section.
            return after + 1;
        }
        // Here the whole wParam is the direction and lParam is the position of the section itself,
        // unlike the insert message.
        if (message == CR_DataSection::kDeleteMessage) {
            messages.push_back({message, wParam, lParam, ""});
            auto& list = Of(wParam != 0);
            list.erase(list.begin() + lParam);
            return 1;
        }
        return CGWnd::WindowProc(message, wParam, lParam);
    }
};

// Gives each test a visible owner window, a profile whose main window is that owner, and message
// boxes that are answered in advance.
class SectionDialogs : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        owner.MoveWindow(60, 40, 900, 700);
        profile.main = owner.m_hWnd;
    }
    void TearDown() override
    {
        // The owner is destroyed first, while the base class still has its own setup in place.
        owner.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    ScratchProfile profile;
    // Replies are taken from `answers` in order, and each box is kept in `shown` with its text,
    // caption, owner and type.
    PresetMessageBoxes boxes;
    RecordingOwner owner;
};

// The sections dialog with the properties answered by `answer` (false
// cancels).
struct PlayedSections : Played<PlayedSections, CR_DataSection> {
    using Played::Played;
    // Plays the user in the properties dialog. With no function set the answer is cancel.
    std::function<bool(CR_SectionProperties&)> answer;
    std::vector<std::string> shownNames;  // the names the properties opened with
    INT_PTR RunProperties(CR_SectionProperties& d) override
    {
        // The name is noted before the answer runs, since the answer may change it.
        shownNames.push_back(d.m_name.GetText());
        return answer && answer(d) ? IDOK : IDCANCEL;
    }
};

// Takes one dialog through adding, editing and deleting, and checks each step both in the owner's
// lists and in the rows on screen. The steps build on one another, so the positions used later
// depend on the earlier inserts.
TEST_F(SectionDialogs, AddEditAndDeleteThroughTheOwner)
{
    owner.Add(false, "Заголовок", 1);
    owner.Add(false, "Строки");
    owner.Add(false, "Итог");
    PlayedSections d(&owner);
    // The owner is passed twice: as the source of the section records and as the window that gets
    // the messages.
    d.SetSections(&owner, owner.m_hWnd);
    d.step = [this](PlayedSections& p) {
        HWND h = p.m_hWnd;
        EXPECT_EQ(Rows(*p.List()), (std::vector<std::string>{"Заголовок", "Строки", "Итог"}));
        // Cancel in the properties changes nothing.
        Command(h, CR_DataSection::kAddFirstId);
        EXPECT_TRUE(owner.messages.empty());
        EXPECT_FALSE(p.m_changed);
        // At the start: position 0xFFFF.
        p.answer = [](CR_SectionProperties& s) {
            s.m_name = "Шапка";
            s.m_groupHeader = 1;
            s.m_inside = 1;  // kept only for page headers and footers
            return true;
        };
        // The first try had no answer set and counted as cancel; this one sends the first message.
        Command(h, CR_DataSection::kAddFirstId);
        ASSERT_EQ(owner.messages.size(), 1u);
        EXPECT_EQ(owner.messages[0].wParam, MAKEWPARAM(0, 0xFFFF));
        EXPECT_EQ(owner.messages[0].name, "Шапка");
        // The kind comes from the flags: a group header gives 3, while page header and page footer
        // are 1 and 2.
        EXPECT_EQ(owner.rows[0]->kind, 3);
        EXPECT_EQ(owner.rows[0]->flags[SectionText::kInsideFlag], 0);
        EXPECT_TRUE(p.m_changed);
        // After the selected row: its position.
        p.List()->SetCurSel(2, false);
        p.answer = [](CR_SectionProperties& s) {
            s.m_name = "Новая";
            return true;
        };
        Command(h, CR_DataSection::kAddAfterId);
        // The selected row is "Строки", at 2 since "Шапка" was put in front. The message carries
        // that position and the new section lands at 3.
        EXPECT_EQ(owner.messages[1].wParam, MAKEWPARAM(0, 2));
        EXPECT_EQ(Rows(*p.List()), (std::vector<std::string>{"Шапка", "Заголовок", "Строки", "Новая", "Итог"}));
        // Edit: written into the owner's record; type from the flags.
        p.List()->SetCurSel(1, false);
        p.answer = [](CR_SectionProperties& s) {
            // The row was added with kind 1, which the properties show as a ticked page header.
            EXPECT_EQ(s.m_pageHeader, 1);
            s.m_pageHeader = 0;
            s.m_pageFooter = 1;
            s.m_inside = 1;
            s.m_name = "Подвал";
            s.m_textIn = "Х = 1;";
            return true;
        };
        Command(h, CR_DataSection::kListId, LBN_DBLCLK);
        EXPECT_EQ(p.shownNames.back(), "Заголовок");
        EXPECT_EQ(owner.rows[1]->kind, 2);
        // This time the inside flag is kept, because the section is now a page footer. It was
        // dropped above for a group header.
        EXPECT_EQ(owner.rows[1]->flags[SectionText::kInsideFlag], 1);
        EXPECT_EQ(*owner.rows[1]->Text(SectionText::kTextIn), "Х = 1;");
        EXPECT_EQ(p.List()->GetItemText(1, 0), "Подвал");
        // Delete the last row: asked, then the kind and position sent; the
        // new last row is selected.
        boxes.answers = {IDNO, IDYES};
        p.List()->SetCurSel(4, false);
        Command(h, CR_DataSection::kDeleteId);
        // The first reply is No, so all five sections are still there and no delete message has
        // gone out.
        EXPECT_EQ(owner.rows.size(), 5u);
        Command(h, CR_DataSection::kDeleteId);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, "Вы уверены, что хотите удалить секцию 'Итог'?");
        EXPECT_EQ(boxes.shown[1].caption, "Удаление секции");
        // The question is asked without an owner window, unlike the hints of this dialog, which
        // pass the dialog itself.
        EXPECT_EQ(boxes.shown[1].owner, nullptr);
        EXPECT_EQ(owner.messages.back().message, CR_DataSection::kDeleteMessage);
        EXPECT_EQ(owner.messages.back().wParam, 0u);
        EXPECT_EQ(owner.messages.back().lParam, 4);
        EXPECT_EQ(p.List()->GetCount(), 4);
        // Row 4 is gone and 3 is the last one left, so the selection steps back by one.
        EXPECT_EQ(p.List()->GetCurSel(), 3);
        // A middle row keeps its position.
        boxes.answers = {IDYES};
        p.List()->SetCurSel(1, false);
        Command(h, CR_DataSection::kDeleteId);
        EXPECT_EQ(p.List()->GetCurSel(), 1);
        // "Подвал" stood at 1. The row behind it moves up and takes over the selection.
        EXPECT_EQ(p.List()->GetItemText(1, 0), "Строки");
        Command(h, IDCANCEL);
    };
    d.DoModal();
    // Closing with cancel does not take back the changes, which have already reached the owner, so
    // the flag stays set.
    EXPECT_TRUE(d.m_changed);
}

// Adding after a row, editing and deleting all need a selected row. With none, each shows its own
// hint, sends no message and leaves the dialog unchanged. Adding at the start needs no selection
// and works on an empty list.
TEST_F(SectionDialogs, AnEmptyVerticalListRefusesWithItsHints)
{
    owner.Add(false, "Строки");
    PlayedSections d(&owner);
    d.SetSections(&owner, owner.m_hWnd);
    d.step = [this](PlayedSections& p) {
        HWND h = p.m_hWnd;
        Command(h, CR_DataSection::kVerticalId);
        EXPECT_TRUE(p.ShowsVertical());
        EXPECT_EQ(p.List()->GetCount(), 0);
        Command(h, CR_DataSection::kAddAfterId);
        Command(h, CR_DataSection::kEditId);
        Command(h, CR_DataSection::kDeleteId);
        const char* hints[] = {"Необходимо выбрать секцию, после которой добавить новую",
                               "Необходимо выбрать секцию, параметры которой необходимо изменить",
                               "Необходимо выбрать секцию, которую следует удалить"};
        // Stops here when a box is missing, as the loop below would otherwise read past the end of
        // the list.
        ASSERT_EQ(boxes.shown.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(boxes.shown[i].text, hints[i]);
            EXPECT_EQ(boxes.shown[i].caption, "Секции...");
            EXPECT_EQ(boxes.shown[i].owner, h);
            EXPECT_EQ(boxes.shown[i].type, UINT(MB_OK | MB_ICONINFORMATION));
        }
        EXPECT_FALSE(p.m_changed);
        // Add at the start works, in the vertical kind.
        p.answer = [](CR_SectionProperties& s) {
            // The sections dialog has already told the properties that this is a column section,
            // because the vertical list is shown.
            EXPECT_EQ(s.m_columnSection, 1);
            s.m_name = "Колонки";
            return true;
        };
        Command(h, CR_DataSection::kAddFirstId);
        // The low word is now 1 for columns; the position is again 0xFFFF for the start.
        EXPECT_EQ(owner.messages.back().wParam, MAKEWPARAM(1, 0xFFFF));
        EXPECT_EQ(Rows(*p.List()), std::vector<std::string>{"Колонки"});
        Command(h, IDCANCEL);
    };
    d.DoModal();
    EXPECT_EQ(owner.columns.size(), 1u);
}

using ScriptedProperties = ScriptedDialog<CR_SectionProperties>;

// Flips the box and then sends its command, so that a handler that reads the box finds the new
// state. A failed ASSERT leaves only this function, and the calling test goes on.
void Click(CGWnd& d, int id)
{
    auto* box = dynamic_cast<CCButton*>(CGWnd::FromHandle(GetDlgItem(d.m_hWnd, id)));
    ASSERT_NE(box, nullptr);
    box->SetChecked(box->IsChecked() ? 0 : 1);
    Command(d.m_hWnd, id);
}

// Also false when the control is missing or is not a button, so a false result alone does not
// prove that the box exists.
bool Checked(CR_SectionProperties& d, int id)
{
    auto* box = dynamic_cast<CCButton*>(CGWnd::FromHandle(GetDlgItem(d.m_hWnd, id)));
    return box && box->IsChecked();
}

// Empty expressions get no menu item but still use up their number, so "Товар" keeps 3 although it
// is the second item. The number is what the menu command is built from, and it must go on
// pointing at the same entry of the full list.
TEST(SectionGroupingMenu, SkipsEmptyExpressionsAndKeepsTheirNumbers)
{
    const auto items = CR_SectionProperties::GroupingMenu({"Склад", "", "Товар"});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Склад");
    EXPECT_EQ(items[0].number, 1);
    EXPECT_EQ(items[1].text, "Товар");
    EXPECT_EQ(items[1].number, 3);
}

// Starts as a page header, switches to subtotal and then to no kind at all, and checks after each
// step which controls are open.
TEST_F(SectionDialogs, PropertiesKindRules)
{
    owner.Add(false, "Строки");
    owner.Add(false, "Шапка", 1);
    owner.Add(true, "Колонки");
    ScriptedProperties d(&owner);
    d.SetGroupingNames({"Склад", "", "Товар"});
    // "Шапка" is passed in along with "Строки" to show that a section with a kind of its own is
    // not offered for linking.
    std::vector<const LVSection*> rows{owner.rows[0].get(), owner.rows[1].get()};
    d.SetSectionLists(rows, {owner.columns[0].get()});
    d.m_pageHeader = 1;
    d.m_inside = 1;
    d.step = [](ScriptedProperties& s) {
        HWND h = s.m_hWnd;
        using P = CR_SectionProperties;
        // A template's lists: the width is shown, not editable.
        EXPECT_FALSE(Enabled(h, P::kWidthId));
        EXPECT_TRUE(Enabled(h, P::kInsideId));
        EXPECT_FALSE(Enabled(h, P::kLinkedId));
        EXPECT_FALSE(s.LabelEnabled(P::kLinkedId));
        EXPECT_FALSE(Enabled(h, P::kGroupById));
        EXPECT_FALSE(Enabled(h, P::kMainContextId));
        // Subtotal after page header.
        Click(s, P::kSubtotalId);
        EXPECT_FALSE(Checked(s, P::kPageHeaderId));
        EXPECT_FALSE(Checked(s, P::kInsideId));
        EXPECT_FALSE(Enabled(h, P::kInsideId));
        EXPECT_TRUE(Enabled(h, P::kGroupById));
        EXPECT_TRUE(s.LabelEnabled(P::kGroupById));
        EXPECT_TRUE(Enabled(h, P::kLinkedId));
        // The linked list: ordinary row sections, then an empty item.
        auto* linked = dynamic_cast<CCComboBox*>(CGWnd::FromHandle(GetDlgItem(h, P::kLinkedId)));
        // "Шапка" is left out for its kind and "Колонки" for its direction, which leaves "Строки"
        // and the empty item for no link.
        ASSERT_EQ(linked->GetCount(), 2);
        EXPECT_EQ(linked->GetItemText(0, 0), "Строки");
        EXPECT_EQ(linked->GetItemText(1, 0), "");
        // The third grouping from the menu.
        Command(h, P::kGroupingMenuBase + 3);
        EXPECT_EQ(Text(h, P::kGroupById), "Товар");
        EXPECT_EQ(s.m_groupingChanged, 1);
        // No kind: the main context is on, the grouping off.
        Click(s, P::kSubtotalId);
        EXPECT_FALSE(Enabled(h, P::kGroupById));
        EXPECT_TRUE(Enabled(h, P::kMainContextId));
        linked->SetCurSel(0);
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_pageHeader, 0);
    EXPECT_EQ(d.m_subtotal, 0);
    EXPECT_EQ(d.m_inside, 0);
    // The grouping text is still returned, although its box was locked by the time of OK.
    EXPECT_EQ(d.m_groupBy, "Товар");
    EXPECT_EQ(d.m_linked, "Строки");
}

// The main context takes typing and offers the database's named views; with
// none, its list says so.
TEST_F(SectionDialogs, TheMainContextIsTypedOrChosenFromTheNamedViews)
{
    // Stands in for the profile and offers a list of views the test can set. Other kinds of list
    // come back empty.
    struct ViewsHost : ScratchProfile {
        std::vector<PickerEntry> views;
        std::vector<PickerEntry> PickerList(int kind) override
        {
            return kind == kViewsList ? views : std::vector<PickerEntry>{};
        }
    } host;
    host.main = owner.m_hWnd;
    using P = CR_SectionProperties;
    // Reads the texts of the menu attached to the button beside the context box.
    auto menu = [](HWND dialog) {
        std::vector<std::string> texts;
        CGMenuItems& items = CGWnd::FromHandle(GetDlgItem(dialog, P::kMainContextButtonId))->MenuItems();
        for (int i = 0; i < items.GetCount(); ++i)
            texts.push_back(items.GetItem(i)->GetText().GetText());
        return texts;
    };
    // Set before the dialog is opened, which then builds its menu from this list.
    host.views = {{"GEN_SALES", "GEN_SALES"}, {"ТОВАРЫ", "ТОВАРЫ"}};
    ScriptedProperties d(&owner);
    d.m_mainContext = "СТАРЫЙ";
    d.step = [&](ScriptedProperties& s) {
        HWND h = s.m_hWnd;
        EXPECT_EQ(Text(h, P::kMainContextId), "СТАРЫЙ");
        EXPECT_EQ(menu(h), (std::vector<std::string>{"GEN_SALES", "ТОВАРЫ"}));
        // Menu commands count from 1, so base + 2 picks the second view. The choice replaces the
        // text that was there.
        Command(h, P::kContextMenuBase + 2);
        EXPECT_EQ(Text(h, P::kMainContextId), "ТОВАРЫ");
        // The name need not be one of the views. The blanks around it are cut off when the dialog
        // closes with OK.
        ControlOf<CCTextBox>(h, P::kMainContextId)->SetText("  МОЙ_КОНТЕКСТ ", false);
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_mainContext, "МОЙ_КОНТЕКСТ");

    host.views.clear();
    ScriptedProperties none(&owner);
    none.step = [&](ScriptedProperties& s) {
        const auto texts = menu(s.m_hWnd);
        // With no views the menu still has one item, which carries the hint.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "В базе данных нет представлений: введите имя или оставьте пустым");
        Command(s.m_hWnd, IDCANCEL);
    };
    none.DoModal();
}

// Column sections cannot be page headers or footers, and restricted mode locks the condition and
// text boxes. The two are set together here, but the rules are separate.
TEST_F(SectionDialogs, ColumnSectionsAndRestrictedMode)
{
    ScriptedProperties d(&owner);
    d.m_columnSection = 1;
    d.m_restricted = 1;
    d.m_pageFooter = 1;  // not offered for columns
    d.step = [](ScriptedProperties& s) {
        HWND h = s.m_hWnd;
        using P = CR_SectionProperties;
        EXPECT_FALSE(Enabled(h, P::kPageHeaderId));
        EXPECT_FALSE(Enabled(h, P::kPageFooterId));
        // A footer flag passed in for a column section is not shown, and OK returns it as 0.
        EXPECT_FALSE(Checked(s, P::kPageFooterId));
        // No section lists: the width is editable.
        EXPECT_TRUE(Enabled(h, P::kWidthId));
        EXPECT_FALSE(Enabled(h, P::kPageBreakId));
        // The page break settings open only while the section starts a new page.
        Click(s, P::kNewPageId);
        EXPECT_TRUE(Enabled(h, P::kPageBreakId));
        // These boxes stay locked even with the new page ticked, which shows that restricted mode
        // wins over the rule for that box.
        const int texts[] = {P::kNewPageCondId, P::kCondInId,  P::kTextInId, P::kTextBeforeId,
                             P::kTextAfterId,   P::kCondOutId, P::kTextOutId};
        for (int id : texts)
            EXPECT_FALSE(Enabled(h, id)) << id;
        SetDlgItemTextA(h, P::kWidthId, "12x");
        Command(h, IDOK);
        // "12x" is not a number, so OK is refused and the window stays open until a valid width is
        // entered.
        EXPECT_TRUE(IsWindow(h));
        SetDlgItemTextA(h, P::kWidthId, "1200");
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_width, 1200);
    EXPECT_EQ(d.m_pageFooter, 0);
    EXPECT_EQ(d.m_newPage, 1);
}

// The scale is the larger of width / 160 and height / 243 in whole numbers, after the sides are
// swapped for landscape. For 29700 x 21000 that is max(185, 86) = 185, and the drawn size is 29700
// / 185 = 160 by 21000 / 185 = 113. A small page would get 0, so the scale is kept at 1 or more,
// which also avoids a division by zero.
TEST(PageBreakSample, ScaleAndPlace)
{
    const struct {
        int width, height;
        bool landscape;
        int scale, drawnWidth, drawnHeight;
    } cases[] = {
        {21000, 29700, true, 185, 160, 113},   // 29700 / 160 over 21000 / 243
        {21000, 29700, false, 131, 160, 226},  // 21000 / 160 over 29700 / 243
        {100, 100, false, 1, 100, 100},        // at least 1
        {0, 0, true, 1, 0, 0},
    };
    for (const auto& c : cases) {
        int scale = 0;
        const RECT r = CR_PageBreakSettings::SampleRect(c.width, c.height, c.landscape, &scale);
        EXPECT_EQ(scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(r.right - r.left, c.drawnWidth) << c.width << "x" << c.height;
        EXPECT_EQ(r.bottom - r.top, c.drawnHeight) << c.width << "x" << c.height;
        // The sample is centred on (103, 168). One unit of difference is allowed because halving
        // whole numbers drops the remainder.
        EXPECT_LE(std::abs((r.left + r.right) / 2 - 103), 1);
        EXPECT_LE(std::abs((r.top + r.bottom) / 2 - 168), 1);
    }
    int w = 0, h = 0;
    // Numbers 1 and 11 are standard sizes, while 0 and 12 are refused and must not be used to look
    // up a size.
    EXPECT_TRUE(CR_PageBreakSettings::StandardSize(1, &w, &h));
    EXPECT_EQ(w, 21000);
    EXPECT_EQ(h, 29700);
    EXPECT_TRUE(CR_PageBreakSettings::StandardSize(11, &w, &h));
    EXPECT_EQ(h, 26670);
    EXPECT_FALSE(CR_PageBreakSettings::StandardSize(0, &w, &h));
    EXPECT_FALSE(CR_PageBreakSettings::StandardSize(12, &w, &h));
}

using ScriptedPageBreak = ScriptedDialog<CR_PageBreakSettings>;

// The report's settings for the page break tests. The four margins all differ, so a mixed-up side
// is noticed.
LVPageBreak ReportPage()
{
    LVPageBreak page;
    page.paperType = 2;  // A5
    page.orientation = 1;
    page.paperWidth = 21000;  // kept turned for landscape
    page.paperHeight = 14800;
    const int32_t margins[4] = {1000, 1100, 1200, 1300};
    for (int i = 0; i < 4; ++i) {
        page.margins[i] = margins[i];
        page.borders[i] = 0;
    }
    return page;
}

// Selects the paper and sends the notification by hand, so that the dialog reacts as it does to a
// user's choice.
void ChoosePaper(CR_PageBreakSettings& d, int paper)
{
    auto* combo = dynamic_cast<CCComboBox*>(CGWnd::FromHandle(GetDlgItem(d.m_hWnd, CR_PageBreakSettings::kPaperId)));
    ASSERT_NE(combo, nullptr);
    combo->SetCurSel(paper);
    Command(d.m_hWnd, CR_PageBreakSettings::kPaperId, CBN_SELENDOK);
}

// Follows a break without settings from the locked dialog to a stored custom page. Load comes
// before DoModal and Store after it; between them the dialog works on its own copy in m_page.
TEST_F(SectionDialogs, PageBreakWithoutItsOwnSettingsOffersTheReports)
{
    LVPageBreak own;  // page type -1
    ScriptedPageBreak d(&owner);
    d.Load(own, ReportPage());
    d.step = [](ScriptedPageBreak& s) {
        HWND h = s.m_hWnd;
        using P = CR_PageBreakSettings;
        EXPECT_EQ(s.m_current, 1);
        // For the borders and the margins one control stands for the group of four: the first
        // border and the last margin.
        const int values[] = {P::kPaperId,       P::kWidthId,     P::kHeightId,  P::kBorderIds,
                              P::kMarginIds + 3, P::kLandscapeId, P::kPortraitId};
        for (int id : values)
            EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_FALSE(s.LabelsEnabled());
        // Clearing the box fills the controls with the report's settings.
        Click(s, P::kCurrentId);
        EXPECT_EQ(Text(h, P::kPaperId), "A5");
        // The report stores 21000 x 14800 because it is landscape. The dialog shows the upright
        // size, 14800 x 21000, and keeps the turn in the landscape flag.
        EXPECT_EQ(Text(h, P::kWidthId), "14800");
        EXPECT_EQ(Text(h, P::kHeightId), "21000");
        EXPECT_EQ(Text(h, P::kMarginIds + 2), "1200");
        EXPECT_TRUE(Enabled(h, P::kMarginIds));
        EXPECT_FALSE(Enabled(h, P::kWidthId));  // a standard size
        EXPECT_EQ(s.m_page.landscape, 1);
        // A4 writes its size and locks it; Custom frees the numbers.
        ChoosePaper(s, 1);
        EXPECT_EQ(Text(h, P::kWidthId), "21000");
        EXPECT_EQ(Text(h, P::kHeightId), "29700");
        EXPECT_FALSE(Enabled(h, P::kHeightId));
        ChoosePaper(s, P::kCustomPaper);
        EXPECT_TRUE(Enabled(h, P::kWidthId));
        // Custom paper starts from the size shown last, here that of A4, and does not clear the
        // boxes.
        EXPECT_EQ(Text(h, P::kWidthId), "21000");
        // A width that is no number reads as 0 when the box is left.
        SetDlgItemTextA(h, P::kWidthId, "abc");
        // The text reaches m_page when the box loses the focus, so the tests send that
        // notification after writing to the box.
        Command(h, P::kWidthId, EN_KILLFOCUS);
        EXPECT_EQ(s.m_page.width, 0);
        SetDlgItemTextA(h, P::kWidthId, "20000");
        Command(h, P::kWidthId, EN_KILLFOCUS);
        EXPECT_EQ(s.m_page.width, 20000);
        // The text and condition buttons stand in the bottom row.
        EXPECT_NE(GetDlgItem(h, P::kTextId), nullptr);
        EXPECT_NE(GetDlgItem(h, P::kConditionId), nullptr);
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    d.Store(own);
    // The dialog counts paper from 1 and the stored type from 0, so a stored type is one less than
    // the dialog's number. In the dialog 0 is left for a break without its own paper, stored as
    // -1.
    EXPECT_EQ(own.paperType, 11);
    EXPECT_EQ(own.orientation, 1);
    // Stored turned for landscape.
    EXPECT_EQ(own.paperWidth, 29700);
    EXPECT_EQ(own.paperHeight, 20000);
    // Never touched in the dialog: the value was copied from the report when the box was cleared
    // and now belongs to the break.
    EXPECT_EQ(own.margins[3], 1300);
}

// While "Текущие настройки" is ticked the locked controls show the settings
// in force (the report's), never the -1 of a break without its own; OK
// with the box ticked leaves the break without settings of its own, and
// the user's own values come back when the box is cleared again.
TEST_F(SectionDialogs, TickedCurrentSettingsShowTheReportsAndKeepNoPageOfTheBreak)
{
    using P = CR_PageBreakSettings;
    LVPageBreak own;  // a break with an A3 portrait page of its own
    own.paperType = 1;
    own.paperWidth = 29700;
    own.paperHeight = 42000;
    // Portrait, so the stored width and height are already upright and are not swapped on loading.
    own.orientation = 0;
    for (int i = 0; i < 4; ++i) {
        own.borders[i] = 1;
        own.margins[i] = 500;
    }
    const struct {
        const char* what;
        LVPageBreak start;
    } cases[] = {{"without settings", LVPageBreak{}}, {"with its own A3", own}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LVPageBreak result = c.start;
        ScriptedPageBreak d(&owner);
        d.Load(c.start, ReportPage());
        // A negative paper type means that the break has no settings of its own, and the dialog
        // then opens with the box ticked.
        const bool startsTicked = c.start.paperType < 0;
        d.step = [startsTicked](ScriptedPageBreak& s) {
            HWND h = s.m_hWnd;
            const auto Checked = [](HWND dialog, int id) { return ControlOf<CCButton>(dialog, id)->IsChecked(); };
            if (!startsTicked) {
                EXPECT_EQ(Text(h, P::kPaperId), "A3");
                // Ticking the box swaps the A3 on screen for the report's page, so from here both
                // cases expect the same contents.
                Click(s, P::kCurrentId);
            }
            ASSERT_EQ(s.m_current, 1);
            // The report's landscape A5 with its margins, locked.
            EXPECT_EQ(Text(h, P::kPaperId), "A5");
            EXPECT_EQ(Text(h, P::kWidthId), "14800");
            EXPECT_EQ(Text(h, P::kHeightId), "21000");
            EXPECT_EQ(Text(h, P::kBorderIds), "0");
            const char* margins[] = {"1000", "1100", "1200", "1300"};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Text(h, P::kMarginIds + i), margins[i]) << i;
            EXPECT_EQ(Checked(h, P::kLandscapeId), 1);
            EXPECT_EQ(Checked(h, P::kPortraitId), 0);
            EXPECT_FALSE(Enabled(h, P::kMarginIds));
            if (!startsTicked) {
                // Cleared again: the break's own A3 comes back.
                Click(s, P::kCurrentId);
                EXPECT_EQ(Text(h, P::kPaperId), "A3");
                EXPECT_EQ(Text(h, P::kMarginIds), "500");
                EXPECT_EQ(Checked(h, P::kPortraitId), 1);
                // Ticked once more, so that OK is pressed with the box set in both cases.
                Click(s, P::kCurrentId);
            }
            Command(h, IDOK);
        };
        ASSERT_EQ(d.DoModal(), IDOK);
        d.Store(result);
        // The break's A3 is given up as well: a ticked box stores no page type, whatever the break
        // had before.
        EXPECT_EQ(result.paperType, -1);
        if (startsTicked) {
            // Untouched: returned as it came.
            EXPECT_EQ(result.paperWidth, -1);
            EXPECT_EQ(result.margins[0], -1);
        }
    }
}

TEST_F(SectionDialogs, SectionPageBreakHidesTextsInRestrictedModeAndComesBackOnOk)
{
    struct Properties : Played<Properties, CR_SectionProperties> {
        using Played::Played;
        bool hidden = false;
        // Answers the page break dialog without opening it. The checks at the start show what the
        // properties pass in, and the assignments stand for the user's input.
        INT_PTR RunPageBreak(CR_PageBreakSettings& d) override
        {
            hidden = d.m_hideTexts != 0;
            EXPECT_EQ(d.m_page.paper, 0);
            // The report's stored A5 is type 2, which the dialog holds as 3. The break itself has
            // no paper yet, which gives the 0 above.
            EXPECT_EQ(d.m_previous.paper, 3);
            d.m_page.paper = 1;
            d.m_page.width = 21000;
            d.m_page.height = 29700;
            d.m_page.landscape = 1;
            // The texts are hidden in restricted mode, so this one must not find its way into the
            // break.
            d.m_text = "не записывается";
            return IDOK;
        }
    } d(&owner);
    d.m_restricted = 1;
    d.m_newPage = 1;
    d.m_reportPage = ReportPage();
    d.step = [](Properties& p) {
        // The button is open because m_newPage was set before the dialog started.
        Command(p.m_hWnd, CR_SectionProperties::kPageBreakId);
        Command(p.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_TRUE(d.hidden);
    EXPECT_EQ(d.m_pageBreak.paperType, 0);
    EXPECT_EQ(d.m_pageBreak.orientation, 1);
    // Landscape, so the 21000 x 29700 given above is stored with its sides swapped.
    EXPECT_EQ(d.m_pageBreak.paperWidth, 29700);
    EXPECT_EQ(d.m_pageBreak.text, "");
}

TEST_F(SectionDialogs, PageBreakWithTextsHiddenHasThreeBottomButtons)
{
    ScriptedPageBreak d(&owner);
    // Has to be set before DoModal, since it decides which buttons are created: the text and
    // condition buttons do not exist at all here, rather than being disabled.
    d.m_hideTexts = 1;
    d.step = [](ScriptedPageBreak& s) {
        EXPECT_EQ(GetDlgItem(s.m_hWnd, CR_PageBreakSettings::kTextId), nullptr);
        EXPECT_EQ(GetDlgItem(s.m_hWnd, CR_PageBreakSettings::kConditionId), nullptr);
        EXPECT_NE(GetDlgItem(s.m_hWnd, CR_PageBreakSettings::kCurrentId), nullptr);
        Command(s.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
}

}  // namespace

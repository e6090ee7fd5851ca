// The template view's commands headless, the dialogs and questions answered
// by the test: the context menus, value entry and colour, section and
// page-break properties, the list dialogs with the cells' renumbering,
// pictures, the re-align question of a new grid step, find and replace over
// the cells, and running the template (its parameter script).
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/logs/errorlog.h"
#include "report/cell_flags.h"
#include "report/cell_properties.h"
#include "report/cell_search.h"
#include "report/enter_text.h"
#include "report/expression_entry.h"
#include "report/find_replace.h"
#include "report/images_dialog.h"
#include "report/list_dialogs.h"
#include "report/page_break_settings.h"
#include "report/report_settings.h"
#include "report/section_properties.h"
#include "report/template_model.h"
#include "report/templateview.h"
#include "report/view_commands.h"
#include "script/evaluate.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/app.h"
#include "ui/framework/commdlg.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/frame.h"
#include "ui/framework/menuitems.h"

namespace {

// Takes the length from the string itself and not from a terminating zero, so the comparisons
// cover the complete content byte by byte.
std::string Bytes(const CString& s)
{
    return std::string(s.GetText(), static_cast<size_t>(s.GetLength()));
}

// A template view whose dialogs, questions, save and report opening the
// test answers.
struct TemplateCommandView : CBlankovarTemplateView {
    // With a grid step of 100 the cell rectangles in most tests have their edges on the grid
    // already, so snapping would not move them. The test of the grid step sets a finer one for
    // itself.
    TemplateCommandView()
    {
        Doc().m_noPrompts = 1;
        Doc().m_gridStep = 100;
    }
    // Destroys a window, if there is one, while the object is still a TemplateCommandView. Once
    // the base destructor runs, virtual calls no longer reach the overrides below.
    ~TemplateCommandView() override
    {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    std::function<INT_PTR(CGDialog&)> answer;
    int dialogsRun = 0;
    // Each dialog the view wants to run comes here in place of a modal loop. The answer function
    // can check and change the dialog's members as a user would, and its result is what the view
    // sees. With no function set the dialog is cancelled.
    INT_PTR RunDialog(CGDialog& dialog) override
    {
        ++dialogsRun;
        return answer ? answer(dialog) : IDCANCEL;
    }
    std::deque<int> answers;  // IDNO when empty
    std::vector<std::string> questions;
    // Records the question as "caption: text", the reverse of the parameter order, and takes the
    // answers from the front of the queue. An unexpected question therefore gets IDNO and still
    // shows up in the record.
    int Ask(const char* text, const char* caption, UINT) override
    {
        questions.push_back(std::string(caption) + ": " + text);
        const int a = answers.empty() ? IDNO : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return a;
    }
    struct Opened {
        std::string code, parameters;
    };
    std::vector<Opened> opened;
    bool OpenComputedReport(const char* code, const char* parameters) override
    {
        opened.push_back({code, parameters});
        return true;
    }
    int saves = 0;
    bool failSave = false;
    // A successful save gives the document a code and clears the modified mark. With failSave the
    // attempt is counted but both stay as they were, which is how the view can notice that nothing
    // was saved.
    void SaveThroughApplication() override
    {
        ++saves;
        if (failSave)
            return;
        TemplateDoc().m_code = "R-17";
        SetModified(false);
    }
    std::vector<std::string> messages;
    void ShowMessage(const char* text, const char*, UINT) override { messages.emplace_back(text); }
    std::vector<UINT> frameMessages;
    // Keeps just the message numbers in order of sending; the test of section deletion checks
    // which comes first and how often.
    void SendToFrame(UINT message, WPARAM, const int32_t*) override { frameMessages.push_back(message); }
    SIZE ViewClientSize() const override { return SIZE{400, 300}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
    void SendStatusText(const char*, WPARAM) override {}

    // The default text "x" gives undo tests a known content to return to.
    CellId Cell(const RECT& r, const char* text = "x")
    {
        const CellId id = AddCell(r);
        SetCellText(id, text, false);
        return id;
    }
    // Adds a section at the end of its orientation's list. The size is written once more into the
    // stored section after adding, so the section has exactly the size asked for, and the pixel
    // positions are recalculated last because they follow from the sizes.
    void Section(bool vertical, int32_t size, const char* name, const char* linked = "")
    {
        LVSection s;
        s.size = size;
        s.stripHeight = Doc().m_stripHeight;
        s.SetText(SectionText::kName, name);
        s.SetText(SectionText::kLinked, linked);
        AddSection(s, vertical);
        (vertical ? Doc().m_vSections : Doc().m_hSections)[GetSectionCount(vertical) - 1].size = size;
        RecalcSectionPixels();
    }
    std::vector<std::string> SectionNames(bool vertical) const
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < GetSectionCount(vertical); ++i)
            names.push_back(Bytes(*GetSection(vertical, i)->Text(SectionText::kName)));
        return names;
    }
    // A section may have no linked text at all; that reads as an empty string, the same as one
    // that is set but empty.
    std::string Linked(bool vertical, int32_t i) const
    {
        const CString* text = GetSection(vertical, i)->Text(SectionText::kLinked);
        return text ? Bytes(*text) : std::string();
    }
    std::string CellText(CellId id) const { return Bytes(TemplateCellText(*GetCell(id))); }
    RECT DocRect(CellId id) const
    {
        RECT r{};
        GetCellDocRect(id, &r);
        return r;
    }
};

class TemplateCommands : public FrameworkWindowTest {};

// ---- menus ----

struct MenuLineSeen {
    std::string text;
    int id;
    bool disabled;
    int picture, grey;
};

// Reads the menu back from the view as it was built. Freed places are passed over, so positions in
// the result may differ from those in the item list, and a separator is given the text "-" to make
// its place comparable.
std::vector<MenuLineSeen> MenuLines(CCListView& view)
{
    std::vector<MenuLineSeen> lines;
    CGMenuItems& items = view.MenuItems();
    for (int i = 0; i < items.GetCount(); ++i) {
        const CGMenuItem* item = items.GetItem(i);
        if (item && !item->IsFree())
            lines.push_back({item->m_separator ? "-" : Bytes(item->m_text), item->m_id, item->m_disabled, item->m_image,
                             item->m_disabledImage});
    }
    return lines;
}

std::vector<int> DisabledIds(const std::vector<MenuLineSeen>& lines)
{
    std::vector<int> ids;
    for (const auto& line : lines)
        if (line.disabled)
            ids.push_back(line.id);
    return ids;
}

TEST_F(TemplateCommands, TheCellMenuItsPicturesAndWhatALockDisables)
{
    TemplateCommandView view;
    const CellId a = view.Cell(RECT{0, 0, 1000, 500});
    // The items are cleared before each showing so that the lines read afterwards belong to that
    // one call.
    view.MenuItems().Clear();
    ASSERT_TRUE(view.ShowCellMenu(kNoCell));
    const auto lines = MenuLines(view);
    const std::vector<std::string> texts = {"Копировать",
                                            "Копировать стили",
                                            "Вырезать",
                                            "Вставить",
                                            "Удалить",
                                            "-",
                                            "Выделить все",
                                            "-",
                                            "Найти...",
                                            "Найти и заменить...",
                                            "-",
                                            "Формат ячеек",
                                            "Ввести значение",
                                            "Параметры отчета"};
    // The count is asserted before the loop because the loop reads both vectors by the same index.
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(lines[i].text, texts[i]) << i;
    EXPECT_EQ(lines[0].id, 57634);
    EXPECT_EQ(lines[0].picture, 60);
    EXPECT_EQ(lines[0].grey, 71);
    EXPECT_EQ(lines[9].id, 40200);
    EXPECT_EQ(lines[9].picture, 123);
    EXPECT_EQ(lines[12].id, 40061);
    EXPECT_EQ(lines[12].picture, 125);
    // Nothing selected: what needs a selection is off ("Вставить" follows
    // the clipboard).
    std::vector<int> disabled = DisabledIds(lines);
    std::erase(disabled, 57637);
    EXPECT_EQ(disabled, (std::vector<int>{57634, 57647, 57635, 40063, 40062, 40061}));

    // The list of disabled commands for a selected cell without the lock serves as the measure for
    // the locked menu below; comparing the two shows what the lock alone changes.
    view.SelectCell(a, false, true);
    view.MenuItems().Clear();
    view.ShowCellMenu(a);
    const std::vector<int> open = DisabledIds(MenuLines(view));
    view.SetLockedLayout(true);
    view.MenuItems().Clear();
    view.ShowCellMenu(a);
    std::vector<int> locked = DisabledIds(MenuLines(view));
    // The lock disables "Ввести значение" and nothing else.
    std::erase(locked, 40061);
    EXPECT_EQ(locked, open);
    // Needed beside the comparison above: erasing a command that is not in the list does nothing,
    // so only the larger size proves that the lock really disabled 40061.
    EXPECT_EQ(DisabledIds(MenuLines(view)).size(), open.size() + 1);
}

TEST_F(TemplateCommands, ARightClickChoosesTheSectionOrPageBreakMenu)
{
    TemplateCommandView view;
    view.Section(false, 2540, "Шапка");  // its strip: y 120..136 at this zoom
    view.Doc().m_pageBreaks.Insert(false, 5080, -1, -1, nullptr, -1, -1, nullptr, "", "");  // y 258
    view.Doc().m_pageBreaks.Insert(false, 7620, -1, -1, nullptr, -1, -1, nullptr, "", "");

    view.MenuItems().Clear();
    // y 128 lies inside the section's strip of 120 to 136. The call also stores which section was
    // hit, and the menu's commands later act on that stored index and orientation.
    ASSERT_TRUE(view.ShowSectionMenu(300, 128));
    EXPECT_EQ(view.m_menuSection, 0);
    EXPECT_FALSE(view.m_menuSectionVertical);
    auto lines = MenuLines(view);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "Параметры секции");
    EXPECT_EQ(lines[2].id, 40075);
    EXPECT_EQ(lines[4].id, 40076);

    // The other break is marked beforehand, so the click on the first one has to move the mark:
    // index 0 gains it and index 1 loses it. The break commands work on marked breaks, so a mark
    // left behind would make them change a break nobody pointed at.
    view.SetPageBreakMarked(1, true);
    view.MenuItems().Clear();
    ASSERT_TRUE(view.ShowSectionMenu(300, 258));
    lines = MenuLines(view);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "Параметры разрыва страницы");
    EXPECT_EQ(lines[2].text, "Удалить разрыв страницы");
    // The break under the mouse is the one marked.
    EXPECT_TRUE(view.Doc().m_pageBreaks.GetAt(0)->marked);
    EXPECT_FALSE(view.Doc().m_pageBreaks.GetAt(1)->marked);

    view.MenuItems().Clear();
    ASSERT_TRUE(view.ShowSectionMenu(300, 200));  // nothing there: the cell menu
    EXPECT_EQ(MenuLines(view).front().text, "Копировать");
}

// ---- value and colour ----

TEST_F(TemplateCommands, EnteringAValueShowsTheOneCellsValueAndSetsEverySelectedCell)
{
    // Two cells so that both ways of presetting the dialog are seen: a single selected cell offers
    // its own value, several offer an empty text. The modified mark is cleared after the setup, so
    // whatever sets it later comes from the command.
    TemplateCommandView view;
    const CellId a = view.Cell(RECT{0, 0, 1000, 500});
    const CellId b = view.Cell(RECT{0, 600, 1000, 1100});
    view.SetCellDoubleValue(a, 12.5, false);
    view.SelectCell(a, false, true);
    view.SetModified(false);
    std::string shown;
    // The dialog is cancelled after its text has been noted. The preset must contain the 12 of
    // 12.5, and neither the modified mark nor the undo stack may move.
    view.answer = [&shown](CGDialog& dialog) {
        shown = Bytes(dynamic_cast<CR_EnterExpression&>(dialog).m_text);
        return IDCANCEL;
    };
    view.OnEnterValue();
    EXPECT_FALSE(shown.empty());
    EXPECT_NE(shown.find("12"), std::string::npos) << shown;
    EXPECT_FALSE(view.IsModified());
    EXPECT_EQ(view.UndoStack().GetCount(), 0);

    // The first cell stays selected, so the command now covers both.
    view.SelectCell(b, false, true);
    view.answer = [&shown](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_EnterExpression&>(dialog);
        shown = Bytes(d.m_text);
        d.m_text = "Склад.Остаток";
        return IDOK;
    };
    view.OnEnterValue();
    EXPECT_EQ(shown, "") << "two cells: an empty text";
    EXPECT_EQ(view.CellText(a), "Склад.Остаток");
    EXPECT_EQ(view.CellText(b), "Склад.Остаток");
    EXPECT_TRUE(view.IsModified());
    // Both cells change in one undo step, so a single Undo brings back the "x" of the second cell.
    EXPECT_EQ(view.UndoStack().GetCount(), 1);
    view.Undo();
    EXPECT_EQ(view.CellText(b), "x");

    // Without a selection the command does nothing.
    view.ClearSelection();
    // The counter is compared with its earlier value and not a fixed number, which shows that the
    // dialog was not even opened.
    const int runs = view.dialogsRun;
    view.OnEnterValue();
    EXPECT_EQ(view.dialogsRun, runs);
}

// Adds a main frame with a palette toolbar holding the text colour and background colour buttons.
// The colour command finds out from these buttons' pressed state where a chosen colour goes, so
// the tests can press them without a visible toolbar.
class TemplatePalette : public TemplateCommands {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture comes first, then the frame, then the application's
        // main window pointer, and the palette last because it is created inside the frame.
        TemplateCommands::SetUp();
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateEx(0, "main", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, 0));
        app.m_pMainWnd = frame;
        palette = new CToolBar;
        palette->Create("Цветовая палитра", frame, kColorPaletteBar);
        for (UINT id : {kTextColorButton, kBackColorButton})
            palette->InsertControl(CToolBar::kButton, static_cast<int>(id), 24, 24, 0, 1);
    }
    void TearDown() override
    {
        // The application lets go of the frame before the frame is destroyed. IsLiveObject comes
        // first in the condition since the frame may have been deleted already, and reading its
        // handle would then touch freed memory.
        app.m_pMainWnd = nullptr;
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        TemplateCommands::TearDown();
    }
    CGWinApp app;
    CGFrame* frame = nullptr;
    CToolBar* palette = nullptr;
};

TEST_F(TemplatePalette, AFreeColourGoesWhereThePaletteButtonsSay)
{
    TemplateCommandView view;
    const CellId a = view.Cell(RECT{0, 0, 1000, 500});
    view.SelectCell(a, false, true);
    view.SetModified(false);
    const uint32_t colorsA = view.GetCell(a)->m_colorsA, colorsB = view.GetCell(a)->m_colorsB;
    // The dialog is answered with OK and a definite colour, so when nothing changes in the first
    // round the reason is the palette's buttons and not a cancelled choice.
    view.answer = [](CGDialog& dialog) {
        dynamic_cast<CGColorDialog&>(dialog).m_cc.rgbResult = RGB(10, 20, 30);
        return IDOK;
    };
    // Neither button pressed: nothing changes, no undo step.
    view.OnChooseColor();
    EXPECT_EQ(view.GetCell(a)->m_colorsA, colorsA);
    EXPECT_EQ(view.GetCell(a)->m_colorsB, colorsB);
    EXPECT_EQ(view.UndoStack().GetCount(), 0);
    EXPECT_FALSE(view.IsModified());

    SetToolButtonPressed(FindToolButton(kBackColorButton), true);
    view.OnChooseColor();
    EXPECT_TRUE(view.IsModified());
    EXPECT_EQ(view.UndoStack().GetCount(), 1);
    // Either of the two colour words may change; the check does not depend on which one holds the
    // background.
    EXPECT_TRUE(view.GetCell(a)->m_colorsA != colorsA || view.GetCell(a)->m_colorsB != colorsB);

    // Cancelled: nothing.
    view.answer = nullptr;
    view.OnChooseColor();
    EXPECT_EQ(view.UndoStack().GetCount(), 1);
}

// ---- cell properties ----

TEST_F(TemplateCommands, CellsWithDifferentFontsShowNoneAndKeepTheirOwnWithOneUndoStep)
{
    // Three cells with different fonts but the same format 2. The dialog can then show a common
    // format but no common font, and OK must write the marked properties and leave the unmarked
    // font alone.
    TemplateCommandView view;
    std::vector<CellId> cells;
    for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
        const CellId id = view.Cell(
            RECT{0, static_cast<LONG>(cells.size()) * 600, 1000, static_cast<LONG>(cells.size()) * 600 + 500});
        CGFontInfo font;
        font.SetFaceName(face);
        view.SetCellFont(id, font);
        view.SetCellFormatIndex(id, 2);
        view.SelectCell(id, false, true);
        cells.push_back(id);
    }
    std::vector<int32_t> fonts;
    for (CellId id : cells)
        fonts.push_back(view.GetCellFontIndex(id));
    // Confirms that the faces really led to different font entries; with equal ones the later
    // check that each cell kept its own font would prove nothing.
    ASSERT_NE(fonts[0], fonts[1]);
    // Starts at a value no list position has, so the later check for zero or more also shows that
    // the dialog ran and preset a format.
    int32_t shownFormat = -5;
    view.answer = [&shownFormat](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_Properties&>(dialog);
        EXPECT_EQ(d.m_font.GetFaceName(), "") << "the fonts differ";
        shownFormat = d.m_format;
        // The dialog works with positions in its list and the cells with format indexes. Moving
        // one position on must take the cells from format 2 to 3. Setting the mark is what makes
        // the view apply the field, and the font's mark is left unset.
        d.m_format += 1;  // the next format in the list
        d.m_marks.format = true;
        d.m_horizontal = 2;
        d.m_marks.horizontal = true;
        return IDOK;
    };
    view.OnCmdMsg(40062, 0, nullptr, nullptr);
    EXPECT_GE(shownFormat, 0);
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(view.GetCellFontIndex(cells[i]), fonts[i]) << "the font was not touched";
        EXPECT_EQ(view.GetCellFormatIndex(cells[i]), 3);
    }
    // Three cells and two properties changed, yet one undo step, so a single Undo below returns
    // all three to format 2.
    EXPECT_EQ(view.UndoStack().GetCount(), 1);
    // Shown again, the format is where the dialog put it.
    view.answer = [&shownFormat](CGDialog& dialog) {
        EXPECT_EQ(dynamic_cast<CR_Properties&>(dialog).m_format, shownFormat + 1);
        return IDCANCEL;
    };
    view.OnCmdMsg(40062, 0, nullptr, nullptr);
    EXPECT_EQ(view.UndoStack().GetCount(), 1) << "Cancel takes no undo step";
    view.Undo();
    for (CellId id : cells)
        EXPECT_EQ(view.GetCellFormatIndex(id), 2);
}

// ---- sections ----

TEST_F(TemplateCommands, ARenamedSectionIsRenamedInTheLinksOfItsOrientation)
{
    // The links hold section names as text, so a rename has to go through them. "ИТОГИ" must
    // follow the rename although its letter case differs, "Другое" must not, and the horizontal
    // section's link to the same name stays because a link refers to its own orientation.
    TemplateCommandView view;
    view.Section(true, 1000, "Итоги");
    view.Section(true, 1000, "Подитог", "ИТОГИ");
    view.Section(true, 1000, "Прочее", "Другое");
    view.Section(false, 1000, "Строки", "Итоги");
    for (int i = 0; i < 5; ++i)  // report variables do not count
        view.TemplateDoc().m_template.variables.push_back(std::make_unique<ReportVariable>());
    // The two members are what a right click would have stored; setting them directly lets the
    // command run without the menu.
    view.m_menuSection = 0;
    view.m_menuSectionVertical = true;
    view.answer = [](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_SectionProperties&>(dialog);
        EXPECT_EQ(Bytes(d.m_name), "Итоги");
        EXPECT_EQ(d.m_columnSection, 1);
        d.m_name = "Всего";
        d.m_textIn = "x = 1;";
        return IDOK;
    };
    view.OnCmdMsg(40074, 0, nullptr, nullptr);
    EXPECT_EQ(view.SectionNames(true), (std::vector<std::string>{"Всего", "Подитог", "Прочее"}));
    EXPECT_EQ(view.Linked(true, 1), "Всего");
    EXPECT_EQ(view.Linked(true, 2), "Другое");
    EXPECT_EQ(view.Linked(false, 0), "Итоги") << "the other orientation is not touched";
    EXPECT_EQ(Bytes(*view.GetSection(true, 0)->Text(SectionText::kTextIn)), "x = 1;");
    EXPECT_TRUE(view.IsModified());
    EXPECT_EQ(view.UndoStack().GetCount(), 1);

    // While the texts editor is open the dialog gets no texts and leaves
    // the section's texts as they are.
    view.m_textsEditorOpen = true;
    view.answer = [](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_SectionProperties&>(dialog);
        EXPECT_TRUE(d.m_textIn.IsEmpty());
        EXPECT_EQ(d.m_restricted, 1);
        // An empty text confirmed with OK would wipe the section's text if the view took it over.
        // The check after the command shows that "x = 1;" survived.
        d.m_textIn = "";
        return IDOK;
    };
    view.OnCmdMsg(40074, 0, nullptr, nullptr);
    EXPECT_EQ(Bytes(*view.GetSection(true, 0)->Text(SectionText::kTextIn)), "x = 1;");
    view.m_textsEditorOpen = false;

    // Cancel, or a section index outside the list: nothing.
    view.answer = nullptr;
    view.OnCmdMsg(40074, 0, nullptr, nullptr);
    // There are three vertical sections with indexes 0 to 2, so 3 is the first index past the end.
    // The dialog must not open, since there is no section to fill it from.
    view.m_menuSection = 3;
    const int runs = view.dialogsRun;
    view.OnCmdMsg(40074, 0, nullptr, nullptr);
    EXPECT_EQ(view.dialogsRun, runs);
    // One step for the rename and one for the OK while the texts editor was open; the cancelled
    // call and the invalid index added none.
    EXPECT_EQ(view.UndoStack().GetCount(), 2);
}

// Deleting goes one level deep. "Итог группы" and "Еще итог" are linked to the deleted section and
// go with it, whatever the letter case. "Подпись" is linked to one of those and stays, and so does
// the vertical section although its link has the same name.
TEST_F(TemplateCommands, DeletingASectionTakesItsLinkedSectionsButNotTheirs)
{
    TemplateCommandView view;
    view.Section(false, 1000, "Группа");
    view.Section(false, 1000, "Итог группы", "группа");
    view.Section(false, 1000, "Подпись", "Итог группы");
    view.Section(false, 1000, "Еще итог", "Группа");
    view.Section(true, 1000, "Колонка", "Группа");
    view.SetModified(false);
    view.m_menuSection = 0;
    view.m_menuSectionVertical = false;

    // First the refusal: the question is asked before anything is touched, so after IDNO all four
    // sections are still there and the template is unmodified.
    view.answers = {IDNO};
    view.OnCmdMsg(40075, 0, nullptr, nullptr);
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0], "Удаление секции: Вы уверены, что хотите удалить секцию?");
    EXPECT_EQ(view.GetSectionCount(false), 4);
    EXPECT_FALSE(view.IsModified());

    // Messages from the setup are dropped so that the checks below see just what the deletion
    // sent.
    view.frameMessages.clear();
    view.answers = {IDYES};
    view.OnCmdMsg(40075, 0, nullptr, nullptr);
    EXPECT_EQ(view.SectionNames(false), (std::vector<std::string>{"Подпись"}));
    EXPECT_EQ(view.GetSectionCount(true), 1);
    EXPECT_TRUE(view.IsModified());
    EXPECT_EQ(view.UndoStack().GetCount(), 1);
    // The rulers get the bands once, after the whole deletion.
    ASSERT_FALSE(view.frameMessages.empty());
    EXPECT_EQ(view.frameMessages.front(), CBlankovarTemplateView::kRulerClearMessage);
    EXPECT_EQ(
        std::count(view.frameMessages.begin(), view.frameMessages.end(), CBlankovarTemplateView::kRulerClearMessage),
        1);
}

// ---- page breaks ----

TEST_F(TemplateCommands, MarkedPageBreaksShowTheFirstValueSetAndAllTakeTheDialogs)
{
    TemplateCommandView view;
    // A value of -1 stands for "not set". Break 0 has nothing set and break 1 has its size, paper
    // and two margins, so whatever the dialog shows must come from break 1 although break 0 is
    // marked as well.
    const int32_t unset[4] = {-1, -1, -1, -1};
    const int32_t margins[4] = {500, -1, 300, -1};
    LVPageBreakList& breaks = view.Doc().m_pageBreaks;
    breaks.Insert(false, 1000, -1, -1, unset, -1, -1, unset, "первый", "a > 1");
    breaks.Insert(false, 2000, 3, 1, unset, 29700, 21000, margins, "второй", "b > 2");
    breaks.Insert(false, 3000, -1, -1, unset, -1, -1, unset, "третий", "");
    view.SetPageBreakMarked(0, true);
    view.SetPageBreakMarked(1, true);
    view.answer = [](CGDialog& dialog) {
        // Unlike the page values, which come from the first marked break that sets them, text and
        // condition come from the last marked break. The paper is shown one higher than stored, 4
        // for 3, and a landscape page of 29700 by 21000 is shown with its sides exchanged.
        auto& d = dynamic_cast<CR_PageBreakSettings&>(dialog);
        EXPECT_EQ(d.m_page.margins[0], 500);
        EXPECT_EQ(d.m_page.margins[2], 300);
        EXPECT_EQ(d.m_page.paper, 4) << "paper type + 1";
        EXPECT_TRUE(d.m_page.landscape);
        EXPECT_EQ(d.m_page.width, 21000) << "portrait order";
        EXPECT_EQ(Bytes(d.m_text), "второй") << "the last marked break's";
        EXPECT_EQ(Bytes(d.m_condition), "b > 2");
        d.m_page.margins[0] = 700;
        d.m_text = "новый";
        return IDOK;
    };
    view.OnCmdMsg(40203, 0, nullptr, nullptr);
    for (int32_t i : {0, 1}) {
        const LVPageBreak* b = breaks.GetAt(i);
        EXPECT_EQ(b->margins[0], 700) << i;
        // The dialog's values are turned back when stored: paper 4 becomes 3, and a landscape
        // width of 21000 becomes 29700 again. Break 0, which had nothing set, now has the same
        // values as break 1.
        EXPECT_EQ(b->paperType, 3) << i;
        EXPECT_EQ(b->orientation, 1) << i;
        EXPECT_EQ(b->paperWidth, 29700) << i;
        EXPECT_EQ(Bytes(b->text), "новый") << i;
    }
    // The third break was not marked, so its margins stay unset and its text stays as it was.
    EXPECT_EQ(breaks.GetAt(2)->margins[0], -1);
    EXPECT_EQ(Bytes(breaks.GetAt(2)->text), "третий");
    EXPECT_EQ(view.UndoStack().GetCount(), 1);

    // Deleting: both marked breaks at the start of the list go.
    view.answers = {IDYES};
    // The two marked breaks are neighbours. Removing index 0 moves the second one down to index 0,
    // so a walk that simply went on to index 1 would miss it.
    view.OnCmdMsg(40204, 0, nullptr, nullptr);
    EXPECT_EQ(view.questions.back(), "Удаление разрывов страниц: Вы уверены, что хотите удалить разрыв страниц?");
    ASSERT_EQ(breaks.GetCount(), 1);
    EXPECT_EQ(Bytes(breaks.GetAt(0)->text), "третий");
    EXPECT_EQ(view.UndoStack().GetCount(), 2);

    // Nothing marked: neither command asks or opens anything.
    view.UnmarkPageBreaksExcept(-1);
    const size_t asked = view.questions.size();
    const int runs = view.dialogsRun;
    view.OnCmdMsg(40203, 0, nullptr, nullptr);
    view.OnCmdMsg(40204, 0, nullptr, nullptr);
    EXPECT_EQ(view.questions.size(), asked);
    EXPECT_EQ(view.dialogsRun, runs);
}

// ---- lists ----

TEST_F(TemplateCommands, RenumberingFollowsTheDeletedEntries)
{
    using Kind = CBlankovarTemplateView::CellReference;
    // The deleted numbers, and each cell's number before and after. Numbers start at 1, and 0
    // means that the cell refers to no entry.
    struct Case {
        const char* name;
        Kind kind;
        std::vector<int32_t> deleted;
        std::vector<int32_t> before, after;
    };
    // A deleted entry leaves 0 in its cells and each higher number drops by the count of deleted
    // entries below it: with {2}, 3 becomes 2 and 4 becomes 3. Deleted numbers refer to the list
    // before the run. For {2, 3} this gives 1, 0, 0, 2, where shifting after each deletion would
    // give 1, 0, 2, 0. With {4, 1} the order makes no difference: 5 becomes 3.
    const Case cases[] = {
        {"grouping 2 of 4", Kind::kGrouping, {2}, {0, 1, 2, 3, 4}, {0, 1, 0, 2, 3}},
        {"groupings 2 and 3 in one run", Kind::kGrouping, {2, 3}, {1, 2, 3, 4}, {1, 0, 0, 2}},
        {"the first format", Kind::kDataFormat, {1}, {0, 1, 2, 3}, {0, 0, 1, 2}},
        {"format 100 of 127", Kind::kDataFormat, {100}, {99, 100, 127}, {99, 0, 126}},
        {"conditions 4 then 1", Kind::kOutputCondition, {4, 1}, {1, 2, 3, 4, 5}, {0, 1, 2, 0, 3}},
        {"nothing deleted", Kind::kOutputCondition, {}, {1, 63}, {1, 63}},
    };
    // The three indexes share the cell's flag word: six bits from bit 14, seven from bit 0 and six
    // from bit 20. The table is indexed by the number of the kind, so its order must follow that
    // enumeration. The masks limit the values to 63 and 127, which the cases reach.
    const struct {
        int shift;
        uint32_t mask;
    } fields[] = {{14, 63}, {0, 0x7F}, {20, 63}};
    for (const Case& c : cases) {
        TemplateCommandView view;
        std::vector<CellId> cells;
        const auto field = fields[static_cast<int>(c.kind)];
        for (size_t i = 0; i < c.before.size(); ++i) {
            const CellId id = view.Cell(RECT{0, static_cast<LONG>(i) * 600, 1000, static_cast<LONG>(i) * 600 + 500});
            // Every other field holds 5 (the format 3), which must stay.
            uint32_t flags = (5u << 14) | (5u << 20) | 3u;
            // The tested field is emptied before its value goes in; otherwise the bits of the
            // filler value would mix with it.
            flags &= ~(field.mask << field.shift);
            flags |= static_cast<uint32_t>(c.before[i]) << field.shift;
            // A flag outside the three fields, which must also come through the renumbering
            // unharmed.
            flags |= CellFlag::kCyclic;
            view.GetCell(id)->m_flags = flags;
            cells.push_back(id);
        }
        view.RenumberCellIndexes(c.kind, c.deleted);
        for (size_t i = 0; i < cells.size(); ++i) {
            const uint32_t flags = view.GetCell(cells[i])->m_flags;
            EXPECT_EQ(static_cast<int32_t>((flags >> field.shift) & field.mask), c.after[i]) << c.name << " " << i;
            EXPECT_TRUE(flags & CellFlag::kCyclic) << c.name;
            for (const auto& other : fields) {
                if (other.shift != field.shift) {
                    // The neighbours still hold their fillers, so the new number neither spilled
                    // over nor borrowed from the next field. The field at bit 0 was filled with 3,
                    // the other two with 5.
                    EXPECT_EQ((flags >> other.shift) & other.mask, other.shift == 0 ? 3u : 5u) << c.name;
                }
            }
        }
    }
}

TEST_F(TemplateCommands, ListDialogsReplaceTheListsOnOkOnly)
{
    TemplateCommandView view;
    ReportTemplate& t = view.TemplateDoc().m_template;
    t.expressions = {"a > 1", "b > 2"};
    t.groupings.push_back(std::make_unique<ReportExpression>());
    t.groupings.back()->expression = "Склад";
    // Cancelled: nothing changes.
    for (UINT id : {40079u, 40080u, 40082u, 40084u, 40083u})
        view.OnCmdMsg(id, 0, nullptr, nullptr);
    EXPECT_EQ(view.dialogsRun, 5);
    EXPECT_FALSE(view.IsModified());

    // One answer serves several dialogs: the casts find out which one is open. The lists are
    // checked as the dialog received them, and only the grouping dialog is given a new entry
    // before OK.
    view.answer = [](CGDialog& dialog) {
        if (auto* grouping = dynamic_cast<CR_DataGrouping*>(&dialog)) {
            EXPECT_EQ(grouping->ExpressionTexts(), (std::vector<CString>{"Склад"}));
            grouping->SetExpressionNames(std::vector<CString>{"Склад", "Товар"});
        } else if (auto* conditions = dynamic_cast<CR_PrintExpression*>(&dialog)) {
            EXPECT_EQ(conditions->ExpressionTexts().size(), 2u);
        }
        return IDOK;
    };
    view.OnCmdMsg(40079, 0, nullptr, nullptr);
    // The size is asserted before the second entry is read. The new entry must arrive in the
    // template itself, not just in the dialog's copy.
    ASSERT_EQ(t.groupings.size(), 2u);
    EXPECT_EQ(Bytes(t.groupings[1]->expression), "Товар");
    EXPECT_TRUE(view.IsModified());
    // OK without a change must hand back the list as it was, with both conditions.
    view.OnCmdMsg(40084, 0, nullptr, nullptr);
    EXPECT_EQ(t.expressions.size(), 2u);
}

TEST_F(TemplateCommands, AClearedPictureSlotLeavesNoCellShowingIt)
{
    TemplateCommandView view;
    LVImage* table = view.Doc().m_images;
    table[0].name = "Логотип";
    table[0].picture = CBinary("BM1", 3);
    table[1].name = "Подпись";
    table[1].picture = CBinary("BM2", 3);
    const CellId a = view.Cell(RECT{0, 0, 1000, 500});
    const CellId b = view.Cell(RECT{0, 600, 1000, 1100});
    // Picture numbers in cells start at 1 and table slots at 0, so the first cell shows slot 0 and
    // the second slot 1.
    view.GetCell(a)->SetPictureIndex(1);
    view.GetCell(b)->SetPictureIndex(2);
    view.answer = [](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_Images&>(dialog);
        // As the delete button leaves a slot: no name, no picture.
        auto& slots = const_cast<std::vector<LVImage>&>(d.Slots());
        // Emptying a slot keeps its place in the table, so the later pictures are not renumbered
        // as the entries of the other lists are. The first cell drops to 0, no picture, while the
        // second keeps 2 and its slot keeps its name.
        slots[0].name.Empty();
        slots[0].picture = CBinary();
        return IDOK;
    };
    view.OnCmdMsg(40083, 0, nullptr, nullptr);
    EXPECT_TRUE(table[0].picture.IsEmpty());
    EXPECT_EQ(view.GetCell(a)->GetPictureIndex(), 0);
    EXPECT_EQ(view.GetCell(b)->GetPictureIndex(), 2);
    EXPECT_EQ(Bytes(table[1].name), "Подпись");
    EXPECT_TRUE(view.IsModified());
}

// ---- report settings: the grid step ----

TEST_F(TemplateCommands, ANewGridStepAsksWhetherToReAlignTheCells)
{
    // Each reply gets a view of its own, since the first run leaves the step at 200 and a second
    // one would find nothing to ask about.
    for (const int reply : {IDYES, IDNO}) {
        TemplateCommandView view;
        // With a step of 10 the edges 130, 370 and 440 and the section's 450 are all on the old
        // grid, but none of them is a multiple of 200, so the re-alignment has to move each one.
        view.Doc().m_gridStep = 10;
        view.Section(false, 450, "Шапка");
        const CellId a = view.Cell(RECT{130, 130, 370, 440});
        ASSERT_EQ(view.DocRect(a).left, 130);
        view.answers = {reply};
        view.answer = [](CGDialog& dialog) {
            dynamic_cast<CR_ReportSettings&>(dialog).m_grid = 200;
            return IDOK;
        };
        view.OnCmdMsg(40076, 0, nullptr, nullptr);
        ASSERT_EQ(view.questions.size(), 1u);
        EXPECT_EQ(view.questions[0], "Параметры отчета: Выровнять все ячейки по новой сетке?");
        EXPECT_EQ(view.Doc().m_gridStep, 200);
        const RECT r = view.DocRect(a);
        if (reply == IDYES) {
            for (LONG edge : {r.left, r.top, r.right, r.bottom})
                EXPECT_EQ(edge % 200, 0) << edge;
            // Alignment must not leave the section too small for its cells: its size has to cover
            // the lower edge of the moved cell and be a multiple of 200 as well.
            EXPECT_GE(view.GetSection(false, 0)->size, view.GetSectionContentExtent(false, 0));
            EXPECT_EQ(view.GetSection(false, 0)->size % 200, 0);
        } else {
            EXPECT_EQ(r.left, 130);
            EXPECT_EQ(r.bottom, 440);
            EXPECT_EQ(view.GetSection(false, 0)->size, 450);
        }
        // The same step again: no question.
        view.OnCmdMsg(40076, 0, nullptr, nullptr);
        EXPECT_EQ(view.questions.size(), 1u);
    }
}

// ---- find and replace ----

TEST_F(TemplateCommands, FindNextMatchesShownTextsWithAStarAndWrapsToTheFocusCell)
{
    TemplateCommandView view;
    const CellId a = view.Cell(RECT{0, 0, 1000, 500}, "Итого по складу");
    const CellId b = view.Cell(RECT{0, 600, 1000, 1100}, "Сумма");
    const CellId c = view.Cell(RECT{0, 1200, 1000, 1700}, "ВСЕГО ПО СКЛАДАМ");
    const CellId n = view.Cell(RECT{0, 1800, 1000, 2300});
    view.SetCellDoubleValue(n, 1234.5, false);
    // The low seven bits hold the format number; they are cleared and set to 2 while the other
    // flags are kept.
    view.GetCell(n)->m_flags = (view.GetCell(n)->m_flags & ~0x7Fu) | 2u;  // "1 234,00"
    // The cell's own format "1 234,00" makes the text, not a stray one.
    const std::string shown = Bytes(ShownCellText(view, *view.GetCell(n)));
    EXPECT_EQ(shown.substr(0, 5), std::string("1") + '\xA0' + "234") << shown;
    view.SetModified(false);

    // The walk starts after the focus cell.
    view.SetFocusCell(n);
    view.m_findText = "по*склад";
    ASSERT_TRUE(view.FindNextCell());
    EXPECT_EQ(view.GetFocusCell(), a);
    EXPECT_TRUE(view.IsCellSelected(a));
    ASSERT_TRUE(view.FindNextCell());
    EXPECT_EQ(view.GetFocusCell(), c);
    // A found cell becomes the selection by itself; the cell found before must not remain selected
    // with it.
    EXPECT_FALSE(view.IsCellSelected(a));
    ASSERT_TRUE(view.FindNextCell());  // wraps round to the first
    EXPECT_EQ(view.GetFocusCell(), a);

    view.m_findText = "сумма";
    ASSERT_TRUE(view.FindNextCell());
    EXPECT_EQ(view.GetFocusCell(), b);
    ASSERT_TRUE(view.FindNextCell());  // the only match: back to itself
    EXPECT_EQ(view.GetFocusCell(), b);

    // The number is found by its text with the format applied, including the no-break space
    // between the digit groups. The stored value 1234.5 has no such character.
    view.m_findText = shown.c_str();  // the formatted text is searched
    ASSERT_TRUE(view.FindNextCell());
    EXPECT_EQ(view.GetFocusCell(), n);

    view.m_findText = "нет такого";
    // Without a match the call says so and leaves the focus on the cell found last.
    EXPECT_FALSE(view.FindNextCell());
    EXPECT_EQ(view.GetFocusCell(), n);

    // "Выделить все найденные ячейки".
    view.answer = [](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_FindReplace&>(dialog);
        // The dialog opens with the last searched text, although that search found nothing.
        EXPECT_EQ(Bytes(d.m_findText), "нет такого");
        // "ск*д" fits "складу" and "СКЛАДАМ" but neither "Сумма" nor the number. With the option
        // on, both matches are selected together and the first takes the focus. The new text stays
        // in the view, and selecting does not count as a modification.
        d.m_findText = "ск*д";
        d.m_option = 1;
        return IDOK;
    };
    view.OnCmdMsg(57636, 0, nullptr, nullptr);
    EXPECT_EQ(Bytes(view.m_findText), "ск*д");
    EXPECT_EQ(view.GetSelectionCount(), 2);
    EXPECT_TRUE(view.IsCellSelected(a));
    EXPECT_TRUE(view.IsCellSelected(c));
    EXPECT_EQ(view.GetFocusCell(), a);
    EXPECT_FALSE(view.IsModified());
}

TEST_F(TemplateCommands, ReplaceNextAndReplaceAll)
{
    TemplateCommandView view;
    const CellId a = view.Cell(RECT{0, 0, 1000, 500}, "Склад: СКЛАД");
    const CellId b = view.Cell(RECT{0, 600, 1000, 1100}, "Прочее");
    const CellId n = view.Cell(RECT{0, 1200, 1000, 1700});
    view.SetCellDoubleValue(n, 1234.5, false);
    view.GetCell(n)->m_flags = (view.GetCell(n)->m_flags & ~0x7Fu) | 2u;
    const std::string shown = Bytes(ShownCellText(view, *view.GetCell(n)));
    view.SetModified(false);

    // In the selection with nothing selected: nothing.
    view.m_findText = "склад";
    view.m_replaceText = "Магазин";
    // The restriction to the selection is tried with nothing selected, so there is no cell to work
    // on although the first one contains the text.
    view.m_replaceInSelection = true;
    EXPECT_FALSE(view.ReplaceNextCell());
    EXPECT_EQ(view.CellText(a), "Склад: СКЛАД");
    EXPECT_FALSE(view.IsModified());

    // Every occurrence in the cell's own text, in any letter case.
    view.m_replaceInSelection = false;
    // One call changes one cell but each occurrence in it: both "Склад" and "СКЛАД" become
    // "Магазин", spelled as given and not adapted to the letter case replaced. This is a single
    // undo step.
    ASSERT_TRUE(view.ReplaceNextCell());
    EXPECT_EQ(view.CellText(a), "Магазин: Магазин");
    EXPECT_EQ(view.GetFocusCell(), a);
    EXPECT_TRUE(view.IsModified());
    EXPECT_EQ(view.UndoStack().GetCount(), 1);

    // An empty find text changes nothing.
    view.m_findText.Empty();
    // An empty text would match at any position, so both commands refuse it before changing
    // anything; the undo count stays at 1.
    EXPECT_FALSE(view.ReplaceNextCell());
    EXPECT_EQ(view.ReplaceAll(), 0);
    EXPECT_EQ(view.UndoStack().GetCount(), 1);

    // Replace all in the shown text: the number cell gets a text.
    view.m_findText = "234";
    view.m_replaceText = "999";
    // The digits are sought in the shown text with its separators, and the result goes back as
    // text. The cell therefore changes its kind from number to text and keeps the look it had,
    // with 999 in place of 234.
    EXPECT_EQ(view.ReplaceAll(), 1);
    std::string expected = shown;
    expected.replace(expected.find("234"), 3, "999");
    EXPECT_EQ(view.CellText(n), expected);
    // The skip flag shares the type field with the kind of content, so it is masked out before
    // comparing.
    EXPECT_EQ(view.GetCell(n)->GetContent()->type & ~CBTreeNode::kSkipFlag, CBTreeNode::kText);
    EXPECT_EQ(view.CellText(b), "Прочее");
    EXPECT_EQ(view.UndoStack().GetCount(), 2);

    // The dialog: the in-selection choice is preset for several cells, and
    // "Заменить все" replaces in the selected cells only.
    view.SelectCell(a, false, true);
    view.SelectCell(b, false, true);
    view.answer = [](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_FindReplace&>(dialog);
        EXPECT_EQ(d.m_replaceMode, 1);
        EXPECT_EQ(d.m_selectionOnly, 1);
        // The replacement contains the text sought. "Прочее" must become "Проочее" with one letter
        // more, so the search goes on behind the inserted text; starting over from it would not
        // come to an end.
        d.m_findText = "о";
        d.m_replaceText = "оо";
        d.m_replace = d.m_replaceAll = 1;
        return IDOK;
    };
    view.OnCmdMsg(40200, 0, nullptr, nullptr);
    EXPECT_EQ(view.CellText(b), "Проочее");
    EXPECT_EQ(view.CellText(n), expected) << "not selected";
    // The choice made in the dialog is kept in the view for the next replacement.
    EXPECT_TRUE(view.m_replaceInSelection);
}

// ---- running the template ----

class TemplateRun : public TemplateCommands {
protected:
    // Appends a parameter to the template; the order of the calls is the order of the parameters
    // in the script. The initial value is an expression that is evaluated when the template is
    // run, so a text needs its own quotes inside it.
    static void Param(TemplateCommandView& view, const char* name, const char* type, const char* initval, int32_t kind)
    {
        auto p = std::make_unique<ReportParam>();
        p->name = name;
        p->type = type;
        p->initval = initval;
        p->paramType = kind;
        view.TemplateDoc().m_template.params.push_back(std::move(p));
    }
};

TEST_F(TemplateRun, AModifiedTemplateIsSavedFirstAndANeverSavedOneDoesNotRun)
{
    TemplateCommandView view;
    view.SetModified(true);
    // A new template has no code yet. Declining to save leaves nothing stored that could be
    // opened, so the run ends here.
    view.answers = {IDNO};
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0], "Запуск отчета на выполнение: Сохранить изменения?");
    EXPECT_EQ(view.saves, 0);
    EXPECT_TRUE(view.opened.empty()) << "never saved";

    view.answers = {IDYES};
    // The save sets the code R-17 and clears the modified mark, and the report is opened by that
    // new code. Without parameters there is no script to edit, so no dialog comes in between.
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    EXPECT_EQ(view.saves, 1);
    ASSERT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.opened[0].code, "R-17");
    EXPECT_EQ(view.opened[0].parameters, "") << "no parameters: no script";
    EXPECT_EQ(view.dialogsRun, 0);

    // Saved and unchanged: no question.
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    EXPECT_EQ(view.questions.size(), 2u);
    EXPECT_EQ(view.opened.size(), 2u);
}

// What runs is the stored template; a run that cannot start says why.
TEST_F(TemplateRun, ARunThatCannotStartSaysWhyAndNamelessParametersAskNothing)
{
    TemplateCommandView view;
    // Never saved, "Нет" to saving: nothing stored to run, and a word.
    view.SetModified(true);
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    EXPECT_TRUE(view.opened.empty());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].find("еще не сохранен"), std::string::npos) << view.messages[0];
    // "Да" with a save that does not happen: said too.
    view.answers = {IDYES};
    // The save is attempted but leaves the template modified and without a code. The view has to
    // look at the result of the save instead of taking IDYES for success.
    view.failSave = true;
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    EXPECT_TRUE(view.opened.empty());
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[1], "Шаблон не сохранен, отчет не запущен.");

    // Saved, with only a nameless parameter: the report opens at once.
    view.failSave = false;
    // From here the template counts as saved: the mark is cleared and the code set by hand, so no
    // question comes up and only the parameters decide what happens.
    view.SetModified(false);
    view.TemplateDoc().m_code = "R-9";
    Param(view, "", "Символьный", "", kParamSingle);
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    ASSERT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.opened[0].code, "R-9");
    EXPECT_EQ(view.dialogsRun, 0);

    // An initial value that does not evaluate: no run, and the reason.
    Param(view, "Порог", "Символьный", "нет_такого_имени+", kParamSingle);
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    // The one opened report is from the run before. The failing expression is found before the
    // script is shown, so the editor does not open either, and the message names the parameter so
    // that the user can find it.
    EXPECT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.dialogsRun, 0);
    ASSERT_EQ(view.messages.size(), 3u);
    EXPECT_NE(view.messages[2].find("Начальное значение параметра Порог не вычисляется"), std::string::npos)
        << view.messages[2];
}

TEST_F(TemplateRun, TheParameterScriptQuotesItsValuesAndIsHandedOverAsItIs)
{
    // Each parameter type and kind gives its own lines: a marker with the name, then the evaluated
    // value. Texts get an additional _Имя line, a list a _список line, and an interval _min and
    // _max lines referring to the parameter itself. 2 + 3 is written as 5 and the true comparison
    // as 1.
    TemplateCommandView view;
    view.TemplateDoc().m_code = "R-5";
    Param(view, "Клиент", "Символьный", "'O''Brien \"Мир\"'", kParamList);
    Param(view, "Номер", "Числовой/Целый", "2 + 3", kParamInterval);
    Param(view, "Сумма", "Числовой/Вещественный", "2.25 + 0.5", kParamSingle);
    Param(view, "Флаг", "Логический", "2 > 1", kParamSingle);
    Param(view, "Дата", "ДатаВремя", "{01.02.2024}", kParamSingle);
    std::string script;
    // Notes the script as offered and then adds a line as a user might. Its brackets, slashes and
    // spaces must reach the report unchanged, so nothing may be escaped or trimmed on the way.
    view.answer = [&script](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_EnterText&>(dialog);
        script = Bytes(d.m_text);
        d.m_text += "Примечание = ']/n /c';";
        return IDOK;
    };
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    // The list value is quoted twice: the element keeps its single quotes with the inner one
    // doubled, and the whole goes into double quotes with the inner ones doubled. The decimal
    // value is formatted by the same function as in the program, so the test does not fix its
    // separator.
    const std::string expected = "//#Клиент#\r\n"
                                 "Клиент='O''Brien \"Мир\"';\r\n"
                                 "Клиент_Имя='';\r\n"
                                 "Клиент_список=\"'O''Brien \"\"Мир\"\"'\";\r\n"
                                 "//#Номер#\r\n"
                                 "Номер=5;\r\n"
                                 "Номер_min=Номер;\r\n"
                                 "Номер_max=Номер;\r\n"
                                 "//#Сумма#\r\n"
                                 "Сумма=" +
                                 Bytes(DoubleToString(2.75, 2)) +
                                 ";\r\n"
                                 "//#Флаг#\r\n"
                                 "Флаг=1;\r\n"
                                 "//#Дата#\r\n"
                                 "Дата={01.02.2024};\r\n";
    EXPECT_EQ(script, expected);
    ASSERT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.opened[0].code, "R-5");
    EXPECT_EQ(view.opened[0].parameters, expected + "Примечание = ']/n /c';");

    // The script reads back as the values it was made of.
    CEvaluate evaluator;
    // Executing the script undoes the quoting: the text comes back as O'Brien "Мир", and the list
    // still has its single quotes because they belong to the list element. Номер_max is 5 by way
    // of the reference to Номер.
    ASSERT_TRUE(evaluator.Execute(view.opened[0].parameters.c_str()));
    EXPECT_EQ(Bytes(evaluator.EvaluateString("Клиент")), "O'Brien \"Мир\"");
    EXPECT_EQ(Bytes(evaluator.EvaluateString("Клиент_список")), "'O''Brien \"Мир\"'");
    EXPECT_EQ(evaluator.EvaluateInt("Номер_max"), 5);

    // Run again: the marked parameters are not added twice; a new one is.
    Param(view, "Склад", "Символьный", "'Главный'", kParamSingle);
    view.answer = [&script](CGDialog& dialog) {
        script = Bytes(dynamic_cast<CR_EnterText&>(dialog).m_text);
        return IDOK;
    };
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    // The view keeps the edited script between runs, including the added line. A parameter whose
    // marker is already in it is passed over, so the user's edits survive, and the new parameter
    // is appended behind them.
    EXPECT_EQ(script, expected + "Примечание = ']/n /c';" + "//#Склад#\r\nСклад='Главный';\r\nСклад_Имя='';\r\n");

    // Cancel in the editor: no report.
    view.answer = nullptr;
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    // Still the two reports from the runs before: leaving the editor with Cancel stops the run
    // after the script was made.
    EXPECT_EQ(view.opened.size(), 2u);
}

TEST_F(TemplateRun, AnInitialValueThatFailsStopsTheRunWithTheEvaluatorsMessage)
{
    TemplateCommandView view;
    view.TemplateDoc().m_code = "R-9";
    Param(view, "Плохой", "Числовой/Целый", "1 +", kParamSingle);
    // The test supplies its own evaluator with a log attached, so that the message of the failed
    // evaluation can be seen. "1 +" has no right operand and cannot be evaluated.
    CErrorLog log;
    CEvaluate evaluator;
    evaluator.SetErrorLog(&log);
    view.m_runEvaluator = &evaluator;
    view.OnCmdMsg(40208, 0, nullptr, nullptr);
    EXPECT_EQ(view.dialogsRun, 0);
    EXPECT_TRUE(view.opened.empty());
    EXPECT_GE(log.GetCount(), 1);
    // No part of a script may be left in the view after the failure, since a later run would take
    // it for text already edited and build on it.
    EXPECT_TRUE(view.m_runParameters.IsEmpty());
    evaluator.SetErrorLog(nullptr);
}

}  // namespace

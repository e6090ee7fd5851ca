// The report texts editor: the items the template view gathers (their
// order, kinds and captions), the texts written back, and the window
// itself played by the test (typing, captions, find in all texts, replace
// all, the filter, local functions and the question on Cancel).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/cell_flags.h"
#include "report/edit_template.h"
#include "report/find_replace.h"
#include "report/link_text.h"
#include "report/template_model.h"
#include "report/templateview.h"
#include "tests/report/dialog_answers.h"
#include "ui/controls/cells/cell.h"
#include "ui/editor/editorsetup.h"

namespace {

std::string ItemText(const CString* s)
{
    return s ? std::string(s->GetText(), static_cast<size_t>(s->GetLength())) : std::string("<none>");
}

// A template view that needs no real screen around it: the client size is fixed and the calls to
// the scroll bars, ruler, frame and status line do nothing. Only the document side of the view is
// left to test.
struct TextsView : CBlankovarTemplateView {
    TextsView() { Doc().m_noPrompts = 1; }
    SIZE ViewClientSize() const override { return SIZE{400, 300}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
    void SendStatusText(const char*, WPARAM) override {}
    void SendToFrame(UINT, WPARAM, const int32_t*) override {}
    // Plays the user for whatever dialog the view opens. While it is unset, RunDialog reports
    // IDCANCEL, so a dialog the test did not expect is dismissed.
    std::function<INT_PTR(CGDialog&)> answer;
    INT_PTR RunDialog(CGDialog& dialog) override { return answer ? answer(dialog) : IDCANCEL; }
    // Adds a section and then writes its size straight into the document's list, at index count -
    // 1, which relies on AddSection having appended it last. The pixel positions are recalculated
    // afterwards because the size was changed directly.
    void AddBand(bool vertical, int32_t size, const char* name)
    {
        LVSection s;
        s.size = size;
        s.SetText(SectionText::kName, name);
        AddSection(s, vertical);
        (vertical ? Doc().m_vSections : Doc().m_hSections)[GetSectionCount(vertical) - 1].size = size;
        RecalcSectionPixels();
    }
    // Returns the cell's id so that the caller can go on to set flags or attach a linked report.
    CellId TextCell(const RECT& r, const char* text)
    {
        const CellId id = AddCell(r);
        SetCellText(id, text, false);
        return id;
    }
};

// A template with sections of both kinds, cells inside and outside them,
// page breaks, parameters, a linked report and local functions.
void BuildTextsTemplate(TextsView& view)
{
    view.Doc().m_gridStep = 10;
    // With bands laid end to end from zero, the column covers x 0 to 5000, the first row y 0 to
    // 3000 and the second y 3000 to 6000. The cell rectangles below are chosen against these
    // borders.
    view.AddBand(true, 5000, "Колонки");
    view.AddBand(false, 3000, "Шапка");
    view.AddBand(false, 3000, "Строки");
    ReportTemplate& t = view.TemplateDoc().m_template;
    t.properties.text = "a = 1;";
    // Lies inside both the column and the first row, so it could be listed twice; the order test
    // expects it once, under the column.
    const CellId both = view.TextCell(RECT{100, 100, 2000, 600}, "в колонке и в шапке");
    // Starts at x 6000, past the column's end, and at y 3100, so only the second row holds it. The
    // two cells after it start at y 7000, below both rows.
    view.TextCell(RECT{6000, 3100, 8000, 3600}, "только строки");
    view.TextCell(RECT{6000, 7000, 8000, 7500}, "Вне секций и длиннее двадцати пяти знаков");
    const CellId label = view.TextCell(RECT{9000, 7000, 9500, 7500}, "метка");
    // This flag is what moves the cell from kind 14 to kind 18 in the gathered items.
    view.GetCell(label)->m_flags |= CellFlag::kNoEvaluation;
    view.GetCell(both)->AddExtItem(kLinkReport, "Остатки", "R-2", "Склад=1;", "");
    // Run once all bands and cells exist, so that the cells' sections match the final layout
    // before the items are gathered.
    view.ReassignCellSections();
    view.Doc().m_pageBreaks.Insert(false, 9000, -1, -1, nullptr, -1, -1, nullptr, "разрыв", "x > 1");
    // Both parameters get the same code and differ in name and source type. Only the query one is
    // expected among the items, so the type must be what decides.
    for (int source : {kSourceQuery, kSourceList}) {
        auto p = std::make_unique<ReportParam>();
        p->name = source == kSourceQuery ? "Склад" : "Вид";
        p->source.type = source;
        p->source.code = "SELECT code FROM stores";
        t.params.push_back(std::move(p));
    }
    t.localFunctions.Add("Удвоить(x)", "return x * 2;", "");
}

// A comparable extract of a SearchItem. The parent is an index into the same list, not an id: the
// column at index 4 has parent 3, its folder.
struct SeenItem {
    int kind;
    std::string caption;
    int parent;
};

std::vector<SeenItem> ItemOutline(const std::vector<SearchItem>& items)
{
    std::vector<SeenItem> out;
    for (const SearchItem& item : items)
        out.push_back({item.kind, ItemText(item.caption.get()), item.parent});
    return out;
}

class TextsEditor : public FrameworkWindowTest {};

TEST_F(TextsEditor, TheItemsOfATemplateInTheirOrder)
{
    TextsView view;
    BuildTextsTemplate(view);
    const std::vector<SearchItem> items = view.CollectTextItems();
    const auto seen = ItemOutline(items);
    std::vector<std::string> captions;
    for (const SeenItem& s : seen)
        captions.push_back(std::to_string(s.kind) + " " + s.caption);
    // The rows expected under every section, in this order: nine texts and then the folder for its
    // cells. The folder is listed even when the section has no cell to show, as with "Шапка".
    const std::vector<std::string> section = {"6 Условие входа в секцию",
                                              "8 Текст входа в секцию",
                                              "10 Текст до вывода ячеек",
                                              "11 Текст после вывода ячеек",
                                              "7 Условие выхода из секции",
                                              "9 Текст выхода из секции",
                                              "12 Условие вывода разрыва страницы",
                                              "24 Выражение группировки",
                                              "13 Скрипт исполняемый разрывом страницы",
                                              "4 Ячейки"};
    std::vector<std::string> expected = {"1 Текст входа в отчет", "2 Текст выхода из отчета",
                                         "3 Текст интерактивных вычислений", "4 Вертикальные секции", "5 Колонки"};
    expected.insert(expected.end(), section.begin(), section.end());
    // The cell shared by the column and the first row appears here; after "Шапка" no cell follows,
    // which is how the list shows that it is not repeated.
    expected.push_back("14 Ячейка (в колонке и в шапке)");
    expected.push_back("4 Горизонтальные секции");
    expected.push_back("5 Шапка");
    expected.insert(expected.end(), section.begin(), section.end());
    expected.push_back("5 Строки");
    expected.insert(expected.end(), section.begin(), section.end());
    expected.push_back("14 Ячейка (только строки)");
    expected.push_back("4 Ячейки");
    // The text has 41 characters, so the caption keeps the first 20 and adds dots. The 19
    // characters of "в колонке и в шапке" are shown whole.
    expected.push_back("14 Ячейка (Вне секций и длиннее...)");
    expected.push_back("18 Ячейка (метка)");
    // The parameter "Вид" is absent on purpose, since its source is a list. The local functions'
    // folder has its own kind, 21, where the other folders have 4.
    for (const char* tail : {"4 Разрывы страниц", "17 Разрыв страницы (9000)", "22 Условие вывода разрыва страницы",
                             "23 Текст разрыва страницы", "4 Параметры отчета", "16 Склад", "4 Вызываемые отчеты",
                             "15 Остатки", "21 Локальные функции", "20 Удвоить(x)"})
        expected.push_back(tail);
    EXPECT_EQ(captions, expected);

    // Parents: the section under its folder, its texts under it; the
    // section's object number carries the orientation.
    EXPECT_EQ(seen[4].parent, 3);
    EXPECT_EQ(seen[5].parent, 4);
    // For the vertical section with index 0 this is 65536: bit 16 marks the vertical kind and the
    // index sits below it.
    EXPECT_EQ(items[4].objectNumber, (1 << 16) | 0);
    EXPECT_EQ(ItemText(items[0].text.get()), "a = 1;");
    // Gives the first index with that caption, or seen.size() on a miss. The result is used
    // directly as an index, so ask only for captions that the list holds.
    const auto at = [&](const char* caption) {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].caption == caption)
                return i;
        return seen.size();
    };
    EXPECT_EQ(ItemText(items[at("Остатки")].text.get()), "Склад=1;") << "a report's parameters";
    EXPECT_EQ(ItemText(items[at("Удвоить(x)")].text.get()), "return x * 2;");
    EXPECT_EQ(ItemText(items[at("Текст разрыва страницы")].text.get()), "разрыв");
    EXPECT_EQ(ItemText(items[at("Шапка") + 1].text.get()), "") << "a section text it had not: made empty";

    // One kind of section only: a single "Секции" folder.
    TextsView single;
    single.AddBand(false, 3000, "Шапка");
    const auto only = ItemOutline(single.CollectTextItems());
    EXPECT_EQ(only[3].caption, "Секции");
    EXPECT_EQ(only[4].caption, "Шапка");
    // The kind must be checked as well as the caption, because texts such as "Условие выхода из
    // секции" contain the same letters. Searching for "екции" avoids depending on the case of the
    // first letter.
    EXPECT_EQ(
        std::count_if(only.begin(), only.end(),
                      [](const SeenItem& s) { return s.kind == 4 && s.caption.find("екции") != std::string::npos; }),
        1);
}

TEST_F(TextsEditor, EditedTextsGoBackToTheirPlacesAndFunctionsAreAddedAgain)
{
    TextsView view;
    BuildTextsTemplate(view);
    // Cleared after the template is built, so that the IsModified check at the end can only be
    // satisfied by the command itself.
    view.SetModified(false);
    std::vector<SearchItem> items = view.CollectTextItems();
    // Returns the first item of that kind, and of that caption if one is given, or the front item
    // if none matches. The reference points into the vector, so it must not be kept across a
    // push_back; "untouched" below is fetched after one and used before the next.
    auto find = [&](int kind, const char* caption = nullptr) -> SearchItem& {
        for (SearchItem& item : items)
            if (item.kind == kind && (!caption || ItemText(item.caption.get()) == caption))
                return item;
        return items.front();
    };
    find(2).SetText("b = 2;");
    find(2).modified = true;
    find(8).SetText("в колонках");  // the first section's entry text
    find(8).modified = true;
    find(14, "Ячейка (только строки)").SetText("=Склад");
    // The second lookup uses the old caption, so it needs SetText to leave the caption alone.
    // Otherwise the fallback would flag the front item, and "a = 1;" would be overwritten.
    find(14, "Ячейка (только строки)").modified = true;
    find(23).SetText("новый разрыв");
    find(23).modified = true;
    // The item stays in the list and only carries the mark; writing back is what drops the
    // function. Together with the one added below, the template must end with exactly one.
    find(20).deleted = true;  // the old function goes
    SearchItem added;
    added.kind = 20;
    added.SetCaption("Утроить(x)");
    added.SetText("return x * 3;");
    added.modified = true;
    items.push_back(std::move(added));
    SearchItem& untouched = find(1);
    untouched.SetText("ignored");  // not flagged: not written
    // A parameter added in the editor: its text queries its values.
    SearchItem parameter;
    parameter.kind = 16;
    parameter.SetCaption("Регион");
    parameter.SetText("SELECT name FROM regions");
    parameter.modified = true;
    items.push_back(std::move(parameter));

    // Through the command: the dialog's own copies come back on OK.
    view.answer = [&items](CGDialog& dialog) {
        // The cast is to a reference, so any other dialog opened by the command would throw here
        // instead of being quietly accepted.
        auto& d = dynamic_cast<CR_EditTemplate&>(dialog);
        EXPECT_TRUE(d.SetItems(items));
        return IDOK;
    };
    // Opens the editor through RunDialog, and so through the answer above. The IDOK it returns
    // makes the view take the items back into the template.
    view.OnEditReportTexts();
    const ReportTemplate& t = view.TemplateDoc().m_template;
    EXPECT_EQ(ItemText(&t.properties.textExit), "b = 2;");
    EXPECT_EQ(ItemText(&t.properties.text), "a = 1;");
    EXPECT_EQ(ItemText(view.GetSection(true, 0)->Text(SectionText::kTextIn)), "в колонках");
    EXPECT_EQ(ItemText(&view.Doc().m_pageBreaks.GetAt(0)->text), "новый разрыв");
    ASSERT_EQ(t.localFunctions.GetCount(), 1);
    EXPECT_EQ(ItemText(&t.localFunctions.GetAt(0)->m_declaration), "Утроить(x)");
    EXPECT_EQ(ItemText(&t.localFunctions.GetAt(0)->m_body), "return x * 3;");
    // Stops the test before back() is called, which is undefined on an empty vector.
    ASSERT_FALSE(t.params.empty());
    EXPECT_EQ(ItemText(&t.params.back()->name), "Регион");
    EXPECT_EQ(t.params.back()->source.type, kSourceQuery);
    EXPECT_EQ(ItemText(&t.params.back()->source.code), "SELECT name FROM regions");
    EXPECT_TRUE(view.IsModified());
    // The mark that the editor is open must be cleared once the dialog has ended.
    EXPECT_FALSE(view.m_textsEditorOpen);
}

}  // namespace

namespace {

// The editor's window with its nested dialogs answered by the test: the find dialog by a callback,
// the input box by a queue of strings.
struct PlayedTexts : Played<PlayedTexts, CR_EditTemplate> {
    using Played<PlayedTexts, CR_EditTemplate>::Played;
    std::function<INT_PTR(CR_FindReplace&)> findAnswer;
    INT_PTR RunFindDialog(CR_FindReplace& dialog) override { return findAnswer ? findAnswer(dialog) : IDCANCEL; }
    // Each input box takes the front string and answers IDOK; when the queue is empty the box is
    // cancelled. The order of the strings must therefore follow the order of the calls that ask.
    std::vector<std::string> inputs;
    INT_PTR RunInput(CR_GetString& dialog) override
    {
        if (inputs.empty())
            return IDCANCEL;
        // The value is handed over before the erase, since c_str() points into the string that the
        // erase destroys.
        dialog.m_value = inputs.front().c_str();
        inputs.erase(inputs.begin());
        return IDOK;
    }
};

// Places for the items' target pointers to refer to. They are global so that they outlive every
// dialog, and a target index must stay below 8.
CString g_targets[8];

// The parent is the index of another item in the list being built. A negative target leaves the
// item without one of the slots above, as is done for folders, whose text is also null.
SearchItem MakeItem(int kind, const char* caption, const char* text, int parent = 0, int target = -1)
{
    SearchItem item;
    item.kind = kind;
    item.SetCaption(caption);
    item.SetText(text);
    item.parent = parent;
    if (target >= 0)
        item.target = &g_targets[target];
    return item;
}

// Reads in two calls: the first, without a buffer, gives the length, and the second fills a buffer
// one character longer to hold the terminator.
std::string EditorTextOf(HWND editor)
{
    std::vector<char> buffer(static_cast<size_t>(EditorGetText(editor, nullptr, 0)) + 1, '\0');
    EditorGetText(editor, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

std::string WindowTitleOf(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The base fixture supplies the owner window and "boxes", which records each message box shown and
// replies from a list of prepared answers.
class TextsEditorWindow : public DesignerDialogTest {};

TEST_F(TextsEditorWindow, TypedTextsAreKeptAndFlaggedAndCancelAsksOnlyThen)
{
    std::vector<SearchItem> items;
    items.push_back(MakeItem(1, "Текст входа в отчет", "alpha", 0, 0));
    items.push_back(MakeItem(4, "Ячейки", nullptr));
    items.push_back(MakeItem(14, "Ячейка (b)", "b", 1, 1));
    {
        // Walking the items without typing flags nothing; Esc closes.
        PlayedTexts w(&owner, nullptr);
        ASSERT_TRUE(w.SetItems(items));
        w.step = [](PlayedTexts& d) {
            d.SelectItem(0);
            EXPECT_EQ(EditorTextOf(d.GetEditor()), "alpha");
            EXPECT_EQ(WindowTitleOf(d.m_hWnd), "Редактирование шаблона отчета (Текст входа в отчет)");
            d.SelectItem(2);
            // An index of -1 selects no item, and the title loses the caption in brackets.
            d.SelectItem(-1);
            EXPECT_EQ(WindowTitleOf(d.m_hWnd), "Редактирование шаблона отчета");
            PressKey(d, d.GetEditor(), VK_ESCAPE);
        };
        EXPECT_EQ(w.DoModal(), IDCANCEL);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_FALSE(w.HasModifiedItems());
    }
    {
        PlayedTexts w(&owner, nullptr);
        ASSERT_TRUE(w.SetItems(items));
        w.step = [&](PlayedTexts& d) {
            d.SelectItem(2);
            // The text goes into the editor control and not into the item, so the checks after
            // closing show that the dialog carried it over and set the flag itself.
            SendMessageA(d.GetEditor(), SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("123456789012345678901234567890"));
            d.SelectItem(0);
            // The answers are used in order: IDCANCEL to the first question keeps the window open,
            // and IDNO to the second closes it without saving.
            boxes.answers = {IDCANCEL, IDNO};
            PressKey(d, d.GetEditor(), VK_ESCAPE);  // the question; Cancel stays
            EXPECT_TRUE(IsWindowVisible(d.m_hWnd));
            PressKey(d, d.GetEditor(), VK_ESCAPE);
        };
        EXPECT_EQ(w.DoModal(), IDCANCEL);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text, "Сохранить внесенные изменения?");
        EXPECT_EQ(boxes.shown[0].caption, "Ввод текста");
        std::vector<SearchItem> back;
        // The edited items can still be read after IDNO. Refusal shows only in the IDCANCEL that
        // DoModal returned, so a caller has to look at that result.
        ASSERT_TRUE(w.SetItemsFrom(back));
        EXPECT_TRUE(back[2].modified);
        EXPECT_FALSE(back[0].modified);
        EXPECT_EQ(ItemText(back[2].text.get()), "123456789012345678901234567890");
        // The caption follows the typed text: of the 30 digits the first 20 are kept, followed by
        // dots, in place of the former "Ячейка (b)".
        EXPECT_EQ(ItemText(back[2].caption.get()), "Ячейка (12345678901234567890...)");
    }
}

TEST_F(TextsEditorWindow, FindNextInAllTextsGoesItemByItemAndWrapsRound)
{
    std::vector<SearchItem> items;
    items.push_back(MakeItem(1, "Вход", "one", 0, 0));
    items.push_back(MakeItem(2, "Выход", "two SELECT", 0, 1));
    items.push_back(MakeItem(3, "Интерактив", "three select", 0, 2));
    PlayedTexts w(&owner, nullptr);
    ASSERT_TRUE(w.SetItems(items));
    std::vector<int32_t> visited;
    w.step = [&](PlayedTexts& d) {
        // Lower case on purpose: it has to match "SELECT" in item 1 as well as "select" in item 2.
        d.m_findText = "select";
        d.m_allTexts = true;
        // Item 0 has no match, so the first search lands on 1 and the second on 2. The third wraps
        // past 0 and lands on 1 again.
        for (int i = 0; i < 3; ++i) {
            d.FindNext();
            visited.push_back(d.Current());
        }
        // Wrapping round is silent; only a search that finds nothing in any text shows a message.
        // Searching also flags nothing, so the Esc below closes without a question.
        EXPECT_TRUE(boxes.shown.empty());
        d.m_findText = "нет такого";
        d.FindNext();
        EXPECT_EQ(boxes.shown.size(), 1u);
        PressKey(d, d.GetEditor(), VK_ESCAPE);
    };
    w.DoModal();
    EXPECT_EQ(visited, (std::vector<int32_t>{1, 2, 1}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Не удалось найти 'нет такого'");
    EXPECT_EQ(boxes.shown[0].caption, "Поиск");
}

TEST_F(TextsEditorWindow, ReplaceAllOverAllTextsCountsAndFlags)
{
    std::vector<SearchItem> items;
    items.push_back(MakeItem(1, "Вход", "a a", 0, 0));
    items.push_back(MakeItem(2, "Выход", "bAb", 0, 1));
    items.push_back(MakeItem(3, "Интерактив", "ccc", 0, 2));
    PlayedTexts w(&owner, nullptr);
    ASSERT_TRUE(w.SetItems(items));
    // Starts at -1, a value no replacement count would give, so a step that never ran cannot pass
    // for a result.
    int32_t count = -1;
    w.step = [&](PlayedTexts& d) {
        d.SelectItem(0);
        d.m_findText = "a";
        // The replacement contains the text sought, so inserted letters must not be searched
        // again. "a a" gives two replacements and "bAb" one, the case being ignored, which makes
        // 3.
        d.m_replaceText = "aa";
        d.m_allTexts = true;
        count = d.Replace(true);
        // Item 0 is the one open in the editor, so its new text must show there at once and not
        // only in the stored item.
        EXPECT_EQ(EditorTextOf(d.GetEditor()), "aa aa");
        // An empty find text replaces nothing.
        d.m_findText.Empty();
        // The message count checked after closing is still 1, so this call must also show no
        // message.
        EXPECT_EQ(d.Replace(true), 0);
        PressKey(d, d.GetEditor(), VK_RETURN, true);
    };
    EXPECT_EQ(w.DoModal(), IDOK);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Выполнено 3 замен.");
    EXPECT_EQ(boxes.shown[0].caption, "Поиск и замена.");
    std::vector<SearchItem> back;
    ASSERT_TRUE(w.SetItemsFrom(back));
    EXPECT_EQ(ItemText(back[0].text.get()), "aa aa");
    EXPECT_EQ(ItemText(back[1].text.get()), "baab");
    EXPECT_TRUE(back[0].modified);
    EXPECT_TRUE(back[1].modified);
    // "ccc" had nothing to replace, so being searched must not flag it.
    EXPECT_FALSE(back[2].modified);
}

TEST_F(TextsEditorWindow, TheFilterAndLocalFunctions)
{
    std::vector<SearchItem> items;
    items.push_back(MakeItem(1, "Вход", "select * from t", 0, 0));
    items.push_back(MakeItem(2, "Выход", "x = 1;", 0, 1));
    items.push_back(MakeItem(4, "Ячейки", nullptr));
    items.push_back(MakeItem(21, "Локальные функции", nullptr));
    PlayedTexts w(&owner, nullptr);
    ASSERT_TRUE(w.SetItems(items));
    // The first string answers the box for adding a function, the second the box for changing its
    // declaration.
    w.inputs = {"F(x)", "G(x)"};
    w.step = [&](PlayedTexts& d) {
        // The filter ignores case: "SELECT" keeps "select * from t" and hides "x = 1;". Hidden
        // items stay in the list with visible cleared, so indexes do not shift.
        ControlOf<CCTextBox>(d.m_hWnd, CR_EditTemplate::kFilterBoxId)->SetText("SELECT", false);
        d.OnToggleFilter();
        EXPECT_TRUE(d.IsFilterOn());
        EXPECT_TRUE(d.Items()[0].visible);
        EXPECT_FALSE(d.Items()[1].visible);
        EXPECT_TRUE(d.Items()[2].visible) << "folders stay";
        d.OnToggleFilter();
        EXPECT_FALSE(d.IsFilterOn());
        EXPECT_TRUE(d.Items()[1].visible);

        d.OnAddFunction();
        // The new function goes to the end of the list at index 4, becomes the current item and
        // gets the folder at index 3 as its parent.
        ASSERT_EQ(d.Items().size(), 5u);
        EXPECT_EQ(d.Current(), 4);
        EXPECT_EQ(d.Items()[4].parent, 3);
        EXPECT_TRUE(Enabled(d.m_hWnd, CR_EditTemplate::kDeleteFunctionId));
        SendMessageA(d.GetEditor(), SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("return x;"));
        d.OnChangeFunction();
        EXPECT_EQ(ItemText(d.Items()[4].caption.get()), "G(x)");
        boxes.answers = {IDYES};
        // The question names the function by its changed declaration, G(x), not by the one it was
        // added with.
        d.OnDeleteFunction();
        EXPECT_EQ(boxes.shown.back().text, "Вы уверены, что хотите удалить функцию 'G(x)'?");
        EXPECT_EQ(boxes.shown.back().caption, "Удаление");
        PressKey(d, d.GetEditor(), VK_RETURN, true);
    };
    EXPECT_EQ(w.DoModal(), IDOK);
    std::vector<SearchItem> back;
    ASSERT_TRUE(w.SetItemsFrom(back));
    // Deleting does not shrink the list: the item comes back marked, as the view's writing back
    // expects.
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[4].kind, 20);
    EXPECT_TRUE(back[4].deleted);
    EXPECT_EQ(ItemText(back[4].caption.get()), "G(x)");
}

// "+" on the parameters' folder adds a report parameter (a name asked,
// blank and known names refused with a word), elsewhere a local function;
// a template without a name still labels the tree's root.
TEST_F(TextsEditorWindow, PlusOnTheParametersAddsAParameter)
{
    std::vector<SearchItem> items;
    items.push_back(MakeItem(1, "Вход", "a = 1;", 0, 0));
    // Kind 4 is shared with other folders such as "Ячейки", so the caption is taken from the
    // dialog's own constant.
    items.push_back(MakeItem(4, CR_EditTemplate::kParametersFolder, nullptr));
    items.push_back(MakeItem(21, "Локальные функции", nullptr));
    PlayedTexts w(&owner, nullptr);
    ASSERT_TRUE(w.SetItems(items));
    // Names already taken are given apart from the items: the list here has no item for "Склад",
    // yet the name must still be refused.
    w.m_parameterNames = {"Склад"};
    // One string for each of the three calls below: a blank, a known name in other letters, and a
    // new name.
    w.inputs = {"  ", "склад", "Регион"};
    w.step = [&](PlayedTexts& d) {
        const HWND tree = GetDlgItem(d.m_hWnd, CR_EditTemplate::kTreeId);
        char root[64] = {};
        TVITEMA tv{};
        tv.mask = TVIF_TEXT;
        // The root's handle is needed first, because TVM_GETITEMA reads the item named in hItem
        // and copies its text into the supplied buffer, up to cchTextMax characters.
        tv.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        tv.pszText = root;
        tv.cchTextMax = sizeof root;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        EXPECT_STREQ(root, "Шаблон отчета");

        d.SelectItem(1);
        EXPECT_TRUE(d.ParametersCurrent());
        d.OnAddFunction();  // a blank name
        EXPECT_EQ(boxes.shown.back().text, "Имя параметра не введено: параметр не добавлен.");
        d.OnAddFunction();  // a known one, in other letters
        EXPECT_EQ(boxes.shown.back().text, "Параметр склад уже есть: параметр не добавлен.");
        // Both refusals left the list as it was and the folder still current, so the next call
        // again asks for a parameter.
        ASSERT_EQ(d.Items().size(), 3u);
        d.OnAddFunction();
        ASSERT_EQ(d.Items().size(), 4u);
        // The parameter is appended at index 3 and made current, with the folder at index 1 as its
        // parent.
        EXPECT_EQ(d.Current(), 3);
        EXPECT_EQ(d.Items()[3].kind, 16);
        EXPECT_EQ(d.Items()[3].parent, 1);
        EXPECT_TRUE(IsWindowVisible(d.GetEditor())) << "its values' query is typed here";
        SendMessageA(d.GetEditor(), SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("SELECT name FROM regions"));
        // Elsewhere "+" is the local function's again.
        d.inputs = {"F(x)"};
        // Item 0 lies outside the parameters' folder. The move also takes the editor off the new
        // parameter, whose typed query must survive it.
        d.SelectItem(0);
        d.OnAddFunction();
        ASSERT_EQ(d.Items().size(), 5u);
        EXPECT_EQ(d.Items()[4].kind, 20);
        PressKey(d, d.GetEditor(), VK_RETURN, true);
    };
    EXPECT_EQ(w.DoModal(), IDOK);
    std::vector<SearchItem> back;
    ASSERT_TRUE(w.SetItemsFrom(back));
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(ItemText(back[3].caption.get()), "Регион");
    // The query typed before moving to item 0 and adding a function is still with its parameter
    // after OK.
    EXPECT_EQ(ItemText(back[3].text.get()), "SELECT name FROM regions");
    EXPECT_TRUE(back[3].modified);
}

}  // namespace

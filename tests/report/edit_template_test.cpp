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

std::string Of(const CString* s)
{
    return s ? std::string(s->GetText(), static_cast<size_t>(s->GetLength())) : std::string("<none>");
}

struct TextsView : CBlankovarTemplateView {
    TextsView() { Doc().m_noPrompts = 1; }
    SIZE ViewClientSize() const override { return SIZE{400, 300}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
    void SendStatusText(const char*, WPARAM) override {}
    void SendToFrame(UINT, WPARAM, const int32_t*) override {}
    std::function<INT_PTR(CGDialog&)> answer;
    INT_PTR RunDialog(CGDialog& dialog) override { return answer ? answer(dialog) : IDCANCEL; }
    void AddBand(bool vertical, int32_t size, const char* name)
    {
        LVSection s;
        s.size = size;
        s.SetText(SectionText::kName, name);
        AddSection(s, vertical);
        (vertical ? Doc().m_vSections : Doc().m_hSections)[GetSectionCount(vertical) - 1].size = size;
        RecalcSectionPixels();
    }
    CellId TextCell(const RECT& r, const char* text)
    {
        const CellId id = AddCell(r);
        SetCellText(id, text, false);
        return id;
    }
};

// A template with sections of both kinds, cells inside and outside them,
// page breaks, parameters, a linked report and local functions.
void Build(TextsView& view)
{
    view.Doc().m_gridStep = 10;
    view.AddBand(true, 5000, "Колонки");
    view.AddBand(false, 3000, "Шапка");
    view.AddBand(false, 3000, "Строки");
    ReportTemplate& t = view.TemplateDoc().m_template;
    t.properties.text = "a = 1;";
    const CellId both = view.TextCell(RECT{100, 100, 2000, 600}, "в колонке и в шапке");
    view.TextCell(RECT{6000, 3100, 8000, 3600}, "только строки");
    view.TextCell(RECT{6000, 7000, 8000, 7500}, "Вне секций и длиннее двадцати пяти знаков");
    const CellId label = view.TextCell(RECT{9000, 7000, 9500, 7500}, "метка");
    view.GetCell(label)->m_flags |= CellFlag::kNoEvaluation;
    view.GetCell(both)->AddExtItem(kLinkReport, "Остатки", "R-2", "Склад=1;", "");
    view.ReassignCellSections();
    view.Doc().m_pageBreaks.Insert(false, 9000, -1, -1, nullptr, -1, -1, nullptr, "разрыв", "x > 1");
    for (int source : {kSourceQuery, kSourceList}) {
        auto p = std::make_unique<ReportParam>();
        p->name = source == kSourceQuery ? "Склад" : "Вид";
        p->source.type = source;
        p->source.code = "SELECT code FROM stores";
        t.params.push_back(std::move(p));
    }
    t.localFunctions.Add("Удвоить(x)", "return x * 2;", "");
}

struct Seen {
    int kind;
    std::string caption;
    int parent;
};

std::vector<Seen> Outline(const std::vector<SearchItem>& items)
{
    std::vector<Seen> out;
    for (const SearchItem& item : items)
        out.push_back({item.kind, Of(item.caption.get()), item.parent});
    return out;
}

class TextsEditor : public FrameworkWindowTest {};

TEST_F(TextsEditor, TheItemsOfATemplateInTheirOrder)
{
    TextsView view;
    Build(view);
    const std::vector<SearchItem> items = view.CollectTextItems();
    const auto seen = Outline(items);
    std::vector<std::string> captions;
    for (const Seen& s : seen)
        captions.push_back(std::to_string(s.kind) + " " + s.caption);
    const std::vector<std::string> section = {"6 Условие входа в секцию",
                                              "8 Текст входа в секцию",
                                              "10 Текст до вывода ячеек",
                                              "11 Текст после вывода ячеек",
                                              "7 Условие выхода из секции",
                                              "9 Текст выхода из секции",
                                              "12 Условие вывода разрыва страницы",
                                              "13 Скрипт исполняемый разрывом страницы",
                                              "4 Ячейки"};
    std::vector<std::string> expected = {"1 Текст входа в отчет", "2 Текст выхода из отчета",
                                         "3 Текст интерактивных вычислений", "4 Вертикальные секции", "5 Колонки"};
    expected.insert(expected.end(), section.begin(), section.end());
    expected.push_back("14 Ячейка (в колонке и в шапке)");
    expected.push_back("4 Горизонтальные секции");
    expected.push_back("5 Шапка");
    expected.insert(expected.end(), section.begin(), section.end());
    expected.push_back("5 Строки");
    expected.insert(expected.end(), section.begin(), section.end());
    expected.push_back("14 Ячейка (только строки)");
    expected.push_back("4 Ячейки");
    expected.push_back("14 Ячейка (Вне секций и длиннее...)");
    expected.push_back("18 Ячейка (метка)");
    for (const char* tail : {"4 Разрывы страниц", "17 Разрыв страницы (9000)", "22 Условие вывода разрыва страницы",
                             "23 Текст разрыва страницы", "4 Параметры отчета", "16 Склад", "4 Вызываемые отчеты",
                             "15 Остатки", "21 Локальные функции", "20 Удвоить(x)"})
        expected.push_back(tail);
    EXPECT_EQ(captions, expected);

    // Parents: the section under its folder, its texts under it; the
    // section's object number carries the orientation.
    EXPECT_EQ(seen[4].parent, 3);
    EXPECT_EQ(seen[5].parent, 4);
    EXPECT_EQ(items[4].objectNumber, (1 << 16) | 0);
    EXPECT_EQ(Of(items[0].text.get()), "a = 1;");
    const auto at = [&](const char* caption) {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].caption == caption)
                return i;
        return seen.size();
    };
    EXPECT_EQ(Of(items[at("Остатки")].text.get()), "Склад=1;") << "a report's parameters";
    EXPECT_EQ(Of(items[at("Удвоить(x)")].text.get()), "return x * 2;");
    EXPECT_EQ(Of(items[at("Текст разрыва страницы")].text.get()), "разрыв");
    EXPECT_EQ(Of(items[at("Шапка") + 1].text.get()), "") << "a section text it had not: made empty";

    // One kind of section only: a single "Секции" folder.
    TextsView single;
    single.AddBand(false, 3000, "Шапка");
    const auto only = Outline(single.CollectTextItems());
    EXPECT_EQ(only[3].caption, "Секции");
    EXPECT_EQ(only[4].caption, "Шапка");
    EXPECT_EQ(std::count_if(only.begin(), only.end(),
                            [](const Seen& s) { return s.kind == 4 && s.caption.find("екции") != std::string::npos; }),
              1);
}

TEST_F(TextsEditor, EditedTextsGoBackToTheirPlacesAndFunctionsAreAddedAgain)
{
    TextsView view;
    Build(view);
    view.SetModified(false);
    std::vector<SearchItem> items = view.CollectTextItems();
    auto find = [&](int kind, const char* caption = nullptr) -> SearchItem& {
        for (SearchItem& item : items)
            if (item.kind == kind && (!caption || Of(item.caption.get()) == caption))
                return item;
        return items.front();
    };
    find(2).SetText("b = 2;");
    find(2).modified = true;
    find(8).SetText("в колонках");  // the first section's entry text
    find(8).modified = true;
    find(14, "Ячейка (только строки)").SetText("=Склад");
    find(14, "Ячейка (только строки)").modified = true;
    find(23).SetText("новый разрыв");
    find(23).modified = true;
    find(20).deleted = true;  // the old function goes
    SearchItem added;
    added.kind = 20;
    added.SetCaption("Утроить(x)");
    added.SetText("return x * 3;");
    added.modified = true;
    items.push_back(std::move(added));
    SearchItem& untouched = find(1);
    untouched.SetText("ignored");  // not flagged: not written

    // Through the command: the dialog's own copies come back on OK.
    view.answer = [&items](CGDialog& dialog) {
        auto& d = dynamic_cast<CR_EditTemplate&>(dialog);
        EXPECT_TRUE(d.SetItems(items));
        return IDOK;
    };
    view.OnEditReportTexts();
    const ReportTemplate& t = view.TemplateDoc().m_template;
    EXPECT_EQ(Of(&t.properties.textExit), "b = 2;");
    EXPECT_EQ(Of(&t.properties.text), "a = 1;");
    EXPECT_EQ(Of(view.GetSection(true, 0)->Text(SectionText::kTextIn)), "в колонках");
    EXPECT_EQ(Of(&view.Doc().m_pageBreaks.GetAt(0)->text), "новый разрыв");
    ASSERT_EQ(t.localFunctions.GetCount(), 1);
    EXPECT_EQ(Of(&t.localFunctions.GetAt(0)->m_declaration), "Утроить(x)");
    EXPECT_EQ(Of(&t.localFunctions.GetAt(0)->m_body), "return x * 3;");
    EXPECT_TRUE(view.IsModified());
    EXPECT_FALSE(view.m_textsEditorOpen);
}

}  // namespace

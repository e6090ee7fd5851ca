// Cell and section operations: placing, values in the pool, font and colour
// tables, order within a page, sections and the modified caption.
#include <gtest/gtest.h>

#include <cstring>

#include "fakeview.h"

TEST(ListViewCells, AddCellSnapsAndAnchors)
{
    FakeView v;
    LVSection s1, s2;
    MakeSection(s1, 1000);
    MakeSection(s2, 5000);
    v.AddSection(s1, false);
    v.AddSection(s2, false);
    const CellId id = v.Add(149, 1151, 449, 1351);
    EXPECT_EQ(id, MakeCellId(0, 0));
    EXPECT_EQ(v.Rect(id).left, 100);
    EXPECT_EQ(v.Rect(id).top, 1200);
    EXPECT_EQ(v.Rect(id).right, 400);
    EXPECT_EQ(v.GetCell(id)->GetAnchor(0), 1);   // row anchor: second section
    EXPECT_EQ(v.GetCell(id)->GetAnchor(1), -1);  // no vertical sections
    EXPECT_TRUE(v.IsModified());
}

TEST(ListViewCells, SetCellRectMovesBetweenPages)
{
    FakeView v;
    CellId id = v.Add(100, 100, 500, 500);
    v.SetCellText(id, "a", false);
    v.SelectCell(id, false, true);
    v.SetCellRect(&id, RECT{27000, 100, 27500, 500}, false);
    EXPECT_EQ(CellPage(id), 1);
    EXPECT_TRUE(v.GetPage(0)->m_cells[0].IsEmpty());
    EXPECT_STREQ(static_cast<const char*>(v.GetCellValueNode(id)->data), "a");
    ASSERT_EQ(v.changed.size(), 1u);
    EXPECT_EQ(v.changed[0], id);
    // A negative position leaves the cell where it is.
    CellId same = id;
    v.SetCellRect(&same, RECT{-5, 0, 100, 100}, false);
    EXPECT_EQ(same, id);
    EXPECT_EQ(v.Rect(id).left, 27000);
}

TEST(ListViewCells, ValuesShareThePool)
{
    FakeView v;
    const CellId a = v.Add(0, 0, 100, 100), b = v.Add(200, 0, 300, 100);
    v.SetCellText(a, "итого", false);
    v.SetCellText(b, "итого", false);
    EXPECT_EQ(v.GetCellValueNode(a), v.GetCellValueNode(b));
    v.SetCellIntValue(a, 7, false);
    EXPECT_EQ(v.GetCellValueNode(a)->type, CBTreeNode::kInt);
    CBinary none;
    CEvalValue binary;
    binary.SetBinary(none);
    v.SetCellEvalValue(b, binary, false);
    ASSERT_EQ(v.GetCellValueNode(b)->type, CBTreeNode::kInt);
    EXPECT_EQ(*static_cast<const int32_t*>(v.GetCellValueNode(b)->data), 0);
    CEvalValue number;
    number.SetDouble(2.5);
    v.SetCellEvalValue(b, number, false);
    EXPECT_EQ(v.GetCellValueNode(b)->type, CBTreeNode::kDouble);
    v.SetCellEvalValue(b, CEvalValue(nullptr, "текст"), false);
    EXPECT_STREQ(static_cast<const char*>(v.GetCellValueNode(b)->data), "текст");
}

TEST(ListViewCells, ColourTableCounts)
{
    FakeView v;
    const CellId a = v.Add(0, 0, 100, 100), b = v.Add(200, 0, 300, 100);
    v.SetCellColor(a, 4, RGB(10, 20, 30));
    v.SetCellColor(a, 4, RGB(10, 20, 30));
    EXPECT_EQ(v.Doc().m_colorCount, 2);
    EXPECT_EQ(v.GetCell(a)->GetColorIndex(4), 1);
    EXPECT_EQ(v.Doc().m_colors[1].count, 1);
    v.SetCellColor(b, 5, RGB(10, 20, 30));
    EXPECT_EQ(v.Doc().m_colors[1].count, 2);
    v.SetCellColor(b, 5, static_cast<COLORREF>(-1));
    EXPECT_EQ(v.GetCell(b)->GetColorIndex(5), 255);
    EXPECT_EQ(v.Doc().m_colors[1].count, 1);
    // A released entry is reused for the next new colour.
    v.SetCellColor(a, 4, RGB(1, 1, 1));
    EXPECT_EQ(v.GetCell(a)->GetColorIndex(4), 1);
    EXPECT_EQ(v.Doc().m_colors[1].color, RGB(1, 1, 1));
    // Black is entry 0 and never released.
    v.SetCellColor(a, 0, RGB(0, 0, 0));
    EXPECT_EQ(v.GetCell(a)->GetColorIndex(0), 0);
    EXPECT_EQ(v.Doc().m_colors[0].count, 2);
}

TEST(ListViewCells, FontTableOverflowSharesTheLastEntry)
{
    FakeView v;
    const CellId a = v.Add(0, 0, 100, 100);
    CGFontInfo font;
    font.Set("Arial", 10, true, false, false, false, -1);
    v.SetCellFont(a, font);
    EXPECT_EQ(v.GetCellFontIndex(a), 1);
    v.SetCellFont(a, font);
    EXPECT_EQ(v.GetCellFontIndex(a), 1);
    EXPECT_EQ(v.Doc().m_fonts[1].count, 1);
    for (int i = 0; i < 70; ++i) {
        const CellId c = v.Add(0, 200 + i * 100, 100, 300 + i * 100);
        font.SetPointSize(11 + i);
        v.SetCellFont(c, font);
        EXPECT_EQ(v.GetCellFontIndex(c), std::min(i + 2, 63)) << i;
    }
    EXPECT_EQ(v.Doc().m_fontCount, 64);
}

TEST(ListViewCells, BringToFrontAndSendToBackKeepTheSelection)
{
    FakeView v;
    CellId ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = v.Add(i * 200, 0, i * 200 + 100, 100);
        v.SetCellIntValue(ids[i], i, false);
        v.SelectCell(ids[i], false, true);
    }
    // Only the first selected: it goes to the end.
    v.ClearSelection(ids[0]);
    ASSERT_EQ(v.GetSelectionCount(), 1);
    v.BringToFront();
    EXPECT_EQ(v.GetSelected(0), MakeCellId(0, 2));
    EXPECT_EQ(*static_cast<const int32_t*>(v.GetCellValueNode(MakeCellId(0, 2))->data), 0);
    // All three brought to the front in selection order keep their order
    // among themselves, and every list entry follows its cell.
    auto value = [&v](CellId id) { return *static_cast<const int32_t*>(v.GetCellValueNode(id)->data); };
    v.ClearSelection();
    for (int i = 0; i < 3; ++i)
        v.SelectCell(MakeCellId(0, i), false, true);
    const int32_t before[3] = {value(v.GetSelected(0)), value(v.GetSelected(1)), value(v.GetSelected(2))};
    v.BringToFront();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(value(v.GetSelected(i)), before[i]) << i;
        EXPECT_TRUE(v.IsCellSelected(v.GetSelected(i)));
    }
    // Sending the last one back puts it at index 0.
    const int32_t last = value(MakeCellId(0, 2));
    v.ClearSelection(MakeCellId(0, 2));
    v.SendToBack();
    EXPECT_EQ(v.GetSelected(0), MakeCellId(0, 0));
    EXPECT_EQ(value(MakeCellId(0, 0)), last);
}

TEST(ListViewCells, SectionsInsertDeleteAndCaptions)
{
    FakeView v;
    LVSection plain, header, sub, group, named;
    MakeSection(plain, 1000);
    MakeSection(header, 500, kSectionPageHeader);
    MakeSection(named, 2000, kSectionPlain, "Тело");
    EXPECT_EQ(std::string(v.GetSectionCaption(false, &plain)), "Секция № 0");
    EXPECT_EQ(std::string(v.GetSectionCaption(false, &header)), "Верхний колонтитул");
    MakeSection(sub, 300, kSectionSubtotal, nullptr, "Группа", "Тело");
    EXPECT_EQ(std::string(v.GetSectionCaption(false, &sub)), "Подитог Группа к Тело");
    MakeSection(group, 300, kSectionGroupHeader, nullptr, "Группа", "Тело");
    EXPECT_EQ(std::string(v.GetSectionCaption(false, &group)), "Заголовок группы:Группа к Тело");

    ASSERT_TRUE(v.AddSection(named, false));
    const CellId c = v.Add(0, 500, 100, 600);
    // A page header goes first and moves no cell.
    EXPECT_EQ(v.InsertSection(header, false, 0), 0);
    EXPECT_EQ(v.Rect(c).top, 500);
    EXPECT_EQ(v.GetCell(c)->GetAnchor(0), 1);  // anchors follow the coordinates
    // A plain section after index 0 moves the cells of sections 1 and on.
    EXPECT_EQ(v.InsertSection(plain, false, 0), 1);
    EXPECT_EQ(std::string(*v.GetSection(false, 1)->Text(1)), "Секция № 2");
    EXPECT_EQ(v.FindSectionByName(false, "тело"), 2);
    // Subtotal after the section it belongs to.
    EXPECT_EQ(v.InsertSection(sub, false, 0), 3);
    EXPECT_EQ(v.InsertSection(group, false, 0), 2);
    // DeleteSection hands its size to the next one.
    const int32_t nextSize = v.GetSection(false, 2)->size;
    v.DeleteSection(false, 1);
    EXPECT_EQ(v.GetSection(false, 1)->size, nextSize + 1000);
    EXPECT_EQ(v.GetSectionCount(false), 4);
    // The 65th section is refused.
    for (int i = v.GetSectionCount(true); i < 64; ++i)
        ASSERT_NE(v.InsertSection(plain, true, i - 1), -1);
    EXPECT_EQ(v.InsertSection(plain, true, 10), -1);
    EXPECT_FALSE(v.AddSection(plain, true));
    EXPECT_EQ(v.InsertSection(plain, false, 10), -1);  // beyond the count
}

TEST(ListViewCells, ModifiedCaption)
{
    FakeView v;
    v.Doc().m_captionPrefix = "Отчет";
    v.Doc().m_documentName = "Остатки";
    v.SetModified(true);
    EXPECT_EQ(v.caption, "Отчет: Остатки *");
    v.SetModified(false);
    EXPECT_EQ(v.caption, "Отчет: Остатки");
    // A missing part leaves no separator; with neither the frame keeps its
    // own caption.
    const struct {
        const char *prefix, *name, *caption;
    } cases[] = {
        {"Отчет", "", "Отчет"},
        {"", "Остатки", "Остатки"},
        {"", "", "как было"},
    };
    for (const auto& c : cases) {
        v.caption = "как было";
        v.Doc().m_captionPrefix = c.prefix;
        v.Doc().m_documentName = c.name;
        v.SetModified(false);
        EXPECT_EQ(v.caption, c.caption) << c.prefix << "|" << c.name;
    }
}

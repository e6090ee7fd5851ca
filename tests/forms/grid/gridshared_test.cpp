// The grid's small records and what all grids share: sorted integer sets,
// sort keys freeing their values by kind, cell addresses, the count of
// living grids with the two border cursors, the registered messages, and
// an evaluator of the grid's own against a borrowed one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/value/evalvalue.h"
#include "forms/grid/cursorsortkey.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/sortedintset.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "ui/framework/wndclass.h"

namespace {

std::vector<int32_t> Values(const SortedIntSet& set)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < set.GetCount(); ++i)
        out.push_back(set.GetAt(i));
    return out;
}

SortedIntSet Of(std::initializer_list<int32_t> values)
{
    SortedIntSet set;
    for (int32_t v : values)
        set.Insert(v);
    return set;
}

TEST(SortedIntSet, InsertFindAndRemove)
{
    SortedIntSet set = Of({7, 1, 3});
    EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 3, 7}));
    EXPECT_EQ(set.Insert(5), 2);
    EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 3, 5, 7}));
    EXPECT_EQ(set.Insert(5), 2) << "present: not again";
    EXPECT_EQ(set.GetCount(), 4);
    EXPECT_EQ(set.Remove(4), -1);
    EXPECT_EQ(set.Remove(3), 3);
    EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 5, 7}));
    EXPECT_EQ(set.GetAt(-1), -1);
    EXPECT_EQ(set.GetAt(3), -1);
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.Find(1), -1);
}

TEST(SortedIntSet, FindGivesTheNeighboursOfAnAbsentValue)
{
    const SortedIntSet set = Of({1, 3, 7});
    struct Case {
        int32_t value, index, below, above;
    } cases[] = {
        {4, -1, 1, 2}, {2, -1, 0, 1}, {0, -1, -1, -1}, {-5, -1, -1, -1}, {8, -1, 2, 2}, {3, 1, 99, 99}, {7, 2, 99, 99},
    };
    for (const Case& c : cases) {
        int32_t below = 99, above = 99;
        EXPECT_EQ(set.Find(c.value, &below, &above), c.index) << c.value;
        EXPECT_EQ(below, c.below) << c.value;
        EXPECT_EQ(above, c.above) << c.value;
    }
    int32_t below = 99, above = 99;
    EXPECT_EQ(SortedIntSet().Find(1, &below, &above), -1);
    EXPECT_EQ(below, -1);
    EXPECT_EQ(above, -1);
}

TEST(SortedIntSet, CapacityGrowsInStepsAndAReservedSetGivesTheSameResults)
{
    SortedIntSet grown;
    grown.Insert(1);
    EXPECT_EQ(grown.GetCapacity(), 100);
    for (int32_t i = 0; i < 100; ++i)
        grown.Insert(i * 2);
    EXPECT_EQ(grown.GetCapacity() % 100, 0);
    EXPECT_GE(grown.GetCapacity(), grown.GetCount());
    SortedIntSet reserved;
    ASSERT_TRUE(reserved.Reserve(150));
    EXPECT_EQ(reserved.GetCapacity(), 200);
    // Descending inserts into a reserved set end as the grown one.
    for (int32_t i = 99; i >= 0; --i)
        reserved.Insert(i * 2);
    reserved.Insert(1);
    EXPECT_EQ(Values(reserved), Values(grown));
    EXPECT_EQ(reserved.GetCapacity(), 200);
}

TEST(CursorSortKey, DefaultsAndValuesFreedByKind)
{
    CursorSortKey key;
    EXPECT_EQ(key.ascending, 1);
    EXPECT_EQ(key.gridSort, 0);
    EXPECT_EQ(key.fieldIndex, -1);
    EXPECT_EQ(key.kind, 0);
    EXPECT_FALSE(key.HasValue());
    using Form = CursorSortKey::ValueForm;
    struct Case {
        uint8_t kind;
        Form form;
    } cases[] = {{0, Form::None},  {1, Form::Block}, {2, Form::Text},   {3, Form::Block}, {4, Form::None},
                 {5, Form::Block}, {6, Form::Block}, {7, Form::Binary}, {8, Form::Text},  {9, Form::None}};
    const double number = 2.5;
    for (const Case& c : cases) {
        CursorSortKey k;
        k.kind = c.kind;
        EXPECT_EQ(CursorSortKey::FormOfKind(c.kind), c.form) << int(c.kind);
        EXPECT_EQ(k.SetBlock(&number, sizeof number), c.form == Form::Block) << int(c.kind);
        if (c.form == Form::Block) {
            double back = 0;
            std::memcpy(&back, k.GetBlock(), sizeof back);
            EXPECT_EQ(back, 2.5);
        }
        EXPECT_EQ(k.SetText("Гайка"), c.form == Form::Text) << int(c.kind);
        if (c.form == Form::Text) {
            EXPECT_STREQ(k.GetText()->GetText(), "Гайка");
        }
        EXPECT_EQ(k.SetBinary("\x01\x02", 2), c.form == Form::Binary) << int(c.kind);
        if (c.form == Form::Binary) {
            EXPECT_EQ(k.GetBinary()->GetLength(), 2);
        }
        // The last setter of the kind's form holds the value; releasing
        // frees it, and a kind without a form owns nothing.
        if (c.form == Form::Block)
            k.SetBlock(&number, sizeof number);
        if (c.form == Form::Text)
            k.SetText("x");
        EXPECT_EQ(k.HasValue(), c.form != Form::None) << int(c.kind);
        k.ReleaseValue();
        EXPECT_FALSE(k.HasValue()) << int(c.kind);
    }
}

TEST(GridCellAddress, ValidityAndEquality)
{
    struct Case {
        GridCellAddress address;
        bool valid;
    } cases[] = {
        {{0, 0, 0, false, false}, true},   {{-1, 0, 0, false, false}, false}, {{-1, 0, 0, true, false}, true},
        {{0, 0, -1, false, false}, false}, {{0, 0, -1, false, true}, true},   {{0, -1, 0, false, false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.address.IsValid(), c.valid) << c.address.row << "," << c.address.subrow << "," << c.address.columnId
                                                << "," << c.address.header << "," << c.address.fixed;
    const GridCellAddress a{1, 0, 2, false, false};
    GridCellAddress b = a;
    EXPECT_TRUE(a == b);
    b.fixed = true;
    EXPECT_TRUE(a != b);
    // A grid without a window answers the empty address.
    CGridCtrl grid;
    const GridCellAddress none = grid.SetCurrentCell(a, false, false);
    EXPECT_EQ(none, (GridCellAddress{-1, -1, -1, false, false}));
}

TEST(GridShared, TheCursorsLiveWhileAnyGridDoes)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    const int32_t before = CGridCtrl::GetLivingGridCount();
    ASSERT_EQ(before, 0) << "no grid outlives its test";
    EXPECT_EQ(CGridCtrl::GetSharedCursor(0), nullptr);
    auto first = std::make_unique<CGridCtrl>();
    HCURSOR column = CGridCtrl::GetSharedCursor(0);
    HCURSOR row = CGridCtrl::GetSharedCursor(1);
    ASSERT_NE(column, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(column, row);
    EXPECT_EQ(CGridCtrl::GetSharedCursor(2), nullptr);
    {
        CGridCtrl second;
        EXPECT_EQ(CGridCtrl::GetLivingGridCount(), 2);
        EXPECT_EQ(CGridCtrl::GetSharedCursor(0), column) << "made once";
    }
    EXPECT_EQ(CGridCtrl::GetLivingGridCount(), 1);
    EXPECT_EQ(CGridCtrl::GetSharedCursor(0), column) << "kept while a grid lives";
    first.reset();
    EXPECT_EQ(CGridCtrl::GetLivingGridCount(), 0);
    EXPECT_EQ(CGridCtrl::GetSharedCursor(0), nullptr);
    EXPECT_EQ(CGridCtrl::GetSharedCursor(1), nullptr);
    // The next grid makes them again.
    CGridCtrl again;
    EXPECT_NE(CGridCtrl::GetSharedCursor(0), nullptr);
    EXPECT_NE(CGridCtrl::GetSharedCursor(1), nullptr);
}

TEST(GridShared, TheFourMessagesAreRegisteredByName)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CGridCtrl one;
    CGridCtrl two;
    const char* names[] = {"IGRIDCTRL_MESSAGESETVALUE", "IGRIDCTRL_MESSAGETOGGLEROWSTATE",
                           "IGRIDCTRL_MESSAGESELECTCELL", "IGRIDCTRL_MESSAGEGETEDITPARAMS"};
    std::vector<UINT> seen;
    for (int i = 0; i < 4; ++i) {
        const UINT message = one.GetRegisteredMessage(i);
        EXPECT_GE(message, 0xC000u) << names[i];
        EXPECT_EQ(message, RegisterWindowMessageA(names[i])) << names[i];
        EXPECT_EQ(two.GetRegisteredMessage(i), message) << names[i];
        seen.push_back(message);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "four different numbers";
    EXPECT_EQ(one.GetRegisteredMessage(4), 0u);
    // "IGridCtrl" exists once however many grids there are.
    EXPECT_TRUE(RegisterGridWindowClass());
    EXPECT_NE(FindAtomA("IGridCtrl"), 0);
}

TEST(GridShared, AnOwnedEvaluatorGoesWithTheGridABorrowedOneStays)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    auto* owning = new CGridCtrl(nullptr, "T01", "Grid1", " ", nullptr, nullptr);
    EXPECT_TRUE(owning->OwnsEvaluator());
    CEvaluate* own = owning->m_evaluator;
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(IsLiveObject(own));
    EXPECT_STREQ(owning->m_objectId.GetText(), "") << "a blank id is not kept";
    EXPECT_STREQ(owning->m_objectName.GetText(), "Grid1");
    EXPECT_STREQ(owning->m_branchList.GetText(), "T01");
    EXPECT_EQ(owning->m_windowStyle,
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP));
    delete owning;
    EXPECT_FALSE(IsLiveObject(own));

    CEvaluate borrowed;
    auto* borrowing = new CGridCtrl(nullptr, "", "Grid2", "GRID2", nullptr, &borrowed);
    EXPECT_FALSE(borrowing->OwnsEvaluator());
    EXPECT_EQ(borrowing->m_evaluator, &borrowed);
    EXPECT_STREQ(borrowing->m_objectId.GetText(), "GRID2");
    delete borrowing;
    EXPECT_TRUE(IsLiveObject(&borrowed));
    CEvalValue result;
    ASSERT_TRUE(borrowed.Evaluate("2 * 21", &result));
    EXPECT_EQ(result.GetInt(), 42);
}

}  // namespace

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

// Walks the set by index with GetCount and GetAt, so a comparison of its result also checks the
// order. The member Values() is another way to read the set, which some tests compare with this
// one.
std::vector<int32_t> Values(const SortedIntSet& set)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < set.GetCount(); ++i)
        out.push_back(set.GetAt(i));
    return out;
}

// Inserts the arguments one by one in the order given, so an unsorted list leaves the ordering to
// Insert.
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
    // Insert returns the index at which the value stands: 1 and 3 come before 5, so 2. For a value
    // already present it returns the existing index and the count stays.
    EXPECT_EQ(set.Insert(5), 2);
    EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 3, 5, 7}));
    EXPECT_EQ(set.Insert(5), 2) << "present: not again";
    EXPECT_EQ(set.GetCount(), 4);
    // Remove returns the count left, or -1 for an absent value. The 3 expected from Remove(3) is
    // that count: four values less one.
    EXPECT_EQ(set.Remove(4), -1);
    EXPECT_EQ(set.Remove(3), 3);
    EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 5, 7}));
    // An index outside the set answers -1. As -1 can also be a stored value, a caller has to take
    // its bounds from GetCount.
    EXPECT_EQ(set.GetAt(-1), -1);
    EXPECT_EQ(set.GetAt(3), -1);
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.Find(1), -1);
}

TEST(SortedIntSet, FindGivesTheNeighboursOfAnAbsentValue)
{
    const SortedIntSet set = Of({1, 3, 7});
    // `below` and `above` are indexes, not values. For 4 in {1, 3, 7} they are 1 (the 3) and 2
    // (the 7). Before the first value both are -1; past the last both are the last index, 2. When
    // the value is found they are left as they were, which the 99 shows.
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
    // In an empty set there is no neighbour on either side, so both outputs are written as -1 and
    // do not keep their 99.
    int32_t below = 99, above = 99;
    EXPECT_EQ(SortedIntSet().Find(1, &below, &above), -1);
    EXPECT_EQ(below, -1);
    EXPECT_EQ(above, -1);
}

// Every lookup of two sets agrees over the values around them.
void ExpectSameLookups(const SortedIntSet& a, const SortedIntSet& b, const char* step)
{
    ASSERT_EQ(a.GetCount(), b.GetCount()) << step;
    // The range from -3 to 39 takes in the values that the steps insert or remove, 3 to 39, so
    // each change is looked up at its own place as well as around it.
    for (int32_t v = -3; v < 40; ++v) {
        int32_t belowA = 99, aboveA = 99, belowB = 99, aboveB = 99;
        EXPECT_EQ(a.Find(v, &belowA, &aboveA), b.Find(v, &belowB, &aboveB)) << step << " " << v;
        EXPECT_EQ(belowA, belowB) << step << " " << v;
        EXPECT_EQ(aboveA, aboveB) << step << " " << v;
    }
    // The walk starts one before the first index and ends one after the last, so the answers
    // outside the set are compared too.
    for (int32_t i = -1; i <= a.GetCount(); ++i)
        EXPECT_EQ(a.GetAt(i), b.GetAt(i)) << step << " " << i;
}

TEST(SortedIntSet, ARunOfValuesAnswersAsTheListDoesThroughEveryChange)
{
    // `run` starts as 10 ... 29 held as a run; `list` holds the same values
    // inserted one by one. Each step is applied to both.
    struct Step {
        // The steps build on each other, so their order fixes the results. Before "insert into the
        // gap" the set is 9, 11 to 19, 21 to 29: 9 has index 0, 11 to 19 have 1 to 9, and 20 goes
        // in at 10. That makes 20 values again, so 39 is appended at index 20.
        const char* name;
        bool insert;
        int32_t value;
        int32_t result;  // the index Insert gives, the count Remove gives
    } steps[] = {
        {"append after the run", true, 30, 20}, {"present", true, 12, 2},         {"remove the last", false, 30, 20},
        {"remove the first", false, 10, 19},    {"absent below", false, 3, -1},   {"absent above", false, 35, -1},
        {"insert before the run", true, 9, 0},  {"remove inside", false, 20, 19}, {"insert into the gap", true, 20, 10},
        {"insert far above", true, 39, 20},
    };
    // The same values are reached in two ways: by Assign from an array, and by AssignFirst(30)
    // with 0 to 9 then removed from the front. The steps must not tell them apart.
    for (const bool fromArray : {false, true}) {
        SortedIntSet run;
        std::vector<int32_t> values;
        for (int32_t v = 10; v < 30; ++v)
            values.push_back(v);
        if (fromArray) {
            ASSERT_TRUE(run.Assign(values.data(), static_cast<int32_t>(values.size())));
        } else {
            run.AssignFirst(30);
            // Each removal takes the first value. Removing 0 from thirty leaves 29, removing 9
            // leaves 20, hence 29 - v.
            for (int32_t v = 0; v < 10; ++v)
                ASSERT_EQ(run.Remove(v), 29 - v);
        }
        SortedIntSet list;
        for (int32_t v : values)
            list.Insert(v);
        ExpectSameLookups(run, list, "start");
        for (const Step& step : steps) {
            if (step.insert) {
                EXPECT_EQ(run.Insert(step.value), step.result) << step.name;
                EXPECT_EQ(list.Insert(step.value), step.result) << step.name;
            } else {
                EXPECT_EQ(run.Remove(step.value), step.result) << step.name;
                EXPECT_EQ(list.Remove(step.value), step.result) << step.name;
            }
            ExpectSameLookups(run, list, step.name);
            // Besides agreeing with `list`, the run has to give the same values through its own
            // Values() as an index walk over the list gives.
            EXPECT_EQ(run.Values(), Values(list)) << step.name;
        }
    }
}

TEST(SortedIntSet, AssignFromAnArrayOrdersFoldsAndEmpties)
{
    // The inputs cover values in sequence, the same ones shuffled, duplicates, a gap, negatives, a
    // single value and none. {2, 9, 2, 5, 9} has five entries but folds to the three values 2, 5,
    // 9.
    struct Case {
        std::vector<int32_t> values, expected;
    } cases[] = {
        {{4, 5, 6, 7}, {4, 5, 6, 7}},
        {{7, 5, 6, 4}, {4, 5, 6, 7}},
        {{2, 9, 2, 5, 9}, {2, 5, 9}},
        {{1, 2, 4}, {1, 2, 4}},
        {{-2, -1, 0}, {-2, -1, 0}},
        {{5}, {5}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // The set starts with 100 and 200 so that anything left over would show: Assign replaces
        // the content and does not add to it. An empty array is a valid input that leaves an empty
        // set.
        SortedIntSet set = Of({100, 200});
        ASSERT_TRUE(set.Assign(c.values.data(), static_cast<int32_t>(c.values.size())));
        EXPECT_EQ(Values(set), c.expected);
        EXPECT_EQ(set.Values(), c.expected);
        EXPECT_FALSE(set.Contains(100));
    }
    // AssignFirst(n) gives the values 0 to n - 1, so 3 gives 0, 1, 2 and 0 gives an empty set.
    SortedIntSet set;
    set.AssignFirst(3);
    EXPECT_EQ(Values(set), (std::vector<int32_t>{0, 1, 2}));
    set.AssignFirst(0);
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.Find(0), -1);
    // Clear has to drop a set made by AssignFirst as well. If 0 and 1 were still counted, the 7
    // would land at index 2 and not at 0.
    set.AssignFirst(2);
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.Insert(7), 0) << "a cleared run starts a list";
    EXPECT_EQ(Values(set), (std::vector<int32_t>{7}));
}

TEST(SortedIntSet, CapacityGrowsInStepsAndAReservedSetGivesTheSameResults)
{
    SortedIntSet grown;
    grown.Insert(1);
    EXPECT_EQ(grown.GetCapacity(), 100);
    // These are the even numbers 0 to 198. With the 1 already there the set holds 101 values, one
    // more than the first step of 100, so the capacity has to grow here.
    for (int32_t i = 0; i < 100; ++i)
        grown.Insert(i * 2);
    EXPECT_EQ(grown.GetCapacity() % 100, 0);
    EXPECT_GE(grown.GetCapacity(), grown.GetCount());
    SortedIntSet reserved;
    ASSERT_TRUE(reserved.Reserve(150));
    // Reserve rounds 150 up to the next step of 100. The 101 values fit into 200, so the capacity
    // must be unchanged after the inserts.
    EXPECT_EQ(reserved.GetCapacity(), 200);
    // Descending inserts into a reserved set end as the grown one.
    for (int32_t i = 99; i >= 0; --i)
        reserved.Insert(i * 2);
    // Here 1 comes last and goes between 0 and 2, while in `grown` it came first. The content must
    // not depend on the order of the inserts.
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
    // The kind decides in which form a key keeps its value. Kinds 0, 4 and 9 keep none, so every
    // setter must refuse them.
    struct Case {
        uint8_t kind;
        Form form;
    } cases[] = {{0, Form::None},  {1, Form::Block}, {2, Form::Text},   {3, Form::Block}, {4, Form::None},
                 {5, Form::Block}, {6, Form::Block}, {7, Form::Binary}, {8, Form::Text},  {9, Form::None}};
    const double number = 2.5;
    for (const Case& c : cases) {
        // The kind is set before a value is stored because each setter goes by it: it returns true
        // for the kind's own form and false for the others.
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
        // Called for the kinds without a value as well, where it has nothing to free and must
        // leave the key empty.
        k.ReleaseValue();
        EXPECT_FALSE(k.HasValue()) << int(c.kind);
    }
}

TEST(GridCellAddress, ValidityAndEquality)
{
    // The address lists row, subrow, column id, header, fixed. A row of -1 is valid with the
    // header flag, and a column id of -1 with the fixed flag; without its flag each makes the
    // address invalid, as does a negative subrow.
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
    // The counts below are absolute (2, 1, 0), and the cursors are expected to be null before the
    // first grid, so a grid still alive from elsewhere would upset the whole test.
    ASSERT_EQ(before, 0) << "no grid outlives its test";
    EXPECT_EQ(CGridCtrl::GetSharedCursor(0), nullptr);
    // Held by pointer so that it can be destroyed halfway, after the second grid has left its
    // block. It is then the last one, and its end releases the cursors.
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
    // The new handles are checked just for being present. A handle value may be reused, so
    // comparing them with `column` and `row` would prove nothing.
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
        // RegisterWindowMessage gives numbers from 0xC000 up and returns the same number for the
        // same name, so registering again here finds out what the grid holds.
        EXPECT_GE(message, 0xC000u) << names[i];
        EXPECT_EQ(message, RegisterWindowMessageA(names[i])) << names[i];
        EXPECT_EQ(two.GetRegisteredMessage(i), message) << names[i];
        seen.push_back(message);
    }
    // std::unique drops equal neighbours only, so the numbers are sorted first.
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
    // With no evaluator passed as the last argument the grid makes its own and has to free it. The
    // blank id is stored as an empty string.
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
    // `own` dangles after the delete. It serves here as an address to look up and must not be
    // dereferenced.
    EXPECT_FALSE(IsLiveObject(own));

    // A local object: if the grid deleted it, the heap would be damaged. It is declared before the
    // grid that borrows it and outlives it.
    CEvaluate borrowed;
    auto* borrowing = new CGridCtrl(nullptr, "", "Grid2", "GRID2", nullptr, &borrowed);
    EXPECT_FALSE(borrowing->OwnsEvaluator());
    EXPECT_EQ(borrowing->m_evaluator, &borrowed);
    EXPECT_STREQ(borrowing->m_objectId.GetText(), "GRID2");
    delete borrowing;
    EXPECT_TRUE(IsLiveObject(&borrowed));
    CEvalValue result;
    // Evaluating after the grid is gone shows that the borrowed evaluator still works, besides
    // being listed as live.
    ASSERT_TRUE(borrowed.Evaluate("2 * 21", &result));
    EXPECT_EQ(result.GetInt(), 42);
}

}  // namespace

/*
 * Checks the report template's data classes by themselves, with no database or view. The tests
 * cover the defaults of new records, which entries a parameter copy keeps, how the function list
 * grows and behaves when memory runs out, and the valid object types and metric units. Each test
 * builds its own objects, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "report/template_model.h"
#include "report/view_records.h"
#include "support/alloc_fail.h"

namespace {

// Gives every parameter the same list source and code, so the copy test can see that these travel
// with it. The name and the items may be blank, which is how the dropped cases are made.
std::unique_ptr<ReportParam> Param(const char* name, std::initializer_list<std::pair<const char*, const char*>> items)
{
    auto p = std::make_unique<ReportParam>();
    p->name = name;
    p->source.type = kSourceList;
    p->source.code = "SELECT 1";
    for (const auto& [code, text] : items) {
        auto v = std::make_unique<ReportParamValue>();
        v->code = code;
        v->name = text;
        p->source.items.push_back(std::move(v));
    }
    return p;
}

TEST(ReportModel, NewParameterDefaults)
{
    ReportParam p;
    EXPECT_EQ(p.paramType, 0);
    EXPECT_STREQ(p.type.GetText(), "Символьный");
    EXPECT_EQ(p.width, -1);
    EXPECT_EQ(p.page, 0);
    EXPECT_EQ(p.source.type, 0);
    EXPECT_TRUE(p.source.items.empty());
    EXPECT_TRUE(p.name.IsEmpty());
}

TEST(ReportModel, CopyReportParamsDropsBlankNamesAndBlankValues)
{
    ReportParamArray source;
    // The second value is dropped because both its code and its name are blank. The third stays,
    // since a name alone is enough, so two values are expected in the copy.
    source.push_back(Param("Дата", {{"1", "первый"}, {"", " "}, {" ", "только имя"}}));
    source.push_back(Param("  ", {}));
    source.push_back(Param("Склад", {}));
    ReportParamArray copy;
    // This entry must be gone afterwards: the copy replaces the contents of the target and does
    // not append to them.
    copy.push_back(Param("старый", {}));
    EXPECT_EQ(CopyReportParams(copy, source), 2);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_STREQ(copy[0]->name.GetText(), "Дата");
    EXPECT_STREQ(copy[1]->name.GetText(), "Склад");
    ASSERT_EQ(copy[0]->source.items.size(), 2u);
    EXPECT_STREQ(copy[0]->source.items[1]->name.GetText(), "только имя");
    EXPECT_EQ(copy[0]->source.type, kSourceList);
    EXPECT_STREQ(copy[0]->source.code.GetText(), "SELECT 1");
    // Different addresses show that the copied values are separate objects, so changing the copy
    // leaves the source alone.
    EXPECT_NE(copy[0]->source.items[0].get(), source[0]->source.items[0].get());

    ReportParamArray empty;
    EXPECT_EQ(CopyReportParams(copy, empty), 0);
    EXPECT_TRUE(copy.empty());

    ParamValueSource target;
    target.items.push_back(std::make_unique<ReportParamValue>());
    target.type = kSourceQuery;
    // A null source empties the items but leaves the type of the target as it was.
    CopyParamValues(target, nullptr);
    EXPECT_TRUE(target.items.empty());
    EXPECT_EQ(target.type, kSourceQuery);
}

TEST(ReportModel, LocalFunctionListCapacity)
{
    LocalFunctionList list;
    EXPECT_EQ(list.GetCapacity(), 32);
    // The cases run on one list, so their order matters. Capacity goes to the next multiple of 32
    // above the request (31 gives 32, 32 gives 64, 95 gives 96) and never shrinks, as the requests
    // for 10 and 0 show.
    struct {
        int32_t reserve;
        int32_t capacity;
    } const cases[] = {{31, 32}, {32, 64}, {10, 64}, {95, 96}, {0, 96}};
    for (const auto& c : cases) {
        EXPECT_TRUE(list.Reserve(c.reserve));
        EXPECT_EQ(list.GetCapacity(), c.capacity) << c.reserve;
    }
    EXPECT_TRUE(list.Add("СУММА(a, b)", "RETURN a + b", ""));
    EXPECT_FALSE(list.Add("((", "", ""));  // kept, but its declaration does not parse
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetAt(0)->GetName().GetText(), "СУММА");
    EXPECT_EQ(list.GetAt(2), nullptr);
    {
        // The allocation failure lasts only for this block. Fired proves that it was really hit,
        // so the false result comes from it; the list must then look just as before the call.
        testsupport::FailingAllocation fail(0);
        EXPECT_FALSE(list.Add("РАЗНОСТЬ(a, b)", "RETURN a - b", ""));
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(2), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 32);
}

TEST(ReportModel, ObjectTypesAndUnits)
{
    // The range runs past both ends of the valid numbers 1 to 14 and includes the gap at 4.
    for (int32_t t = -1; t <= 16; ++t)
        EXPECT_EQ(IsTemplateObjectType(t), t >= 1 && t <= 14 && t != 4) << t;
    const int32_t units[] = {100, 2540, 72, 6};
    const int32_t gaps[] = {5, 381, 6, 1};
    for (int32_t m = 0; m < 4; ++m) {
        EXPECT_EQ(MetricUnitsPerInch(m), units[m]);
        EXPECT_EQ(MetricStripHeight(m), gaps[m]);
    }
}

TEST(ReportModel, SmallRecordDefaults)
{
    SearchItem item;
    EXPECT_EQ(item.kind, 0);
    EXPECT_EQ(item.objectNumber, -1);
    EXPECT_EQ(item.parent, 0);
    EXPECT_TRUE(item.visible);
    EXPECT_FALSE(item.modified || item.deleted);
    EXPECT_EQ(item.caption, nullptr);
    item.SetCaption("Заголовок");
    // A null text leaves the member null; it is not turned into an empty string.
    item.SetText(nullptr);
    EXPECT_STREQ(item.caption->GetText(), "Заголовок");
    EXPECT_EQ(item.text, nullptr);

    CellLinkItem link(MakeCellId(2, 5), "a + 1", 2);
    EXPECT_EQ(CellPage(link.cell), 2);
    EXPECT_EQ(link.kind, 2);
    EXPECT_TRUE(link.assignment.IsEmpty());
    EXPECT_STREQ(link.expression.GetText(), "a + 1");

    NamedPtrList list;
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(list.evaluator, nullptr);
    EXPECT_TRUE(list.text.IsEmpty());
}

}  // namespace

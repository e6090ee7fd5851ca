// The fixed name index of the object classes: one probe finds a name in
// any letter case, from wide and narrow texts; the first id of a name
// stays; names it does not hold (unknown, not ASCII, too long, a prefix or
// an extension of a held one) are not found; and the classes that look
// their names up through it give the same ids as before, falling back to
// library and dynamic names for the rest.
#include "automation/nameindex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/factory.h"
#include "automation/object.h"
#include "automation/window.h"
#include "automation_fixture.h"

using namespace automationtest;

namespace {

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(DispatchNameIndex, FindsEveryNameInAnyCaseAndNothingElse)
{
    // Enough names that the buckets hold several each.
    DispatchNameIndex index;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("member" + std::to_string(i * 7) + (i % 3 ? "color" : ""));
    for (size_t i = 0; i < names.size(); ++i)
        index.Add(names[i].c_str(), static_cast<DISPID>(1000 + i));
    index.Add("MEMBER0", 5);  // a second entry of a held name keeps the first id
    index.Build();
    EXPECT_EQ(index.GetCount(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::string upper = names[i];
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(index.Find(names[i].c_str()), static_cast<DISPID>(1000 + i)) << names[i];
        EXPECT_EQ(index.Find(Wide(upper).c_str()), static_cast<DISPID>(1000 + i)) << upper;
    }
    const struct {
        const char16_t* name;
        const char* why;
    } absent[] = {
        {u"", "empty"},
        {u"member", "a prefix"},
        {u"member0x", "an extension"},
        {u"member1", "never added"},
        {u"member\u0410", "not ASCII"},
        {u"\u043c\u0435\u043c\u0431\u0435\u0440", "Cyrillic"},
        {u"member0member0member0member0member0member0member0member0member0", "longer than any"},
    };
    for (const auto& a : absent)
        EXPECT_EQ(index.Find(a.name), DISPID_UNKNOWN) << a.why;
    EXPECT_EQ(index.Find(static_cast<const WCHAR*>(nullptr)), DISPID_UNKNOWN);
    EXPECT_EQ(DispatchNameIndex().Find(u"x"), DISPID_UNKNOWN) << "an empty index";
}

TEST(DispatchNameIndex, CopiesAnAsciiNameForTheCallerAsWritten)
{
    DispatchNameIndex index;
    index.Add("price", 7);
    index.Build();
    char ascii[DispatchNameIndex::kMaxName];
    EXPECT_EQ(index.Find(u"Price", ascii), 7);
    EXPECT_STREQ(ascii, "Price");
    EXPECT_EQ(index.Find(u"Qty", ascii), DISPID_UNKNOWN);
    EXPECT_STREQ(ascii, "Qty") << "copied whether found or not";
    EXPECT_EQ(index.Find(u"\u0446\u0435\u043d\u0430", ascii), DISPID_UNKNOWN);
    EXPECT_STREQ(ascii, "") << "a name that is not ASCII is for the caller to convert";
}

TEST(DispatchNameIndex, GivesEachNameOnePlaceWhateverItsLetters)
{
    DispatchNameIndex index;
    const char* names[] = {"width", "menutransparentcolor", "gridlinecolor", "x"};
    for (size_t i = 0; i < std::size(names); ++i)
        index.Add(names[i], static_cast<DISPID>(10 + i));
    index.Build();
    char ascii[DispatchNameIndex::kMaxName];
    std::vector<bool> seen(index.GetCount(), false);
    for (const char* name : names) {
        int32_t lower = -2;
        int32_t upper = -2;
        std::string shouted = name;
        for (char& c : shouted)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(index.Find(Wide(name).c_str(), ascii, &lower), DISPID_UNKNOWN);
        EXPECT_NE(index.Find(Wide(shouted).c_str(), ascii, &upper), DISPID_UNKNOWN);
        EXPECT_EQ(lower, upper) << name;
        ASSERT_GE(lower, 0);
        ASSERT_LT(static_cast<size_t>(lower), seen.size());
        EXPECT_FALSE(seen[static_cast<size_t>(lower)]) << name << ": a place of its own";
        seen[static_cast<size_t>(lower)] = true;
    }
    int32_t entry = -2;
    EXPECT_EQ(index.Find(u"menutransparentcolour", ascii, &entry), DISPID_UNKNOWN);
    EXPECT_EQ(entry, -1);
    EXPECT_STREQ(ascii, "menutransparentcolour");
    // Not ASCII after a whole word of ASCII: nothing found, nothing copied.
    EXPECT_EQ(index.Find(u"gridlineцolor", ascii, &entry), DISPID_UNKNOWN);
    EXPECT_EQ(entry, -1);
    EXPECT_STREQ(ascii, "");
}

TEST(DispatchNameIndex, RefusesNamesItCannotHold)
{
    DispatchNameIndex index;
    EXPECT_THROW(index.Add("\xF6\xE5\xED\xE0", 1), std::logic_error);
    EXPECT_THROW(index.Add(std::string(DispatchNameIndex::kMaxName, 'a').c_str(), 1), std::logic_error);
}

TEST(DispatchNameMemo, AnswersAsTheIndexDoesWhateverWasAskedBefore)
{
    DispatchNameIndex index;
    const std::string longName(40, 'l');  // longer than a memo keeps
    index.Add("gridlinecolor", 968);
    index.Add("gridline", 967);
    index.Add("width", 30);
    index.Add("x", 31);
    index.Add("y", 32);
    index.Add(longName.c_str(), 33);
    index.Build();
    DispatchNameIndex other;
    other.Add("gridlinecolor", 5);
    other.Build();
    // In this order through one memo: each answer is the index's own, kept
    // names asked again, their prefixes and extensions, other letters,
    // names sharing a slot, a name of another index in the same slot.
    const std::u16string sequence[] = {
        u"gridlinecolor",
        u"gridlinecolor",
        u"gridline",
        u"gridlinecolor",
        u"GridLineColor",
        u"gridlinecolorx",
        u"gridlinecolo",
        u"gridlinecolor",
        u"width",
        u"x",
        u"y",
        u"width",
        u"x",
        u"",
        u"colour",
        u"colour",
        Wide(longName),
        Wide(longName),
        u"w\u0456dth",
        u"width",
    };
    DispatchNameMemo memo;
    char ascii[DispatchNameIndex::kMaxName];
    for (const std::u16string& name : sequence) {
        int32_t expectedEntry = -2;
        char expectedAscii[DispatchNameIndex::kMaxName];
        const DISPID expected = index.Find(name.c_str(), expectedAscii, &expectedEntry);
        int32_t entry = -2;
        EXPECT_EQ(memo.Find(index, name.c_str(), ascii, &entry), expected) << AnsiFromBSTR(name.c_str());
        EXPECT_EQ(entry, expectedEntry) << AnsiFromBSTR(name.c_str());
        if (expected == DISPID_UNKNOWN) {
            EXPECT_STREQ(ascii, expectedAscii) << "a name not found is copied as the index copies it";
        }
        EXPECT_EQ(memo.Find(other, name.c_str()), other.Find(name.c_str())) << AnsiFromBSTR(name.c_str());
    }
    EXPECT_EQ(memo.Find(index, static_cast<const WCHAR*>(nullptr)), DISPID_UNKNOWN);
}

TEST(DispatchNameMemo, ASettledAnswerStaysWithItsSpellingAndTagOnly)
{
    DispatchNameIndex index;
    index.Add("width", 30);
    index.Add("gridlinecolor", 968);
    index.Build();
    DispatchNameIndex other;
    other.Add("width", 5);
    other.Build();
    DispatchNameMemo memo;
    const auto settled = [&](const DispatchNameIndex& in, const char16_t* name) {
        const DispatchNameMemo::Kept* kept = memo.Peek(in, name);
        return kept ? kept->settled : DISPID_UNKNOWN - 1;  // not kept
    };
    // "width", "WIDTH" and "Width" share a slot, as do "qty" (no name of
    // the index) and "gridlinecolor"; each is asked just before it is
    // settled or peeked at, as callers do.
    EXPECT_EQ(settled(index, u"width"), DISPID_UNKNOWN - 1) << "nothing asked yet";
    memo.Settle(index, u"width", 1, 10002);  // not kept: nothing settles
    ASSERT_EQ(memo.Find(index, u"width"), 30);
    EXPECT_EQ(settled(index, u"width"), DISPID_UNKNOWN);
    memo.Settle(index, u"width", 1, 10002);
    EXPECT_EQ(settled(index, u"width"), 10002);
    EXPECT_EQ(memo.Peek(index, u"width")->tag, 1u);
    EXPECT_EQ(memo.Peek(index, u"width")->id, 30) << "the index's answer stays beside it";
    EXPECT_EQ(settled(index, u"WIDTH"), DISPID_UNKNOWN - 1) << "another spelling is not kept";
    EXPECT_EQ(settled(other, u"width"), DISPID_UNKNOWN - 1) << "kept for another index";
    memo.Settle(index, u"WIDTH", 1, 30);  // not kept: the kept spelling keeps its answer
    EXPECT_EQ(settled(index, u"width"), 10002);
    ASSERT_EQ(memo.Find(index, u"WIDTH"), 30);
    EXPECT_EQ(settled(index, u"WIDTH"), DISPID_UNKNOWN) << "a name taking the slot takes nothing settled";
    ASSERT_EQ(memo.Find(index, u"width"), 30);
    EXPECT_EQ(settled(index, u"width"), DISPID_UNKNOWN) << "a name kept again is settled again";
    memo.Settle(index, u"width", 2, 30);
    EXPECT_EQ(settled(index, u"width"), 30);
    EXPECT_EQ(memo.Peek(index, u"width")->tag, 2u);
    // A name the index does not hold is kept and settled alike.
    ASSERT_EQ(memo.Find(index, u"qty"), DISPID_UNKNOWN);
    memo.Settle(index, u"qty", 2, 10001);
    EXPECT_EQ(settled(index, u"qty"), 10001);
    ASSERT_EQ(memo.Find(index, u"gridlinecolor"), 968);
    EXPECT_EQ(settled(index, u"gridlinecolor"), DISPID_UNKNOWN);
    EXPECT_EQ(settled(index, u"qty"), DISPID_UNKNOWN - 1);
    EXPECT_EQ(settled(index, u"width"), 30) << "a name in another slot keeps its answer";
    EXPECT_EQ(memo.Peek(index, nullptr), nullptr);
}

TEST(DispatchNameMemo, ReadsNoFurtherThanTheCallersEnd)
{
    DispatchNameIndex index;
    index.Add("menutransparentcolor", 64);
    index.Build();
    DispatchNameMemo memo;
    ASSERT_EQ(memo.Find(index, u"menutransparentcolor"), 64);
    // Every prefix of the kept name, alone in a buffer of its exact size:
    // the sanitizers see any read past its end.
    const std::u16string kept = u"menutransparentcolor";
    for (size_t n = 0; n < kept.size(); ++n) {
        const std::unique_ptr<char16_t[]> exact(new char16_t[n + 1]);
        std::copy(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), exact.get());
        exact[n] = 0;
        EXPECT_EQ(memo.Find(index, exact.get()), DISPID_UNKNOWN) << n;
    }
}

// Ids by name through GetIDsOfNames, as callers ask.
DISPID IdOfName(IDispatch* object, const char16_t* name)
{
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << "no id";
    return id;
}

TEST(DispatchNameIndex, ObjectsFindOwnWindowAndBaseNamesFirstThenDynamicOnes)
{
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(InterfaceOfControlType(1), &made), S_OK);
    auto* button = static_cast<IObject*>(static_cast<IDispatch*>(made));
    ASSERT_EQ(ObjectFactory(IID_IWindow, &made), S_OK);
    auto* window = static_cast<IObject*>(static_cast<IDispatch*>(made));
    const DISPID menuColour = IWindow::SharedMemberId("menutransparentcolor");
    ASSERT_NE(menuColour, DISPID_UNKNOWN);
    const struct {
        IObject* object;
        const char16_t* name;
        DISPID id;
    } cases[] = {
        {button, u"Style", 218},                        // the button's own
        {button, u"ImageNumber", 204},                  // a second name of an own member
        {button, u"MENUTRANSPARENTCOLOR", menuColour},  // the window's
        {window, u"menuTransparentColor", menuColour},  // the window's
        {button, u"ErrorCode", 4},                      // the base object's
        {window, u"objectid", 0},                       // the base object's
        {button, u"style", 218},                        // the same again
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdOfName(c.object, c.name), c.id);
    // Other names are dynamic members of each object, Russian ones too.
    for (IObject* object : {button, window}) {
        const DISPID dynamic = IdOfName(object, u"myValue");
        EXPECT_GE(dynamic, IObject::kDynamicBase);
        EXPECT_EQ(IdOfName(object, u"MYVALUE"), dynamic);
        const DISPID russian = IdOfName(object, u"\u0446\u0435\u043d\u0430");
        EXPECT_GE(russian, IObject::kDynamicBase);
        EXPECT_NE(russian, dynamic);
        EXPECT_EQ(IdOfName(object, u"\u0426\u0415\u041d\u0410"), russian);
    }
    window->Release();
    button->Release();
}

}  // namespace

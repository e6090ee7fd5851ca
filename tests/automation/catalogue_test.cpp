// The member catalogue as its readers use it: the records and their
// counts, listings per interface with the base object's members first,
// capacities, the names several dispids share, and the type information
// objects answer from it.
#include "automation/catalogue.h"

#include <string>
#include <vector>

#include "automation/catalogue_tables.h"
#include "automation/factory.h"
#include "automation/object.h"
#include "automation/window.h"
#include "automation_fixture.h"
#include "platform/ole/typeinfo.h"

using namespace catalogue;

namespace {

// Calls the lister twice: with a null buffer to learn the count, then with a buffer of exactly
// that size. The second call must report the same count, so the two ways of calling are checked
// against each other in each test that lists.
std::vector<MemberCatalogueEntry> Listing(const IID& iid, int32_t kinds)
{
    const int32_t count = ListCatalogue(&iid, nullptr, 0, kinds);
    std::vector<MemberCatalogueEntry> entries(static_cast<size_t>(count));
    EXPECT_EQ(ListCatalogue(&iid, entries.data(), count, kinds), count);
    return entries;
}

// Keeps the order of the listing and any repeated names, so the comparisons below check order and
// duplicates as well as presence.
std::vector<std::string> NamesWithId(const std::vector<MemberCatalogueEntry>& entries, DISPID id)
{
    std::vector<std::string> names;
    for (const MemberCatalogueEntry& entry : entries)
        if (entry.dispid == id)
            names.emplace_back(entry.name);
    return names;
}

TEST(MemberCatalogue, RecordsInOrderWithTheirCounts)
{
    // Interface, then its records' counts (properties and methods
    // alternating as they lie); 64 and 58 are the window object's shared
    // tables, 22 and 20 the text box's where the spinner repeats them.
    struct Expected {
        IID iid;
        std::vector<int32_t> counts;
    };
    // The order of the rows counts, since the records are walked straight through. A row with four
    // counts stands for four records in succession, all under the row's interface.
    const Expected kExpected[] = {
        {kIIDIObject, {6, 4}},
        {kIIDIWindow, {64, 58}},
        {kIIDIForm, {64, 58, 10, 17}},
        {kIIDIGridCtrl, {64, 58, 87, 122}},
        {kIIDIGridColumn, {26, 2}},
        {kIIDIGridCellImageInfo, {8, 2}},
        {kIIDIGridCellDynamicInfo, {13, 3}},
        {kIIDIGridCellID, {5}},
        {kIIDIGridCellStyle, {27, 3}},
        {kIIDIGridCell, {33, 3}},
        {kIIDIWidgetCtrl, {64, 58, 23, 6}},
        {kIIDIWidgetCellStyle, {18, 3}},
        {kIIDIWidgetCell, {7, 1}},
        {kIIDITreeview, {64, 58, 54, 38}},
        {kIIDITreeviewItem, {31, 8}},
        {kIIDIPageCtrl, {64, 58, 17, 8}},
        {kIIDIPageCtrlItem, {20, 2}},
        {kIIDIDragDropDataObject, {12, 3}},
        {kIIDIDataSource, {9, 5}},
        {kIIDIDataCursor, {10, 47}},
        {kIIDIFormSeparator, {9, 1}},
        {kIIDIImageCtrl, {30, 1}},
        {kIIDIGroupBoxCtrl, {28, 1}},
        {kIIDILabelCtrl, {29, 1}},
        {kIIDISciLexer, {64, 58, 15, 24}},
        {kIIDIProgressBar, {64, 58, 5, 1}},
        {kIIDIButton, {64, 58, 26, 7}},
        {kIIDITextbox, {64, 58, 22, 20}},
        {kIIDICombobox, {64, 58, 22, 10}},
        {kIIDIListbox, {64, 58, 27, 14}},
        {kIIDIEditbox, {64, 58, 23, 21}},
        {kIIDISelectbox, {64, 58, 53, 20}},
        {kIIDISpinner, {64, 58, 22, 20, 7, 2}},
        {kIIDIStruct, {2, 3}},
    };
    const MemberCatalogueRecord* records = MemberCatalogue();
    // Runs on across the rows and is not reset: the base object takes records 0 and 1, the window
    // 2 and 3, the form 4 to 7. One record too many or too few shifts all that follow. The last
    // check compares records 2 and 4, the property tables listed first for the window and the
    // form.
    int32_t at = 0;
    for (const Expected& expected : kExpected) {
        for (size_t k = 0; k < expected.counts.size(); ++k, ++at) {
            // Stops the test before the array is read past its end when the rows ask for more
            // records than there are.
            ASSERT_LT(at, kMemberCatalogueRecords);
            const MemberCatalogueRecord& record = records[at];
            EXPECT_TRUE(record.iid == expected.iid) << "record " << at;
            EXPECT_EQ(record.count, expected.counts[k]) << "record " << at;
            // Properties and methods alternate, except the cell address
            // with its one property record.
            const int32_t kind = expected.counts.size() == 1 || k % 2 == 0 ? 1 : 2;
            EXPECT_EQ(record.kind, kind) << "record " << at;
            for (int32_t i = 0; i < record.count; ++i) {
                const MemberCatalogueEntry& entry = record.members[i];
                EXPECT_EQ(entry.kind, kind) << entry.name;
                ASSERT_LE(entry.paramCount, 13) << entry.name;
                // The slots after the last parameter must have no name, which catches an entry
                // whose paramCount is smaller than its list of parameters.
                for (int32_t p = entry.paramCount; p < MemberCatalogueEntry::kMaxParams; ++p)
                    EXPECT_EQ(entry.params[p].name, nullptr) << entry.name;
                const IID none{};
                // Compares two truths, so it works both ways: a member of type VT_DISPATCH must
                // name the interface it returns, and a member of another type must not name one.
                EXPECT_EQ(entry.type == VT_DISPATCH, !(entry.returned == none)) << entry.name;
            }
        }
    }
    // Catches records left over after the last row, which the loop by itself would not notice.
    EXPECT_EQ(at, kMemberCatalogueRecords);
    // The shared tables are one table wherever they are listed.
    EXPECT_EQ(records[2].members, records[4].members);
}

TEST(MemberCatalogue, ListingsBeginWithTheBaseObject)
{
    // A listing joins the base object's members and the interface's own records in order: 6 + 64 +
    // 10 = 80 properties for the form. Position 6 is thus the first window property and position
    // 70 the first of the form's own.
    const std::vector<MemberCatalogueEntry> form = Listing(kIIDIForm, kCatalogueProperties);
    ASSERT_EQ(form.size(), 80u);
    EXPECT_STREQ(form[0].name, "objectid");
    EXPECT_STREQ(form[6].name, "visible");
    EXPECT_STREQ(form[70].name, "autocenter");
    // Methods add up the same way, from the base object's 4: 4 + 58 + 17 = 79. The grid's
    // properties are 6 + 64 + 87 = 157, so 156 is its last position.
    EXPECT_EQ(Listing(kIIDIForm, kCatalogueMethods).size(), 79u);
    EXPECT_EQ(Listing(kIIDIGridCtrl, kCatalogueProperties).size(), 157u);
    EXPECT_STREQ(Listing(kIIDIGridCtrl, kCatalogueProperties)[70].name, "column");
    EXPECT_STREQ(Listing(kIIDIGridCtrl, kCatalogueProperties)[156].name, "printypages");
    EXPECT_EQ(Listing(kIIDITreeview, kCatalogueProperties).size(), 124u);
    // Three tables follow the base here: 6 + 64 + 22 + 7 = 99. The text box's part fills positions
    // 70 to 91 and the spinner's own begins at 92.
    const std::vector<MemberCatalogueEntry> spinner = Listing(kIIDISpinner, kCatalogueProperties);
    ASSERT_EQ(spinner.size(), 99u);
    EXPECT_STREQ(spinner[69].name, "dragstate");
    EXPECT_STREQ(spinner[70].name, "inputmask");    // the text box's
    EXPECT_STREQ(spinner[92].name, "buttoncolor");  // its own
    // Interfaces that are not windows skip the window's 64: the page item has 6 + 20 = 26 and the
    // widget cell 6 + 7 = 13.
    EXPECT_EQ(Listing(kIIDIPageCtrlItem, kCatalogueProperties).size(), 26u);
    const std::vector<MemberCatalogueEntry> pages = Listing(kIIDIPageCtrl, kCatalogueProperties);
    EXPECT_EQ(pages.size(), 87u);
    const std::vector<MemberCatalogueEntry> widgetCell = Listing(kIIDIWidgetCell, kCatalogueProperties);
    ASSERT_EQ(widgetCell.size(), 13u);
    EXPECT_STREQ(widgetCell.back().name, "style");
    EXPECT_EQ(Listing(kIIDIWindow, kCatalogueProperties).size(), 70u);
    EXPECT_EQ(Listing(kIIDIObject, kCatalogueProperties).size(), 6u);
    // An all-zero or unknown interface is not an error: the listing falls back to the base
    // object's six properties.
    EXPECT_EQ(Listing(IID{}, kCatalogueProperties).size(), 6u);
    const IID foreign = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(Listing(foreign, kCatalogueProperties).size(), 6u);
    // The cell address has no method record of its own, so the base object's four methods are all
    // that is listed.
    EXPECT_EQ(Listing(kIIDIGridCellID, kCatalogueMethods).size(), 4u);
    const std::vector<MemberCatalogueEntry> editMethods = Listing(kIIDIEditbox, kCatalogueMethods);
    ASSERT_EQ(editMethods.size(), 4u + 58u + 21u);
    // 4 + 58 = 62 is the first position after the base and window methods.
    EXPECT_STREQ(editMethods[62].name, "select");
    EXPECT_EQ(editMethods[62].dispid, 1350);
    EXPECT_STREQ(editMethods.back().name, "scroll");
    EXPECT_EQ(editMethods.back().dispid, 1370);
}

TEST(MemberCatalogue, NamesSharingADispidAreAllListed)
{
    using Names = std::vector<std::string>;
    // A dispid does not identify one name. Code that looks a name up by dispid has to expect
    // several entries and choose among them.
    EXPECT_EQ(NamesWithId(Listing(kIIDIButton, kCatalogueProperties), 204), (Names{"activeimage", "imagenumber"}));
    // The two names come from different parts of the listing: buttoncolor opens the spinner's own
    // table, while emptyvalue is listed before it.
    EXPECT_EQ(NamesWithId(Listing(kIIDISpinner, kCatalogueProperties), 320), (Names{"emptyvalue", "buttoncolor"}));
    EXPECT_EQ(NamesWithId(Listing(kIIDIImageCtrl, kCatalogueProperties), 255),
              (Names{"activeimage", "image", "imagenumber"}));
    const std::vector<MemberCatalogueEntry> grid = Listing(kIIDIGridCtrl, kCatalogueMethods);
    EXPECT_EQ(NamesWithId(grid, 1947), (Names{"ensurevisible", "adjustvisible"}));
    EXPECT_EQ(NamesWithId(grid, 2019), (Names{"movelinedown", "moveline"}));
    // Even the same name may come twice under one dispid, as listings are joined without merging
    // equal entries.
    EXPECT_EQ(NamesWithId(Listing(kIIDITextbox, kCatalogueProperties), 76), (Names{"readonly", "readonly"}));
    EXPECT_EQ(NamesWithId(Listing(kIIDIWindow, kCatalogueProperties), 62), (Names{"menuimage", "menuactiveimage"}));
    const std::vector<MemberCatalogueEntry> drag = Listing(kIIDIDragDropDataObject, kCatalogueMethods);
    // 1551 has no entry although its neighbours 1550 and 1552 do, so dispids in a table may have
    // gaps.
    EXPECT_TRUE(NamesWithId(drag, 1551).empty());
    EXPECT_EQ(NamesWithId(drag, 1550), (Names{"addobject"}));
    EXPECT_EQ(NamesWithId(drag, 1552), (Names{"setobject"}));
    // Left out of the catalogue though the objects resolve them.
    EXPECT_TRUE(NamesWithId(Listing(kIIDIObject, kCatalogueMethods), 10).empty());
    EXPECT_TRUE(NamesWithId(Listing(kIIDIForm, kCatalogueProperties), 110).empty());
}

TEST(MemberCatalogue, EntriesOfTheWindowObject)
{
    const std::vector<MemberCatalogueEntry> methods = Listing(kIIDIWindow, kCatalogueMethods);
    ASSERT_EQ(methods.size(), 62u);
    // Positions are written as 4 + n from here on, the 4 being the base object's methods and n the
    // place in the window's own table. For properties the offset is 6.
    const MemberCatalogueEntry& add = methods[4];
    EXPECT_STREQ(add.name, "addmenuitem");
    EXPECT_EQ(add.type, VT_I4);
    // 13 is the highest count the record test allows, so this entry goes to that limit; params[12]
    // is its last parameter.
    EXPECT_EQ(add.paramCount, 13);
    EXPECT_STREQ(add.params[12].name, "TransparentColor");
    EXPECT_STREQ(methods[4 + 15].name, "setreflect");
    EXPECT_EQ(methods[4 + 15].params[0].type, VT_BOOL);
    // For a method that gives back an object, returned tells which interface the caller will get.
    EXPECT_TRUE(methods[4 + 19].returned == kIIDIDataSource);
    EXPECT_STREQ(methods[4 + 35].name, "onprogrammaticchange");
    EXPECT_EQ(methods.back().dispid, 1057);
    const std::vector<MemberCatalogueEntry> properties = Listing(kIIDIWindow, kCatalogueProperties);
    EXPECT_STREQ(properties[6 + 45].name, "menutext");
    // The signature has one n for each index the property takes: menutext takes one, the grid's
    // cellvalue below takes three.
    EXPECT_EQ(CatalogueSignature(properties[6 + 45]), "menutext[n]");
    EXPECT_EQ(properties[6 + 60].paramCount, 0);  // anchor
    // Names and signatures of other indexes.
    const std::vector<MemberCatalogueEntry> grid = Listing(kIIDIGridCtrl, kCatalogueProperties);
    for (const MemberCatalogueEntry& entry : grid) {
        if (std::string(entry.name) == "cellvalue") {
            EXPECT_EQ(CatalogueSignature(entry), "cellvalue[n,n,n]");
        }
    }
}

TEST(MemberCatalogue, CapacitiesAndBadInput)
{
    MemberCatalogueEntry buffer[8];
    // Without a buffer the call is a question for the full count, and the capacity is ignored,
    // even a negative one.
    EXPECT_EQ(ListCatalogue(&kIIDIForm, nullptr, 3, kCatalogueProperties), 80);
    EXPECT_EQ(ListCatalogue(&kIIDIForm, nullptr, -5, kCatalogueProperties), 80);
    // With a buffer the answer is the number of entries copied, not the number there are. A caller
    // who gets exactly its capacity back cannot tell from that whether the listing was cut off.
    EXPECT_EQ(ListCatalogue(&kIIDIForm, buffer, 3, kCatalogueProperties), 3);
    EXPECT_STREQ(buffer[0].name, "objectid");
    EXPECT_STREQ(buffer[1].name, "classid");
    EXPECT_STREQ(buffer[2].name, "name");
    EXPECT_EQ(ListCatalogue(&kIIDIForm, buffer, 0, kCatalogueProperties), 0);
    // A negative capacity with a buffer copies nothing, like zero; it must not be taken for a huge
    // unsigned size.
    EXPECT_EQ(ListCatalogue(&kIIDIForm, buffer, -1, kCatalogueProperties), 0);
    // A null interface pointer gives 0 with or without a buffer, unlike an unknown interface,
    // which gives the base members.
    EXPECT_EQ(ListCatalogue(nullptr, nullptr, 8, kCatalogueProperties), 0);
    EXPECT_EQ(ListCatalogue(nullptr, buffer, 8, kCatalogueProperties), 0);
    // The kinds argument chooses what is listed, and 0 chooses nothing.
    EXPECT_EQ(ListCatalogue(&kIIDIForm, nullptr, 8, 0), 0);
    // Copies stop inside a record.
    EXPECT_EQ(ListCatalogue(&kIIDIForm, buffer, 8, kCatalogueProperties), 8);
    EXPECT_STREQ(buffer[7].name, "enabled");
}

TEST(MemberCatalogue, ObjectsAnswerTheirIdentifierAndTypeInformation)
{
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IWindow, &made), S_OK);
    auto* window = static_cast<IWindow*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
    IID iid{};
    // The call fills the caller's IID and returns the same pointer, so it can be used inside an
    // expression.
    EXPECT_EQ(window->GetClassIID(&iid), &iid);
    EXPECT_TRUE(iid == kIIDIWindow);
    EXPECT_TRUE(iid == IID_IWindow);
    EXPECT_EQ(window->ListCatalogueMembers(&iid, nullptr, 0, kCatalogueProperties), 70);
    EXPECT_EQ(window->ListCatalogueMembers(nullptr, nullptr, 0, kCatalogueProperties), 0);
    // GetDispatch adds no reference.
    IDispatch* dispatch = window->GetDispatch();
    EXPECT_EQ(dispatch, static_cast<IDispatch*>(window));
    // AddRef answers 2, so the count was still 1 after GetDispatch. A caller of GetDispatch must
    // therefore not release what it gets, and the Release here just undoes this AddRef.
    EXPECT_EQ(window->AddRef(), 2u);
    EXPECT_EQ(window->Release(), 1u);
    std::vector<ReadableProperty> properties;
    // Reads the same catalogue by way of the object's type information, so count and order must
    // match the listing: 6 + 64 = 70, with menutext at 6 + 45.
    ASSERT_EQ(ListReadableProperties(window, &properties), S_OK);
    ASSERT_EQ(properties.size(), 70u);
    EXPECT_EQ(properties[0].name, "objectid");
    // Properties without an index have an empty indexedSignature, which is how a reader tells the
    // two sorts apart.
    EXPECT_TRUE(properties[0].indexedSignature.empty());
    EXPECT_EQ(properties[6 + 45].name, "menutext");
    EXPECT_EQ(properties[6 + 45].indexedSignature, "menutext[n]");
    ITypeInfo* info = nullptr;
    // An object has one type description, at index 0. For another index the out pointer is null
    // and there is nothing to release.
    EXPECT_EQ(window->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    window->Release();

    // The data source's and data cursor's objects store their interface.
    ASSERT_EQ(ObjectFactory(kIIDIDataSource, &made), S_OK);
    // Goes down to IObject and no further, as the members used here belong to it. made now holds a
    // different object; the window was released above.
    auto* source = static_cast<IObject*>(static_cast<IDispatch*>(made));
    source->GetClassIID(&iid);
    EXPECT_TRUE(iid == kIIDIDataSource);
    // 6 + 9 = 15: the data source is no window, so the shared window table is not in its listing.
    EXPECT_EQ(source->ListCatalogueMembers(&iid, nullptr, 0, kCatalogueProperties), 15);
    source->Release();
}

// The numbers scripts see, beside the platform's definitions.
TEST(MemberCatalogue, NumbersScriptsSee)
{
    // Both sides are 64 bits wide so that error codes and negative dispids fit in one table.
    // HRESULTs are signed, so they go through uint32_t first: E_INVALIDARG would otherwise widen
    // to -2147024809 and not equal 0x80070057. DISPID_PROPERTYPUT keeps its sign and compares as
    // -3.
    struct Number {
        int64_t platform;
        int64_t expected;
    };
    const Number kNumbers[] = {
        {static_cast<uint32_t>(E_INVALIDARG), 0x80070057},
        {static_cast<uint32_t>(DISP_E_UNKNOWNNAME), 0x80020006},
        {static_cast<uint32_t>(DISP_E_EXCEPTION), 0x80020009},
        {static_cast<uint32_t>(E_NOINTERFACE), 0x80004002},
        {static_cast<uint32_t>(IWindow::kNotInitialised), 0x80040007},
        {DISPID_PROPERTYPUT, -3},
        {VT_EMPTY, 0},
        {VT_I4, 3},
        {VT_R8, 5},
        {VT_BSTR, 8},
        {VT_DISPATCH, 9},
        {VT_BOOL, 11},
        {VT_VARIANT, 12},
    };
    for (const Number& number : kNumbers)
        EXPECT_EQ(number.platform, number.expected);
}

}  // namespace

// The object factory, createobject's class words and the DISPPARAMS
// helpers.
#include "automation/applicationobject.h"
#include "automation/buttonobject.h"
#include "automation/comboboxobject.h"
#include "automation/drawnobject.h"
#include "automation/editboxobject.h"
#include "automation/factory.h"
#include "automation/gridcellobject.h"
#include "automation/gridcolumnobject.h"
#include "automation/gridobject.h"
#include "automation/listboxobject.h"
#include "automation/pagectrlobject.h"
#include "automation/progressbarobject.h"
#include "automation/scilexerobject.h"
#include "automation/selectboxobject.h"
#include "automation/spinnerobject.h"
#include "automation/textboxobject.h"
#include "automation/treenodeobject.h"
#include "automation/treeobject.h"
#include "automation/widgetobject.h"

#include <string>

#include "automation/datacursorobject.h"
#include "automation/datasourceobject.h"
#include "automation/dispargs.h"
#include "automation/dragdropobject.h"
#include "automation/object.h"
#include "automation/window.h"
#include "automation_fixture.h"
#include "core/text/cstring.h"
#include "platform/ole/comclass.h"

using namespace automationtest;

namespace {

// Checks how automation objects come into being and how call arguments are prepared. A class word,
// English or Russian, in upper or lower case, is resolved to an interface identifier, from which
// the factory makes an object holding one reference for the caller. The table below is the
// expected mapping, with the identifiers written out as text so that it does not lean on the
// constants under test. Other tests cover null and unknown input, the reversal and type check of
// DISPPARAMS, and the environment that new objects take when they are made. That environment is
// shared, so a test that changes it must reset it.
struct Word {
    const char* english;
    const char* russian;
    const char* iid;
};

// Every class word, in the table's order, with its interface.
const Word kWords[] = {
    {"BUTTON", "КНОПКА", "{55BED5C9-DDC7-4C12-888C-74AFF1B3413C}"},
    {"TEXTBOX", "ТЕКСТ", "{497A871A-B391-4D86-BB6C-7B19AB6325BF}"},
    {"EDITBOX", "МСТЕКСТ", "{BDE40954-A537-40EE-9E0B-8C86618DC70D}"},
    {"SELECTBOX", "ВЫБОР", "{1BEBB2D1-9F38-4868-8E28-259F510063A4}"},
    {"OBJECT", "ОБЪЕКТ", "{1E4D476B-542E-41D4-AE2D-1C17FFB9268D}"},
    {"WINDOW", "ОКНО", "{B7E6C2CF-8202-4611-82BF-8C3028681213}"},
    {"FORM", "ФОРМА", "{D6F35C2A-E442-4D2A-A772-D8F05D4A01AA}"},
    {"COMBOBOX", "КОМБИНИРОВАННЫЙ", "{B947DDB8-9790-4444-9C48-7059625C94FC}"},
    {"LISTBOX", "СПИСОК", "{89B89C38-FF83-4361-9F2A-19CC27B6B469}"},
    {"TREEVIEW", "ДЕРЕВО", "{23E4756B-4804-4216-881E-74954C4FA0CA}"},
    {"GRID", "МКСПИСОК", "{F92D5CF8-DDB6-4DEE-A524-488EDD9CEF4B}"},
    {"PAGES", "ЗАКЛАДКИ", "{D3098E24-EAC5-464F-B1AD-C8AA21413128}"},
    {"LABEL", "МЕТКА", "{7FEBEF56-3E35-4944-8DD8-0D25A91C26FE}"},
    {"GROUPBOX", "ГРУППА", "{1596E357-5CC8-43BD-958F-EFA56E571911}"},
    {"IMAGE", "КАРТИНКА", "{E16693B9-9F6F-49E9-B330-7AD08268120B}"},
    {"SEPARATOR", "РАЗДЕЛИТЕЛЬ", "{5328C6A4-8CAB-4743-86C6-404933C24D4B}"},
    {"WIDGET", "ВИДЖЕТ", "{937300F5-CBFA-432E-BFF1-2C77C021DDF0}"},
    {"PROGRESSBAR", "ИНДИКАТОР", "{CA384E51-0BD1-400C-A1B6-1DEFC7ACF732}"},
    {"SCILEXER", "РЕДАКТОР", "{712A7DB3-94D8-4ABE-9B44-0A40200DF3E6}"},
    {"CURSOR", "КУРСОР", "{2EDA3F2C-02FF-4FDC-B430-CA48B417C9D3}"},
    {"DATASOURCE", "ИСТОЧНИКДАННЫХ", "{1E0AA494-C781-4B86-9D05-02E59BD53C6B}"},
    {"TREEVIEWITEM", "ЭЛЕМЕНТДЕРЕВА", "{38D50B15-15C1-476B-9C83-A6A1F0A37AFE}"},
    {"COPY", "КОПИРОВАНИЕ", "{F0638823-C166-4C6E-B298-E27F0607C872}"},
    {"PAGE", "ЗАКЛАДКА", "{75382877-D085-43BA-9455-C6845378E58E}"},
    {"GRIDCOLUMN", "КОЛОНКАСПИСКА", "{95A8CD53-9C7D-4240-814C-294C5D3BDE74}"},
    {"GRIDCELL", "ЯЧЕЙКАСПИСКА", "{D231AAD8-DCAB-4020-B2EE-34E401749EA2}"},
    {"WIDGETCELL", "ЯЧЕЙКАВИДЖЕТА", "{441ECA6C-D2F4-43EA-957C-B0BC33AC072B}"},
    {"APPLICATION", "ПРИЛОЖЕНИЕ", "{E4A4EAAE-76FD-405F-AD4D-A2DD3E317AD7}"},
    {"STRUCT", "СТРУКТУРА", "{A28A5E6D-1AFD-4AF7-8EE4-0A49BCFDA9F6}"},
};

// Lowers through CString, so that the Russian words change case as well as the English ones; an
// ASCII-only conversion would leave them as they are and the test would try the same spelling
// twice.
std::string Lower(const char* text)
{
    return CString(text).Lower().GetText();
}

// Each word is tried in four spellings, first for the identifier it maps to and then through the
// whole creation by name.
TEST(ObjectFactory, EveryClassWordInEitherLanguageAndAnyCase)
{
    for (const Word& w : kWords) {
        IID expected{};
        ASSERT_TRUE(GuidFromText(w.iid, &expected));
        for (const std::string& word :
             {std::string(w.english), Lower(w.english), std::string(w.russian), Lower(w.russian)}) {
            // Starts as zeros on every pass, so a match cannot be left over from the word before.
            IID iid{};
            ASSERT_TRUE(InterfaceOfClassWord(word.c_str(), &iid)) << word;
            EXPECT_EQ(iid, expected) << word;
            // Every class of the model makes its object here; the form and
            // the separator, whose makers the forms library registers (not
            // linked here), answer that they are not available.
            const bool built =
                iid == IID_IObject || iid == IID_IWindow || iid == IID_IDataCursor || iid == IID_IDataSource ||
                iid == IID_IButton || iid == IID_ICombobox || iid == IID_IEditbox || iid == IID_IApplication ||
                iid == IID_IDragDropDataObject || iid == IID_IGridCtrl || iid == IID_ILabelCtrl ||
                iid == IID_IGroupBoxCtrl || iid == IID_IImageCtrl || iid == IID_IWidgetCtrl || iid == IID_IWidgetCell ||
                iid == IID_ITreeview || iid == IID_ITreeviewItem || iid == IID_ITextbox || iid == IID_ISpinner ||
                iid == IID_IListbox || iid == IID_IProgressBar || iid == IID_ISelectbox || iid == IID_IPageCtrl ||
                iid == IID_IPageCtrlItem || iid == IID_IStruct || iid == IID_IGridColumn || iid == IID_IGridCell ||
                iid == IID_ISciLexer;
            BSTR wide = SysAllocStringFromAnsi(word.c_str());
            // A made-up non-null value: when creation fails the function must overwrite it with
            // null, or the check on made below does not hold.
            IDispatch* made = reinterpret_cast<IDispatch*>(1);
            EXPECT_EQ(CreateObjectByName(wide, &made), built ? S_OK : CLASS_E_CLASSNOTAVAILABLE) << word;
            EXPECT_EQ(made != nullptr, built) << word;
            if (made)
                made->Release();
            // The string belongs to the test, which frees it whether or not an object was made.
            SysFreeString(wide);
        }
    }
    IID iid{};
    // Longer, shorter and empty words are refused, so the lookup compares whole words and does not
    // settle for a prefix.
    for (const char* unknown : {"Buttons", "", "BUTTO", "OBJECTS", "кнопк"})
        EXPECT_FALSE(InterfaceOfClassWord(unknown, &iid)) << unknown;
    IDispatch* made = nullptr;
    // A null name is not an error: it gives S_FALSE and a null object. A null out pointer leaves
    // nowhere to put the answer and fails.
    EXPECT_EQ(CreateObjectByName(nullptr, &made), S_FALSE);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(CreateObjectByName(nullptr, nullptr), E_POINTER);
}

TEST(ObjectFactory, IdentifiersAndTheOutPointer)
{
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IDispatch, &made), S_OK);
    auto* plain = static_cast<IObject*>(static_cast<IDispatch*>(made));
    // The count goes from 1 to 2 here, back to 1 and then to 0, after which plain must not be used
    // any more.
    EXPECT_EQ(plain->AddRef(), 2u);  // one reference from the factory
    plain->Release();
    EXPECT_EQ(plain->Release(), 0u);
    // A null out pointer makes nothing.
    EXPECT_EQ(ObjectFactory(IID_IObject, nullptr), E_POINTER);
    // The form and separator classes come with the forms library, which
    // registers their makers and is not linked into this binary: here they
    // are classes without a maker, like an unknown identifier, and leave
    // the pointer untouched (the forms tests make both).
    for (const char* text : {"{D6F35C2A-E442-4D2A-A772-D8F05D4A01AA}", "{5328C6A4-8CAB-4743-86C6-404933C24D4B}",
                             "{00000000-0000-0000-0000-000000000001}"}) {
        IID iid{};
        ASSERT_TRUE(GuidFromText(text, &iid));
        // The address of made serves only as a recognisable value. Unlike CreateObjectByName, the
        // factory does not null the pointer when it has no maker.
        void* untouched = &made;
        EXPECT_EQ(ObjectFactory(iid, &untouched), CLASS_E_CLASSNOTAVAILABLE) << text;
        EXPECT_EQ(untouched, &made);
    }
}

TEST(DispatchArguments, ReverseListAndCheck)
{
    VARIANT args[4] = {Long(1), Long(2), Text("c"), Text("d")};
    DISPID named[2] = {10, 20};
    // The last two numbers are the counts: 4 arguments, of which the first 2 are named.
    DISPPARAMS p{args, named, 4, 2};
    // Automation passes arguments last to first; reversing in place turns 1, 2, c, d into d, c, 2,
    // 1 and swaps the named identifiers too.
    ReverseVariantArgs(&p);
    EXPECT_EQ(TextOf(args[0]), "d");
    EXPECT_EQ(TextOf(args[3]), "1");
    EXPECT_EQ(named[0], 20);
    EXPECT_EQ(named[1], 10);
    // A null argument list is accepted and must not crash.
    ReverseVariantArgs(nullptr);

    // Named positions other than DISPID_PROPERTYPUT, up to the maximum.
    DISPID mixed[4] = {DISPID_PROPERTYPUT, 0, 5, 6};
    DISPPARAMS q{args, mixed, 4, 4};
    int32_t positions[4] = {};
    int32_t count = -1;
    // The results are indexes into the named list, not the identifiers in it. Index 0 is skipped
    // as DISPID_PROPERTYPUT, 1 and 2 are taken, and index 3 is dropped because the maximum of 2
    // has been reached.
    ListNamedArgs(&q, 2, positions, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(positions[0], 1);
    EXPECT_EQ(positions[1], 2);
    // A maximum of zero must still write the count, which holds 2 from the call before.
    ListNamedArgs(&q, 0, positions, &count);
    EXPECT_EQ(count, 0);
    ListNamedArgs(nullptr, 3, positions, &count);
    EXPECT_EQ(count, 0);

    // Types of the first n arguments; extra arguments are allowed.
    const VARTYPE two[] = {VT_BSTR, VT_BSTR};
    EXPECT_TRUE(CheckArgTypes(&p, 2, two));  // d, c
    // The second argument is the text c, so asking for an integer there fails.
    const VARTYPE mismatch[] = {VT_BSTR, VT_I4};
    EXPECT_FALSE(CheckArgTypes(&p, 2, mismatch));
    DISPPARAMS one{args, nullptr, 1, 0};
    // The single argument is a text and would match; the failure comes from the count, one present
    // where two are asked for.
    EXPECT_FALSE(CheckArgTypes(&one, 2, two));
    EXPECT_TRUE(CheckArgTypes(&one, 0, two));
    // p, q and one point at this same array without owning it, so each value is cleared once,
    // here.
    for (VARIANT& a : args)
        VariantClear(&a);
}

TEST(ObjectFactory, EnvironmentIsTakenByNewObjectsOnly)
{
    IObject* before = nullptr;
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IObject, &made), S_OK);
    before = static_cast<IObject*>(static_cast<IDispatch*>(made));
    // This holds only while the environment has no metadata at the start, so a test that stores
    // some must take it out again.
    EXPECT_EQ(before->GetMetaData(), nullptr);
    auto* fakeMetadata = reinterpret_cast<CMetaData*>(0x1000);  // only stored and compared
    StoreEnvironment(nullptr, fakeMetadata, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetAutomationEnvironment().metadata, fakeMetadata);
    ASSERT_EQ(ObjectFactory(IID_IWindow, &made), S_OK);
    auto* after = static_cast<IObject*>(static_cast<IDispatch*>(made));
    EXPECT_EQ(after->GetMetaData(), fakeMetadata);
    // The first object took its environment when it was made, so the later change does not reach
    // it.
    EXPECT_EQ(before->GetMetaData(), nullptr);
    // Must come before the release: the address is fake, and the object must not find it there
    // while it is being destroyed.
    after->SetMetaData(nullptr);  // nothing to forget the object in
    // Puts the shared environment back to empty; otherwise objects made by later tests would pick
    // up the fake address.
    StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    after->Release();
    before->Release();
}

}  // namespace

// The object factory, the class words of createobject and the environment.
#include "automation/factory.h"

#include <new>
#include <vector>

#include "automation/applicationobject.h"
#include "automation/buttonobject.h"
#include "automation/comboboxobject.h"
#include "automation/datacursorobject.h"
#include "automation/datasourceobject.h"
#include "automation/dragdropobject.h"
#include "automation/drawnobject.h"
#include "automation/editboxobject.h"
#include "automation/gridcellidobject.h"
#include "automation/gridcellinfoobjects.h"
#include "automation/gridcellobject.h"
#include "automation/gridcellstyleobject.h"
#include "automation/gridcolumnobject.h"
#include "automation/gridobject.h"
#include "automation/listboxobject.h"
#include "automation/object.h"
#include "automation/pagectrlobject.h"
#include "automation/progressbarobject.h"
#include "automation/scilexerobject.h"
#include "automation/selectboxobject.h"
#include "automation/spinnerobject.h"
#include "automation/structobject.h"
#include "automation/textboxobject.h"
#include "automation/treenodeobject.h"
#include "automation/treeobject.h"
#include "automation/widgetobject.h"
#include "automation/window.h"
#include "core/text/charclass.h"
#include "platform/ole/comclass.h"

namespace {

// All six pointers stay null until StoreEnvironment runs. ObjectFactoryBorrowing also changes the
// evaluator here for the length of one call, and whoever holds the reference from
// GetAutomationEnvironment sees both kinds of change.
AutomationEnvironment g_environment;

// RegisterObjectMaker keeps at most one of these per identifier, so the first match of a scan is
// also the only one.
struct RegisteredMaker {
    IID iid;
    AutomationObjectMaker maker;
};

// Function-local, so registrations from static initialisers find it made.
std::vector<RegisteredMaker>& RegisteredMakers()
{
    static std::vector<RegisteredMaker> makers;
    return makers;
}

// Null means either no entry or an entry whose maker is null, so registering a null maker has the
// effect of withdrawing the class. InterfaceOfControlType calls this merely to test whether a
// class is there.
AutomationObjectMaker FindRegisteredMaker(REFIID iid)
{
    for (const RegisteredMaker& entry : RegisteredMakers())
        if (entry.iid == iid)
            return entry.maker;
    return nullptr;
}

// The interfaces of the model, in the order the factory compares them, with
// the class words of createobject (English, then Russian; none for the
// part objects only the factory makes).
struct FactoryEntry {
    const char* iid;
    // Null in the same rows as the Russian word: EntryOfWord skips a row by this field alone, and
    // InterfaceOfClassWord then hands both words to SameWord, which reads through them unchecked.
    const char* english;
    const char* russian;
};

// Only class words are resolved through this table; ObjectFactory has its own chain of comparisons
// and does not read it. A new class with a word needs a row here, its English word in kWordOrder,
// and a branch in ObjectFactory or a registered maker. Without the last, CreateObjectByName finds
// the word but returns CLASS_E_CLASSNOTAVAILABLE.
const FactoryEntry kInterfaces[] = {
    {"{1E4D476B-542E-41D4-AE2D-1C17FFB9268D}", "OBJECT", "ОБЪЕКТ"},
    {"{B7E6C2CF-8202-4611-82BF-8C3028681213}", "WINDOW", "ОКНО"},
    {"{D6F35C2A-E442-4D2A-A772-D8F05D4A01AA}", "FORM", "ФОРМА"},
    {"{55BED5C9-DDC7-4C12-888C-74AFF1B3413C}", "BUTTON", "КНОПКА"},
    {"{497A871A-B391-4D86-BB6C-7B19AB6325BF}", "TEXTBOX", "ТЕКСТ"},
    {"{BDE40954-A537-40EE-9E0B-8C86618DC70D}", "EDITBOX", "МСТЕКСТ"},
    {"{1BEBB2D1-9F38-4868-8E28-259F510063A4}", "SELECTBOX", "ВЫБОР"},
    {"{B947DDB8-9790-4444-9C48-7059625C94FC}", "COMBOBOX", "КОМБИНИРОВАННЫЙ"},
    {"{89B89C38-FF83-4361-9F2A-19CC27B6B469}", "LISTBOX", "СПИСОК"},
    {"{23E4756B-4804-4216-881E-74954C4FA0CA}", "TREEVIEW", "ДЕРЕВО"},
    {"{F92D5CF8-DDB6-4DEE-A524-488EDD9CEF4B}", "GRID", "МКСПИСОК"},
    {"{D3098E24-EAC5-464F-B1AD-C8AA21413128}", "PAGES", "ЗАКЛАДКИ"},
    {"{7FEBEF56-3E35-4944-8DD8-0D25A91C26FE}", "LABEL", "МЕТКА"},
    {"{1596E357-5CC8-43BD-958F-EFA56E571911}", "GROUPBOX", "ГРУППА"},
    {"{E16693B9-9F6F-49E9-B330-7AD08268120B}", "IMAGE", "КАРТИНКА"},
    {"{5328C6A4-8CAB-4743-86C6-404933C24D4B}", "SEPARATOR", "РАЗДЕЛИТЕЛЬ"},
    {"{937300F5-CBFA-432E-BFF1-2C77C021DDF0}", "WIDGET", "ВИДЖЕТ"},
    {"{CA384E51-0BD1-400C-A1B6-1DEFC7ACF732}", "PROGRESSBAR", "ИНДИКАТОР"},
    {"{712A7DB3-94D8-4ABE-9B44-0A40200DF3E6}", "SCILEXER", "РЕДАКТОР"},
    {"{2EDA3F2C-02FF-4FDC-B430-CA48B417C9D3}", "CURSOR", "КУРСОР"},
    {"{8E125882-BB72-4B1E-9453-06B0E9B45819}", nullptr, nullptr},  // a data cursor without its own cursor
    {"{1E0AA494-C781-4B86-9D05-02E59BD53C6B}", "DATASOURCE", "ИСТОЧНИКДАННЫХ"},
    {"{38D50B15-15C1-476B-9C83-A6A1F0A37AFE}", "TREEVIEWITEM", "ЭЛЕМЕНТДЕРЕВА"},
    {"{F0638823-C166-4C6E-B298-E27F0607C872}", "COPY", "КОПИРОВАНИЕ"},
    {"{75382877-D085-43BA-9455-C6845378E58E}", "PAGE", "ЗАКЛАДКА"},
    {"{95A8CD53-9C7D-4240-814C-294C5D3BDE74}", "GRIDCOLUMN", "КОЛОНКАСПИСКА"},
    {"{AAEFAC70-925B-4FE3-9FCF-69100BAFA048}", nullptr, nullptr},
    {"{108F6074-B6DE-4EE9-9EC6-108957F7E85C}", nullptr, nullptr},
    {"{0E2E6A4E-C991-4383-A41E-0E333296C212}", nullptr, nullptr},
    {"{D231AAD8-DCAB-4020-B2EE-34E401749EA2}", "GRIDCELL", "ЯЧЕЙКАСПИСКА"},
    {"{E7910A70-5FD1-44D1-B6DF-170EEDC6F05A}", nullptr, nullptr},
    {"{E2563F80-306C-4630-9B02-7C6E0386B594}", nullptr, nullptr},
    {"{441ECA6C-D2F4-43EA-957C-B0BC33AC072B}", "WIDGETCELL", "ЯЧЕЙКАВИДЖЕТА"},
    {"{E4A4EAAE-76FD-405F-AD4D-A2DD3E317AD7}", "APPLICATION", "ПРИЛОЖЕНИЕ"},
    {"{A28A5E6D-1AFD-4AF7-8EE4-0A49BCFDA9F6}", "STRUCT", "СТРУКТУРА"},
};

// The class words in the order createobject compares them.
const char* const kWordOrder[] = {"BUTTON",     "TEXTBOX",  "EDITBOX",    "SELECTBOX",    "OBJECT", "WINDOW",
                                  "FORM",       "COMBOBOX", "LISTBOX",    "TREEVIEW",     "GRID",   "PAGES",
                                  "LABEL",      "GROUPBOX", "IMAGE",      "SEPARATOR",    "WIDGET", "PROGRESSBAR",
                                  "SCILEXER",   "CURSOR",   "DATASOURCE", "TREEVIEWITEM", "COPY",   "PAGE",
                                  "GRIDCOLUMN", "GRIDCELL", "WIDGETCELL", "APPLICATION",  "STRUCT"};

// Equal after the upper-case table, ending at the same place.
bool SameWord(const char* a, const char* b)
{
    // The cast keeps bytes above 127, such as Cyrillic letters, from reaching ToUpperChar as
    // negative numbers where char is signed.
    for (; *a && *b; ++a, ++b)
        if (ToUpperChar(static_cast<unsigned char>(*a)) != ToUpperChar(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the first terminator, so this is true only when both words ended together:
    // "PAGE" against "PAGES" leaves a at its terminator and b at 'S', which is no match.
    return *a == *b;
}

// Compares exactly, with no case folding, because the word comes from kWordOrder and not from a
// script. An entry there that has no row in the table gives null, and InterfaceOfClassWord passes
// over it.
const FactoryEntry* EntryOfWord(const char* english)
{
    for (const FactoryEntry& entry : kInterfaces)
        if (entry.english && std::string(entry.english) == english)
            return &entry;
    return nullptr;
}

}  // namespace

// The same identifier stands as text in the WINDOW row of kInterfaces, and the next two in the
// FORM and SEPARATOR rows. The two spellings must agree, since the parsed text is compared with
// these constants in ObjectFactory. The fourth group of the text, 82BF, is the first two of the
// eight bytes here.
const IID IID_IWindow = {0xB7E6C2CF, 0x8202, 0x4611, {0x82, 0xBF, 0x8C, 0x30, 0x28, 0x68, 0x12, 0x13}};
const IID IID_IForm = {0xD6F35C2A, 0xE442, 0x4D2A, {0xA7, 0x72, 0xD8, 0xF0, 0x5D, 0x4A, 0x01, 0xAA}};
const IID IID_IFormSeparator = {0x5328C6A4, 0x8CAB, 0x4743, {0x86, 0xC6, 0x40, 0x49, 0x33, 0xC2, 0x4D, 0x4B}};

// ObjectFactory tries its own chain before this list, so a maker registered for an identifier of
// that chain does not displace the class there while its allocation succeeds.
void RegisterObjectMaker(const IID& iid, AutomationObjectMaker maker)
{
    for (RegisteredMaker& entry : RegisteredMakers())
        if (entry.iid == iid) {
            entry.maker = maker;
            return;
        }
    RegisteredMakers().push_back(RegisteredMaker{iid, maker});
}

const AutomationEnvironment& GetAutomationEnvironment()
{
    return g_environment;
}

HRESULT StoreEnvironment(CDataSource* source, CMetaData* metadata, CEvaluate* evaluator, CVariableDict* variables,
                         CConceptDirectory* concepts, CUserFunctionLibrary* functions)
{
    g_environment = AutomationEnvironment{source, metadata, evaluator, variables, concepts, functions};
    return S_OK;
}

// Passes the evaluator through the shared environment, because the makers take no arguments and a
// new object picks up its surroundings during construction.
HRESULT ObjectFactoryBorrowing(REFIID iid, CEvaluate* evaluator, void** object)
{
    // A null must not go through the swap below: it would hide the environment's own evaluator
    // from the new object.
    if (!evaluator)
        return ObjectFactory(iid, object);
    CEvaluate* const kept = g_environment.evaluator;
    g_environment.evaluator = evaluator;
    const HRESULT hr = ObjectFactory(iid, object);
    // Put back whether or not an object was made, so that later objects take the usual evaluator
    // again.
    g_environment.evaluator = kept;
    return hr;
}

// Works in three steps: the fixed chain picks a class, the registered makers are asked if that
// gave nothing, and QueryInterface then turns the object into the caller's reference.
HRESULT ObjectFactory(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    IObject* made = nullptr;
    // The grid's part objects first: scripts make one per access.
    if (iid == IID_IGridColumn)
        made = new (std::nothrow) CoIGridColumn;
    else if (iid == IID_IGridCell)
        made = new (std::nothrow) CoIGridCell;
    else if (iid == IID_IGridCellStyle)
        made = new (std::nothrow) CoIGridCellStyle;
    else if (iid == IID_IGridCellID)
        made = new (std::nothrow) CoIGridCellID;
    else if (iid == IID_IObject || iid == IID_IDispatch)
        made = new (std::nothrow) IObject;
    else if (iid == IID_IWindow)
        made = new (std::nothrow) IWindow;
    else if (iid == IID_IDataCursor)
        made = new (std::nothrow) CoIDataCursor(false);
    else if (iid == IID_IDataCursorBorrowed)
        made = new (std::nothrow) CoIDataCursor(true);
    else if (iid == IID_IDataSource)
        made = new (std::nothrow) CoIDataSource;
    else if (iid == IID_IButton)
        made = new (std::nothrow) CoIButton;
    else if (iid == IID_ICombobox)
        made = new (std::nothrow) CoICombobox;
    else if (iid == IID_IEditbox)
        made = new (std::nothrow) CoIEditbox;
    else if (iid == IID_IGridCtrl)
        made = new (std::nothrow) CoIGridCtrl;
    else if (iid == IID_IApplication)
        made = new (std::nothrow) CoIApplication;
    else if (iid == IID_IDragDropDataObject)
        made = new (std::nothrow) CoIDragDropDataObject;
    else if (iid == IID_ILabelCtrl)
        made = new (std::nothrow) CoILabelCtrl;
    else if (iid == IID_IGroupBoxCtrl)
        made = new (std::nothrow) CoIGroupBoxCtrl;
    else if (iid == IID_IImageCtrl)
        made = new (std::nothrow) CoIImageCtrl;
    else if (iid == IID_IWidgetCtrl)
        made = new (std::nothrow) CoIWidgetCtrl;
    else if (iid == IID_IWidgetCell)
        made = new (std::nothrow) CoIWidgetCell;
    else if (iid == IID_IWidgetCellStyle)
        made = new (std::nothrow) CoIWidgetCellStyle;
    else if (iid == IID_ITreeview)
        made = new (std::nothrow) CoITreeview;
    else if (iid == IID_ITreeviewItem)
        made = new (std::nothrow) CoITreeviewItem;
    else if (iid == IID_ITextbox)
        made = new (std::nothrow) CoITextbox;
    else if (iid == IID_ISpinner)
        made = new (std::nothrow) CoISpinner;
    else if (iid == IID_IProgressBar)
        made = new (std::nothrow) CoIProgressBar;
    else if (iid == IID_ISciLexer)
        made = new (std::nothrow) CoISciLexer;
    else if (iid == IID_IListbox)
        made = new (std::nothrow) CoIListbox;
    else if (iid == IID_ISelectbox)
        made = new (std::nothrow) CoISelectbox;
    else if (iid == IID_IPageCtrl)
        made = new (std::nothrow) CoIPageCtrl;
    else if (iid == IID_IPageCtrlItem)
        made = new (std::nothrow) CoIPageCtrlItem;
    else if (iid == IID_IStruct)
        made = new (std::nothrow) CoIStruct;
    else if (iid == IID_IGridCellImageInfo)
        made = new (std::nothrow) CoIGridCellImageInfo;
    else if (iid == IID_IGridCellDynamicInfo)
        made = new (std::nothrow) CoIGridCellDynamicInfo;
    // The other classes of the table join here as they are built.
    if (!made)
        if (AutomationObjectMaker maker = FindRegisteredMaker(iid))
            made = maker();
    // A failed allocation in the chain also ends here, since nothrow new leaves the pointer null
    // just as an unknown identifier does.
    if (!made)
        return CLASS_E_CLASSNOTAVAILABLE;
    // The object comes from its maker with no reference counted yet; a successful answer takes the
    // one that belongs to the caller.
    const HRESULT hr = made->QueryInterface(iid, object);
    if (FAILED(hr)) {
        // With no reference held, a lone Release would have nothing to give back. Raising the
        // count to one and dropping it to zero lets the object destroy itself in the ordinary way.
        made->AddRef();
        made->Release();
    }
    return hr;
}

// Joins the choice of class by type code to the factory, then binds the fresh object to the native
// one. On a null result nothing has been attached, so the native object is still wholly the
// caller's.
IObject* AttachAutomationObject(CObject* native, int32_t type, const char* classId, const char* objectId,
                                const char* name)
{
    if (!native)
        return nullptr;
    void* made = nullptr;
    if (FAILED(ObjectFactory(InterfaceOfControlType(type), &made)) || !made)
        return nullptr;
    // The factory's pointer left as an IDispatch behind void*, so it has to come back as IDispatch
    // before the step down to IObject; a direct cast from void* would skip any pointer adjustment.
    auto* object = static_cast<IObject*>(static_cast<IDispatch*>(made));
    object->AttachWrapped(type, native, classId, objectId, name);
    return object;
}

// The reference is to a global constant and may be kept. The answer for 13 and 14 can change
// between calls, as it depends on what is registered at that moment.
const IID& InterfaceOfControlType(int32_t type)
{
    switch (type) {
    case 1: return IID_IButton;
    case 4: return IID_ICombobox;
    case 15: return IID_IEditbox;
    case 2: return IID_ITextbox;
    case 3: return IID_IListbox;
    case 17: return IID_ISpinner;
    case 18: return IID_IProgressBar;
    case 10: return IID_ISciLexer;
    case 16: return IID_ISelectbox;
    case 8: return IID_IPageCtrl;
    case 9: return IID_IGridCtrl;
    case 7: return IID_ITreeview;
    case 11: return IID_IWidgetCtrl;
    // The fallback keeps the identifier makeable: without a registered separator class, type 13
    // yields a plain IObject instead of a failure in ObjectFactory. Type 14 falls back to IWindow
    // for the same reason.
    case 13: return FindRegisteredMaker(IID_IFormSeparator) ? IID_IFormSeparator : IID_IObject;
    case 14: return FindRegisteredMaker(IID_IForm) ? IID_IForm : IID_IWindow;
    case 5: return IID_ILabelCtrl;
    case 6: return IID_IGroupBoxCtrl;
    case 12: return IID_IImageCtrl;
    default: return IID_IWindow;
    }
}

// Tries the English and the Russian word of each class in turn. For "кнопка" the first entry,
// BUTTON, fails on its English word and matches on its Russian one, and that row's text becomes
// the identifier.
bool InterfaceOfClassWord(const char* word, IID* iid)
{
    if (!word || !*word)
        return false;
    for (const char* english : kWordOrder) {
        const FactoryEntry* entry = EntryOfWord(english);
        // A match ends the search even if the text cannot be parsed; the caller then gets false,
        // as for an unknown word.
        if (entry && (SameWord(word, entry->english) || SameWord(word, entry->russian)))
            return GuidFromText(entry->iid, iid);
    }
    return false;
}

HRESULT CreateObjectByName(const WCHAR* word, IDispatch** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IID iid{};
    // S_FALSE passes SUCCEEDED, so a caller has to test the pointer as well as the result to know
    // that an object exists.
    if (!InterfaceOfClassWord(AnsiFromBSTR(word).c_str(), &iid))
        return S_FALSE;
    void* made = nullptr;
    const HRESULT hr = ObjectFactory(iid, &made);
    // The reference taken in ObjectFactory moves to the caller here; no further AddRef is needed.
    if (SUCCEEDED(hr))
        *object = static_cast<IDispatch*>(made);
    return hr;
}

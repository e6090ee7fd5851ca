// The object factory of the automation model (objects made by interface
// identifier, and by English or Russian class word for scripts'
// createobject) and the process-wide environment every new object copies.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/ole/oleauto.h"

class CConceptDirectory;
class CDataSource;
class CEvaluate;
class CMetaData;
class CObject;
class IObject;
class CUserFunctionLibrary;
class CVariableDict;

// What a new object takes at construction: data source and metadata are
// copied; the evaluator is borrowed; without one the object makes its own
// evaluator on the variables dictionary and the data source's database.
// Nothing here is owned.
struct AutomationEnvironment {
    CDataSource* source = nullptr;
    CMetaData* metadata = nullptr;
    CEvaluate* evaluator = nullptr;
    CVariableDict* variables = nullptr;
    CConceptDirectory* concepts = nullptr;
    CUserFunctionLibrary* functions = nullptr;
};

const AutomationEnvironment& GetAutomationEnvironment();
// Overwrites all six values (objects made before keep what they took); 0.
HRESULT StoreEnvironment(CDataSource* source, CMetaData* metadata, CEvaluate* evaluator, CVariableDict* variables,
                         CConceptDirectory* concepts, CUserFunctionLibrary* functions);

extern const IID IID_IWindow;
extern const IID IID_IForm;
extern const IID IID_IFormSeparator;

// Classes of the model built in a layer above it (the form and its
// separator, formwindow) register their maker here; the factory then
// makes them by identifier like its own. A second registration replaces
// the first.
using AutomationObjectMaker = IObject* (*)();
void RegisterObjectMaker(const IID& iid, AutomationObjectMaker maker);

// Makes the object of an interface identifier and asks it for the same
// interface into *object (its first reference). E_POINTER for a null out
// pointer (nothing made); CLASS_E_CLASSNOTAVAILABLE for an identifier of a
// class that is not built or not known, *object untouched.
HRESULT ObjectFactory(REFIID iid, void** object);
// ObjectFactory for an object that borrows `evaluator` from its
// construction on, so that none is made for it only to be replaced; a null
// evaluator makes it as ObjectFactory does.
HRESULT ObjectFactoryBorrowing(REFIID iid, CEvaluate* evaluator, void** object);
// The interface of a class word ("BUTTON" or "КНОПКА", any case); false
// for an unknown or empty word.
bool InterfaceOfClassWord(const char* word, IID* iid);
// The interface of a form control's object by its type code: the button's,
// the combo box's and the tree's own, the form's (14) and the separator's (13) when
// their classes are registered, IObject for the drawn kinds (5, 6, 12, and
// 13 without its class), IWindow for the others.
const IID& InterfaceOfControlType(int32_t type);
// The automation object of an existing native object (a window of the
// forms engine, a control, a drawn item), with one reference for the
// caller: of the class InterfaceOfControlType names. The
// native object stays its owner's until the automation object is released
// with it attached: then it is deleted. Null for no object.
IObject* AttachAutomationObject(CObject* native, int32_t type, const char* classId, const char* objectId,
                                const char* name);
// createobject: the object of a class word. *object is cleared first;
// S_FALSE with null for an unknown or empty word, else ObjectFactory's
// result.
HRESULT CreateObjectByName(const WCHAR* word, IDispatch** object);
